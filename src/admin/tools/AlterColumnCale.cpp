/*
 * Rewrites the numeric columns of chosen tables to one number of decimals. FormShow creates the
 * temp table #TXTTables on the window's connection, and GroupNodeClick later selects from it, so
 * FormShow has to run first and both must use that same connection. Moving through the list makes
 * showScale put the current table's scale into edtScale. btnOKClick then reads that box and the
 * ticked rows of the list on show, and alters the columns in a single transaction.
 */
#include "admin/tools/AlterColumnCale.h"

#include "admin/rights/VisibleModuleGroups.h"
#include "common/Messages.h"
#include "forms/CategoryTree.h"
#include "platform/db/DataSet.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DataGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tools {

namespace {

// Runs a query that takes one :TableName parameter and gathers its first column, whatever else it
// selects. No rows give an empty list, which the callers read as "no numeric column".
QStringList firstColumn(db::Connection& connection, const QString& sql, const QString& tableName)
{
    db::DataSet query(&connection);
    query.setLockType(db::LockType::ReadOnly);
    query.setCommandText(sql);
    query.parameters().set(QStringLiteral("TableName"), tableName);
    query.open();
    QStringList values;
    for (query.first(); !query.eof(); query.next())
        values << query.field(0).asString();
    return values;
}

// A T-SQL name in brackets.
QString bracketed(const QString& name)
{
    // A closing bracket inside the name is doubled so that it cannot end the quoted name early:
    // a]b becomes [a]]b].
    return QLatin1Char('[') + QString(name).replace(QStringLiteral("]"), QStringLiteral("]]")) + QLatin1Char(']');
}

} // namespace

TfrmAlterColumnCale::TfrmAlterColumnCale(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmAlterColumnCale"), parent)
{
    setWindowTitle(QStringLiteral("修改小数位数"));
    resize(620, 460);
    tvGroup = new QTreeWidget(this);
    tvGroup->setObjectName(QStringLiteral("tvGroup"));
    tvGroup->setHeaderHidden(true);
    forms::topNode(tvGroup, QStringLiteral("系统模块组"));
    dtsTables = new db::DataSet(&connection(), this);
    // The ticks are read back from these rows by btnOKClick; nothing in this class calls
    // updateBatch.
    dtsTables->setLockType(db::LockType::BatchOptimistic);
    dbgTables = new ui::DataGrid(this);
    dbgTables->setObjectName(QStringLiteral("dbgTables"));
    dbgTables->setSortOnTitleClick(false);
    dbgTables->setColumns({ui::GridColumn::fixed(QStringLiteral("SelectFlag"), QStringLiteral("选择"), 50, false),
                           ui::GridColumn::fixed(QStringLiteral("CTableName"), QStringLiteral("表名"), 200, true)});
    dbgTables->setDataSet(dtsTables);
    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    btnFind = ui::pushButton(this, "btnFind", "查找");
    edtScale = new QLineEdit(this);
    edtScale->setObjectName(QStringLiteral("edtScale"));
    edtScale->setMaximumWidth(60);
    btnOK = ui::pushButton(this, "btnOK", "确  认");
    btnCancel = ui::pushButton(this, "btnCancel", "取  消");

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("表名："), this));
    top->addWidget(edtFind, 1);
    top->addWidget(btnFind);
    top->addSpacing(16);
    top->addWidget(new QLabel(QStringLiteral("小数位数："), this));
    top->addWidget(edtScale);
    top->addWidget(new QLabel(QStringLiteral("位"), this));
    auto* splitter = new QSplitter(this);
    splitter->addWidget(tvGroup);
    splitter->addWidget(dbgTables);
    splitter->setSizes({230, 370});
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);

    connect(tvGroup, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { GroupNodeClick(node); });
    // Each move to another row refills edtScale, so a scale typed before the move is lost. The row
    // has to be chosen first and the scale typed after it.
    dtsTables->setAfterScroll([this](db::DataSet&) { showScale(); });
    // textEdited fires for the user's typing but not for setText or clear, so neither showScale
    // nor the clearing in scaleEdited sets off the check again.
    connect(edtScale, &QLineEdit::textEdited, this, &TfrmAlterColumnCale::scaleEdited);
    connect(edtScale, &QLineEdit::returnPressed, this, &TfrmAlterColumnCale::btnOKClick);
    connect(btnFind, &QPushButton::clicked, this, &TfrmAlterColumnCale::btnFindClick);
    connect(edtFind, &QLineEdit::returnPressed, this, &TfrmAlterColumnCale::btnFindClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmAlterColumnCale::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmRoot::Close);
}

// Fills the group tree and builds the working list afresh. The batch drops #TXTTables first
// because a temp table lives as long as its connection, and creating it a second time there would
// fail.
void TfrmAlterColumnCale::FormShow()
{
    rights::AddVisibleModuleGroups(connection(), forms::topNode(tvGroup), QStringLiteral("0"));
    dtsTables->close();
    // SelectFlag is inserted as 0, so each showing starts with nothing ticked. The last Select
    // supplies the rows of the list and leaves out tables with a null or empty Memo.
    dtsTables->setCommandText(QStringLiteral(
        "If object_id('tempdb..#TXTTables') Is Not Null Drop Table #TXTTables\n"
        "Create Table #TXTTables(TableNo int, TableName varchar(30), Tlevel smallint, TType smallint, Memo varchar(50), "
        "SysDefault smallint, CTableName varchar(50), SelectFlag bit)\n"
        "Insert Into #TXTTables(TableNo,TableName,Tlevel,TType,Memo,SysDefault,CTableName,SelectFlag) "
        "Select TableNo,TableName,TLevel,TType,Memo,SysDefault,CTableName,0 From XTTables\n"
        "Select * from #TXTTables where IsNull(Memo,'')<>'' Order by TableName"));
    dtsTables->open();
    showScale();
}

// Reloads the list for one tree node. A node with data matches its AutoCode as a prefix, so 01
// also brings in groups coded 0102 or 0103; a node without data sets no such limit. Distinct folds
// together the repeats the joins can produce.
void TfrmAlterColumnCale::GroupNodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    QString sql = QStringLiteral("Select distinct TableName,CTableName,SelectFlag from #TXTTables a "
                                 "Left Join XTModule b On a.Memo=b.ModuleNo    Left Join XTModuleGroup c On b.GroupNo=c.GroupNo Where ");
    dtsTables->close();
    if (forms::hasNodeData(node)) {
        sql += QStringLiteral(" c.AutoCode like :Pattern ");
        dtsTables->parameters().set(QStringLiteral("Pattern"), forms::nodeData(node).AutoCode + QLatin1Char('%'));
    } else {
        sql += QStringLiteral("1=1");
    }
    dtsTables->setCommandText(sql);
    dtsTables->open();
    showScale();
}

// Shows the scale of one column with xusertype 108, the same test btnOKClick uses to pick columns.
// Top 1 has no ordering, so for a table whose columns differ in scale the box shows just one of
// them.
void TfrmAlterColumnCale::showScale()
{
    if (!dtsTables->isOpen() || dtsTables->isEmpty()) {
        edtScale->clear();
        return;
    }
    const QStringList scale = firstColumn(connection(), QStringLiteral("Select top 1 b.xscale from sysobjects a Left Join SysColumns b On a.id=b.id "
                                                         "where a.Name=:TableName and b.xusertype='108' "),
                                          dtsTables->fieldByName(QStringLiteral("TableName")).asString());
    // value(0) yields an empty string for an empty list, so a table without such a column leaves
    // the box blank, and btnOKClick does nothing until a number is typed.
    edtScale->setText(scale.value(0));
}

// Checks the whole text after each keystroke. Typing 4.5 is stopped at "4.", which toInt rejects,
// and the box is emptied. An empty box passes, otherwise the user could not delete the old number.
void TfrmAlterColumnCale::scaleEdited(const QString& text)
{
    bool integer = false;
    text.toInt(&integer);
    if (text.isEmpty() || integer)
        return;
    common::ShowInfo(QStringLiteral("您输入的不是整数类型！"));
    edtScale->clear();
    edtScale->setFocus();
}

// Searches from the first row each time, so repeating a search lands on the same row. The match is
// case-sensitive and may lie anywhere in CTableName; an empty search text matches the first row.
void TfrmAlterColumnCale::btnFindClick()
{
    if (!dtsTables->isOpen() || dtsTables->isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择模块组！"));
        return;
    }
    dbgTables->setFocus();
    const int column = dtsTables->fieldIndex(QStringLiteral("CTableName"));
    // Without a match this start value stays, and the list moves to its last row.
    int target = dtsTables->rowCount();
    for (int row = 0; row < dtsTables->rowCount(); ++row)
        if (dtsTables->value(row, column).toString().contains(edtFind->text())) {
            // Rows count from 0 but record numbers from 1: a hit in row 0 becomes record 1.
            target = row + 1;
            break;
        }
    dtsTables->setRecNo(target);
}

void TfrmAlterColumnCale::btnOKClick()
{
    if (!dtsTables->isOpen() || dtsTables->isEmpty() || edtScale->text().isEmpty())
        return;
    bool integer = false;
    const int scale = edtScale->text().toInt(&integer);
    if (!integer)
        return;
    // A tick still being edited is posted first, so that the loop below finds it in the row
    // values.
    if (dtsTables->state() != db::DataSetState::Browse)
        dtsTables->post();
    QStringList tables;
    const int tick = dtsTables->fieldIndex(QStringLiteral("SelectFlag"));
    const int name = dtsTables->fieldIndex(QStringLiteral("TableName"));
    for (int row = 0; row < dtsTables->rowCount(); ++row)
        if (dtsTables->value(row, tick).toBool())
            tables << dtsTables->value(row, name).toString();
    if (tables.isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择一个表名！"));
        return;
    }
    db::Connection& connection = this->connection();
    dtsTables->disableControls();
    // One transaction spans all ticked tables, since SQL Server can roll back ALTER TABLE: if one
    // column is refused, the tables altered before it return to their old scale.
    connection.beginTrans();
    try {
        // A ticked table without numeric columns has nothing to change.
        for (const QString& table : tables) {
            const QStringList columns = firstColumn(
                connection,
                QStringLiteral("Select b.name as ColumnName,a.name,a.id,b.id,b.xtype,b.xusertype from Sysobjects a  "
                               "Left Join SysColumns b On a.id=b.id       where a.Name=:TableName and b.xusertype='108' "),
                table);
            // Column Qty of table TStock with scale 4 gives: alter table [TStock] alter Column
            // [Qty] numeric(18,4). The precision is fixed at 18, so a larger scale is left for the
            // server to refuse.
            for (const QString& column : columns)
                connection.execute(QStringLiteral("alter table %1 alter Column %2 numeric(18,%3)")
                                       .arg(bracketed(table), bracketed(column))
                                       .arg(scale));
        }
        connection.commitTrans();
        dtsTables->enableControls();
        common::ShowInfo(QStringLiteral("修改成功"));
    } catch (const db::Error& error) {
        // The rollback comes before the message, so the transaction does not stay open while the
        // user reads it.
        connection.rollbackTrans();
        dtsTables->enableControls();
        common::ShowError(QStringLiteral("保存数据失败!原因:") + error.message());
    }
}

} // namespace tools
