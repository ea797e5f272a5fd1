/*
 * Runs a list window for one kind of master record: a grid of rows, an optional category tree
 * beside it and a modal editor. InitForm reads the list's SQL template and key field, and OpenList
 * fills the template with a condition and opens the rows. The tree and the filter dialog both
 * reload through OpenList. Adding, changing and viewing share one EditForm, so each call sets its
 * table, key, SQL and mode again before showing it. The key value, not the row position, ties the
 * grid to the editor and to deletion.
 */
#include "forms/RootBaseInfo.h"
#include "forms/Utf8.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/SqlTemplates.h"
#include "forms/CategoryTree.h"
#include "forms/GridExport.h"
#include "forms/GridLayoutMenu.h"
#include "forms/RootSet.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"
#include "platform/ui/FormMessages.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace forms {

namespace {

// Without a key the action's shortcut is left as it was.
void setCaption(QAction* action, const QString& caption, const QKeySequence& key = {})
{
    action->setText(caption);
    if (!key.isEmpty())
        action->setShortcut(key);
}

} // namespace

// The delegated constructor builds the widgets first; only then are the names from setup filled
// in. Code there must not read DataNo, ListCondition or the table names directly.
TfrmRootBaseInfo::TfrmRootBaseInfo(const BaseListSetup& setup, QWidget* parent)
    : TfrmRootBaseInfo(utf8(setup.formName), parent)
{
    setWindowTitle(utf8(setup.caption));
    DataNo = utf8(setup.dataNo);
    ListCondition = utf8(setup.listCondition);
    MainTable = utf8(setup.mainTable);
    TypeTable = utf8(setup.typeTable);
    TypeIdField = utf8(setup.typeIdField);
    TypeCodeField = utf8(setup.typeCodeField);
    TypeNameField = utf8(setup.typeNameField);
    // Stays empty without a category table, so the parent field is set only where there is a tree
    // to build.
    TypeParentField = TypeTable.isEmpty() ? QString() : QStringLiteral("ParentNo");
    TypeTreeCaption = utf8(setup.typeTreeCaption);
    AppliesClientFilter = setup.clientFilter;
    ReportItems = setup.reportItems;
    EditForm = CreateEditor(utf8(setup.editorClass), this);
}

TfrmRootBaseInfo::TfrmRootBaseInfo(const QString& formName, QWidget* parent) : TfrmRootMDI(formName, parent)
{
    tlbMain = new QToolBar(this);
    tlbMain->setObjectName(QStringLiteral("tlbMain"));
    tlbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
    setCaption(bAdd, QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_A));
    setCaption(bEdit, QStringLiteral("修改"), QKeySequence(Qt::CTRL | Qt::Key_E));
    setCaption(bDeleteOrder, QStringLiteral("删除"), QKeySequence(Qt::Key_Delete));
    setCaption(bSave, QStringLiteral("保存"));
    setCaption(bCancel, QStringLiteral("取消"));
    setCaption(bExcel, QStringLiteral("导出"));
    setCaption(bQuery, QStringLiteral("查询"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    setCaption(bPrint, QStringLiteral("打印"));
    setCaption(bQuit, QStringLiteral("退出"));

    suipopReport = new QMenu(this);
    suipopReport->setObjectName(QStringLiteral("suipopReport"));
    bReport = new QAction(QStringLiteral("报表"), this);
    bReport->setObjectName(QStringLiteral("bReport"));
    bReport->setMenu(suipopReport);
    bPrint->setMenu(suiPrintMenu);

    for (QAction* a : {bAdd, bEdit, bDeleteOrder, bSave, bCancel})
        tlbMain->addAction(a);
    tlbMain->addSeparator();
    tlbMain->addAction(bReport);
    tlbMain->addAction(bExcel);
    tlbMain->addAction(bQuery);
    tlbMain->addAction(bPrint);
    tlbMain->addAction(bQuit);
    // bReport comes back in AddReportItems once an item has been found for its menu.
    for (QAction* a : {bSave, bCancel, bReport})
        a->setVisible(false);
    // These two buttons only carry menus, so one click opens the menu.
    for (QAction* a : {bReport, bPrint})
        if (auto* button = qobject_cast<QToolButton*>(tlbMain->widgetForAction(a)))
            button->setPopupMode(QToolButton::InstantPopup);

    pnlLeft = new QWidget(this);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    tvType = new QTreeWidget(pnlLeft);
    tvType->setObjectName(QStringLiteral("tvType"));
    tvType->setHeaderHidden(true);
    tvType->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* left = new QVBoxLayout(pnlLeft);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(tvType);
    pnlLeft->setMaximumWidth(200);
    // Hidden until InitForm has a category table and a caption for the tree.
    pnlLeft->setVisible(false);

    dtsBaseData = new db::DataSet(nullptr, this);
    dtsBaseData->setObjectName(QStringLiteral("dtsBaseData"));
    frDBDataSet1 = dtsBaseData;   // the list prints, and its designer offers, its own rows
    dbgBaseInfo = new ui::DataGrid(this);
    dbgBaseInfo->setObjectName(QStringLiteral("dbgBaseInfo"));
    dbgBaseInfo->setReadOnly(true);
    dbgBaseInfo->setRowSelect(true);
    dbgBaseInfo->setDataSet(dtsBaseData);
    DrawRowNumber(dbgBaseInfo);
    // The lambda reads DataNo when an item is chosen; at this point it is not yet set.
    popGrid = AddGridLayoutMenu(*this, dbgBaseInfo, QStringLiteral("保存列界面"), [this] { return DataNo; });

    auto* body = new QHBoxLayout;
    body->addWidget(pnlLeft, 0);
    body->addWidget(dbgBaseInfo, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tlbMain);
    layout->addLayout(body, 1);

    connect(bAdd, &QAction::triggered, this, [this] { bAddClick(); });
    connect(bEdit, &QAction::triggered, this, [this] { bEditClick(); });
    connect(bDeleteOrder, &QAction::triggered, this, [this] { bDeleteOrderClick(); });
    connect(bQuery, &QAction::triggered, this, &TfrmRootBaseInfo::bQueryClick);
    connect(bExcel, &QAction::triggered, this, &TfrmRootBaseInfo::bExcelClick);
    connect(bQuit, &QAction::triggered, this, &TfrmRoot::Close);
    connect(dbgBaseInfo, &QAbstractItemView::doubleClicked, this, &TfrmRootBaseInfo::dbgBaseInfoDblClick);
    connect(tvType, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { TypeTreeClick(node); });
}

TfrmRootBaseInfo::~TfrmRootBaseInfo()
{
    // Deleted here while this form's own members still exist. Deleting null does nothing, so a
    // list without an editor needs no test.
    delete EditForm;
}

// ---- Opening -----------------------------------------------------------------------------

void TfrmRootBaseInfo::InitForm()
{
    TfrmRootMDI::InitForm();
    // Without an SQL text or a key field the window stays open but empty: there would be nothing
    // to select, or no way to find a row again for the editor.
    const std::optional<QString> sql = common::GetModuleSql(connection(), DataNo);
    if (!sql || sql->isEmpty())
        return;
    ListSql = *sql;
    KeyField = common::GetModuleKeyField(connection(), DataNo);
    if (KeyField.isEmpty())
        return;
    // Added to ListCondition itself, so the later queries that start from it keep the client
    // restriction.
    if (AppliesClientFilter == ClientFilter::OnOpen)
        ListCondition += QStringLiteral(" And ") + common::UserClientFilter;
    if (!TypeTable.isEmpty() && !TypeTreeCaption.isEmpty()) {
        topNode(tvType, TypeTreeCaption);
        BuildTypeTree(tvType);
        pnlLeft->setVisible(true);
    }
    // A failed open is reported and ends the setup here, so neither the grid layout nor the print
    // menu is loaded.
    try {
        OpenList(ListCondition);
    } catch (const std::exception& error) {
        ui::dialogs().message({QString(), QStringLiteral("打开数据失败！原因：") + QString::fromStdString(error.what()),
                               ui::MessageIcon::Error, ui::MessageButtons::Ok, ui::Answer::Ok});
        return;
    }
    LoadGridLayout(dbgBaseInfo, DataNo);
    BuildPrintMenu();
}

void TfrmRootBaseInfo::FormShow()
{
    TfrmRootMDI::FormShow();
    // The form can be shown more than once; without clearing, each showing would add the report
    // items again.
    suipopReport->clear();
    if (!ReportItems.isEmpty())
        AddReportItems();
}

void TfrmRootBaseInfo::OpenList(const QString& condition)
{
    // Every change of condition comes through here with the data set possibly open, so it is
    // closed before the connection, modes and command are set.
    if (dtsBaseData->isOpen())
        dtsBaseData->close();
    dtsBaseData->setConnection(&connection());
    dtsBaseData->setLockType(db::LockType::BatchOptimistic);
    dtsBaseData->setFetchOnDemand(true);   // a long list shows its first screen at once
    dtsBaseData->setReadingOnly(true);      // a template is read in a reading scope; edits are written apart
    dtsBaseData->setCommandText(common::FormatTemplate(ListSql, condition));
    dtsBaseData->open();
}

void TfrmRootBaseInfo::LoadGridLayout(ui::DataGrid* grid, const QString& dataNo)
{
    // No columns are frozen while the stored layout is applied; the two frozen columns are set
    // once it is in place.
    grid->setFrozenColumns(0);
    TfrmRootMDI::LoadGridLayout(grid, dataNo);
    grid->setFrozenColumns(2);
}

bool TfrmRootBaseInfo::CanPrint()
{
    if (dtsBaseData->isOpen() && !dtsBaseData->isEmpty())
        return true;
    common::ShowInfo(QStringLiteral("没有可打印的数据！"));
    return false;
}

bool TfrmRootBaseInfo::handleMessage(int message, qint64 wParam, qint64 lParam)
{
    if (message != ui::RecordSaved)
        return TfrmRootMDI::handleMessage(message, wParam, lParam);
    // Reads the list again so that the saved record shows with its new values. With the list
    // closed there is nothing to refresh, but the message still counts as handled.
    if (dtsBaseData->isOpen())
        dtsBaseData->requery();
    return true;
}

void TfrmRootBaseInfo::AddPopupItem(QMenu* menu, QAction* item)
{
    if (!menu || !item)
        return;
    // The menu gets a copy that forwards its click to the original. FormShow clears this menu, and
    // clear deletes the actions a menu owns, so only the copies go and the main menu keeps its
    // items.
    auto* copy = new QAction(item->text(), menu);
    copy->setObjectName(item->objectName());
    connect(copy, &QAction::triggered, item, &QAction::trigger);
    menu->addAction(copy);
}

void TfrmRootBaseInfo::AddReportItems()
{
    bool any = false;
    for (const QString& name : ReportItems) {
        if (name == QLatin1String("-")) {
            // A separator ahead of the first item found is skipped. The names "-", "A", "-", "B"
            // give A, a separator and B; if A is not in the main menu, B stands alone.
            if (any)
                suipopReport->addSeparator();
            continue;
        }
        if (QAction* item = MainMenuItem(name)) {
            AddPopupItem(suipopReport, item);
            any = true;
        }
    }
    bReport->setVisible(any);
}

QAction* MainMenuItem(const QString& name)
{
    // Without an MDI area there is no main window to search, and AddReportItems passes over the
    // null result.
    QMdiArea* area = ui::mdiArea();
    if (!area)
        return nullptr;
    return area->window()->findChild<QAction*>(name);
}

// ---- Category tree -------------------------------------------------------------------------

void TfrmRootBaseInfo::AddTypeNodes(QTreeWidget* tree, QTreeWidgetItem* parentNode, const QString& parentNo)
{
    Q_UNUSED(tree);
    AddCategoryNodes(parentNode, {TypeTable, TypeIdField, TypeNameField, TypeParentField, &connection()}, parentNo);
}

void TfrmRootBaseInfo::BuildTypeTree(QTreeWidget* tree)
{
    BuildCategoryTree(topNode(tree, TypeTreeCaption), {TypeTable, TypeIdField, TypeNameField, TypeParentField, &connection()});
}

void TfrmRootBaseInfo::TypeTreeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // The choice is kept for bAddClick, which presets it on a new record. A node without data is
    // treated like the top node.
    if (node->parent() && hasNodeData(node)) {
        const TNodeData data = nodeData(node);
        SelectedTypeNo = data.id;
        SelectedTypeName = data.name;
    } else {
        // The top node stands for every row: nothing is preset on a new record.
        SelectedTypeNo.clear();
        SelectedTypeName.clear();
    }
    // The new condition replaces the last one, so a filter set through bQueryClick is not carried
    // over by this call.
    OpenList(CategoryCondition(node));
}

// ---- Rows ------------------------------------------------------------------------------------

QString TfrmRootBaseInfo::CurrentKey() const
{
    // An empty result means there is no row to work on: a closed or empty list, no key field, or a
    // null key. The edit, view and delete handlers stop on it.
    if (!dtsBaseData->isOpen() || dtsBaseData->isEmpty() || KeyField.isEmpty())
        return {};
    const db::Field key = dtsBaseData->findField(KeyField);
    return key.isValid() && !key.isNull() ? key.asString() : QString();
}

void TfrmRootBaseInfo::ReturnToRow(const QString& key, bool lastWhenGone)
{
    if (!dtsBaseData->isOpen())
        return;
    // A successful locate has already moved to the row, so nothing is left to do.
    if (!key.isEmpty() && dtsBaseData->locate(KeyField, db::Value(key)))
        return;
    if (lastWhenGone)
        dtsBaseData->last();
}

// ---- Editor ------------------------------------------------------------------------------------

void TfrmRootBaseInfo::bAddClick()
{
    if (common::OrganisationMark.isEmpty()) {
        common::ShowInfo(QStringLiteral("请在本单位信息中设置机构标志"));
        return;
    }
    if (!EditForm)
        return;
    EditForm->WorkOn(connection());
    EditForm->RecordTable = MainTable;
    EditForm->KeyField = KeyField;
    // The condition 1=2 matches no row, so the editor gets the list's columns with an empty result
    // to add to.
    EditForm->RecordSql = common::FormatTemplate(ListSql, QStringLiteral("1=2"));
    EditForm->DefaultTypeNo = SelectedTypeNo;
    EditForm->DefaultTypeName = SelectedTypeName;
    // The same EditForm may still hold the key of a record edited before.
    EditForm->KeyValue.clear();
    EditForm->EditMode = TfrmRootSet::AddMode;
    EditForm->ShowModal();
}

void TfrmRootBaseInfo::OpenEditor(int mode, const QString& key)
{
    // Needs an EditForm; both callers test for it and for a key first.
    EditForm->WorkOn(connection());
    EditForm->RecordTable = MainTable;
    EditForm->KeyField = KeyField;
    // The condition 1=1 restricts nothing, so the record is named by KeyValue alone and the list's
    // current filter plays no part.
    EditForm->RecordSql = common::FormatTemplate(ListSql, QStringLiteral("1=1"));
    EditForm->KeyValue = key;
    EditForm->EditMode = mode;
    EditForm->ShowModal();
    // A save may have re-read the list through handleMessage while the editor was open. A key that
    // is gone leaves the position as it is.
    ReturnToRow(key, false);
}

void TfrmRootBaseInfo::bEditClick()
{
    const QString key = CurrentKey();
    if (!EditForm || key.isEmpty())
        return;
    OpenEditor(TfrmRootSet::ChangeMode, key);
}

void TfrmRootBaseInfo::dbgBaseInfoDblClick()
{
    // A double click opens the record in view mode; changing it takes bEditClick.
    const QString key = CurrentKey();
    if (!EditForm || key.isEmpty())
        return;
    OpenEditor(TfrmRootSet::ViewMode, key);
}

// ---- Delete ---------------------------------------------------------------------------------------

void TfrmRootBaseInfo::bDeleteOrderClick()
{
    const QString key = CurrentKey();
    if (key.isEmpty())
        return;
    // Tested before the question, so the user is not asked about a row that will be refused.
    if (common::IsShippedRow(*dtsBaseData)) {
        common::ShowError(QStringLiteral("系统默认，不能删除"));
        return;
    }
    if (ui::ask(QStringLiteral("询问"), QStringLiteral("确实要删除该资料吗？"), ui::MessageIcon::Information,
                ui::MessageButtons::YesNo, ui::Answer::Yes) == ui::Answer::No)
        return;
    WriteUserLog(common::CurrentUserName, QStringLiteral("删除") + ModuleCaption + key);
    try {
        // A refusal by the database, for example for a row others refer to, arrives as an
        // exception and becomes a message; the refresh below still runs.
        DeleteRecord(key);
    } catch (const std::exception&) {
        common::ShowInfo(QStringLiteral("该记录可能已经发生业务关系！，不能删除"));
    }
    // The data set still holds the rows read before the delete, so this is true even when the only
    // row was just removed. After the requery the key is found only if the delete was refused.
    // With rows A, B, C, deleting B ends on C, while a refused delete stays on B.
    if (!dtsBaseData->isEmpty()) {
        dtsBaseData->requery();
        ReturnToRow(key, true);
    }
}

void TfrmRootBaseInfo::DeleteRecord(const QString& key)
{
    db::Parameters params;
    // The key travels as a parameter, so quotes in it cannot break the statement. Table and field
    // names cannot be parameters and are put into the text from the form's setup.
    params.set(QStringLiteral("KeyValue"), key);
    connection().execute(QStringLiteral("Delete %1 Where %2=:KeyValue").arg(MainTable, KeyField), &params);
}

// ---- Query and export ---------------------------------------------------------------------------------

void TfrmRootBaseInfo::bQueryClick()
{
    const std::optional<common::FilterWhere> filter = AskFilterCondition();
    // A cancelled dialog or a blank filter leaves the list as it stands.
    if (!filter || filter->where.trimmed().isEmpty())
        return;
    // The filter's rows may be joined by 或者: bracketed, they narrow the
    // list and never reach past its own condition or the operator's clients.
    QString condition = ListCondition + QStringLiteral(" And (") + filter->where + QLatin1Char(')');
    // In this mode the client restriction joins only here, as in "1=1 And (a Or b) And c". With
    // OnOpen it is already part of ListCondition and is not repeated.
    if (AppliesClientFilter == ClientFilter::OnEachQuery)
        condition += QStringLiteral(" And ") + common::UserClientFilter;
    OpenList(condition);
    dtsBaseData->first();
}

void TfrmRootBaseInfo::bExcelClick()
{
    const QString name = ui::chooseSaveFile(QStringLiteral("导出文件"), QString::fromLatin1(ui::ExcelSaveFilter));
    if (name.isEmpty())
        return;
    // Exports the rows now in the list, so a category or filter chosen before narrows the file
    // too.
    ExportGridToXls(*dbgBaseInfo, ExportFileName(name));
}

} // namespace forms
