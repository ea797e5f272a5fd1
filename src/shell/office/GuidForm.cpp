/*
 * Offers the operator a navigation tree on the left and, beside it, either a group's modules or
 * his work space. A click in the tree goes through ACgropItemExecute, which picks the page and
 * fills it from the database for the current operator's rights. List entries carry what their
 * click needs in KeyRole: a menu name, a document type, a notice number or an alarm word. Modules
 * are opened by triggering the main window's own menu action; work space entries open their forms
 * through openOwned. FormShow must set the dates before it shows the work space, since those
 * queries read them.
 */
#include "shell/office/GuidForm.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/Rights.h"
#include "common/ServerAccess.h"
#include "common/SqlTemplates.h"
#include "forms/registry/FormRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"
#include "shell/office/OASend.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace office {

namespace {

// One line of the tree. The prefix is the start of the AutoCode of the module groups that belong
// under it.
struct NavEntry {
    const char* caption;
    const char* prefix;
};

struct NavGroup {
    NavEntry group;
    std::vector<NavEntry> items;
};

// Each item's prefix begins with its group's own: "1111000711110008" lies under "11110007". Both
// are used as Like patterns, so a click on the group lists the modules of all its items, and a
// click on an item lists just its own. A new item must keep to this, or its group would not find
// its modules.
const std::vector<NavGroup>& navGroups()
{
    static const std::vector<NavGroup> groups = {
        {{"资料管理", "11110006"}, {{"类别资料", "1111000611110041"}, {"其他资料", "1111000611110042"}}},
        {{"进销存管理", "11110007"},
         {{"进货管理", "1111000711110008"}, {"销售管理", "1111000711110009"}, {"仓库管理", "1111000711110010"}}},
        {{"生产管理", "11110011"},
         {{"生产计划管理", "1111001111110035"}, {"生产订单管理", "1111001111110036"},
          {"生产车间管理", "1111001111110037"}, {"MRP计划管理", "1111001111110038"}}},
        {{"委外管理", "11110013"}, {{"单据报表", "1111001311110014"}}},
        {{"质量管理", "11110015"}, {{"单据报表", "1111001511110016"}}},
        {{"考勤管理", "11110017"}, {{"单据报表", "1111001711110031"}}},
        {{"工资管理", "11110018"}, {{"单据报表", "1111001811110019"}}},
        {{"客户关系管理", "11110020"}, {{"单据报表", "1111002011110021"}}},
        {{"财务管理", "11110022"}, {{"其它收入支出管理", "1111002211110023"}, {"成本管理", "1111002211110024"}}},
        {{"报表统计", "11110025"},
         {{"采购报表统计", "1111002511110026"}, {"销售报表统计", "1111002511110027"},
          {"仓库报表统计", "1111002511110028"}, {"生产报表统计", "1111002511110047"},
          {"委外报表统计", "1111002511110056"}, {"质量报表统计", "1111002511110057"},
          {"销售毛利报表统计", "1111002511110048"}, {"价格跟踪分析", "1111002511110049"},
          {"单据完成情况统计", "1111002511110050"}, {"收支报表统计", "1111002511110051"},
          {"应收/应付帐分析", "1111002511110052"}, {"现金银行统计", "1111002511110053"},
          {"工资报表统计", "1111002511110055"}, {"其他报表统计", "1111002511110054"}}},
        {{"系统管理", "11110029"}, {}},
    };
    return groups;
}

// Giving the parent to the constructor both hangs the item into the tree and leaves its deletion
// to the parent.
QTreeWidgetItem* navItem(QTreeWidgetItem* parent, const NavEntry& entry)
{
    auto* item = new QTreeWidgetItem(parent, {QString::fromUtf8(entry.caption)});
    item->setData(0, TfrmGuidForm::HintRole, QString::fromUtf8(entry.prefix));
    item->setToolTip(0, QString::fromUtf8(entry.prefix));
    return item;
}

// The shown text may carry a detail, such as "短缺商品  (3)个", while HintRole keeps the bare caption.
// An empty key marks a heading, which the click handlers pass over.
QListWidgetItem* addEntry(QListWidget* list, const QString& caption, const QString& detail, const QString& key)
{
    auto* entry = new QListWidgetItem(detail.isEmpty() ? caption : caption + QStringLiteral("  ") + detail, list);
    entry->setData(TfrmGuidForm::KeyRole, key);
    entry->setData(TfrmGuidForm::HintRole, caption);
    return entry;
}

} // namespace

TfrmGuidForm::TfrmGuidForm(QWidget* parent) : TfrmRootMDI(QStringLiteral("frmGuidForm"), parent)
{
    setWindowTitle(QStringLiteral("导航窗体"));
    WritesEntryAndLeave = false;   // runs before the login or is the program's frame
    ChecksRights = false;

    // ---- The bar ----
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlBar"));
    bar->setMaximumWidth(220);
    dxNavBar1 = new QTreeWidget(bar);
    dxNavBar1->setObjectName(QStringLiteral("dxNavBar1"));
    dxNavBar1->setHeaderHidden(true);
    nbgWorkSpace = new QTreeWidgetItem(dxNavBar1, {QStringLiteral("我的工作台")});
    // The work space has no prefix; it is recognised by its pointer, nbgWorkSpace.
    nbgWorkSpace->setData(0, HintRole, QString());
    for (const NavGroup& group : navGroups()) {
        auto* top = new QTreeWidgetItem(dxNavBar1, {QString::fromUtf8(group.group.caption)});
        top->setData(0, HintRole, QString::fromUtf8(group.group.prefix));
        top->setToolTip(0, QString::fromUtf8(group.group.prefix));
        for (const NavEntry& item : group.items)
            navItem(top, item);
    }
    dxNavBar1->expandAll();

    cmbInputMethod = new QComboBox(bar);
    cmbInputMethod->setObjectName(QStringLiteral("cmbInputMethod"));
    cmbInputMethod->setEditable(true);
    imgOASend = new QToolButton(bar);
    imgOASend->setObjectName(QStringLiteral("imgOASend"));
    imgOASend->setText(QStringLiteral("OA信息发送"));
    imgWebSite = new QToolButton(bar);
    imgWebSite->setObjectName(QStringLiteral("imgWebSite"));
    imgWebSite->setText(QStringLiteral("访问网站"));
    imgSupport = new QToolButton(bar);
    imgSupport->setObjectName(QStringLiteral("imgSupport"));
    imgSupport->setText(QStringLiteral("联系支持"));
    auto* tools = new QGridLayout;
    tools->addWidget(new QLabel(QStringLiteral("输入法："), bar), 0, 0);
    tools->addWidget(cmbInputMethod, 0, 1);
    auto* images = new QHBoxLayout;
    images->addWidget(imgOASend);
    images->addWidget(imgWebSite);
    images->addWidget(imgSupport);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addWidget(dxNavBar1, 1);
    barLayout->addLayout(tools);
    barLayout->addLayout(images);

    // ---- The module panel ----
    pnlModules = new QWidget(this);
    pnlModules->setObjectName(QStringLiteral("pnlModules"));
    lstLeftModules = new QListWidget(pnlModules);
    lstLeftModules->setObjectName(QStringLiteral("lstLeftModules"));
    lstRightModules = new QListWidget(pnlModules);
    lstRightModules->setObjectName(QStringLiteral("lstRightModules"));
    auto* modules = new QGridLayout(pnlModules);
    modules->addWidget(new QLabel(QStringLiteral("模块"), pnlModules), 0, 0);
    modules->addWidget(new QLabel(QStringLiteral("模块"), pnlModules), 0, 1);
    modules->addWidget(lstLeftModules, 1, 0);
    modules->addWidget(lstRightModules, 1, 1);

    // ---- The work space ----
    pnlWorkSpace = new QWidget(this);
    pnlWorkSpace->setObjectName(QStringLiteral("pnlWorkSpace"));
    dtpBegin = new QDateEdit(pnlWorkSpace);
    dtpBegin->setObjectName(QStringLiteral("dtpBegin"));
    dtpEnd = new QDateEdit(pnlWorkSpace);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    for (QDateEdit* date : {dtpBegin, dtpEnd}) {
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setCalendarPopup(true);
    }
    btnRefresh = new QToolButton(pnlWorkSpace);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->setText(QStringLiteral("刷新"));
    chkAutoRefresh = new QCheckBox(QStringLiteral("自动刷新"), pnlWorkSpace);
    chkAutoRefresh->setObjectName(QStringLiteral("chkAutoRefresh"));
    suiListWSPLeft = new QListWidget(pnlWorkSpace);
    suiListWSPLeft->setObjectName(QStringLiteral("suiListWSPLeft"));
    suiListWSPRight = new QListWidget(pnlWorkSpace);
    suiListWSPRight->setObjectName(QStringLiteral("suiListWSPRight"));
    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("开始日期："), pnlWorkSpace));
    dates->addWidget(dtpBegin);
    dates->addWidget(new QLabel(QStringLiteral("结束日期："), pnlWorkSpace));
    dates->addWidget(dtpEnd);
    dates->addWidget(btnRefresh);
    dates->addWidget(chkAutoRefresh);
    dates->addStretch(1);
    auto* lists = new QHBoxLayout;
    lists->addWidget(suiListWSPLeft, 1);
    lists->addWidget(suiListWSPRight, 1);
    auto* workSpace = new QVBoxLayout(pnlWorkSpace);
    workSpace->addLayout(dates);
    workSpace->addLayout(lists, 1);

    // Shows one of the two pages at a time, and ACgropItemExecute chooses which.
    pnlRight = new QStackedWidget(this);
    pnlRight->addWidget(pnlModules);
    pnlRight->addWidget(pnlWorkSpace);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(pnlRight, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One refresh a second, but only while the automatic refresh box is ticked: nothing else
    // starts the timer.
    Timer1->setInterval(1000);

    connect(dxNavBar1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* entry) { ACgropItemExecute(entry); });
    connect(lstLeftModules, &QListWidget::itemClicked, this, &TfrmGuidForm::ModuleClick);
    connect(lstRightModules, &QListWidget::itemClicked, this, &TfrmGuidForm::ModuleClick);
    connect(suiListWSPLeft, &QListWidget::itemClicked, this, &TfrmGuidForm::WorkSpaceLeftClick);
    connect(suiListWSPRight, &QListWidget::itemClicked, this, &TfrmGuidForm::WorkSpaceRightClick);
    connect(btnRefresh, &QToolButton::clicked, this, &TfrmGuidForm::btnRefreshClick);
    connect(chkAutoRefresh, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            Timer1->start();
        else
            Timer1->stop();
    });
    connect(Timer1, &QTimer::timeout, this, &TfrmGuidForm::Timer1Timer);
    // Each change of the text, typed or chosen, goes straight into the shared InputMethodName,
    // which is why FormShow has to block this signal while it refills the box.
    connect(cmbInputMethod, &QComboBox::currentTextChanged, this,
            [](const QString& name) { common::InputMethodName = name; });
    connect(imgOASend, &QToolButton::clicked, this, &TfrmGuidForm::imgOASendClick);
    connect(imgWebSite, &QToolButton::clicked, this,
            [] { ui::dialogs().openExternal(QStringLiteral("http://www.korvex.cn")); });
    connect(imgSupport, &QToolButton::clicked, this,
            [] { ui::dialogs().openExternal(QStringLiteral("mailto:support@korvex.cn")); });

    // The pending documents: an operator counts only the types whose module
    // he may open; the date range is bound where "%s" stands.
    if (common::IsSystemUser(connection(), common::CurrentUserCode))
        PendingSql = QStringLiteral("Select OrderType,Count(OrderType) As OrderCount From V_JXCAllOrder "
                                    "Where IsNull(CheckFlag,0)=0 And %s Group By OrderType Order By OrderCount Desc");
    else
        PendingSql = QStringLiteral(
            "Select OrderType,Count(OrderType) As OrderCount From V_JXCAllOrder a "
            "Where IsNull(CheckFlag,0)=0  And %s And Exists(Select 1 From XTModule b "
            "inner Join (Select * from XTOPRight where UserNo=:UserNo and RightTypeNo='001') d On b.ModuleId=d.ModuleId "
            "Where b.ModuleName=a.ModuleName) Group By OrderType Order By OrderCount Desc");
}

// Prepares the form for the operator logged in at this moment: the default dates, the groups he
// can use and empty module lists. It ends by showing the work space.
void TfrmGuidForm::FormShow()
{
    TfrmRootMDI::FormShow();
    // The server's date is used, so a wrong clock on the desk does not shift the range. On 20
    // March it runs from 5 March to 20 March, both days included.
    const QDate today = common::GetServerTime(connection()).date();
    dtpBegin->setDate(today.addDays(-15));
    dtpEnd->setDate(today);
    // An administrator keeps the whole tree, as ShowGroupModules does not filter by rights for
    // him.
    if (!common::IsSystemUser(connection(), common::CurrentUserCode))
        HideEmptyNavGroups();
    nbgWorkSpace->setHidden(false);
    lstLeftModules->clear();
    lstRightModules->clear();
    {
        // Unblocked, clearing the box could report an empty text, and the connected handler would
        // wipe InputMethodName before it is read back two lines on.
        const QSignalBlocker blocker(cmbInputMethod);
        cmbInputMethod->clear();
        if (!common::InputMethodName.isEmpty())
            cmbInputMethod->addItem(common::InputMethodName);
        cmbInputMethod->setCurrentText(common::InputMethodName);
    }
    // Shown last, because this runs the work space queries at once with the dates set above.
    ACgropItemExecute(nbgWorkSpace);
}

// ---- The bar -------------------------------------------------------------------------------------

void TfrmGuidForm::ACgropItemExecute(QTreeWidgetItem* entry)
{
    if (!entry)
        return;
    // The work space is queried afresh at each click on it, so a click there also serves as a
    // refresh.
    if (entry == nbgWorkSpace) {
        pnlRight->setCurrentWidget(pnlWorkSpace);
        refreshWorkSpace();
        return;
    }
    // Groups and items are treated alike here; only the length of the prefix decides how many
    // modules are found.
    pnlRight->setCurrentWidget(pnlModules);
    ShowGroupModules(entry->data(0, HintRole).toString());
}

// Fills the two lists with the visible modules whose group code starts with the prefix, in
// SerialNo order. For anyone but an administrator a module needs a right of his own in XTOPRight.
void TfrmGuidForm::ShowGroupModules(const QString& prefix)
{
    lstLeftModules->clear();
    lstRightModules->clear();
    // An empty prefix would turn the pattern into a bare "%", which matches every group that has a
    // code.
    if (prefix.isEmpty())
        return;
    const bool administrator = common::IsSystemUser(connection(), common::CurrentUserCode);
    db::DataSet modules(&connection());
    modules.setLockType(db::LockType::ReadOnly);
    // The rows are read by position further down, so the column order matters: 0 is the name, 1
    // the menu name, 2 the module number and 3 the side.
    QString sql = QStringLiteral("Select a.ModuleName,a.MenuName,a.ModuleNo,a.IsLeft From XTModule a "
                                 "Inner Join XTModuleGroup c On a.GroupNo=c.GroupNo "
                                 "Where IsNull(a.IsNotVisable,'') In ('0','') And c.AutoCode Like :Prefix ");
    if (!administrator) {
        // Any right on the module is enough to list it, whereas the pending documents ask for
        // RightTypeNo '001'. UserNo is set only together with the clause that uses it.
        sql += QStringLiteral("And Exists(Select 1 From XTOPRight d Where d.ModuleId=a.ModuleId And d.UserNo=:UserNo) ");
        modules.parameters().set(QStringLiteral("UserNo"), common::CurrentUserNo);
    }
    sql += QStringLiteral("Order By a.SerialNo");
    modules.setCommandText(sql);
    modules.parameters().set(QStringLiteral("Prefix"), prefix + QLatin1Char('%'));
    modules.open();
    for (modules.first(); !modules.eof(); modules.next()) {
        // Only a trimmed "1" goes to the left; any other value, an empty one included, goes to the
        // right, so no module drops out.
        QListWidget* list = modules.field(3).asString().trimmed() == QLatin1String("1") ? lstLeftModules : lstRightModules;
        auto* entry = new QListWidgetItem(modules.field(0).asString().trimmed(), list);
        // The menu name is the key that ModuleClick passes on to OpenModuleByMenuName.
        entry->setData(KeyRole, modules.field(1).asString().trimmed());
        entry->setData(HintRole, modules.field(2).asString().trimmed());
    }
}

// Hides the groups and items under which the operator has no visible module, using the same
// visibility test and prefix match as ShowGroupModules. It only hides and never shows an entry
// again.
void TfrmGuidForm::HideEmptyNavGroups()
{
    db::DataSet rights(&connection());
    rights.setLockType(db::LockType::ReadOnly);
    rights.setCommandText(QStringLiteral(
        "Select Top 1 a.ModuleId From XTOPRight a Inner Join XTModule b On a.ModuleId=b.ModuleId "
        "Inner Join XTModuleGroup c On b.GroupNo=c.GroupNo "
        "Where a.UserNo=:UserNo And IsNull(b.IsNotVisable,'') In ('0','') And c.AutoCode Like :Prefix"));
    auto hideWhenEmpty = [&](QTreeWidgetItem* entry) {
        // One data set serves all entries, so it is closed before each new prefix is set and the
        // query is run again.
        rights.close();
        rights.parameters().set(QStringLiteral("UserNo"), common::CurrentUserNo);
        rights.parameters().set(QStringLiteral("Prefix"), entry->data(0, HintRole).toString() + QLatin1Char('%'));
        rights.open();
        // The query fetches at most one row, as it only matters whether there is any.
        if (rights.isEmpty())
            entry->setHidden(true);
    };
    for (int i = 0; i < dxNavBar1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = dxNavBar1->topLevelItem(i);
        if (group == nbgWorkSpace)
            continue;
        // A group is tested with its own shorter prefix, which covers its items: a group with a
        // usable item therefore stays visible.
        hideWhenEmpty(group);
        for (int j = 0; j < group->childCount(); ++j)
            hideWhenEmpty(group->child(j));
    }
}

// Finds the main window by its object name, then the action of the given name anywhere beneath it,
// and triggers it, so a module opened here takes the same way as from the menu. The result is
// false when there is no such window or action.
bool TfrmGuidForm::OpenModuleByMenuName(const QString& menuName)
{
    // An empty name must not reach findChild, which could then match some unrelated action.
    if (menuName.isEmpty())
        return false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() != QLatin1String("frmMain"))
            continue;
        if (auto* item = window->findChild<QAction*>(menuName)) {
            item->trigger();
            return true;
        }
    }
    return false;
}

void TfrmGuidForm::ModuleClick(QListWidgetItem* entry)
{
    // An entry whose module has no menu name does nothing, as OpenModuleByMenuName returns at once
    // on an empty name.
    if (entry && !entry->text().isEmpty())
        OpenModuleByMenuName(entry->data(KeyRole).toString());
}

// ---- The work space ----------------------------------------------------------------------------

void TfrmGuidForm::refreshWorkSpace()
{
    // A refresh asked for while one is still running, by the timer or a click, is dropped and not
    // queued. A nested run would clear the lists that the outer one is filling.
    if (refreshing_)
        return;
    refreshing_ = true;
    try {
        ShowPendingDocuments();
        ShowNotices();
    } catch (...) {
        // The flag has to be lowered on failure too, or each later refresh would return at the top
        // and the lists would stand still. The error itself goes on to the caller.
        refreshing_ = false;
        throw;
    }
    refreshing_ = false;
}

// Lists the unchecked documents by type with their number, the most frequent type first as
// PendingSql orders them.
void TfrmGuidForm::ShowPendingDocuments()
{
    suiListWSPLeft->clear();
    addEntry(suiListWSPLeft, QStringLiteral("       待审核信息："), QString(), QString());
    db::DataSet pending(&connection());
    pending.setLockType(db::LockType::ReadOnly);
    // The date condition takes the place of "%s" in PendingSql, with its two dates left as
    // parameters.
    pending.setCommandText(common::FormatTemplate(PendingSql, QStringLiteral(" OrderDate>=:BeginDate And OrderDate<:EndDate")));
    pending.parameters().set(QStringLiteral("BeginDate"), db::Value(dtpBegin->date().startOfDay()));
    // The end is the start of the following day and is itself excluded: with 31 May chosen, the
    // limit is 1 June 00:00, so a document dated 31 May 17:45 still counts.
    pending.parameters().set(QStringLiteral("EndDate"), db::Value(dtpEnd->date().addDays(1).startOfDay()));
    // The administrator's statement has no :UserNo, so the parameter is given only where the text
    // asks for it.
    if (PendingSql.contains(QLatin1String(":UserNo")))
        pending.parameters().set(QStringLiteral("UserNo"), common::CurrentUserNo);
    pending.open();
    for (pending.first(); !pending.eof(); pending.next()) {
        const QString type = pending.field(0).asString().trimmed();
        // The key is the bare type without the number, because WorkSpaceLeftClick puts it into a
        // condition on OrderType.
        addEntry(suiListWSPLeft, type, QStringLiteral("(") + pending.field(1).asString() + QStringLiteral(")张"), type);
    }
}

void TfrmGuidForm::ShowNotices()
{
    suiListWSPRight->clear();
    addEntry(suiListWSPRight, QStringLiteral("       公告栏："), QString(), QString());
    // The stock alarms stand above the notices and come before the right to the notice board is
    // tested: each alarm depends on its own right, so an operator without the board can still see
    // them.
    ShowStockAlarms();
    if (!common::HasModuleRight(connection(), QStringLiteral("frmAfficheInfo")))
        return;
    db::DataSet notices(&connection());
    notices.setLockType(db::LockType::ReadOnly);
    notices.setCommandText(QStringLiteral("Select AfficheNo,AfficheMan,AfficheSubject From FZAffiche "
                                          "Where AfficheDate>=:BeginDate And AfficheDate<:EndDate Order By AfficheDate Desc"));
    notices.parameters().set(QStringLiteral("BeginDate"), db::Value(dtpBegin->date().startOfDay()));
    notices.parameters().set(QStringLiteral("EndDate"), db::Value(dtpEnd->date().addDays(1).startOfDay()));
    notices.open();
    // The author is the caption and the subject the detail; the notice number is the key on which
    // a click opens the board.
    for (notices.first(); !notices.eof(); notices.next())
        addEntry(suiListWSPRight, notices.field(1).asString().trimmed(), notices.field(2).asString(),
                 notices.field(0).asString().trimmed());
}

// Adds a line for each alarm whose report the operator may open and which has at least one row.
// The keys "lack" and "Over" are compared letter for letter in WorkSpaceRightClick, so both places
// must change together.
void TfrmGuidForm::ShowStockAlarms()
{
    if (common::HasModuleRight(connection(), QStringLiteral("frmQryCKGoodsLack"))) {
        const int count = CountStockAlarm(true);
        if (count > 0)
            addEntry(suiListWSPRight, QStringLiteral("短缺商品"), QStringLiteral("(%1)个").arg(count), QStringLiteral("lack"));
    }
    if (common::HasModuleRight(connection(), QStringLiteral("frmQryCKOverTotal"))) {
        const int count = CountStockAlarm(false);
        if (count > 0)
            addEntry(suiListWSPRight, QStringLiteral("积压商品"), QStringLiteral("(%1)个").arg(count), QStringLiteral("Over"));
    }
}

// Counts the rows of the shortage or the overstock report from the template stored for it. A
// missing or blank template counts as 0, and ShowStockAlarms then adds no line.
int TfrmGuidForm::CountStockAlarm(bool shortage)
{
    const std::optional<QString> sql =
        common::GetModuleSql(connection(), shortage ? QStringLiteral("SQLQryCKGoodsLack") : QStringLiteral("SQLQryCKGoodsAlarm"));
    if (!sql || sql->trimmed().isEmpty())
        return 0;
    // The server counts the report's rows; they are not fetched.
    db::DataSet count(&connection());
    count.setLockType(db::LockType::ReadOnly);
    count.setReadingOnly(true);   // the report's template, an operator's text, only reads
    // The template runs with 1=1 as its condition, so all its rows count. It becomes a derived
    // table, which needs a name, hence AlarmRows; the template must therefore be a select that can
    // stand in brackets.
    count.setCommandText(QStringLiteral("Select Count(*) From (") + common::FormatTemplate(*sql, QStringLiteral("1=1")) +
                         QStringLiteral(") AlarmRows"));
    count.open();
    return count.isEmpty() ? 0 : static_cast<int>(count.field(0).asInteger());
}

void TfrmGuidForm::btnRefreshClick()
{
    if (!dtpBegin->date().isValid() || !dtpEnd->date().isValid()) {
        common::ShowInfo(QStringLiteral("请选择开始日期和结束日期！"));
        return;
    }
    refreshWorkSpace();
}

void TfrmGuidForm::Timer1Timer()
{
    refreshWorkSpace();
}

// Opens the overview of unchecked documents for the clicked type; the heading has an empty key and
// is ignored.
void TfrmGuidForm::WorkSpaceLeftClick(QListWidgetItem* entry)
{
    if (!entry || entry->data(KeyRole).toString().isEmpty())
        return;
    // An overview left open still has the condition of an earlier click, so it is closed and a new
    // one is made for this type.
    if (QWidget* open = ui::findMdiForm(QStringLiteral("frmQryAllOrderMsg")))
        ui::closeForm(open);
    const QString type = entry->data(KeyRole).toString();
    forms::FormRequest request;
    request.drillCondition = QStringLiteral(" IsNull(CheckFlag,0)=0 And OrderType=") + db::quoted(type);
    QWidget* overview = openOwned(QStringLiteral("TfrmQryAllOrderMsg"), std::move(request));
    // Its type box shows the type, and its first 查 询 runs on the condition.
    if (auto* types = overview->findChild<QComboBox*>(QStringLiteral("suicmbOrderType")))
        types->setCurrentText(type);
    if (auto* query = overview->findChild<QPushButton*>(QStringLiteral("suiBtQuery")))
        query->click();
}

// The key tells the kinds of entry apart: empty is the heading, "lack" and "Over" are the stock
// reports, and anything else is taken as a notice number.
void TfrmGuidForm::WorkSpaceRightClick(QListWidgetItem* entry)
{
    if (!entry)
        return;
    const QString key = entry->data(KeyRole).toString();
    if (key.isEmpty())
        return;
    if (key == QLatin1String("lack") || key == QLatin1String("Over")) {
        const QString className = key == QLatin1String("lack") ? QStringLiteral("TfrmQryCKGoodsLack")
                                                               : QStringLiteral("TfrmQryCKOverTotal");
        // The stock reports are opened without a condition, so one that is already open is brought
        // back, from a minimised state too, instead of being made again.
        if (QWidget* open = ui::findMdiForm(forms::formNameOf(className))) {
            open->showNormal();
            ui::activateForm(open);
            return;
        }
        openOwned(className, {});
        return;
    }
    // The board takes its condition when it is shown, so an open one, perhaps on another notice,
    // is closed first.
    if (QWidget* open = ui::findMdiForm(QStringLiteral("frmAfficheInfo")))
        ui::closeForm(open);
    forms::FormRequest request;
    // TfrmAfficheInfo joins this to its list condition, which leaves the one clicked notice on the
    // board.
    request.drillCondition = QStringLiteral(" AfficheNo=") + db::quoted(key);
    openOwned(QStringLiteral("TfrmAfficheInfo"), std::move(request));
}

// Creates a form by its class name, makes this form its owner and shows it in the main window's
// area. The request is a copy, so filling in the connection does not touch the caller's. The form
// is returned because WorkSpaceLeftClick still sets its type box and starts its query.
QWidget* TfrmGuidForm::openOwned(const QString& className, forms::FormRequest request)
{
    // What the form opens works on the form's own connection.
    request.connection = this->request().connection;
    QWidget* form = forms::createForm(className, request);
    ui::setOwner(form, this);
    ui::showMdi(form);
    return form;
}

void TfrmGuidForm::imgOASendClick()
{
    // The dialog lives on the stack, which works because it is shown modally and is finished with
    // before the method ends.
    TfrmOASend send;
    send.ShowModal();
}

} // namespace office
