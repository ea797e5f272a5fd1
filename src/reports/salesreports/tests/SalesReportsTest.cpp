// The sales reports on a real account with an opening stock, two sales and a
// return in the month: every report opens, queries and drills on these rows;
// the gross margin of a stock-out, the month's movement, the slow-moving
// goods with and without limits, the cost columns masked from a clerk
// without the cost right, and the drill-downs of the margin and client
// summaries.
#include "reports/salesreports/SalesReportsModule.h"

#include "framework/reports/ReportTable.h"
#include "framework/reports/RootReport.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormHost.h"
#include "support/FormFixture.h"
#include "support/ReportProbe.h"
#include "support/ReportWalk.h"
#include "support/Screenshots.h"
#include "support/Text.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <gtest/gtest.h>

// Declared by hand, as in the module's source, since the module's header does not offer it. It has
// to stay outside the unnamed namespace below, where the same line would declare another function,
// local to this file.
QString salesreportsReportTable();

namespace {

using framework::TfrmRootReport;
using testing_support::u;
using testing_support::openReport;
using testing_support::columnOf;
using testing_support::panelEdit;

// The figures expected in the tests follow from these rows. Screws (G1) open at 50, lose 10 and 5
// to sales and get 2 back; nuts (G2) stay at 100; washers (G3) have neither stock nor movement and
// show how each report treats idle goods.
struct SalesReportsTest : testing_support::FormFixture {
    void SetUp() override
    {
        FormFixture::SetUp();
        // Server clock: 2024-03-05.
        account.exec({
            "Insert Into JBClient(ClientNo,ClientCode,ClientName) Values('C1','KH1','甲客户')",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('ST1','CK1','一号仓')",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('G1','SP1','螺丝',8)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('G2','SP2','螺母',2)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('G3','SP3','垫圈',1)",
            // February's opening stock: 50 screws at 8, 100 nuts at 2.
            "Insert Into CKInitStore(OrderNo,OrderDate,StoreNo,StoreName,CheckFlag) Values('QC-1','2024-02-01','ST1','一号仓',1)",
            "Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount) "
            "Values('QC-1',1,'G1','SP1','螺丝',50,8,400)",
            "Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount) "
            "Values('QC-1',2,'G2','SP2','螺母',100,2,200)",
            // March: 10 screws at 12 (cost 8) on the 2nd, 5 on the 4th, 2 taken back from nobody named.
            "Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,ClientName,StoreNo,StoreName,InOutTypeNo,Amount,CheckFlag) "
            "Values('CK-1','2024-03-02','C1','甲客户','ST1','一号仓',1,120,1)",
            "Insert Into CKXSCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,SaleAmount,Amount,CKPrice,CKAmount) "
            "Values('CK-1',1,'G1','SP1','螺丝',10,12,120,120,8,80)",
            "Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,ClientName,StoreNo,StoreName,InOutTypeNo,Amount,CheckFlag) "
            "Values('CK-2','2024-03-04','C1','甲客户','ST1','一号仓',1,60,1)",
            "Insert Into CKXSCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,SaleAmount,Amount,CKPrice,CKAmount) "
            "Values('CK-2',1,'G1','SP1','螺丝',5,12,60,60,8,40)",
            "Insert Into CKXSCheck(OrderNo,OrderDate,StoreNo,StoreName,InOutTypeNo,Amount,CheckFlag) "
            "Values('CK-3','2024-03-04','ST1','一号仓',2,24,1)",
            "Insert Into CKXSCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,SaleAmount,Amount,CKPrice,CKAmount) "
            "Values('CK-3',1,'G1','SP1','螺丝',2,12,24,24,8,16)",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G1','ST1',37)",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G2','ST1',100)",
            // An order of 10 screws, 4 shipped.
            "Insert Into XSOrder(OrderNo,OrderDate,ClientNo,ClientName,CheckFlag) Values('XS-1','2024-03-01','C1','甲客户',1)",
            "Insert Into XSOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,OutStoreQty) "
            "Values('XS-1',1,'G1','SP1','螺丝',10,4)",
        });
    }

    // Reads a column through displayText, so the result carries the decimals and the cost mask
    // that a user sees. A report without rows gives an empty list, on which first() must not be
    // called.
    static QStringList shown(TfrmRootReport* report, const char* field)
    {
        QStringList values;
        db::DataSet& rows = *report->dtsReport;
        const int f = rows.fieldIndex(QString::fromLatin1(field));
        for (int r = 0; r < rows.rowCount(); ++r)
            values << rows.displayText(r, f);
        return values;
    }

    // Drills from the summary's current row and finds the new window by its owner, since
    // DrillDown's result is not used here. Windows are searched in the order of their creation, so
    // a second drill from the same summary would return the first one's window if that were still
    // open. Null means that no owned window was found or that it is no report.
    TfrmRootReport* drill(TfrmRootReport* summary)
    {
        summary->DrillDown(summary->DrillMode);
        // The new window is looked for only after pending events have been handled.
        testing_support::settle();
        for (QMdiSubWindow* sub : area.subWindowList())
            if (sub->widget() && ui::ownerOf(sub->widget()) == summary)
                return qobject_cast<TfrmRootReport*>(sub->widget());
        return nullptr;
    }
};

} // namespace

TEST_F(SalesReportsTest, EverySalesReportOpensQueriesAndDrillsOnRealRows)
{
    testing_support::ReportWalk walk{area, QStringLiteral("salesreports")};
    const std::vector<framework::ReportRow> rows = framework::readReportTable(salesreportsReportTable());
    // The count is fixed on purpose: a report added to the table or dropped from it has to be
    // changed here too. Being an EXPECT, a wrong count still lets the walk go through all rows.
    EXPECT_EQ(rows.size(), 27u);
    for (const framework::ReportRow& row : rows)
        walk.walk(row);
}

TEST_F(SalesReportsTest, TheGrossMarginIsTheAmountLessTheStockOutsCost)
{
    TfrmRootReport* lines = openReport(QStringLiteral("TfrmQryXSMLDetail"));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(columnOf(lines, "OrderNo"), (QStringList{"CK-1", "CK-2", "CK-3"}));
    // CK-3 is a return, so its stored 24 and 16 come out negative, and so does its margin: -24 -
    // (-16) = -8. The sales give 120-80 = 40 and 60-40 = 20.
    EXPECT_EQ(columnOf(lines, "Amount"), (QStringList{"120", "60", "-24"}));
    EXPECT_EQ(columnOf(lines, "CKAmount"), (QStringList{"80", "40", "-16"}));
    EXPECT_EQ(columnOf(lines, "ProfitAmount"), (QStringList{"40", "20", "-8"}));

    TfrmRootReport* byOrder = openReport(QStringLiteral("TfrmQryXSMLOrderDetail"));
    ASSERT_NE(byOrder, nullptr);
    // Each order has a single line, so the margins per order equal those per line.
    EXPECT_EQ(columnOf(byOrder, "ProfitAmount"), (QStringList{"40", "20", "-8"}));

    // The goods summary shows no drill button and drills on a double click.
    TfrmRootReport* goods = openReport(QStringLiteral("TfrmQryXSMLGoosTotal"));
    ASSERT_NE(goods, nullptr);
    EXPECT_FALSE(goods->tbB->isVisible());
    EXPECT_FALSE(goods->tbC->isVisible());
    // Only screws were sold, which leaves one row: 40+20-8 = 52.
    EXPECT_EQ(columnOf(goods, "ProfitAmount"), QStringList{"52"});
    TfrmRootReport* detail = drill(goods);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->objectName(), QStringLiteral("frmQryXSMLDetail"));
    EXPECT_EQ(panelEdit(detail, "edtGoodsCode")->text(), QString()) << "the summary's empty panel copied";
    EXPECT_EQ(columnOf(detail, "GoodsCode"), (QStringList{"SP1", "SP1", "SP1"}));

    // A row without client drills into the lines without client.
    TfrmRootReport* clients = openReport(QStringLiteral("TfrmQryCKXSClientTotal"));
    ASSERT_NE(clients, nullptr);
    // CK-3 was inserted without a client, so its row has an empty name and sorts ahead of the
    // named one.
    EXPECT_EQ(columnOf(clients, "ClientName"), (QStringList{"", u("甲客户")}));
    // Record numbers count from 1, so this picks the row with the empty client name.
    clients->dtsReport->setRecNo(1);
    TfrmRootReport* unnamed = drill(clients);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(columnOf(unnamed, "OrderNo"), QStringList{"CK-3"});

    TfrmRootReport* finish = openReport(QStringLiteral("TfrmQryXSOrderFinish"));
    ASSERT_NE(finish, nullptr);
    // 10 ordered less 4 shipped.
    EXPECT_EQ(columnOf(finish, "NotOutQty"), QStringList{"6"});
}

// The margin reports show the cost and the margin to two places, as the
// amounts beside them.
TEST_F(SalesReportsTest, TheMarginReportsShowCostAndMarginToTwoPlaces)
{
    // Half a unit of cost makes the decimals count. CKPrice stays at 8, so 10*8 would still give
    // 80: the expected 80.50 shows that the cost is read from CKAmount and not worked out from the
    // price. The goods total becomes 80.5+40-16 = 104.50, with a margin of 156-104.5 = 51.50.
    account.exec("Update CKXSCheckDetail Set CKAmount=80.5 Where OrderNo='CK-1'");
    const struct {
        const char* report;
        QStringList cost, margin;
    } cases[] = {
        {"TfrmQryXSMLDetail", {"80.50", "40.00", "-16.00"}, {"39.50", "20.00", "-8.00"}},
        {"TfrmQryXSMLGoosTotal", {"104.50"}, {"51.50"}},
        {"TfrmQryXSMLOrderDetail", {"80.50", "40.00", "-16.00"}, {"39.50", "20.00", "-8.00"}},
        {"TfrmQryXSMLClientTotal", {"-16.00", "120.50"}, {"-8.00", "59.50"}},
    };
    // The client report puts the row without a client first, hence -16.00 before 120.50. The named
    // client's margin is 120+60-120.5 = 59.50.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.report);
        TfrmRootReport* report = openReport(QString::fromLatin1(k.report));
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(shown(report, "CKAmount"), k.cost);
        EXPECT_EQ(shown(report, "ProfitAmount"), k.margin);
        // value() yields an empty string where there is no row or no decimal point, so a missing
        // fraction fails as size 0 instead of reading past the list.
        EXPECT_EQ(shown(report, "SaleAmount").value(0).split('.').value(1).size(), 2) << "as the amounts show";
    }
}

TEST_F(SalesReportsTest, TheMonthlyReportMovesEachGoodsThroughTheMonthOfThePickedDate)
{
    TfrmRootReport* month = openReport(QStringLiteral("TfrmQryCKXSMonthTotal"));
    ASSERT_NE(month, nullptr);
    auto* picker = qobject_cast<ui::DateEdit*>(month->filterControl(QStringLiteral("dtMonth")));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->dateOrNull(), QDate(2024, 3, 5)) << "the server's date";
    EXPECT_EQ(picker->displayFormat(), QStringLiteral("yyyy-MM"));
    // Two days of one month must give the same figures, since the date only selects its month. The
    // 4th's documents count for the 5th and the 31st alike.
    for (const QDate day : {QDate(2024, 3, 5), QDate(2024, 3, 31)}) {
        SCOPED_TRACE(day.toString().toStdString());
        picker->setDateOrNull(day);
        EXPECT_EQ(month->ParameterValues().find(QStringLiteral("MonthDate"))->value.toDateTime(), QDateTime(day, QTime(0, 0)))
            << "the picked date as a date-time";
        month->suiBtQuery->click();
        // Washers are left out, having neither an opening stock nor a movement in the month.
        EXPECT_EQ(columnOf(month, "GoodsCode"), (QStringList{"SP1", "SP2"}));
        EXPECT_EQ(columnOf(month, "BeQuantity"), (QStringList{"50", "100"}));
        EXPECT_EQ(columnOf(month, "SaleQuantity"), (QStringList{"15", "0"})) << "the 2nd and the 4th";
        // The cost of the sales before returns, 80+40. The return's 16 comes off only in
        // RealSaleCKAmount, 120-16 = 104.
        EXPECT_EQ(columnOf(month, "SaleCKAmount"), (QStringList{"120", "0"}));
        EXPECT_EQ(columnOf(month, "SaleReQuantity"), (QStringList{"2", "0"}));
        EXPECT_EQ(columnOf(month, "RealSaleQuantity"), (QStringList{"13", "0"}));
        EXPECT_EQ(columnOf(month, "RealSaleCKAmount"), (QStringList{"104", "0"}));
        // Closing is the opening less the net sales: 50-13 = 37 screws, worth 37*8 = 296, which is
        // also 400-104.
        EXPECT_EQ(columnOf(month, "EnQuantity"), (QStringList{"37", "100"}));
        EXPECT_EQ(columnOf(month, "EnAmount"), (QStringList{"296", "200"}));
    }
    picker->setDateOrNull(QDate());
    EXPECT_TRUE(month->ParameterValues().find(QStringLiteral("MonthDate"))->value.isNull()) << "no date: no month, not a text";
    // February holds the opening stock but no sales, so the closing equals the opening 50. The
    // spaces around the typed name must be ignored for the screws to be found, and the filter
    // drops the nuts.
    picker->setDateOrNull(QDate(2024, 2, 10));
    panelEdit(month, "edtGoodsName")->setText(u(" 螺丝 "));
    month->suiBtQuery->click();
    EXPECT_EQ(columnOf(month, "SaleQuantity"), QStringList{"0"});
    EXPECT_EQ(columnOf(month, "EnQuantity"), QStringList{"50"});
}

TEST_F(SalesReportsTest, SlowMovingGoodsSoldBelowAndStockedAboveTheLimitsGiven)
{
    TfrmRootReport* slow = openReport(QStringLiteral("TfrmQryXSZSTotal"));
    ASSERT_NE(slow, nullptr);
    // The limits are kept as the text typed into the panel, so that an empty string can stand for
    // no limit.
    struct Case {
        const char *begin, *end, *sold, *stocked;
        QStringList goods;
    };
    // The sold limit is held against sales less returns. For all of March screws come to 15-2 =
    // 13, not below 5, and drop out; from the 3rd they come to 5-2 = 3, below 4, and stay. With a
    // stock limit of 50 only the 100 nuts remain, as washers have none.
    const Case cases[] = {
        {"", "", "", "", {"SP1", "SP2", "SP3"}},          // no dates, no limits
        {"2024-03-01", "2024-03-31", "5", "", {"SP2", "SP3"}},
        {"2024-03-01", "2024-03-31", "5", "50", {"SP2"}},
        {"2024-03-03", "2024-03-31", "4", "", {"SP1", "SP2", "SP3"}},   // 5 sold, 2 back since the 3rd
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.begin) + " " + c.sold + " " + c.stocked);
        panelEdit(slow, "edtBeginDate")->setText(QString::fromLatin1(c.begin));
        panelEdit(slow, "edtEndDate")->setText(QString::fromLatin1(c.end));
        panelEdit(slow, "edtOutQuantity")->setText(QString::fromLatin1(c.sold));
        panelEdit(slow, "edtQuantity")->setText(QString::fromLatin1(c.stocked));
        slow->suiBtQuery->click();
        EXPECT_EQ(columnOf(slow, "GoodsCode"), c.goods);
    }
    // These are still the rows of the last case, so a case added after it changes the figures
    // here. Washers have no CKCurrStore row and show 0, not an empty cell.
    EXPECT_EQ(columnOf(slow, "OutQuantity"), (QStringList{"3", "0", "0"}));
    EXPECT_EQ(columnOf(slow, "Quantity"), (QStringList{"37", "100", "0"}));

    // A limit that is no number stops the query after closing the rows.
    panelEdit(slow, "edtQuantity")->setText(QStringLiteral("abc"));
    slow->suiBtQuery->click();
    EXPECT_FALSE(slow->dtsReport->isOpen());
    // The dates and the sold limit of 4 are still those of the last case. Screws pass that limit
    // with 3 but fail this one with 37 in stock. The spaces around the number are accepted, and
    // the report queries again after the refusal.
    panelEdit(slow, "edtQuantity")->setText(QStringLiteral(" 50 "));
    slow->suiBtQuery->click();
    EXPECT_EQ(columnOf(slow, "GoodsCode"), QStringList{"SP2"});
    slow->resize(1000, 420);
    testing_support::settle();
    testing_support::saveScreenshot(slow, QStringLiteral("salesreports_slow_moving"));
}

TEST_F(SalesReportsTest, TheStockOutAndMarginCostsAreMaskedFromAClerkWithoutTheCostRight)
{
    // The two clerks differ only in the right to CostPriceView, given to 003, so any difference in
    // what they see comes from it. Rights hang on the UserNo, while the login below takes the
    // UserCode.
    account.exec({
        "Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) Values('002','op2','张三','',0,0)",
        "Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) Values('003','op3','王五','',0,0)",
        "Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Select '003',ModuleId,'001' From XTModule Where ModuleNo='CostPriceView'",
        // Both may open the two reports.
        "Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Select u.UserNo,m.ModuleId,'001' From JBUser u,XTModule m "
        "Where u.UserNo In ('002','003') And m.ModuleNo In ('frmQryCKXSCheckTotal','frmQryCKXSCheckDetail','frmQryXSMLClientTotal',"
        "'frmQryXSMLGoosTotal','frmQryXSMLDetail','frmQryXSMLOrderDetail')",
    });
    struct Case {
        const char* user;
        bool sees;
    };
    for (const Case c : {Case{"op2", false}, Case{"op3", true}}) {
        SCOPED_TRACE(c.user);
        // The login comes before the reports are opened, so that they open under this clerk's
        // rights.
        account.login(QString::fromLatin1(c.user));
        TfrmRootReport* summary = openReport(QStringLiteral("TfrmQryCKXSCheckTotal"));
        TfrmRootReport* detail = openReport(QStringLiteral("TfrmQryCKXSCheckDetail"));
        ASSERT_NE(summary, nullptr);
        ASSERT_NE(detail, nullptr);
        // The first pass checks the rows as opened, the second after a fresh query, so a mask
        // applied only on opening would be caught.
        for (int opening = 0; opening < 2; ++opening) {
            const QString mask = QStringLiteral("******");
            // A cost amount shows two places, as the amounts beside it.
            EXPECT_EQ(shown(summary, "CKAmount").first(), c.sees ? QStringLiteral("80.00") : mask);
            EXPECT_EQ(shown(detail, "CKAmount").first(), c.sees ? QStringLiteral("80.00") : mask);
            EXPECT_EQ(shown(detail, "CKPrice").first(), c.sees ? QStringLiteral("8.0000") : mask);
            // The sale amount has to stay readable for both clerks: the mask covers costs, not the
            // whole row.
            EXPECT_NE(shown(detail, "Amount").first(), mask);
            summary->suiBtQuery->click();
            detail->suiBtQuery->click();
        }
        if (!c.sees) {
            detail->resize(1000, 420);
            testing_support::settle();
            testing_support::saveScreenshot(detail, QStringLiteral("salesreports_stockout_masked"));
        }
        // Both windows go before the next clerk logs in, so none opened under one clerk's rights
        // is left for the other.
        delete ui::subWindowOf(summary);
        delete ui::subWindowOf(detail);
        testing_support::settle();
        // The gross-margin reports mask the cost and the margin alike.
        for (const char* margins : {"TfrmQryXSMLClientTotal", "TfrmQryXSMLGoosTotal", "TfrmQryXSMLDetail", "TfrmQryXSMLOrderDetail"}) {
            SCOPED_TRACE(margins);
            TfrmRootReport* report = openReport(QString::fromLatin1(margins));
            ASSERT_NE(report, nullptr);
            // Guards the first() calls below, which need at least one row.
            ASSERT_FALSE(shown(report, "CKAmount").isEmpty());
            // The margin would give the cost away next to a readable amount: 120 less a margin of
            // 40 is the cost of 80. Comparing with !c.sees checks both clerks in one line, the
            // mask for one and its absence for the other.
            for (const char* field : {"CKAmount", "ProfitAmount"})
                EXPECT_EQ(shown(report, field).first() == QStringLiteral("******"), !c.sees) << field;
            EXPECT_NE(shown(report, "Amount").first(), QStringLiteral("******"));
            delete ui::subWindowOf(report);
            testing_support::settle();
        }
    }
}

TEST_F(SalesReportsTest, ThePriceAnalysisRefusesADateThatIsNoneAndKeepsItsRows)
{
    TfrmRootReport* prices = openReport(QStringLiteral("TfrmQryCKXSCheckAlas"));
    ASSERT_NE(prices, nullptr);
    panelEdit(prices, "edtBeginDate")->setText(QStringLiteral("2024-03-01"));
    panelEdit(prices, "edtEndDate")->setText(QStringLiteral("2024-03-31"));
    prices->suiBtQuery->click();
    EXPECT_EQ(columnOf(prices, "GoodsCode"), QStringList{"SP1"}) << "empty goods edits: every goods";
    EXPECT_EQ(columnOf(prices, "Times"), QStringList{"2"}) << "the two sales, not the return";
    // Both sales were made at 12: 180 for 15 screws.
    EXPECT_EQ(columnOf(prices, "AvgPrice"), QStringList{"12"});
    // One date is missing and the other does not exist, February 2024 having 29 days. The end date
    // stays valid, so the begin date alone causes the refusal.
    for (const char* begin : {"", "2024-02-30"}) {
        panelEdit(prices, "edtBeginDate")->setText(QString::fromLatin1(begin));
        // The answer is queued before the click because the message comes up while the click is
        // being handled.
        script.answer(ui::Answer::Ok, u("请选择开始日期和结束日期！"));
        prices->suiBtQuery->click();
        // Unlike the slow-moving report, which closes its rows on a bad limit, this one refuses
        // before touching them.
        EXPECT_EQ(columnOf(prices, "GoodsCode"), QStringList{"SP1"}) << "the rows stay";
    }
    // An answer left over would mean that one of the two bad dates went through without the
    // message.
    EXPECT_TRUE(script.allUsed());
}
