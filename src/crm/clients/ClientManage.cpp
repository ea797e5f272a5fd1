/*
 * Shows the client list with a category tree and, below it, tabbed pages of the current client's
 * records. The constructor builds one RecordPage per PageRows entry, and LoadTabTemplates later
 * fills in each page's SQL by the same index. Moving in the client list or changing the tab leads
 * to OpenTab, which reopens only the active page. The popup menu hands page and client to
 * actions_, and a RecordSaved message comes back through handleMessage. Sharing and transferring
 * start a wizard on the current client's code.
 */
#include "crm/clients/ClientManage.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/Rights.h"
#include "common/SqlTemplates.h"
#include "crm/clients/ShareClient.h"
#include "forms/CategoryTree.h"
#include "forms/RootSet.h"
#include "platform/db/DataSet.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"
#include "platform/ui/FormMessages.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace clients {

namespace {

// What sets one page apart. An empty table marks a page that is only looked at: a double click
// opens nothing, and adding, editing and opening return at once.
struct PageRow {
    const char* caption;
    const char* dataNo;
    const char* editorForm;
    const char* table;
    const char* keyField;
    const char* name;
};

// Pages is filled in this order and LoadTabTemplates pairs Pages[i] with PageRows[i], so both must
// keep the same order and length. The part of dataNo after its first six characters names the
// widgets: "KH_SQLContact" gives dtsContact and dbgContact.
const PageRow PageRows[] = {
    {"联 系 记 录", "KH_SQLContact", "frmContactEdit", "KHContact", "ContactNo", "联系记录"},
    {"联 系 人", "KH_SQLContactMan", "frmContactManEdit", "KHContactMan", "LinkManNo", "联系人"},
    {"销 售 机 会", "KH_SQLSaleChance", "frmKHSaleChance", "KHSaleChance", "SaleChanceNo", "销售机会"},
    {"服 务 记 录", "KH_SQLSever", "frmKHServer", "KHServer", "KHSeverNo", "服务记录"},
    {"回 访 记 录", "KH_SQLInterview", "frmKHInterview", "KHInterview", "InteviewNo", "回访记录"},
    {"相 关 合 同", "KH_SQLCompact", "frmKHCompact", "KHCompact", "CompactNo", "相关合同"},
    {"终 止 客 户", "KH_SQLStop", "frmKHStop", "KHStop", "StopNo", "终止合作"},
    {"经手人变更记录", "KH_SQLOPChange", "", "", "", ""},
};

const forms::BaseListSetup& listSetup()
{
    static const forms::BaseListSetup setup{.formName = "frmClientManage",
                                            .caption = "客户进程管理",
                                            .dataNo = "SQLClient",
                                            .mainTable = "JBClient",
                                            .editorClass = "TfrmClientEdit",
                                            .typeTable = "JBClientType",
                                            .typeIdField = "TypeNo",
                                            .typeCodeField = "TypeCode",
                                            .typeNameField = "TypeName",
                                            .typeTreeCaption = "客户类别",
                                            .clientFilter = forms::ClientFilter::OnOpen};
    return setup;
}

} // namespace

TfrmClientManage::TfrmClientManage(QWidget* parent) : forms::TfrmRootBaseInfo(listSetup(), parent), actions_(*this)
{
    suiPageControl1 = new QTabWidget(this);
    suiPageControl1->setObjectName(QStringLiteral("suiPageControl1"));
    popPage = new QMenu(this);
    popPage->setObjectName(QStringLiteral("popPage"));
    NAdd = popPage->addAction(QStringLiteral("新增"));
    NEdit = popPage->addAction(QStringLiteral("修改"));
    NDelete = popPage->addAction(QStringLiteral("删除"));
    NOpen = popPage->addAction(QStringLiteral("打开"));
    for (QAction* a : {NAdd, NEdit, NDelete, NOpen})
        a->setObjectName(a == NAdd ? "NAdd" : a == NEdit ? "NEdit" : a == NDelete ? "NDelete" : "NOpen");
    connect(NAdd, &QAction::triggered, this, &TfrmClientManage::NAddClick);
    connect(NEdit, &QAction::triggered, this, &TfrmClientManage::NEditClick);
    connect(NDelete, &QAction::triggered, this, &TfrmClientManage::NDeleteClick);
    connect(NOpen, &QAction::triggered, this, &TfrmClientManage::NOpenClick);

    for (const PageRow& row : PageRows) {
        RecordPage page{.caption = QString::fromUtf8(row.caption), .table = QString::fromLatin1(row.table),
                        .keyField = QString::fromLatin1(row.keyField), .name = QString::fromUtf8(row.name),
                        .editorForm = QString::fromLatin1(row.editorForm)};
        if (page.table == QLatin1String("KHSaleChance"))
            page.linesTable = QStringLiteral("KHSaleChanceDetail");
        // Created without a connection; the window is its parent and deletes it. The copy pushed
        // into Pages points to this same data set.
        page.data = new db::DataSet(nullptr, this);
        page.data->setObjectName(QStringLiteral("dts") + QString::fromLatin1(row.dataNo).mid(6));
        page.grid = new ui::DataGrid(suiPageControl1);
        page.grid->setObjectName(QStringLiteral("dbg") + QString::fromLatin1(row.dataNo).mid(6));
        page.grid->setReadOnly(true);
        page.grid->setRowSelect(true);
        page.grid->setDataSet(page.data);
        DrawRowNumber(page.grid);
        page.grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // The grid is captured by value because page is a local of this loop pass. The position
        // comes in viewport coordinates, so the viewport maps it to the screen.
        connect(page.grid, &QWidget::customContextMenuRequested, this, [this, grid = page.grid](const QPoint& at) {
            popPage->popup(grid->viewport()->mapToGlobal(at));
        });
        if (!page.table.isEmpty())
            connect(page.grid, &QAbstractItemView::doubleClicked, this, &TfrmClientManage::NOpenClick);
        suiPageControl1->addTab(page.grid, page.caption);
        Pages.push_back(page);
    }
    // Connected after the loop: the first addTab already makes a tab current and would call
    // OpenTab while Pages is still being filled.
    connect(suiPageControl1, &QTabWidget::currentChanged, this, [this] { OpenTab(); });

    // The client grid's menu.
    popGrid->addSeparator();
    NShareClient = popGrid->addAction(QStringLiteral("共享客户"));
    NShareClient->setObjectName(QStringLiteral("NShareClient"));
    NMoveClient = popGrid->addAction(QStringLiteral("移交客户"));
    NMoveClient->setObjectName(QStringLiteral("NMoveClient"));
    connect(NShareClient, &QAction::triggered, this, &TfrmClientManage::NShareClientClick);
    connect(NMoveClient, &QAction::triggered, this, &TfrmClientManage::NMoveClientClick);

    // The item at index 1 and the pages share spare height 3 to 2: of 500 pixels, with no other
    // stretch set, they get 300 and 200.
    if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout())) {
        layout->setStretch(1, 3);
        layout->addWidget(suiPageControl1, 2);
    }
    // Each move of the list's cursor reopens the active page; the other pages wait until their tab
    // is chosen.
    dtsBaseData->setAfterScroll([this](db::DataSet&) { OpenTab(); });
    resize(980, 640);
}

void TfrmClientManage::InitForm()
{
    // Comes before the base InitForm: a scroll raised while the list opens runs OpenTab, which
    // passes over a page whose template text is still empty.
    LoadTabTemplates();
    forms::TfrmRootBaseInfo::InitForm();
    // Choosing a tab that is already current emits no signal, hence the direct OpenTab call after
    // it.
    suiPageControl1->setCurrentIndex(0);
    OpenTab();
}

void TfrmClientManage::LoadTabTemplates()
{
    if (templatesLoaded_)
        return;
    templatesLoaded_ = true;
    for (std::size_t i = 0; i < Pages.size(); ++i) {
        const QString dataNo = QString::fromLatin1(PageRows[i].dataNo);
        // Without a usable template the page's text stays empty and OpenTab leaves that page
        // alone.
        if (const std::optional<QString> sql = common::GetModuleSql(connection(), dataNo))
            Pages[i].templateText = *sql;
        Pages[i].grid->setProperty("dataNo", dataNo);
    }
}

QString TfrmClientManage::CurrentClientNo() const
{
    return CurrentKey();
}

void TfrmClientManage::OpenTab()
{
    const int index = suiPageControl1->currentIndex();
    if (index < 0 || !dtsBaseData->isOpen() || dtsBaseData->isEmpty())
        return;
    RecordPage& page = Pages[std::size_t(index)];
    if (page.templateText.isEmpty())
        return;
    // Has to be read before the page is opened. The grid layout is loaded only for the first
    // opening, so moving on to another client does not load it again.
    const bool firstOpening = !page.data->isOpen();
    // The condition names alias a, so each page's template must give that alias to a table with
    // ClientNo.
    actions_.open(page, QStringLiteral("a.ClientNo=") + db::quoted(CurrentClientNo()));
    if (firstOpening)
        LoadGridLayout(page.grid, page.grid->property("dataNo").toString());
    // The shared menu takes the wording of the active page, such as 新增联系人; the page with an empty
    // name leaves the bare verbs.
    const QString name = page.name.trimmed();
    NAdd->setText(QStringLiteral("新增") + name);
    NEdit->setText(QStringLiteral("修改") + name);
    NDelete->setText(QStringLiteral("删除") + name);
}

void TfrmClientManage::NAddClick()
{
    const int index = suiPageControl1->currentIndex();
    if (common::OrganisationMark.isEmpty()) {
        common::ShowInfo(QStringLiteral("请在本单位信息中设置机构标志"));
        return;
    }
    if (CurrentClientNo().isEmpty() || Pages[std::size_t(index)].table.isEmpty())
        return;
    actions_.add(Pages, index, CurrentClientNo());
}

void TfrmClientManage::NEditClick()
{
    const int index = suiPageControl1->currentIndex();
    if (!Pages[std::size_t(index)].table.isEmpty())
        actions_.edit(Pages, index, forms::TfrmRootSet::ChangeMode, CurrentClientNo());
}

// Goes the same way as NEditClick, with ViewMode in place of ChangeMode; a double click in the
// grid of a page with a table lands here too.
void TfrmClientManage::NOpenClick()
{
    const int index = suiPageControl1->currentIndex();
    if (!Pages[std::size_t(index)].table.isEmpty())
        actions_.edit(Pages, index, forms::TfrmRootSet::ViewMode, CurrentClientNo());
}

void TfrmClientManage::NDeleteClick()
{
    const int index = suiPageControl1->currentIndex();
    actions_.remove(Pages, index, QStringLiteral("删除") + ModuleCaption + NDelete->text());
}

bool TfrmClientManage::handleMessage(int message, qint64 wParam, qint64 lParam)
{
    if (message != ui::RecordSaved)
        return forms::TfrmRootBaseInfo::handleMessage(message, wParam, lParam);
    // A follow-up editor reports to its page, the client editor to the list.
    if (actions_.showing) {
        // Returning true without calling the base class keeps a saved follow-up record from being
        // handled as a change to the client list.
        actions_.requeryPrepared(Pages);
        return true;
    }
    return forms::TfrmRootBaseInfo::handleMessage(message, wParam, lParam);
}

void TfrmClientManage::TypeTreeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    if (node->parent() && forms::hasNodeData(node)) {
        const forms::TNodeData data = forms::nodeData(node);
        SelectedTypeNo = data.id;
        SelectedTypeName = data.name;
    } else {
        SelectedTypeNo.clear();
        SelectedTypeName.clear();
    }
    // The operator's client filter is added to whichever category is chosen, so a click on the
    // tree does not drop it.
    OpenList(forms::CategoryCondition(node) + QStringLiteral(" And ") + common::UserClientFilter);
}

void TfrmClientManage::bAddClick()
{
    // Without a chosen category nothing happens; one with sub-categories is refused, so adding
    // goes on only from a leaf.
    QTreeWidgetItem* node = tvType->currentItem();
    if (!node)
        return;
    if (node->childCount() > 0) {
        ui::dialogs().message({QStringLiteral("提示"), QStringLiteral("只能在最后一级增加！ "), ui::MessageIcon::Information,
                               ui::MessageButtons::Ok, ui::Answer::Ok});
        return;
    }
    forms::TfrmRootBaseInfo::bAddClick();
}

void TfrmClientManage::NShareClientClick()
{
    if (!dtsBaseData->isOpen() || dtsBaseData->isEmpty())
        return;
    TfrmClientWizard* wizard = TfrmClientWizard::OpenWith<TfrmShareClient>(this);
    wizard->SearchForClient(dtsBaseData->fieldByName(QStringLiteral("ClientCode")).asString());
}

void TfrmClientManage::NMoveClientClick()
{
    if (!dtsBaseData->isOpen() || dtsBaseData->isEmpty())
        return;
    // Checked before the wizard opens; an administrator is sent to sharing instead.
    if (common::IsSystemUser(connection(), common::CurrentUserCode)) {
        common::ShowInfo(QStringLiteral("系统管理员不能移交客户，请共享客户！"));
        return;
    }
    TfrmClientWizard* wizard = TfrmClientWizard::OpenWith<TfrmMoveClient>(this);
    wizard->SearchForClient(dtsBaseData->fieldByName(QStringLiteral("ClientCode")).asString());
}

} // namespace clients
