// The costing reports on a real account holding a costed, approved month:
// every report opens, queries and drills; the direct material summary, the
// indirect material summary (each pool once) and the current cost reckoned
// by hand; the details opening their cost document, the summaries drilling
// nowhere.
#include "reports/costingreports/CostingReportsModule.h"

#include "framework/documents/DocumentController.h"
#include "framework/reports/ReportTable.h"
#include "framework/reports/RootReport.h"
#include "platform/db/DataSet.h"
#include "platform/ui/FormHost.h"
#include "production/costing/CBCalcOrder.h"
#include "support/CostingDocuments.h"
#include "support/FormFixture.h"
#include "support/ReportProbe.h"
#include "support/ReportWalk.h"
#include "support/Screenshots.h"
#include "support/Text.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QPointer>
#include <gtest/gtest.h>

QString costingreportsReportTable();

namespace {

using framework::TfrmRootReport;
using testing_support::u;
using testing_support::openReport;
using testing_support::columnOf;

struct CostingReportsTest : testing_support::FormFixture {
    QString number;

    void SetUp() override
    {
        FormFixture::SetUp();
        number = testing_support::addApprovedCostCalculation(account, script);
    }

    // The cost document windows open in the area.
    std::vector<costing::TfrmCBCalcOrder*> costDocuments()
    {
        std::vector<costing::TfrmCBCalcOrder*> open;
        for (QMdiSubWindow* sub : area.subWindowList())
            if (auto* form = qobject_cast<costing::TfrmCBCalcOrder*>(sub->widget()))
                open.push_back(form);
        return open;
    }
};

} // namespace

// By hand: 80 of 木板 to 折叠桌, 40 to 折叠椅; 辅料 60 shared evenly, 30 each,
// is one pool of 60; the unit costs 360/10 and 300/5; the finished shares.
TEST_F(CostingReportsTest, FiguresOfTheMaterialSummariesTheFinishedSharesAndTheCurrentCost)
{
    TfrmRootReport* direct = openReport(QStringLiteral("TfrmQryZJCLTotal"));
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(columnOf(direct, "FGoodsCode"), (QStringList{"CP-CB1", "CP-CB2"}));
    EXPECT_EQ(columnOf(direct, "GoodsCode"), (QStringList{"YL-CB1", "YL-CB1"}));
    EXPECT_EQ(columnOf(direct, "Quantity"), (QStringList{"10", "5"}));
    EXPECT_EQ(columnOf(direct, "Amount"), (QStringList{"80", "40"}));

    TfrmRootReport* indirect = openReport(QStringLiteral("TfrmQryJJCLTotal"));
    ASSERT_NE(indirect, nullptr);
    EXPECT_EQ(columnOf(indirect, "ExpenseName"), QStringList{u("辅料")});
    EXPECT_EQ(columnOf(indirect, "Amount"), QStringList{"60"}) << "the pool once, not once per product";
    EXPECT_EQ(columnOf(indirect, "AlloteAmount"), QStringList{"60"});
    TfrmRootReport* shares = openReport(QStringLiteral("TfrmQryJJCLDetail"));
    ASSERT_NE(shares, nullptr);
    EXPECT_EQ(columnOf(shares, "GoodsCode"), (QStringList{"CP-CB1", "CP-CB2"}));
    EXPECT_EQ(columnOf(shares, "AlloteAmount"), (QStringList{"30", "30"}));

    // The rates of their own, not the direct labour rows: 折叠椅 has 5 of its 10 still in work.
    TfrmRootReport* rates = openReport(QStringLiteral("TfrmQryOnProductRate"));
    ASSERT_NE(rates, nullptr);
    EXPECT_EQ(columnOf(rates, "GoodsCode"), (QStringList{"CP-CB1", "CP-CB2"}));
    EXPECT_EQ(columnOf(rates, "SCQuantity"), (QStringList{"10", "10"}));
    EXPECT_EQ(columnOf(rates, "InStoreQty"), (QStringList{"10", "5"}));
    EXPECT_EQ(columnOf(rates, "NotInStoreQty"), (QStringList{"0", "5"}));
    EXPECT_EQ(columnOf(rates, "ProductRate"), (QStringList{"1", "1"})) << "no cost left in work in progress";
    EXPECT_EQ(columnOf(rates, "OnProductRate"), (QStringList{"0", "0"}));

    // No period: every product, whenever it was costed.
    account.exec("Update CBMain Set OrderDate='2023-12-31'");
    TfrmRootReport* current = openReport(QStringLiteral("TfrmQryCurrCost"));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(columnOf(current, "GoodsCode"), (QStringList{"CP-CB1", "CP-CB2"}));
    EXPECT_EQ(columnOf(current, "CostPrice"), (QStringList{"36", "60"}));
    EXPECT_EQ(columnOf(current, "TotalAmount"), (QStringList{"360", "300"}));
    testing_support::ProgramSkin skin;
    testing_support::saveScreenshot(current, QStringLiteral("costingreports_current_cost"));
}

TEST_F(CostingReportsTest, EveryCostingReportOpensQueriesAndDrillsOnAnApprovedCalculation)
{
    ASSERT_FALSE(number.isEmpty());
    testing_support::ReportWalk walk{area, QStringLiteral("costingreports")};
    for (const framework::ReportRow& row : framework::readReportTable(costingreportsReportTable()))
        walk.walk(row);
}

TEST_F(CostingReportsTest, DetailsOpenTheRowsCostDocumentAndSummariesDrillNowhere)
{
    // A second approved calculation, and one stored without a number.
    account.exec({
        "Insert Into CBMain(OrderNo,OrderDate,BeginDate,EndDate,CheckFlag) "
        "Values('CB-X2','2024-03-05','2024-03-05','2024-03-05 23:59:59',1)",
        "Insert Into CBZJRGCost(OrderNo,DepartmentNo,GoodsNo,Amount,AllotRate,AlloteAmount) Values('CB-X2','CBD1','CBP1',7,1,7)",
        "Insert Into CBMain(OrderNo,OrderDate,CheckFlag) Values('','2024-03-05',1)",
        "Insert Into CBZJRGCost(OrderNo,DepartmentNo,GoodsNo,Amount,AllotRate,AlloteAmount) Values('','CBD1','CBP2',1,1,1)",
    });
    struct Case {
        const char* report;
        const char* row;          // the number of the row drilled
        const char* opens;        // the cost document shown after, "" none
    };
    const Case cases[] = {
        {"TfrmQryZJRGDetail", nullptr, nullptr},   // the calculation's own number
        {"TfrmQryZJRGDetail", "CB-X2", "CB-X2"},   // another row: the open document is replaced
        {"TfrmQryZJRGDetail", "", ""},              // no number: nothing opens
        {"TfrmQryOnProductRate", nullptr, nullptr},
        {"TfrmQryZZCBDetail", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const QString rowNo = c.row ? QString::fromUtf8(c.row) : number;
        const QString opens = c.opens ? QString::fromUtf8(c.opens) : number;
        SCOPED_TRACE(std::string(c.report) + " on '" + rowNo.toStdString() + "'");
        area.closeAllSubWindows();
        testing_support::settle();
        TfrmRootReport* report = openReport(QString::fromLatin1(c.report));
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->DrillMode, 2);
        EXPECT_TRUE(report->tbC->isVisible());
        // A cost document already open on the first calculation.
        report->PendingOrderNo = number;
        QPointer<QWidget> earlier = report->OpenDocumentForm(QStringLiteral("TfrmCBCalcOrder"));
        testing_support::settle();
        ASSERT_TRUE(report->dtsReport->locate(QStringLiteral("OrderNo"), db::Value(rowNo)));
        report->DrillDown(report->DrillMode);
        testing_support::settle();
        const auto shown = costDocuments();
        if (opens.isEmpty()) {
            EXPECT_TRUE(earlier) << "a row without a number leaves the open document alone";
            EXPECT_EQ(shown.size(), 1u);
            continue;
        }
        EXPECT_FALSE(earlier) << "the open cost document is closed and freed first";
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->dtsMain->fieldByName(QStringLiteral("OrderNo")).asString(), opens);
        EXPECT_EQ(shown[0]->EditMode, framework::BrowseMode);
        EXPECT_EQ(ui::ownerOf(shown[0]), report);
    }

    for (const char* summary : {"TfrmQryZJCLTotal", "TfrmQryJJCLTotal", "TfrmfrmQryZJRGTotal", "TfrmQryJJRGTotal",
                                "TfrmQryZZCBTotal", "TfrmQryCurrCost"}) {
        SCOPED_TRACE(summary);
        area.closeAllSubWindows();
        testing_support::settle();
        TfrmRootReport* report = openReport(QString::fromLatin1(summary));
        ASSERT_NE(report, nullptr);
        EXPECT_FALSE(report->dtsReport->isEmpty());
        EXPECT_EQ(report->DrillMode, 0);
        EXPECT_FALSE(report->tbB->isVisible());
        EXPECT_FALSE(report->tbC->isVisible());
        report->DrillDown(1);
        report->DrillDown(2);
        testing_support::settle();
        EXPECT_EQ(area.subWindowList().size(), 1) << "nothing opened";
    }
}
