/*
 * Lets an operator give the columns of a list their own captions, widths and visibility. InitForm
 * builds a tree of templates from XTSQLData, and choosing a leaf makes LoadColumns read its
 * XTSQLField rows into dtsColumns, where edits wait as a batch until btnSaveClick writes or
 * btnCancelClick drops them. Changed records unsaved edits, so that moving to another template
 * asks first. When GivenDataNo is set before InitForm, that template is looked up at once and
 * saving ends the dialog.
 */
#include "forms/SetColumns.h"
#include "forms/Utf8.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace forms {

namespace {

// The columns the operator may change; a click on one of them counts as a change.
bool isClientColumn(const QString& fieldName)
{
    // These are the three columns that the constructor's grid leaves writable; the two lists have
    // to stay in step.
    return fieldName.compare(QLatin1String("CClientName"), Qt::CaseInsensitive) == 0
        || fieldName.compare(QLatin1String("ClientWidth"), Qt::CaseInsensitive) == 0
        || fieldName.compare(QLatin1String("ClientVisibleFlag"), Qt::CaseInsensitive) == 0;
}

// Null and empty differ here: the default argument is a null string and binds nothing, while an
// empty but non-null dataNo is still bound as :DataNo.
void execute(db::Connection& connection, const QString& sql, const QString& dataNo = {})
{
    db::Parameters params;
    if (!dataNo.isNull())
        params.set(QStringLiteral("DataNo"), dataNo);
    connection.execute(sql, dataNo.isNull() ? nullptr : &params);
}

} // namespace

TfrmSetColumns::TfrmSetColumns(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmSetColumns"), parent)
{
    setWindowTitle(utf8("设置列"));

    tvModules = new QTreeWidget(this);
    tvModules->setObjectName(QStringLiteral("tvModules"));
    tvModules->setHeaderHidden(true);
    tvModules->setColumnCount(1);
    tvModules->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // This node stays for the life of the form. InitForm, isLeaf and btnFindClick all rely on it
    // being top-level item 0.
    auto* top = new QTreeWidgetItem(tvModules, {utf8("系统模块")});
    tvModules->addTopLevelItem(top);

    dtsColumns = new db::DataSet(nullptr, this);
    dtsColumns->setObjectName(QStringLiteral("dtsColumns"));

    grdColumns = new ui::DataGrid(this);
    grdColumns->setObjectName(QStringLiteral("grdColumns"));
    grdColumns->setSortOnTitleClick(false);
    grdColumns->setDataSet(dtsColumns);
    auto column = [](const char* field, const char* title, int width, bool readOnly) {
        return ui::GridColumn::fixed(QString::fromLatin1(field), utf8(title), width, readOnly);
    };
    // The defaults come first and are read-only, so the operator can compare them with the three
    // client values beside them.
    grdColumns->setColumns({column("SqCFieldName", "默认列名", 120, true), column("FieldWidth", "宽 度", 60, true),
                            column("VisibleFlag", "默认可见", 70, true), column("CClientName", "自定义列名", 120, false),
                            column("ClientWidth", "自定义宽度", 80, false),
                            column("ClientVisibleFlag", "是否可见", 70, false)});

    edtModuleName = new QLineEdit(this);
    edtModuleName->setObjectName(QStringLiteral("edtModuleName"));
    edtDataNo = new QLineEdit(this);
    edtDataNo->setObjectName(QStringLiteral("edtDataNo"));
    // Although hidden, the box takes part in the search: InitForm puts GivenDataNo into it and
    // btnFindClick reads it.
    edtDataNo->setVisible(false);
    btnFind = makeButton("btnFind", "查找");
    btnSave = makeButton("btnSave", "保   存");
    btnCancel = makeButton("btnCancel", "取  消");
    btnDefault = makeButton("btnDefault", "恢复默认值");

    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(utf8("模块名："), this));
    search->addWidget(edtModuleName, 1);
    search->addWidget(edtDataNo);
    search->addWidget(btnFind);
    auto* buttons = ui::buttonRow({btnSave, btnCancel, btnDefault});
    auto* splitter = new QSplitter(this);
    splitter->addWidget(tvModules);
    splitter->addWidget(grdColumns);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    resize(800, 500);
    // The tree takes what its captions need, the grid all its columns.
    splitter->setSizes({180, 620});

    connect(tvModules, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { TreeNodeClick(node); });
    connect(grdColumns, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // The grid shows six chosen columns of a wider "a.*" row, so a grid column number is not a
        // field number and has to be translated. A negative result means that no field stands
        // behind the cell.
        const int field = grdColumns->dataModel()->fieldIndex(index.column());
        if (field >= 0 && isClientColumn(dtsColumns->fieldNames().value(field)))
            Changed = true;
    });
    // Typing into a cell counts as well, however the cell was reached.
    connect(dtsColumns, &db::DataSet::fieldChanged, this, [this] { Changed = true; });
    connect(btnFind, &QPushButton::clicked, this, [this] { btnFindClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });

    // Enter in a search box finds; it must be seen before the form's own keys
    // move the focus on (filters installed later run first).
    qApp->installEventFilter(this);
}

TfrmSetColumns::~TfrmSetColumns()
{
    if (qApp)
        qApp->removeEventFilter(this);
    // Qt deletes child objects in the order they were added, which would remove dtsColumns before
    // grdColumns. Detaching first leaves the grid no dataset to refer to.
    grdColumns->setDataSet(nullptr);
}

bool TfrmSetColumns::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == edtModuleName || watched == edtDataNo)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnFindClick();
            return true;
        }
    }
    // All other events still have to reach the base class, whose own key handling would stop
    // otherwise.
    return TfrmRootDialog::eventFilter(watched, event);
}

void TfrmSetColumns::InitForm()
{
    TfrmRootDialog::InitForm();
    QTreeWidgetItem* top = tvModules->topLevelItem(0);
    // Old nodes go before the tree is filled, or a second InitForm would list every template
    // twice.
    qDeleteAll(top->takeChildren());
    QStringList path;
    fillTree(top, QStringLiteral("0"), path);
    tvModules->expandAll();
    tvModules->setFocus();
    // Both flags are reset before the search below, because btnFindClick ends in TreeNodeClick,
    // which would ask about saving if an old Changed were still set.
    Changed = false;
    Saved = false;
    edtDataNo->setText(GivenDataNo);
    if (!GivenDataNo.isEmpty())
        btnFindClick();
}

// Builds one level and calls itself for the next, taking each row's Name as the DataType of its
// children. A row of type "0" named "Stock" becomes a node, and the rows whose DataType is "Stock"
// go beneath it; a name that no row uses as its type ends as a leaf.
void TfrmSetColumns::fillTree(QTreeWidgetItem* parent, const QString& dataType, QStringList& path)
{
    // A group named like one of its ancestors would list itself for ever.
    if (path.contains(dataType))
        return;
    path.push_back(dataType);

    // Each call has a dataset of its own, so the loop of the level above keeps its place during
    // the recursion.
    db::DataSet level(&connection());
    level.setLockType(db::LockType::ReadOnly);
    level.setCommandText(QStringLiteral("Select * From XTSQLData where ClientUseFlag=1 And DataType=:DataType "));
    level.parameters().set(QStringLiteral("DataType"), dataType);
    level.open();
    for (level.first(); !level.eof(); level.next()) {
        const QString name = level.fieldByName(QStringLiteral("Name")).asString();
        auto* node = new QTreeWidgetItem(parent, {name});
        node->setData(0, DataTypeRole, level.fieldByName(QStringLiteral("DataType")).asString());
        node->setData(0, DataNoRole, level.fieldByName(QStringLiteral("DataNo")).asString());
        node->setData(0, NameRole, name);
        fillTree(node, name, path);
    }
    // Only ancestors may block a group. Taking the name off again lets the same group appear in a
    // sibling branch.
    path.pop_back();
}

bool TfrmSetColumns::isLeaf(const QTreeWidgetItem* node) const
{
    // The top node is excluded explicitly, since an empty tree would leave it without children and
    // make it look like a template.
    return node && node->childCount() == 0 && node != tvModules->topLevelItem(0);
}

void TfrmSetColumns::TreeNodeClick(QTreeWidgetItem* node)
{
    if (!isLeaf(node))
        return;
    if (Changed) {
        if (ui::ask(utf8("提示"), utf8("列设置已改变！要保存设置吗？")) == ui::Answer::Yes)
            btnSaveClick();
        // Any answer but Yes drops the edits: nothing is written, and LoadColumns reads the rows
        // afresh from the database.
        Changed = false;
    }
    LoadColumns(node->data(0, DataNoRole).toString());
}

void TfrmSetColumns::LoadColumns(const QString& dataNo)
{
    // Rows whose client values were never set take the defaults first. Only
    // the missing client values are filled: a width or visibility the
    // administrator chose stays, whatever the template's own width is.
    execute(connection(), QStringLiteral("Update XTSQLField Set CClientName=SqCFieldName Where IsNull(CClientName,'')=''"));
    // A width of 0 counts as never set. With FieldWidth 80, a ClientWidth of 0 or null becomes 80,
    // while 120 stays.
    execute(connection(), QStringLiteral("Update XTSQLField Set ClientWidth=FieldWidth Where IsNull(ClientWidth,0)=0"));
    // Only null is replaced here, because 0 is a valid choice of visibility and must survive.
    execute(connection(), QStringLiteral("Update XTSQLField Set ClientVisibleFlag=VisibleFlag Where ClientVisibleFlag is null"));

    dtsColumns->close();
    dtsColumns->setConnection(&connection());
    // Batch mode holds posted rows back until updateBatch, which is what allows btnCancelClick to
    // discard them together.
    dtsColumns->setLockType(db::LockType::BatchOptimistic);
    dtsColumns->setCommandText(QStringLiteral(
        "Select a.*  From XTSQLField a Left Join XTSQLData  b On a.DataNo=b.DataNo "
        "where ClientUseFlag=1 And FixFlag=0 And a.DataNo=:DataNo Order By a.DataNo,SerialNo"));
    dtsColumns->parameters().set(QStringLiteral("DataNo"), dataNo);
    dtsColumns->open();
    Changed = false;
}

void TfrmSetColumns::btnSaveClick()
{
    if (dtsColumns->isOpen()) {
        // The row being edited joins the batch only once it is posted; without this its last
        // change would be missing from updateBatch.
        if (dtsColumns->state() == db::DataSetState::Edit || dtsColumns->state() == db::DataSetState::Insert)
            dtsColumns->post();
        dtsColumns->updateBatch();
    }
    Changed = false;
    // A dialog opened for one template is finished after this save and gives result 1. One opened
    // without GivenDataNo stays, so that further templates can be changed.
    if (!GivenDataNo.isEmpty()) {
        GivenDataNo.clear();
        Saved = true;
        setModalResult(1);
    }
}

void TfrmSetColumns::btnCancelClick()
{
    // Only the batch is undone. The updates that LoadColumns and btnDefaultClick run directly on
    // the connection are not part of it.
    if (dtsColumns->isOpen())
        dtsColumns->cancelBatch();
    setModalResult(2);
}

void TfrmSetColumns::btnDefaultClick()
{
    QTreeWidgetItem* node = tvModules->currentItem();
    // This also covers having no current node, as isLeaf gives false for null.
    if (!isLeaf(node))
        return;
    if (ui::ask(utf8("提示"), utf8("确认要恢复默认值吗？"), ui::MessageIcon::Information) == ui::Answer::No)
        return;
    const QString dataNo = node->data(0, DataNoRole).toString();
    // The three updates go straight to the database without waiting for a save. Unlike those in
    // LoadColumns they overwrite chosen values too: with FieldWidth 80, a ClientWidth of 120
    // becomes 80. They also reach rows with a FixFlag other than 0, which the grid leaves out.
    execute(connection(), QStringLiteral("Update XTSQLField Set CClientName=SqCFieldName Where DataNo=:DataNo"), dataNo);
    execute(connection(), QStringLiteral("Update XTSQLField Set ClientWidth=FieldWidth Where DataNo=:DataNo"), dataNo);
    execute(connection(), QStringLiteral("Update XTSQLField Set ClientVisibleFlag=VisibleFlag Where DataNo=:DataNo"), dataNo);
}

void TfrmSetColumns::btnFindClick()
{
    const QString name = edtModuleName->text();
    const QString dataNo = edtDataNo->text();
    if (name.isEmpty() && dataNo.isEmpty())
        return;
    QTreeWidgetItem* top = tvModules->topLevelItem(0);
    QTreeWidgetItem* found = nullptr;
    for (QTreeWidgetItemIterator it(tvModules); *it; ++it) {
        QTreeWidgetItem* node = *it;
        if (node == top)
            continue;
        // A typed name takes precedence and the key is then ignored. The first node whose name
        // contains the text wins, with case respected; it may be a group, which is selected but
        // loads nothing.
        if (!name.isEmpty()) {
            if (node->data(0, NameRole).toString().contains(name)) {
                found = node;
                break;
            }
            continue;
        }
        // A key handed over by a window names its own template, which wins
        // over any template whose key merely contains it.
        const QString key = node->data(0, DataNoRole).toString();
        if (key.compare(dataNo, Qt::CaseInsensitive) == 0) {
            found = node;
            break;
        }
        // Only the first partial match is kept, and the loop goes on looking for an exact one. For
        // "Stock", a node "StockIn" is remembered, but a later "stock" replaces it and ends the
        // search.
        if (!found && key.contains(dataNo))
            found = node;
    }
    if (!found)
        return;
    tvModules->scrollToItem(found);
    tvModules->setCurrentItem(found);
    tvModules->setFocus();
    // Called directly because setCurrentItem does not emit itemClicked, so the columns would not
    // load by themselves.
    TreeNodeClick(found);
}

} // namespace forms
