/*
 * Edits SQL templates and their column rows, held in two datasets linked by DataNo. OpenMaster
 * fills the list for one type, and each move to another row runs masterScrolled, which copies the
 * type and the SELECT into the two unbound controls and reads that template's columns. Typing in
 * those controls writes back to the current row, with syncing_ keeping the program's own refreshes
 * out of that path. Edits stay in memory until bSaveClick has posted, checked and written both
 * datasets in one transaction; bDeleteClick instead goes straight to the database.
 */
#include "admin/metadata/SQLMade.h"

#include "common/SqlTemplates.h"
#include "platform/db/DataSet.h"
#include "platform/db/TypeCatalogue.h"
#include "platform/db/tsql/Translator.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QVBoxLayout>

namespace metadata {

namespace {

// Offered by both type boxes and stored as plain text in DataType, which OpenMaster compares for
// equality. Rewording an entry here would leave the rows stored under the old wording out of every
// list.
const QStringList Types = {QStringLiteral("单据"), QStringLiteral("基本资料"), QStringLiteral("报表"), QStringLiteral("资料选择")};

// The single way this window reports a refusal or a database error: one message with an OK button,
// after which the caller decides whether to go on.
void failed(const QString& text)
{
    ui::ask(QString(), text, ui::MessageIcon::Information, ui::MessageButtons::Ok, ui::Answer::Ok);
}

// A LIKE pattern that finds the text anywhere, its wildcards taken literally.
QString containsPattern(const QString& text)
{
    // The bracket must be escaped first, because the other two replacements add brackets of their
    // own, which would otherwise be escaped again. For example 50%_a becomes %50[%][_]a%.
    QString escaped = text;
    escaped.replace(QLatin1Char('['), QStringLiteral("[[]"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("[%]"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("[_]"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Why the template's SELECT cannot run, with its condition filled by " 1=1 ";
// empty when it translates.
QString translationProblem(db::Connection& connection, const QString& dataSql)
{
    // An empty text is accepted here because a group's row has no SELECT.
    if (dataSql.trimmed().isEmpty())
        return {};
    QString sql = dataSql;
    // The %s marks the place where a condition is put in at run time. "Where %s" is not SQL by
    // itself, so a condition that is true for all rows takes its place for the check, giving
    // "Where  1=1 ".
    sql.replace(QStringLiteral("%s"), QStringLiteral(" 1=1 "));
    try {
        // The text is translated against the connection's catalogue and its result is dropped:
        // what matters is whether a db::Error is thrown, whose message becomes the reason shown to
        // the user. Nothing is executed.
        db::tsql::translate(sql, &connection.catalogue());
    } catch (const db::Error& error) {
        return error.message();
    }
    return {};
}

} // namespace

// Builds the datasets and controls first, then the layout, and connects the signals last. Filling
// cbxFilterType already changes its current text, so connecting it earlier would run OpenMaster in
// the middle of construction.
TfrmSQLMade::TfrmSQLMade(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmSQLMade"), parent)
{
    setWindowTitle(QStringLiteral("SQL语句编辑器"));
    resize(980, 640);
    dtsMaster = new db::DataSet(&connection(), this);
    // Under batch locking a post stays in the dataset until updateBatch, which is what lets
    // bSaveClick check all rows before any of them reaches the database.
    dtsMaster->setLockType(db::LockType::BatchOptimistic);
    dtsDetail = new db::DataSet(&connection(), this);
    dtsDetail->setLockType(db::LockType::BatchOptimistic);

    cbxFilterType = new QComboBox(this);
    cbxFilterType->setObjectName(QStringLiteral("cbxFilterType"));
    cbxFilterType->addItems(Types);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    btnQuery = ui::pushButton(this, "btnQuery", "查询");
    dbgMaster = new ui::DataGrid(this);
    dbgMaster->setObjectName(QStringLiteral("dbgMaster"));
    // The list is for choosing a template; its name is changed through edtName, which is bound to
    // the same dataset.
    dbgMaster->setReadOnly(true);
    dbgMaster->setColumns({ui::GridColumn::fixed(QStringLiteral("Name"), QStringLiteral("名称"), 200, true)});
    dbgMaster->setDataSet(dtsMaster);

    edtDataNo = new ui::DBEdit(this);
    edtDataNo->setObjectName(QStringLiteral("edtDataNo"));
    edtDataNo->setDataField(dtsMaster, QStringLiteral("DataNo"));
    edtName = new ui::DBEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setDataField(dtsMaster, QStringLiteral("Name"));
    cbxDataType = new QComboBox(this);
    cbxDataType->setObjectName(QStringLiteral("cbxDataType"));
    // Unlike the filter box, this one takes free text, so a template can be given a type that is
    // not in Types.
    cbxDataType->setEditable(true);
    cbxDataType->addItems(Types);
    chkClientUse = new ui::DBCheckBox(QStringLiteral("允许用户设置列"), this);
    chkClientUse->setObjectName(QStringLiteral("chkClientUse"));
    chkClientUse->setDataField(dtsMaster, QStringLiteral("ClientUseFlag"));
    memSql = new QPlainTextEdit(this);
    memSql->setObjectName(QStringLiteral("memSql"));

    dbgDetail = new ui::DataGrid(this);
    dbgDetail->setObjectName(QStringLiteral("dbgDetail"));
    // A click on a title leaves the rows in the order masterScrolled read them, which is by
    // SerialNo.
    dbgDetail->setSortOnTitleClick(false);
    // The rows carry their own 序号 (SerialNo); the grid's row numbers would
    // show a second one.
    dbgDetail->setRowNumbersVisible(false);
    dbgDetail->setColumns({ui::GridColumn::fixed(QStringLiteral("SerialNo"), QStringLiteral("序号"), 50, false),
                           ui::GridColumn::fixed(QStringLiteral("SqFieldName"), QStringLiteral("字段名"), 130, false),
                           ui::GridColumn::fixed(QStringLiteral("SqCFieldName"), QStringLiteral("中文名"), 130, false),
                           ui::GridColumn::fixed(QStringLiteral("FieldWidth"), QStringLiteral("宽度"), 60, false),
                           ui::GridColumn::fixed(QStringLiteral("ReadFlag"), QStringLiteral("只读"), 50, false),
                           ui::GridColumn::fixed(QStringLiteral("VisibleFlag"), QStringLiteral("可见"), 50, false),
                           ui::GridColumn::fixed(QStringLiteral("FixFlag"), QStringLiteral("固定"), 50, false),
                           ui::GridColumn::fixed(QStringLiteral("KeyFlag"), QStringLiteral("主键"), 50, false)});
    dbgDetail->setDataSet(dtsDetail);

    btnAdd = ui::pushButton(this, "btnAdd", "新  增");
    btnDelete = ui::pushButton(this, "btnDelete", "删  除");
    btnDeleteLine = ui::pushButton(this, "btnDeleteLine", "删除行");
    btnSave = ui::pushButton(this, "btnSave", "保 存");
    btnCancel = ui::pushButton(this, "btnCancel", "取 消");

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* filter = new QGridLayout;
    filter->addWidget(new QLabel(QStringLiteral("类型"), left), 0, 0);
    filter->addWidget(cbxFilterType, 0, 1, 1, 2);
    filter->addWidget(new QLabel(QStringLiteral("标志或名称"), left), 1, 0);
    filter->addWidget(edtSearch, 1, 1);
    filter->addWidget(btnQuery, 1, 2);
    leftLayout->addLayout(filter);
    leftLayout->addWidget(dbgMaster, 1);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* head = new QGridLayout;
    head->addWidget(new QLabel(QStringLiteral("标志"), right), 0, 0);
    head->addWidget(edtDataNo, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("名称"), right), 0, 2);
    head->addWidget(edtName, 0, 3);
    head->addWidget(new QLabel(QStringLiteral("类型"), right), 1, 0);
    head->addWidget(cbxDataType, 1, 1);
    head->addWidget(chkClientUse, 1, 3);
    rightLayout->addLayout(head);
    rightLayout->addWidget(memSql, 2);
    rightLayout->addWidget(dbgDetail, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btnAdd, btnDelete, btnDeleteLine, btnSave, btnCancel})
        buttons->addWidget(b);
    rightLayout->addLayout(buttons);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setSizes({300, 680});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    // Moving in the list, by the user or by code, therefore rereads dtsDetail. Code that has to
    // look at other templates while column edits are pending must not move this cursor; see
    // templatesReadingProblem.
    dtsMaster->setAfterScroll([this](db::DataSet&) { masterScrolled(); });
    // Choosing another type lists all its templates: the text in edtSearch is not applied until 查询
    // or Enter.
    connect(cbxFilterType, &QComboBox::currentTextChanged, this, [this] { OpenMaster(); });
    connect(btnQuery, &QPushButton::clicked, this, &TfrmSQLMade::bQueryClick);
    connect(edtSearch, &QLineEdit::returnPressed, this, &TfrmSQLMade::bQueryClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmSQLMade::bAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmSQLMade::bDeleteClick);
    connect(btnDeleteLine, &QPushButton::clicked, this, &TfrmSQLMade::bDeleteLineClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmSQLMade::bSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSQLMade::bCancelClick);
    connect(cbxDataType, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // Text set by showMasterText must not count as an edit, and without a current row there is
        // no field to write to. The same guard protects memSql below.
        if (syncing_ || !dtsMaster->isOpen() || dtsMaster->isEmpty())
            return;
        ui::beginEditing(*dtsMaster);
        dtsMaster->fieldByName(QStringLiteral("DataType")).setAsString(text);
    });
    connect(memSql, &QPlainTextEdit::textChanged, this, [this] {
        if (syncing_ || !dtsMaster->isOpen() || dtsMaster->isEmpty())
            return;
        // Runs at each change of the text, so the row always holds what memSql shows and
        // bSaveClick need not read the control.
        ui::beginEditing(*dtsMaster);
        dtsMaster->fieldByName(QStringLiteral("DataSql")).setAsString(memSql->toPlainText());
    });
}

void TfrmSQLMade::FormShow()
{
    // The filter box stands on its first entry when the window opens, so the first list is that of
    // 单据.
    OpenMaster();
}

// Lists the templates of the chosen type; a search narrows that list by key or name and does not
// reach into other types. Both values travel as parameters, so quotes in the search text cannot
// break the statement.
void TfrmSQLMade::OpenMaster(const QString& search)
{
    dtsMaster->close();
    QString sql = QStringLiteral("Select* From XTSqlData where  DataType=:DataType");
    dtsMaster->parameters().set(QStringLiteral("DataType"), cbxFilterType->currentText().trimmed());
    if (!search.isEmpty()) {
        sql += QStringLiteral(" And (DataNo Like :Search Or Name Like :Search)");
        dtsMaster->parameters().set(QStringLiteral("Search"), containsPattern(search));
    }
    dtsMaster->setCommandText(sql);
    dtsMaster->open();
    // Called directly as well, so that the controls and the column grid match the new list even
    // when it is empty.
    masterScrolled();
}

// Refreshes the two controls that are not bound to dtsMaster. Setting them fires the same signals
// as typing, so without syncing_ merely moving through the list would put rows into edit. An empty
// list clears both.
void TfrmSQLMade::showMasterText()
{
    syncing_ = true;
    const bool has = dtsMaster->isOpen() && !dtsMaster->isEmpty();
    cbxDataType->setCurrentText(has ? dtsMaster->fieldByName(QStringLiteral("DataType")).asString() : QString());
    memSql->setPlainText(has ? dtsMaster->fieldByName(QStringLiteral("DataSql")).asString() : QString());
    syncing_ = false;
}

void TfrmSQLMade::masterScrolled()
{
    showMasterText();
    // The columns of the template left behind are read again: their edits go.
    dtsDetail->close();
    // The key is a parameter read from the row that is current now, so this must run after the
    // master has moved. It costs one query for each move.
    dtsDetail->setCommandText(QStringLiteral("Select* From XTSqlField   where DataNo=:DataNo Order By SerialNo"));
    dtsDetail->parameters().set(QStringLiteral("DataNo"),
                                dtsMaster->isEmpty() ? QString() : dtsMaster->fieldByName(QStringLiteral("DataNo")).asString());
    dtsDetail->open();
}

void TfrmSQLMade::bQueryClick()
{
    OpenMaster(edtSearch->text().trimmed());
}

void TfrmSQLMade::bAddClick()
{
    edtDataNo->setFocus();
    dtsMaster->append();
    // The bound editors follow the dataset by themselves; the type box and the SELECT text have to
    // be refreshed by hand to show the new row instead of the previous one.
    showMasterText();
}

// Deletes the current template and its columns at once, without waiting for 保 存. Both statements
// share one transaction, so a failure in the second also brings back the column rows removed by
// the first.
void TfrmSQLMade::bDeleteClick()
{
    if (dtsMaster->isEmpty())
        return;
    db::Connection& connection = this->connection();
    db::Parameters params;
    params.set(QStringLiteral("DataNo"), dtsMaster->fieldByName(QStringLiteral("DataNo")).asString());
    connection.beginTrans();
    try {
        connection.execute(QStringLiteral("delete from XTSqlField where DataNo=:DataNo"), &params);
        connection.execute(QStringLiteral("delete from XTSqlData where DataNo=:DataNo"), &params);
        connection.commitTrans();
    } catch (const db::Error&) {
        connection.rollbackTrans();
        failed(QStringLiteral("删除数据失败！"));
    }
    // Reached after success and failure alike, so the list shows what the database holds in either
    // case.
    dtsMaster->requery();
    masterScrolled();
}

void TfrmSQLMade::bDeleteLineClick()
{
    // Removes the row from the cached dataset; the database follows with the next save.
    if (dtsDetail->isOpen() && !dtsDetail->isEmpty())
        dtsDetail->deleteRecord();
}

// Posts the open edits, runs the three checks, then writes. A refused check returns before the
// transaction begins, leaving the posted changes in the datasets to be corrected and saved again.
void TfrmSQLMade::bSaveClick()
{
    // The checks read field values from the rows, so a row still being edited is posted first.
    if (dtsMaster->state() != db::DataSetState::Browse)
        dtsMaster->post();
    if (dtsDetail->state() != db::DataSetState::Browse)
        dtsDetail->post();
    if (!dtsMaster->isEmpty()) {
        // The translation check covers the current template; templatesReadingProblem below goes
        // through the whole list.
        const QString problem = translationProblem(connection(), dtsMaster->fieldByName(QStringLiteral("DataSql")).asString());
        if (!problem.isEmpty()) {
            failed(QStringLiteral("保存数据失败！\n原因：SQL语句有误：") + problem);
            return;
        }
    }
    // A template runs in every operator's session: each text the save
    // writes is one SELECT reading the account's own data, or empty (a
    // group's row).
    const QString readingProblem = templatesReadingProblem();
    if (!readingProblem.isEmpty()) {
        failed(QStringLiteral("保存数据失败！\n原因：") + readingProblem);
        return;
    }
    // The column rows are checked before anything is written: the templates
    // are written first, and a column refused after them would leave the
    // window believing the templates saved although the transaction rolled
    // them back.
    const QString columnProblem = columnRowsProblem();
    if (!columnProblem.isEmpty()) {
        failed(QStringLiteral("保存数据失败！\n原因：") + columnProblem);
        return;
    }
    // Read after the post, so it is the key as just typed. The loop below stamps it on the column
    // rows, which ties new rows to the template and carries existing ones along when the key was
    // changed.
    const QString dataNo = dtsMaster->isEmpty() ? QString() : dtsMaster->fieldByName(QStringLiteral("DataNo")).asString();
    db::Connection& connection = this->connection();
    connection.beginTrans();
    try {
        // The loop moves through the whole grid, so the user's row is remembered and the controls
        // are held still until the cursor is back on it.
        const db::Bookmark here = dtsDetail->bookmark();
        dtsDetail->disableControls();
        for (dtsDetail->first(); !dtsDetail->eof(); dtsDetail->next()) {
            dtsDetail->edit();
            auto f = [&](const char* name) { return dtsDetail->fieldByName(QString::fromLatin1(name)); };
            f("DataNo").setAsString(dataNo);
            // The client settings are overwritten with the developer's caption, width and
            // visibility. A column set to width 120 here gets ClientWidth 120, whatever had been
            // stored there.
            f("CClientName").setValue(f("SqCFieldName").value());
            f("ClientWidth").setValue(f("FieldWidth").value());
            f("ClientVisibleFlag").setValue(f("VisibleFlag").value());
            dtsDetail->post();
        }
        dtsDetail->gotoBookmark(here);
        dtsDetail->enableControls();
        dtsMaster->updateBatch();
        dtsDetail->updateBatch();
        connection.commitTrans();
    } catch (const db::Error&) {
        // An error inside the loop arrives with the controls still disabled, one from updateBatch
        // with them enabled again, hence the test.
        if (dtsDetail->controlsDisabled())
            dtsDetail->enableControls();
        connection.rollbackTrans();
        failed(QStringLiteral("保存数据失败！"));
    }
}

QString TfrmSQLMade::templatesReadingProblem()
{
    const int noColumn = dtsMaster->fieldIndex(QStringLiteral("DataNo"));
    const int sqlColumn = dtsMaster->fieldIndex(QStringLiteral("DataSql"));
    // Reads by row index instead of moving the cursor, since a scroll would run masterScrolled and
    // lose the unsaved column rows. The first offending template ends the search, and its key
    // opens the message.
    for (int row = 0; row < dtsMaster->rowCount(); ++row) {
        const QString sql = dtsMaster->value(row, sqlColumn).toString();
        if (!sql.trimmed().isEmpty() && !common::IsReadingTemplate(connection(), sql))
            return QStringLiteral("%1的SQL语句只能是一条查询本账套数据的SELECT语句（可以使用临时表），不能修改数据或执行其他语句")
                .arg(dtsMaster->value(row, noColumn).toString());
    }
    return {};
}

QString TfrmSQLMade::columnRowsProblem() const
{
    const int serialColumn = dtsDetail->fieldIndex(QStringLiteral("SerialNo"));
    const int nameColumn = dtsDetail->fieldIndex(QStringLiteral("SqFieldName"));
    QSet<qint64> serials;
    for (int row = 0; row < dtsDetail->rowCount(); ++row) {
        // Rows are counted from 1 in the message: serials 1, 2, 2 give 第3行序号重复, naming the later
        // of the two. A template without column rows passes.
        const QString line = QStringLiteral("第%1行").arg(row + 1);
        if (dtsDetail->isNull(row, serialColumn))
            return line + QStringLiteral("序号不能为空");
        if (dtsDetail->value(row, nameColumn).toString().trimmed().isEmpty())
            return line + QStringLiteral("字段名不能为空");
        const qint64 serial = dtsDetail->value(row, serialColumn).toInt();
        if (serials.contains(serial))
            return line + QStringLiteral("序号重复");
        serials.insert(serial);
    }
    return {};
}

void TfrmSQLMade::bCancelClick()
{
    // Drops the row under edit. Changes already posted are dropped too, because without
    // updateBatch they do not leave the datasets.
    if (dtsMaster->state() != db::DataSetState::Browse)
        dtsMaster->cancel();
    if (dtsDetail->state() != db::DataSetState::Browse)
        dtsDetail->cancel();
    Close();
}

} // namespace metadata
