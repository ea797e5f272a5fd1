/*
 * Lets a user search, add, edit, save and delete user-defined reports. openReports loads the list,
 * and a move in it runs reportScrolled, which reloads the grid columns, looks up the module name
 * and keeps in loadedDataNo_ the key the report was read under. Edits stay in the two batch data
 * sets until suiButton4Click writes them in one transaction, through RegisterModule,
 * writeReportRow and the updateBatch of dtsFields, and reopens the list. InitForm must run before
 * any of this, as it gives the data sets their connection. showOwned opens the two query setup
 * forms.
 */
#include "reports/customreports/CreateMode.h"

#include "common/Messages.h"
#include "forms/registry/FormRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"
#include "reports/customreports/CustomReportStore.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace customreports {

namespace {

// Written into DataType on adding and saving. The queries in openReports filter on the same text
// as a literal, so the two must stay equal, or a saved report drops out of the list.
const QString UserReport = QStringLiteral("自定义报表");

QPushButton* newButton(QWidget* parent, const char* name, const char* caption)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    // In a QDialog, Qt makes push buttons auto-default, so that Enter in a field presses one. Here
    // Enter in suiEdit1 is to start the search instead.
    button->setAutoDefault(false);
    return button;
}

void inform(const QString& text)
{
    ui::dialogs().message({QString(), text, ui::MessageIcon::Information, ui::MessageButtons::Ok, ui::Answer::Ok});
}

} // namespace

// Builds the controls and their signals only. The data sets have no connection yet; InitForm
// supplies it, binds the fields and opens the list.
TfrmCreateMode::TfrmCreateMode(QWidget* parent) : TfrmRootMDI(QStringLiteral("frmCreateMode"), parent)
{
    setWindowTitle(QStringLiteral("用户自定义报表"));
    dtsReports = new db::DataSet(nullptr, this);
    dtsReports->setObjectName(QStringLiteral("dtsReports"));
    dtsFields = new db::DataSet(nullptr, this);
    dtsFields->setObjectName(QStringLiteral("dtsFields"));

    auto* left = new QWidget(this);
    suiEdit1 = new QLineEdit(left);
    suiEdit1->setObjectName(QStringLiteral("suiEdit1"));
    suiButton6 = newButton(left, "suiButton6", "查询");
    dbgReports = new ui::DataGrid(left);
    dbgReports->setObjectName(QStringLiteral("dbgReports"));
    dbgReports->setReadOnly(true);
    dbgReports->setRowSelect(true);
    dbgReports->setDataSet(dtsReports);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("标志或名称"), left));
    search->addWidget(suiEdit1, 1);
    search->addWidget(suiButton6);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addLayout(search);
    leftLayout->addWidget(dbgReports, 1);

    auto* right = new QWidget(this);
    edtDataNo = new ui::DBEdit(right);
    edtDataNo->setObjectName(QStringLiteral("edtDataNo"));
    edtName = new ui::DBEdit(right);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtDataType = new ui::DBEdit(right);
    edtDataType->setObjectName(QStringLiteral("edtDataType"));
    // The type is set by code, on adding and again on saving, so the user only sees it.
    edtDataType->setReadOnly(true);
    // A plain edit, not bound to dtsReports: the module name lives in XTModule, while the report
    // row holds just the ModuleId. reportScrolled fills it, and the save reads it back.
    edtModuleNo = new QLineEdit(right);
    edtModuleNo->setObjectName(QStringLiteral("edtModuleNo"));
    chkClientUse = new ui::DBCheckBox(QStringLiteral("允许用户设置列"), right);
    chkClientUse->setObjectName(QStringLiteral("chkClientUse"));
    chkStop = new ui::DBCheckBox(QStringLiteral("停止"), right);
    chkStop->setObjectName(QStringLiteral("chkStop"));
    memSql = new ui::DBMemo(right);
    memSql->setObjectName(QStringLiteral("memSql"));
    dbgFields = new ui::DataGrid(right);
    dbgFields->setObjectName(QStringLiteral("dbgFields"));
    dbgFields->setDataSet(dtsFields);
    // New columns are typed straight into the grid. Their DataNo and a blank SerialNo are filled
    // in by suiButton4Click.
    dbgFields->setAppendsRows(true);
    auto* heads = new QGridLayout;
    heads->addWidget(new QLabel(QStringLiteral("SQL标志"), right), 0, 0);
    heads->addWidget(edtDataNo, 0, 1);
    heads->addWidget(new QLabel(QStringLiteral("中文名称"), right), 0, 2);
    heads->addWidget(edtName, 0, 3);
    heads->addWidget(new QLabel(QStringLiteral("类型"), right), 0, 4);
    heads->addWidget(edtDataType, 0, 5);
    heads->addWidget(new QLabel(QStringLiteral("模块名称"), right), 1, 0);
    heads->addWidget(edtModuleNo, 1, 1);
    heads->addWidget(chkClientUse, 1, 3);
    heads->addWidget(chkStop, 1, 5);
    auto* rightSplit = new QSplitter(Qt::Vertical, right);
    rightSplit->addWidget(memSql);
    rightSplit->addWidget(dbgFields);
    rightSplit->setSizes({160, 260});
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(heads);
    rightLayout->addWidget(rightSplit, 1);

    auto* buttons = new QHBoxLayout;
    suiButton1 = newButton(this, "suiButton1", "新  增");
    suiButton2 = newButton(this, "suiButton2", "删  除");
    suiButton3 = newButton(this, "suiButton3", "删除行");
    suiButton4 = newButton(this, "suiButton4", "保 存");
    suiButton5 = newButton(this, "suiButton5", "取 消");
    suiButton7 = newButton(this, "suiButton7", "设置简单查询");
    suiButton8 = newButton(this, "suiButton8", "设置高级查询");
    for (QPushButton* b : {suiButton1, suiButton2, suiButton3, suiButton4, suiButton5, suiButton7, suiButton8})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(left);
    split->addWidget(right);
    split->setSizes({260, 640});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    connect(suiButton1, &QPushButton::clicked, this, &TfrmCreateMode::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, &TfrmCreateMode::suiButton2Click);
    connect(suiButton3, &QPushButton::clicked, this, &TfrmCreateMode::suiButton3Click);
    connect(suiButton4, &QPushButton::clicked, this, &TfrmCreateMode::suiButton4Click);
    connect(suiButton5, &QPushButton::clicked, this, &TfrmCreateMode::suiButton5Click);
    connect(suiButton6, &QPushButton::clicked, this, &TfrmCreateMode::suiButton6Click);
    // Enter in the search field does the same as the search button.
    connect(suiEdit1, &QLineEdit::returnPressed, this, &TfrmCreateMode::suiButton6Click);
    connect(suiButton7, &QPushButton::clicked, this, &TfrmCreateMode::suiButton7Click);
    connect(suiButton8, &QPushButton::clicked, this, &TfrmCreateMode::suiButton8Click);
}

// Order matters here: connection and lock type first, then the field bindings and the scroll
// handler, and only then the opening of the list, whose first report needs all of them.
void TfrmCreateMode::InitForm()
{
    TfrmRootMDI::InitForm();
    for (db::DataSet* set : {dtsReports, dtsFields}) {
        set->setConnection(&connection());
        // Posted rows stay in the data set until updateBatch. Only dtsFields is ever sent that
        // way; the changes of dtsReports reach the table through writeReportRow.
        set->setLockType(db::LockType::BatchOptimistic);
    }
    edtDataNo->setDataField(dtsReports, QStringLiteral("DataNo"));
    edtName->setDataField(dtsReports, QStringLiteral("Name"));
    edtDataType->setDataField(dtsReports, QStringLiteral("DataType"));
    chkClientUse->setDataField(dtsReports, QStringLiteral("ClientUseFlag"));
    chkStop->setDataField(dtsReports, QStringLiteral("StopFlag"));
    memSql->setDataField(dtsReports, QStringLiteral("DataSql"));
    // Keeps the columns and the module name in step with the current report.
    dtsReports->setAfterScroll([this](db::DataSet&) { reportScrolled(); });
    openReports(QString());
    std::vector<ui::GridColumn> columns;
    const std::pair<const char*, const char*> titles[] = {
        {"SerialNo", "序号"}, {"SqFieldName", "字段名"}, {"SqCFieldName", "中文名"}, {"FieldWidth", "宽度"},
        {"ReadFlag", "只读"}, {"VisibleFlag", "可见"}, {"FixFlag", "固定"}, {"KeyFlag", "主键"}};
    for (const auto& [field, title] : titles) {
        ui::GridColumn column;
        column.fieldName = QString::fromLatin1(field);
        column.title = QString::fromUtf8(title);
        // The two name columns get 120, the other six 60. QByteArray makes == compare the text;
        // two char pointers would be compared by address.
        column.width = QByteArray(field) == "SqFieldName" || QByteArray(field) == "SqCFieldName" ? 120 : 60;
        columns.push_back(column);
    }
    dbgFields->setColumns(std::move(columns));
    std::vector<ui::GridColumn> names(1);
    names[0].fieldName = QStringLiteral("Name");
    names[0].title = QStringLiteral("名称");
    names[0].width = 200;
    dbgReports->setColumns(std::move(names));
}

// A null search lists every user-defined report; any other one filters by key or name. Reopening
// also drops what was edited in dtsReports and not saved.
void TfrmCreateMode::openReports(const QString& search)
{
    if (dtsReports->isOpen())
        dtsReports->close();
    if (search.isNull()) {
        dtsReports->setCommandText(QStringLiteral("Select* From XTSqlData where DataType='自定义报表' "));
    } else {
        dtsReports->setCommandText(QStringLiteral(
            "Select* From XTSqlData where  DataType='自定义报表' And (DataNo Like :Text Or Name Like :Text)"));
        // The text may stand anywhere in the key or the name: "AB" finds "XAB1".
        dtsReports->parameters().set(QStringLiteral("Text"), QLatin1Char('%') + search + QLatin1Char('%'));
    }
    dtsReports->open();
    // Called directly as well, so that the columns and the module name are also emptied when the
    // search finds nothing.
    reportScrolled();
}

// Loads what belongs to the current report. dtsFields is closed and reopened for the new key, so
// column changes that were not saved do not survive the move. With an empty list the key is null,
// and the module name is cleared.
void TfrmCreateMode::reportScrolled()
{
    if (dtsFields->isOpen()) {
        // A column row still being edited is given up before the set is closed.
        if (dtsFields->state() != db::DataSetState::Browse)
            dtsFields->cancel();
        dtsFields->close();
    }
    const QString dataNo = dtsReports->isEmpty() ? QString() : dtsReports->fieldByName(QStringLiteral("DataNo")).asString();
    // Remembers the key in the table, since the user may change DataNo before saving: a report
    // read as "A1" and renamed "A2" is still updated where DataNo is "A1". A report being inserted
    // has no such key, which makes writeReportRow insert it.
    loadedDataNo_ = dtsReports->isEmpty() || dtsReports->state() == db::DataSetState::Insert ? QString() : dataNo;
    dtsFields->setCommandText(QStringLiteral("Select* From XTSqlField   where DataNo=:DataNo Order By SerialNo"));
    dtsFields->parameters().set(QStringLiteral("DataNo"), dataNo);
    dtsFields->open();
    const QString moduleId = dtsReports->isEmpty() ? QString() : dtsReports->fieldByName(QStringLiteral("ModuleId")).asString();
    // A report without a module has no name to look up.
    edtModuleNo->setText(moduleId.isEmpty() ? QString() : ModuleNoOf(connection(), moduleId));
}

void TfrmCreateMode::suiButton1Click()
{
    dtsReports->append();
    dtsReports->fieldByName(QStringLiteral("DataType")).setAsString(UserReport);
    // Run again with the new row in Insert state: this clears loadedDataNo_, the columns and the
    // module name left from the report shown before.
    reportScrolled();
    edtDataNo->setFocus();
}

// Asks first, with No as the default, then lets DeleteReport remove the stored rows. The list is
// reloaded in full whether or not that worked, so it shows what the tables hold, and an added
// report that was never saved disappears from it.
void TfrmCreateMode::suiButton2Click()
{
    if (dtsReports->isEmpty())
        return;
    if (ui::dialogs().message({QStringLiteral("询问"), QStringLiteral("确实要删除该资料吗？"), ui::MessageIcon::Information,
                               ui::MessageButtons::YesNo, ui::Answer::No})
        != ui::Answer::Yes)
        return;
    try {
        DeleteReport(connection(), dtsReports->fieldByName(QStringLiteral("DataNo")).asString(),
                     dtsReports->fieldByName(QStringLiteral("ModuleId")).asString());
    } catch (const std::exception&) {
        inform(QStringLiteral("删除数据失败！"));
    }
    openReports(QString());
}

void TfrmCreateMode::suiButton3Click()
{
    // Removes the column from the batch only; the table loses it with the updateBatch of the next
    // save.
    if (dtsFields->isOpen() && !dtsFields->isEmpty())
        dtsFields->deleteRecord();
}

// Called by suiButton4Click inside its transaction, so a failed save also undoes the module row
// written here.
void TfrmCreateMode::RegisterModule()
{
    const QString moduleId = dtsReports->fieldByName(QStringLiteral("ModuleId")).asString();
    // The namespace must be named: inside the class, the member of the same name hides the
    // function.
    const QString given = customreports::RegisterModule(connection(), moduleId, edtModuleNo->text(),
                                                        dtsReports->fieldByName(QStringLiteral("Name")).asString());
    // The ids differ when the report had no module and one was just added. For a rename the same
    // id comes back, and the row is not put into editing.
    if (given != moduleId) {
        ui::beginEditing(*dtsReports);
        dtsReports->fieldByName(QStringLiteral("ModuleId")).setAsString(given);
    }
}

// Checks the input, then saves module, columns and report row in one transaction. On failure
// everything is rolled back, the edits stay on screen and the user can try again.
void TfrmCreateMode::suiButton4Click()
{
    if (!dtsReports->isOpen() || dtsReports->isEmpty())
        return;
    // Takes over the text of a grid cell still being edited; otherwise it would be missing from
    // the save.
    dbgFields->commitOpenEditor();
    if (dtsReports->fieldByName(QStringLiteral("DataType")).asString() != UserReport) {
        ui::beginEditing(*dtsReports);
        dtsReports->fieldByName(QStringLiteral("DataType")).setAsString(UserReport);
    }
    if (edtModuleNo->text().trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("请输入模块名！"));
        edtModuleNo->setFocus();
        return;
    }
    // Both are read before anything changes: moduleId to put the row back after a rollback, dataNo
    // to key the columns and to find the report again in the reopened list.
    const QString moduleId = dtsReports->fieldByName(QStringLiteral("ModuleId")).asString();
    const QString dataNo = dtsReports->fieldByName(QStringLiteral("DataNo")).asString();
    connection().beginTrans();
    try {
        // A module key belongs to one module: a rename must not take over
        // another report's rights and advanced-query fields. Read under the
        // save's write lock, so that no other program takes it meanwhile.
        if (ModuleNoTaken(connection(), edtModuleNo->text(), moduleId)) {
            // Rolled back before the message, so that the transaction is not held open while the
            // user reads it.
            connection().rollbackTrans();
            common::ShowInfo(QStringLiteral("模块名已存在！"));
            edtModuleNo->setFocus();
            return;
        }
        RegisterModule();
        // A column still being edited is posted before the loops below move through the set.
        if (dtsFields->state() != db::DataSetState::Browse)
            dtsFields->post();
        // Two passes, as a blank number may stand before a larger one. With 1, blank, 3, blank the
        // first pass finds 3, and the second gives the blanks 4 and 5.
        qint64 serial = 0;
        for (dtsFields->first(); !dtsFields->eof(); dtsFields->next())
            serial = qMax(serial, dtsFields->fieldByName(QStringLiteral("SerialNo")).asInteger());
        for (dtsFields->first(); !dtsFields->eof(); dtsFields->next()) {
            dtsFields->edit();
            if (dtsFields->fieldByName(QStringLiteral("SerialNo")).isNull())
                dtsFields->fieldByName(QStringLiteral("SerialNo")).setAsInteger(++serial);
            // Set on every column, so that the columns follow a report whose key was changed and
            // new ones get their key at all.
            dtsFields->fieldByName(QStringLiteral("DataNo")).setAsString(dataNo);
            // The name, width and visibility users see are set back to the designed ones on every
            // save.
            dtsFields->fieldByName(QStringLiteral("CClientName"))
                .setAsString(dtsFields->fieldByName(QStringLiteral("SqCFieldName")).asString());
            dtsFields->fieldByName(QStringLiteral("ClientWidth"))
                .setAsInteger(dtsFields->fieldByName(QStringLiteral("FieldWidth")).asInteger());
            dtsFields->fieldByName(QStringLiteral("ClientVisibleFlag"))
                .setAsBoolean(dtsFields->fieldByName(QStringLiteral("VisibleFlag")).asBoolean());
            dtsFields->post();
        }
        // Posted only now, because RegisterModule may have put the row into editing to store a new
        // ModuleId.
        if (dtsReports->state() != db::DataSetState::Browse)
            dtsReports->post();
        // The report row by a statement of its own: it counts as written only
        // once the whole save is committed, so a failed save leaves it to the next.
        writeReportRow(loadedDataNo_);
        dtsFields->updateBatch();
        connection().commitTrans();
    } catch (const std::exception&) {
        // Without putting the ModuleId back below, the next save would take the report for one
        // that has a module and update a module row that does not exist.
        connection().rollbackTrans();
        // The module written in the transaction is gone: so is the row's key to it.
        if (dtsReports->fieldByName(QStringLiteral("ModuleId")).asString() != moduleId) {
            ui::beginEditing(*dtsReports);
            if (moduleId.isEmpty())
                dtsReports->fieldByName(QStringLiteral("ModuleId")).clear();
            else
                dtsReports->fieldByName(QStringLiteral("ModuleId")).setAsString(moduleId);
        }
        inform(QStringLiteral("保存数据失败！"));
        return;
    }
    // The list as saved, on the report just written.
    openReports(QString());
    dtsReports->locate(QStringLiteral("DataNo"), db::Value(dataNo));
}

// Tries an update under the old key first and inserts when there is none or no row matched. An
// added report that was posted in the list, left and visited again has a key in loadedDataNo_ but
// no row in the table: the update touches 0 rows, and the insert follows.
void TfrmCreateMode::writeReportRow(const QString& oldDataNo)
{
    db::Parameters p;
    for (const char* text : {"DataNo", "Name", "DataType", "DataSql", "ModuleId"}) {
        const db::Field field = dtsReports->fieldByName(QString::fromLatin1(text));
        // A null field is passed on as null, not as an empty text.
        p.set(QString::fromLatin1(text), field.isNull() ? db::Value() : db::Value(field.asString()));
    }
    for (const char* flag : {"ClientUseFlag", "StopFlag"})
        p.set(QString::fromLatin1(flag), dtsReports->fieldByName(QString::fromLatin1(flag)).asBoolean() ? 1 : 0);
    p.set(QStringLiteral("OldDataNo"), oldDataNo);
    // A row never written (new, or added and not saved yet) is inserted.
    if (!oldDataNo.isEmpty()
        && connection().execute(QStringLiteral("Update XTSqlData Set DataNo=:DataNo,Name=:Name,DataType=:DataType,"
                                               "DataSql=:DataSql,ClientUseFlag=:ClientUseFlag,ModuleId=:ModuleId,"
                                               "StopFlag=:StopFlag Where DataNo=:OldDataNo"),
                                &p)
               > 0)
        return;
    connection().execute(QStringLiteral("Insert Into XTSqlData(DataNo,Name,DataType,DataSql,ClientUseFlag,ModuleId,StopFlag) "
                                        "Values(:DataNo,:Name,:DataType,:DataSql,:ClientUseFlag,:ModuleId,:StopFlag)"),
                         &p);
}

// Gives up a row still being edited in either set, then closes. Changes posted but not saved are
// lost with the data sets, as only the save writes them.
void TfrmCreateMode::suiButton5Click()
{
    for (db::DataSet* set : {dtsReports, dtsFields})
        if (set->isOpen() && set->state() != db::DataSetState::Browse)
            set->cancel();
    Close();
}

void TfrmCreateMode::suiButton6Click()
{
    openReports(suiEdit1->text().trimmed());
}

// Looks for a window of this class already owned by this form, first among its child widgets, then
// among the MDI forms, and creates one only if neither search finds it. A second click thus brings
// back the first window. One that belongs to another owner is not reused.
QWidget* TfrmCreateMode::showOwned(const QString& className)
{
    const QString name = forms::formNameOf(className);
    for (QWidget* open : findChildren<QWidget*>(name))
        if (ui::ownerOf(open) == this) {
            ui::activateForm(open);
            return open;
        }
    if (QWidget* open = ui::findMdiForm(name); open && ui::ownerOf(open) == this) {
        open->showNormal();
        ui::activateForm(open);
        return open;
    }
    forms::FormRequest request;
    request.connection = &connection();
    QWidget* form = forms::createForm(className, request);
    // The owner is what both searches above test, so it must be set for the window to be found
    // again.
    ui::setOwner(form, this);
    ui::showMdi(form);
    if (auto* sub = ui::subWindowOf(form))
        sub->showNormal();
    return form;
}

void TfrmCreateMode::suiButton7Click()
{
    showOwned(QStringLiteral("TfrmJDQueryInfo"));
}

void TfrmCreateMode::suiButton8Click()
{
    showOwned(QStringLiteral("TfrmXTFConditionInfo"));
}

} // namespace customreports
