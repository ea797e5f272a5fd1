/*
 * Sets up the goods list on top of the shared list form and adds what goods need beyond it. The
 * constructor hands the base form its table and field names, the goods editor and a search panel
 * that starts hidden. On show, the report menu is filled from a fixed table, using the main menu's
 * items where they exist. Quick search and category clicks share the parameters of dtsBaseData, so
 * both reset them before the list opens again. Deleting runs the goods' own deletes and the steps
 * registered by other modules in one transaction.
 */
#include "masterdata/goods/GoodsInfo.h"

#include "platform/db/Connection.h"
#include "common/Rights.h"
#include "masterdata/goods/GoodsEdit.h"
#include "forms/registry/FormRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/FormHost.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace goods {

namespace {

std::vector<GoodsDeleteStep>& goodsDeleteSteps()
{
    // Created on the first call, so a module can register its step before a goods list exists. The
    // steps last as long as the program and run in the order they were registered.
    static std::vector<GoodsDeleteStep> steps;
    return steps;
}

// The main window's menu item of that name; null when there is no main
// window or no such item. Copies of it in other windows' menus do not count.
QAction* mainMenuItem(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMainWindow*>(top))
            continue;
        for (QAction* action : top->findChildren<QAction*>(name)) {
            bool inForm = false;
            // Climbs from the action through its parents; a form found on the way means the action
            // is such a copy and the search goes on.
            for (QObject* at = action->parent(); at && !inForm; at = at->parent())
                inForm = qobject_cast<forms::TfrmRoot*>(at) != nullptr;
            if (!inForm)
                return action;
        }
    }
    return nullptr;
}

} // namespace

TfrmGoodsInfo::TfrmGoodsInfo(QWidget* parent) : TfrmRootBaseInfo(QStringLiteral("frmGoodsInfo"), parent)
{
    setWindowTitle(QStringLiteral("商品资料"));
    ModuleCaption = QStringLiteral("商品资料");
    DataNo = QStringLiteral("SQLGoods");
    ListCondition = QStringLiteral("1=1");
    MainTable = QStringLiteral("JBGoods");
    KeyField = QStringLiteral("GoodsNo");
    TypeTable = QStringLiteral("JBGoodsType");
    TypeIdField = QStringLiteral("GoodsTypeNo");
    TypeCodeField = QStringLiteral("GoodsTypeCode");
    TypeNameField = QStringLiteral("GoodsTypeName");
    TypeParentField = QStringLiteral("ParentNo");
    TypeTreeCaption = QStringLiteral("商品类别");
    EditForm = new TfrmGoodsEdit(this);
    bReport->setVisible(true);

    bQuickQuery = new QAction(QStringLiteral("快速查询"), this);
    bQuickQuery->setObjectName(QStringLiteral("bQuickQuery"));
    tlbMain->insertAction(bExcel, bQuickQuery);
    connect(bQuickQuery, &QAction::triggered, this, &TfrmGoodsInfo::bQuickQueryClick);

    pnlQuickQuery = new QWidget(this);
    pnlQuickQuery->setObjectName(QStringLiteral("pnlQuickQuery"));
    edtQueryCode = new QLineEdit(pnlQuickQuery);
    edtQueryCode->setObjectName(QStringLiteral("edtQueryCode"));
    edtQueryName = new QLineEdit(pnlQuickQuery);
    edtQueryName->setObjectName(QStringLiteral("edtQueryName"));
    btnQuickQuery = new QPushButton(QStringLiteral("查询"), pnlQuickQuery);
    btnQuickQuery->setObjectName(QStringLiteral("btnQuickQuery"));
    btnQuickQuery->setAutoDefault(false);
    btnQuickQuery->setDefault(true);   // Enter in the last box searches
    auto* query = new QHBoxLayout(pnlQuickQuery);
    query->setContentsMargins(6, 2, 6, 2);
    query->addWidget(new QLabel(QStringLiteral("商品编号："), pnlQuickQuery));
    query->addWidget(edtQueryCode);
    query->addWidget(new QLabel(QStringLiteral("商品名称："), pnlQuickQuery));
    query->addWidget(edtQueryName);
    query->addWidget(btnQuickQuery);
    query->addStretch(1);
    pnlQuickQuery->setVisible(false);
    // Index 1 puts the panel right after the first item of the form's vertical layout.
    if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout()))
        layout->insertWidget(1, pnlQuickQuery);
    connect(btnQuickQuery, &QPushButton::clicked, this, &TfrmGoodsInfo::btnQuickQueryClick);

    // Cost prices show to operators with the cost right only, after every opening.
    dtsBaseData->setAfterOpen([this](db::DataSet& rows) { common::ApplyCostVisibility(connection(), rows, QStringLiteral("CostPrice")); });
}

const std::vector<TfrmGoodsInfo::ReportItem>& TfrmGoodsInfo::Reports()
{
    // The order here is the order in the menu, and an entry {} becomes a separator. The name must
    // equal the object name of the main menu's action, or the report opens by its class instead.
    static const std::vector<ReportItem> items = {
        {"N175", "商品采购汇总表", "TfrmQryCKGoodsTotal"},
        {"N176", "商品采购明细表", "TfrmQryCKGoodsDetail"},
        {},
        {"N187", "商品销售汇总表", "TfrmQryCKXSGoodsTotal"},
        {"N188", "商品销售明细表", "TfrmQryCKXSGoodsDetail"},
        {"N221", "商品销售毛利汇总表", "TfrmQryXSMLGoosTotal"},
        {},
        {"N255", "商品采购价格分析", "TfrmQryCKJHCheckAlas"},
        {"N256", "商品销售价格分析", "TfrmQryCKXSCheckAlas"},
        {},
        {"NReportStopXS", "滞销商品统计表", "TfrmQryXSZSTotal"},
        {"NReportNewSale", "新商品进销存统计", "TfrmQryNewGoodsTotal"},
    };
    return items;
}

void TfrmGoodsInfo::FormShow()
{
    TfrmRootBaseInfo::FormShow();
    addReports();
}

// For each entry the main menu's own action is preferred. N175, for example, is looked up there
// first, and only when it is not found does an item of the same object name get built here.
void TfrmGoodsInfo::addReports()
{
    for (const ReportItem& report : Reports()) {
        const QString name = QString::fromLatin1(report.name);
        if (name.isEmpty()) {
            suipopReport->addSeparator();
        } else if (QAction* item = mainMenuItem(name)) {
            AddPopupItem(suipopReport, item);
        } else {
            // No main menu (or no such item in it): the report's window by its
            // class, the registry's "not built yet" one while it is not built.
            auto* copy = suipopReport->addAction(QString::fromUtf8(report.caption));
            copy->setObjectName(name);
            const QString className = QString::fromLatin1(report.className);
            // The class name is captured by value because the loop's variable is gone when the
            // item is clicked. The connection is asked for at the click, not when the menu is
            // built.
            connect(copy, &QAction::triggered, this, [this, className] {
                QWidget* form = forms::createForm(className, forms::FormRequest{.connection = &connection()});
                ui::setOwner(form, this);
                ui::showMdi(form);
            });
        }
    }
}

// ---- Search --------------------------------------------------------------------------------

void TfrmGoodsInfo::bQuickQueryClick()
{
    pnlQuickQuery->setVisible(!pnlQuickQuery->isVisible());
}

// Builds the condition from the boxes that are filled; 1=1 lets each part start with And. With B0
// as the code and no name it becomes 1=1 And GoodsCode like :QueryCode, with one parameter. With
// both boxes empty it stays 1=1 and restricts nothing.
void TfrmGoodsInfo::btnQuickQueryClick()
{
    // The typed texts are bound and found as typed (% and _ included).
    QString condition = QStringLiteral(" 1=1 ");
    db::Parameters params;
    if (!edtQueryCode->text().isEmpty()) {
        condition += QStringLiteral(" And GoodsCode like :QueryCode ");
        params.set(QStringLiteral("QueryCode"), db::likeContains(edtQueryCode->text()));
    }
    if (!edtQueryName->text().isEmpty()) {
        condition += QStringLiteral(" And GoodsName like :QueryName ");
        params.set(QStringLiteral("QueryName"), db::likeContains(edtQueryName->text()));
    }
    // Replaced as a whole before the list opens, so a name from the last search does not stay
    // bound once its box is empty.
    dtsBaseData->parameters() = params;
    OpenList(condition);
    dtsBaseData->first();
}

void TfrmGoodsInfo::TypeTreeClick(QTreeWidgetItem* node)
{
    // QueryCode and QueryName belong to the quick search's condition, so they go before the base
    // class handles the click.
    dtsBaseData->parameters() = db::Parameters();
    TfrmRootBaseInfo::TypeTreeClick(node);
}

// ---- Delete ----------------------------------------------------------------------------------

void registerGoodsDeleteStep(GoodsDeleteStep step)
{
    // Nothing checks for duplicates: a step registered twice runs twice for each deleted goods.
    goodsDeleteSteps().push_back(std::move(step));
}

// Components and extra barcodes go first, then the registered steps, and the goods row last. An
// exception from one of them or from the commit undoes everything and reaches the caller, so a
// step can stop the delete by throwing.
void TfrmGoodsInfo::DeleteRecord(const QString& key)
{
    db::Connection& connection = this->connection();
    db::Parameters params;
    params.set(QStringLiteral("GoodsNo"), key);
    connection.beginTrans();
    try {
        connection.execute(QStringLiteral("Delete From JBGoodsCombine Where GoodsNo=:GoodsNo"), &params);
        connection.execute(QStringLiteral("Delete From JBGoodsBarCode Where GoodsNo=:GoodsNo"), &params);
        for (const GoodsDeleteStep& step : goodsDeleteSteps())
            step(connection, key);
        connection.execute(QStringLiteral("Delete %1 Where %2=:GoodsNo").arg(MainTable, KeyField), &params);
        connection.commitTrans();
    } catch (...) {
        // The failure may have come when the transaction was already over, so the rollback depends
        // on one still being open.
        if (connection.inTransaction())
            connection.rollbackTrans();
        throw;
    }
}

} // namespace goods
