/*
 * Gives the application's windows their common life: actions, rights, opening and closing, user
 * log, grid layouts and report values. The constructor makes the actions, menus and query data
 * set; the first show event then runs FormShow, which checks the rights before InitForm sets up
 * the window, and an accepted close runs FormClose and readies the window for another show.
 * Database work goes through connection(), which prefers the request's connection to the shared
 * one, so the request should be set before data is opened. Grid layouts come from stored column
 * rows and go back to them, and a column's tag holds the SerialNo that ties it to its row.
 */
#include "forms/RootForm.h"
#include "forms/Utf8.h"

#include "common/ComputerLabel.h"
#include "common/DataModule.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/Rights.h"
#include "forms/FilterCondition.h"
#include "forms/PrintMenu.h"
#include "forms/registry/FormRegistry.h"
#include "common/ServerAccess.h"
#include "common/SqlTemplates.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetDisplayFormat.h"
#include "platform/db/SqlQuote.h"
#include "platform/print/ReportExpression.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"
#include "platform/ui/FormKeys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextEdit>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace forms {

namespace {

// Dynamic property that carries an action's tag. An action that was never tagged reads as 0,
// because a missing property converts to 0.
const char* const TagProperty = "Tag";

} // namespace

db::Connection& TfrmRoot::connection() const
{
    // A window opened without a connection of its own works on the account's
    // shared one, made by the data module for the logged-in account.
    return request_.connection ? *request_.connection : common::SharedConnection();
}

void TfrmRoot::setRequest(FormRequest request)
{
    // The data sets the window made before it had its request (in its
    // constructor, on the shared connection) move with it to the request's.
    if (request.connection && request.connection != request_.connection) {
        // The connection used up to now. It is null while there is neither a request's connection
        // nor a data module, and then the loop below moves nothing, since it asks for a data set
        // with a connection.
        db::Connection* before = request_.connection ? request_.connection
                                 : common::DMFM     ? &common::DMFM->PADOConnetion1
                                                    : nullptr;
        // Open data sets stay where their rows came from, and so do those on a connection other
        // than the former one.
        for (db::DataSet* dataSet : findChildren<db::DataSet*>())
            if (dataSet->connection() && dataSet->connection() == before && !dataSet->isOpen())
                dataSet->setConnection(request.connection);
    }
    request_ = std::move(request);
    // The drill condition belongs to the request, so each new request can hand out its own once.
    drillConditionTaken_ = false;
}

// Copies the present request and changes just the connection, so the other request data survives.
// Going through setRequest also moves the closed data sets. The connection is kept as a pointer,
// so it must outlive its use by the window.
void TfrmRoot::WorkOn(db::Connection& connection)
{
    FormRequest work = request_;
    work.connection = &connection;
    setRequest(std::move(work));
}

// Hands out the request's drill condition a single time; later calls get nullopt, so a reload does
// not apply it again. A request with an empty condition gives nullopt from the start.
std::optional<TfrmRoot::DrillDown> TfrmRoot::takeDrillCondition()
{
    if (drillConditionTaken_ || request_.drillCondition.isEmpty())
        return std::nullopt;
    drillConditionTaken_ = true;
    return DrillDown{request_.drillCondition, request_.drillConditionText};
}

TfrmRoot::TfrmRoot(const QString& formName, QWidget* parent) : QWidget(parent)
{
    setObjectName(formName);
    // Module and data template both start out as the form name. A window whose rights or template
    // go by another name has to change them before FormShow uses them.
    ModuleNo = formName;
    DataNo = ModuleNo;
    setWindowIcon(QApplication::windowIcon());

    bAdd = makeAction("bAdd");
    bEdit = makeAction("bEdit");
    bDeleteLine = makeAction("bDeleteLine");
    bDeleteOrder = makeAction("bDeleteOrder");
    bSave = makeAction("bSave");
    bCancel = makeAction("bCancel");
    bPrint = makeAction("bPrint");
    bExport = makeAction("bExport");
    bExcel = makeAction("bExcel");
    bRed = makeAction("bRed");
    bCheck = makeAction("bCheck");
    bQuit = makeAction("bQuit");
    bQuery = makeAction("bQuery");
    bCopy = makeAction("bCopy");
    bOtherA = makeAction("bOtherA");
    bOtherB = makeAction("bOtherB");
    bOtherC = makeAction("bOtherC");
    bOtherD = makeAction("bOtherD");
    bFirOrder = makeAction("bFirOrder", utf8("第一单"));
    bLastOrder = makeAction("bLastOrder", utf8("最后单"));
    bPreOrder = makeAction("bPreOrder", utf8("上一单"));
    bNextOrder = makeAction("bNextOrder", utf8("下一单"));
    bUnCheck = makeAction("bUnCheck", utf8("反审核"));

    suiDetailMenu = new QMenu(this);
    suiDetailMenu->setObjectName(QStringLiteral("suiDetailMenu"));
    suiPrintMenu = new QMenu(this);
    suiPrintMenu->setObjectName(QStringLiteral("suiPrintMenu"));
    // Made without a connection, so setRequest's move passes it by until someone gives it one.
    dtsQuery = new db::DataSet(nullptr, this);
    dtsQuery->setObjectName(QStringLiteral("dtsQuery"));

    keys_ = new ui::FormKeys(this);
}

TfrmRoot::~TfrmRoot() = default;

QAction* TfrmRoot::makeAction(const char* name, const QString& caption)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    // The shortcut answers only while the focus is in this window or its children, so windows open
    // side by side can use the same keys. For that the action must also be added to the window
    // itself, even when no button or menu shows it.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    // What is being typed is settled before the window's own handling of
    // the action runs (connected first, it runs first), whether a button, a
    // menu or a key triggered it: the actions that keep or use it write it,
    // 取消 drops it.
    static const char* const keeping[] = {"bAdd", "bSave", "bCheck", "bPrint", "bExport", "bExcel"};
    // strcmp compares the texts, as equal literals need not share an address. An action outside
    // this list and other than bCancel, such as bEdit or bQuit, gets no connection here and leaves
    // the typing as it is.
    if (std::any_of(std::begin(keeping), std::end(keeping), [name](const char* k) { return std::strcmp(k, name) == 0; }))
        connect(action, &QAction::triggered, this, [this] { ui::finishTyping(this); });
    else if (std::strcmp(name, "bCancel") == 0)
        connect(action, &QAction::triggered, this, [this] { ui::discardTyping(this); });
    return action;
}

// The actions CheckRights first disables and then enables right by right. The others, such as
// bSave and bCancel, are not touched by it. An action added here also needs an entry in the name
// map of CheckRights, or only the branch that enables the whole list can switch it on.
QList<QAction*> TfrmRoot::rightsActions() const
{
    return {bAdd, bEdit, bDeleteOrder, bPrint, bExcel, bCheck, bRed, bUnCheck};
}

// CheckRights stores 1 for a granted action and 0 for a withheld one. The tag stays when the
// action is later enabled or disabled for other reasons, so it still tells whether the right
// exists. A null action counts as 0.
int TfrmRoot::actionTag(const QAction* action)
{
    return action ? action->property(TagProperty).toInt() : 0;
}

void TfrmRoot::setActionTag(QAction* action, int tag)
{
    if (action)
        action->setProperty(TagProperty, tag);
}

// ---- Show and close ----------------------------------------------------------------

bool TfrmRoot::isLoggedForm() const
{
    return WritesEntryAndLeave;
}

void TfrmRoot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time a hidden window appears again; FormShow must run once per
    // opening, until an accepted close clears the flag.
    if (shown_)
        return;
    // Both flags are set before FormShow: a further show event during a message box must not start
    // it again, and FormShow itself may ask for the close that closeRequested_ records.
    shown_ = true;
    closeRequested_ = false;
    // An error ends the show early; the application's notify hands it to the
    // application-wide handler.
    FormShow();
}

void TfrmRoot::FormShow()
{
    ApplyImeName(common::InputMethodName);
    // Rights come first, so InitForm finds the actions already enabled or disabled and NoRight
    // decided.
    CheckRights();
    if (NoRight)
        CloseAfterShow();
    // Asking for the close does not leave this method, so InitForm runs for a refused window too;
    // an override with work that needs the right has to look at NoRight itself.
    InitForm();
    if (isLoggedForm()) {
        // The caption is kept in the member, so the entry FormClose writes names the module just
        // as this one does. The window title stands in when the module has no name.
        ModuleCaption = common::GetModuleName(connection(), ModuleNo);
        if (ModuleCaption.isEmpty())
            ModuleCaption = windowTitle();
        WriteUserLog(common::CurrentUserName, utf8(" 进入") + ModuleCaption + utf8(" 模块"));
    }
}

void TfrmRoot::closeEvent(QCloseEvent* event)
{
    // Closing keeps what is being typed for the window's save question (Esc
    // dropped it before it closed).
    if (shown_)
        ui::finishTyping(this);
    // A refused close leaves shown_ set, so the next attempt asks again. A window that was never
    // shown is closed without a question and without FormClose.
    if (shown_ && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The form closes even when its close handling fails (the error goes to
    // the application-wide handler through notify).
    event->accept();
    if (!shown_)
        return;
    // Cleared before FormClose, so the handling is not repeated when it throws or causes another
    // close event, and the next show runs FormShow afresh.
    shown_ = false;
    FormClose();
}

void TfrmRoot::FormClose()
{
    if (!isLoggedForm() || NoRight)
        return;
    if (ModuleCaption.isEmpty())
        ModuleCaption = windowTitle();
    WriteUserLog(common::CurrentUserName, utf8(" 退出") + ModuleCaption + utf8(" 模块"));
}

bool TfrmRoot::FormCloseQuery()
{
    return true;
}

void TfrmRoot::changeEvent(QEvent* event)
{
    // Repaints only when the window becomes the active one; the same event also comes when it
    // loses activation.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        update();
    QWidget::changeEvent(event);
}

void TfrmRoot::Close()
{
    ui::closeForm(this);
}

// A refused window asks for this twice, from CheckRights and from FormShow; the flag lets just one
// close be queued. showEvent resets it for the next opening.
void TfrmRoot::CloseAfterShow()
{
    if (closeRequested_)
        return;
    closeRequested_ = true;
    ui::closeFormLater(this);
}

bool TfrmRoot::handleMessage(int, qint64, qint64)
{
    return false;
}

// ---- Rights --------------------------------------------------------------------------

void TfrmRoot::CheckRights()
{
    // Decided anew at each opening, as a reused window may still hold the last result.
    NoRight = false;
    if (!ChecksRights)
        return;
    // A window without a menu entry of its own is opened with the rights of
    // the window that opens it.
    const QString rightsModule = rightsModuleOf(ModuleNo);
    const QString moduleName = common::GetModuleName(connection(), rightsModule);
    if (common::CurrentUserName.isEmpty())
        return;
    // Everything starts out withheld, so a right without a row needs no handling of its own: its
    // action simply stays disabled with tag 0.
    const QList<QAction*> actions = rightsActions();
    for (QAction* action : actions) {
        action->setEnabled(false);
        setActionTag(action, 0);
    }
    if (common::IsSystemUser(connection(), common::CurrentUserCode) || moduleName.isEmpty()) {
        for (QAction* action : actions) {
            action->setEnabled(true);
            setActionTag(action, 1);
        }
        return;
    }

    // A window opens with the right to open it; an editor that takes its
    // opener's rights (opened by a list or a picker for an add or an edit
    // the opener allowed) with any right on the opener's module.
    const FormClass* formClass = findFormClass(QLatin1Char('T') + ModuleNo);
    // Classes are looked up with a leading T, so module frmX is sought as TfrmX. Both conditions
    // count: an editor that has rights of its own must still hold the right to open it.
    const bool openersEditor = rightsModule != ModuleNo && formClass && formClass->kind == FormKind::Editor;
    db::DataSet rights(&connection());
    rights.setLockType(db::LockType::ReadOnly);
    // SysFlag 1 marks the right to open a window. ISNull turns a missing flag into 0, so of three
    // rows with SysFlag 1, 0 and null the first query returns one. The editor's query has no such
    // condition and returns all three.
    rights.setCommandText(!openersEditor
                              ? QStringLiteral("Select a.* From XTOPRight  a Left Join XTModule    b On a.ModuleId=b.ModuleId "
                                               "Left Join XTsysRight  c On a.rightTypeNo=c.rightTypeNo "
                                               "Where a.UserNo=:UserNo And b.ModuleNo=:ModuleNo and ISNull(c.SysFlag,0)=1 ")
                              : QStringLiteral("Select a.* From XTOPRight  a Left Join XTModule    b On a.ModuleId=b.ModuleId "
                                               "Where a.UserNo=:UserNo And b.ModuleNo=:ModuleNo "));
    rights.parameters().set(QStringLiteral("UserNo"), common::CurrentUserNo);
    rights.parameters().set(QStringLiteral("ModuleNo"), rightsModule);
    rights.open();
    if (rights.isEmpty()) {
        NoRight = true;
        // The window closes once shown: nothing in it answers meanwhile, behind
        // the refusal or after it.
        setEnabled(false);
        common::ShowInfo(utf8("对不起！您没有权限使用该功能，请与系统管理员联系!"));
        CloseAfterShow();
        return;
    }

    rights.close();
    // The counterpart of the first query: of rows with SysFlag 1, 0 and null it returns the last
    // two, the rights to single actions. The parameters are not set again, so both texts must keep
    // the names UserNo and ModuleNo.
    rights.setCommandText(QStringLiteral(
        "Select a.*,c.AsRightName,c.RightTypeName From XTOPRight  a  Left Join XTModule    b On a.ModuleId=b.ModuleId "
        "Left Join XTsysRight  c On a.rightTypeNo=c.rightTypeNo  "
        "Where a.UserNo=:UserNo And b.ModuleNo=:ModuleNo and ISNull(c.SysFlag,0)<>1"));
    rights.open();
    // Keys are the AsRightName values of the right types. They equal the action names except for
    // bDelete, which stands for bDeleteOrder.
    const std::map<QString, QAction*> byRightName = {
        {QStringLiteral("bAdd"), bAdd},     {QStringLiteral("bEdit"), bEdit},   {QStringLiteral("bDelete"), bDeleteOrder},
        {QStringLiteral("bPrint"), bPrint}, {QStringLiteral("bExcel"), bExcel}, {QStringLiteral("bCheck"), bCheck},
        {QStringLiteral("bRed"), bRed},     {QStringLiteral("bUnCheck"), bUnCheck}};
    for (rights.first(); !rights.eof(); rights.next()) {
        const auto it = byRightName.find(rights.fieldByName(QStringLiteral("AsRightName")).asString().trimmed());
        // A right under a name outside the map, or with none because its type row is missing,
        // belongs to no action here and is passed over.
        if (it == byRightName.end())
            continue;
        it->second->setEnabled(true);
        setActionTag(it->second, 1);
    }
}

void TfrmRoot::InitForm() {}

// ---- User log -------------------------------------------------------------------------

void TfrmRoot::WriteUserLog(const QString& userName, const QString& content)
{
    // A failed log entry is reported but not thrown on, so it keeps no window from opening or
    // closing.
    try {
        db::Parameters params;
        params.set(QStringLiteral("UserNo"), userName);
        // The server's clock dates the entries, so those from computers whose clocks differ still
        // fall in order.
        params.set(QStringLiteral("ActionDate"), db::Value(common::GetServerTime(connection())));
        params.set(QStringLiteral("Computer"), common::GetComputerLabel());
        params.set(QStringLiteral("ActionContent"), content);
        connection().execute(
            QStringLiteral("Insert Into XTUserLog(UserNo,ActionDate,Computer,ActionContent)"
                           "values(:UserNo,:ActionDate,:Computer,:ActionContent)"),
            &params);
    } catch (const std::exception&) {
        common::ShowError(utf8("日志写入错误，连接服务器失败或日志已满！"));
    }
}

// ---- Grid layout --------------------------------------------------------------------------

void TfrmRoot::PaintGrids()
{
    // Colour 12874553: red 57, green 115, blue 196.
    for (ui::DataGrid* grid : findChildren<ui::DataGrid*>())
        if (grid->dataSet())
            grid->setTitleColor(QColor(57, 115, 196));
}

void TfrmRoot::LoadGridLayout(ui::DataGrid* grid, const QString& dataNo)
{
    if (!grid)
        return;
    db::DataSet rows;
    common::OpenModuleFields(connection(), dataNo, rows);
    // Without stored rows the grid keeps the columns it has.
    if (!rows.isOpen() || rows.isEmpty())
        return;
    std::vector<ui::GridColumn> columns;
    for (rows.first(); !rows.eof(); rows.next()) {
        ui::GridColumn c;
        c.fieldName = rows.fieldByName(QStringLiteral("SqFieldName")).asString().trimmed();
        c.title = rows.fieldByName(QStringLiteral("CClientName")).asString();
        c.titleAlignment = Qt::AlignCenter;
        c.titleButton = true;
        // The tag is the link back to the stored row: SaveGridLayout finds the row of a moved or
        // resized column by it, not by field name or position.
        c.tag = static_cast<int>(rows.fieldByName(QStringLiteral("SerialNo")).asInteger());
        c.width = static_cast<int>(rows.fieldByName(QStringLiteral("ClientWidth")).asInteger());
        c.readOnly = rows.fieldByName(QStringLiteral("ReadFlag")).asBoolean();
        c.visible = rows.fieldByName(QStringLiteral("ClientVisibleFlag")).asBoolean();
        columns.push_back(c);
    }
    grid->setColumns(std::move(columns));
}

void TfrmRoot::OpenFieldRows(const QString& dataNo, db::DataSet& dataSet)
{
    try {
        if (dataSet.isOpen())
            dataSet.close();
        dataSet.setConnection(&connection());
        dataSet.setLockType(db::LockType::BatchOptimistic);
        // Copies the rows into a temporary table and reads that, so the result does not depend on
        // XTSqlField afterwards; SaveGridLayout relies on this when it deletes the originals. The
        // table belongs to the database session, so a second call on the same connection must drop
        // the earlier one first.
        dataSet.setCommandText(QStringLiteral(
            "If exists (select * from tempdb.dbo.sysobjects where id = object_id('tempdb.dbo.#TDataSQL')) "
            "Drop table #TDataSQL "
            "select *  InTo #TDataSQL from XTSqlField where DataNo=:DataNo order by SerialNo "
            "Select* From #TDataSQL"));
        dataSet.parameters().set(QStringLiteral("DataNo"), dataNo);
        dataSet.open();
        // The data set stays open when there are no rows, and after a database error it may not be
        // open at all. Neither case is thrown, so callers test isOpen and isEmpty.
        if (dataSet.isEmpty())
            ui::dialogs().message({QString(), utf8("该模块没有SQL语句！"), ui::MessageIcon::Error,
                                   ui::MessageButtons::Ok, ui::Answer::Ok});
    } catch (const db::Error&) {
        ui::dialogs().message({QString(), utf8("存取数据库错误！"), ui::MessageIcon::Error, ui::MessageButtons::Ok,
                               ui::Answer::Ok});
    }
}

void TfrmRoot::SaveGridLayout(ui::DataGrid* grid, const QString& dataNo)
{
    if (!common::IsSystemUser(connection(), common::CurrentUserCode)) {
        common::ShowInfo(utf8("对不起，只有系统管理员才拥有这个权限！"));
        return;
    }
    if (!grid)
        return;
    db::DataSet rows;
    common::OpenModuleFields(connection(), dataNo, rows);
    if (!rows.isOpen() || rows.isEmpty())
        return;
    db::DataSet snapshot;
    // Taken before anything is deleted: the rows are rebuilt from this copy, so without a usable
    // one the method stops while the stored layout is still whole.
    OpenFieldRows(dataNo, snapshot);
    if (!snapshot.isOpen() || snapshot.isEmpty())
        return;

    // The stored rows, by SerialNo, in their stored order.
    static const QStringList copied = {
        QStringLiteral("SqFieldName"), QStringLiteral("SqCFieldName"), QStringLiteral("FieldWidth"),
        QStringLiteral("ReadFlag"),    QStringLiteral("VisibleFlag"),  QStringLiteral("FixFlag"),
        QStringLiteral("KeyFlag"),     QStringLiteral("CClientName"),  QStringLiteral("ClientVisibleFlag"),
        QStringLiteral("ClientWidth")};
    // One stored row lifted out of the snapshot. values runs parallel to copied, and appendRow
    // writes it back by the same index. DataNo and SerialNo are set anew; any other field has to
    // be listed in copied to survive a save.
    struct StoredRow {
        int serialNo;
        std::vector<db::Value> values;   // in the order of `copied`
    };
    std::vector<StoredRow> stored;
    for (snapshot.first(); !snapshot.eof(); snapshot.next()) {
        StoredRow row{static_cast<int>(snapshot.fieldByName(QStringLiteral("SerialNo")).asInteger()), {}};
        for (const QString& name : copied)
            row.values.push_back(snapshot.fieldByName(name).value());
        stored.push_back(std::move(row));
    }

    // Goes back to the first row before each delete, so the loop does not depend on where a delete
    // leaves the cursor.
    while (rows.recordCount() > 0) {
        rows.first();
        rows.deleteRecord();
    }

    int serialNo = 0;
    // Indexes into stored that are already written. They keep two columns with the same tag from
    // writing a row twice, and afterwards show which rows are left.
    std::set<std::size_t> written;
    // Appends one row under the next SerialNo, counted from 1. A given width replaces the stored
    // ClientWidth; nullopt leaves it as it was.
    auto appendRow = [&](const StoredRow& row, const std::optional<int>& width) {
        rows.append();
        rows.fieldByName(QStringLiteral("DataNo")).setAsString(dataNo);
        rows.fieldByName(QStringLiteral("SerialNo")).setAsInteger(++serialNo);
        for (int i = 0; i < copied.size(); ++i)
            rows.fieldByName(copied[i]).setValue(row.values[i]);
        if (width)
            rows.fieldByName(QStringLiteral("ClientWidth")).setAsInteger(*width);
        rows.post();
    };
    // The grid's columns in their current order, with their current widths. A
    // column without a stored row (tag 0 or unknown) is skipped.
    std::vector<std::pair<int, int>> newTags;   // grid column, its new SerialNo
    // With stored rows 1, 2, 3 and a grid showing tags 3 and 1 in that order, row 3 is written as
    // 1 and row 1 as 2; row 2 follows from the loop below as 3.
    const std::vector<ui::GridColumn> columns = grid->columnsInViewOrder();
    for (std::size_t position = 0; position < columns.size(); ++position) {
        const ui::GridColumn& column = columns[position];
        for (std::size_t i = 0; i < stored.size(); ++i) {
            if (stored[i].serialNo != column.tag || column.tag == 0 || written.count(i))
                continue;
            appendRow(stored[i], column.width);
            written.insert(i);
            // The position is turned into the grid's own column index, which setColumnTag takes;
            // the two differ once columns have been moved. serialNo is the number appendRow has
            // just given.
            newTags.emplace_back(grid->columnAtPosition(static_cast<int>(position)), serialNo);
            break;
        }
    }
    // Stored rows the grid does not show keep their place after them.
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (!written.count(i))
            appendRow(stored[i], std::nullopt);
    // The tags change only after this call, so if it throws the grid still carries its old
    // numbers.
    rows.updateBatch();
    // The columns now stand for the rows under their new numbers, so a second
    // save without reloading the layout finds the right rows.
    for (const auto& [column, tag] : newTags)
        grid->setColumnTag(column, tag);
}

// ---- Inputs ----------------------------------------------------------------------------------

void TfrmRoot::ClearInputs()
{
    for (QWidget* w : findChildren<QWidget*>()) {
        // Cell editors of grids and the parts of composite editors are left alone.
        bool inside = false;
        // Walks up the parents as far as this window. The line edit inside an editable combo box
        // or a spin box is found by findChildren too, and is skipped here because its owner is
        // handled as a whole.
        for (QWidget* p = w->parentWidget(); p && p != this; p = p->parentWidget())
            if (qobject_cast<QAbstractItemView*>(p) || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p)) {
                inside = true;
                break;
            }
        if (inside)
            continue;
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // Removes the entries as well as the choice, so a combo box with a fixed list must be
            // filled again afterwards.
            combo->clear();
            combo->clearEditText();
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->clear();
        } else if (auto* memo = qobject_cast<QTextEdit*>(w)) {
            memo->clear();
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
            plain->clear();
        } else if (auto* dateEdit = qobject_cast<QDateTimeEdit*>(w)) {
            dateEdit->clear();
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            // QListWidget is itself a QListView, so it has to be tested first. It loses its items,
            // while a plain list view below keeps its rows and loses only the selection.
            list->clear();
        } else if (auto* lookup = qobject_cast<QListView*>(w)) {
            lookup->clearSelection();
        }
    }
}

void TfrmRoot::ApplyImeName(const QString&) {}

void TfrmRoot::DrawRowNumber(ui::DataGrid* grid)
{
    if (grid)
        grid->setRowNumbersVisible(true);
}

// ---- Printing -----------------------------------------------------------------------------------

QPushButton* TfrmRoot::makeButton(const char* objectName, const char* caption)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), this);
    button->setObjectName(QString::fromLatin1(objectName));
    return button;
}

void TfrmRoot::BuildPrintMenu()
{
    BuildFormPrintMenu(*this);
}

void TfrmRoot::SetReportVariables(print::ReportVariables& variables)
{
    // A text literal of the report's expressions doubles its quotes as SQL does.
    variables.set(utf8("操作员"), db::quoted(common::CurrentUserName));
    // Spaces inside a caption are dropped from the variable name: a header part captioned "单 号"
    // becomes the variable 单号, and the report must use that form.
    for (const auto& [caption, value] : ReportDocumentParts().header)
        variables.set(QString(caption).remove(QLatin1Char(' ')), db::quoted(value));
}

// The base window has no document parts, so SetReportVariables then sets only the operator.
TfrmRoot::ReportDocument TfrmRoot::ReportDocumentParts() const
{
    return {};
}

bool TfrmRoot::CanPrint()
{
    return false;
}

void TfrmRoot::PrintMenuClick(QAction* sender)
{
    RunPrintMenuItem(*this, sender, frDBDataSet1);
}

// Collects the columns of all the window's grids whose field has a mask as display format. fields
// and titles grow together, so the same index names one column in both; a field shown masked in
// two grids appears twice.
TfrmRoot::MaskedColumns TfrmRoot::maskedColumns() const
{
    MaskedColumns masked;
    for (const ui::DataGrid* grid : findChildren<ui::DataGrid*>()) {
        db::DataSet* rows = grid->dataSet();
        // Display formats are read from the fields of an open data set, so grids without one add
        // nothing.
        if (!rows || !rows->isOpen())
            continue;
        for (const ui::GridColumn& column : grid->columnsInViewOrder())
            if (const int f = rows->fieldIndex(column.fieldName); f >= 0 && db::isMaskFormat(rows->field(f).displayFormat())) {
                masked.fields << column.fieldName;
                masked.titles << column.title;
            }
    }
    return masked;
}

std::optional<common::FilterWhere> TfrmRoot::AskFilterCondition()
{
    // The namespace must be written out, as the plain name would find this method, which takes no
    // argument, instead of the free function.
    return forms::AskFilterCondition(*this);
}

} // namespace forms
