// The outsourcing reports on an account whose documents the outsourcing
// module's postings made: an audited order of 10 frames (30 tubes and 60
// bolts on its material list), an issue of 12 tubes from 原料库, a return
// of 2 and a receipt of 6 frames at 10. Every report opens, queries and
// drills on these rows; the figures are reckoned by hand; the summaries by
// document hand their panel to their lines, the goods summary opens
// nothing, the issue lines open the issue or the return by their type, and
// the material summary leads to the order line's material list.
#include "reports/outsourcingreports/OutsourcingReportsModule.h"

#include "forms/RootForm.h"
#include "framework/documents/DocumentFlags.h"
#include "framework/reports/ReportTable.h"
#include "production/outsourcing/WWStockPostings.h"
#include "production/outsourcing/tests/WWFixture.h"
#include "support/ReportProbe.h"
#include "support/ReportWalk.h"
#include "support/Screenshots.h"

#include <QDateTime>
#include <gtest/gtest.h>

// The same table registerModule() hands to the framework; the last test reads it row by row.
QString outsourcingreportsReportTable();

namespace {

using framework::TfrmRootReport;
using outsourcing::WWStockKind;
using outsourcing::WWStockPostings;
using testing_support::columnOf;
using testing_support::u;

// Each test starts from the same audited order, issue, return and receipt, so the expected figures
// can be worked out from SetUp() alone. A changed quantity here changes the figures in the tests
// below.
struct OutsourcingReportsTest : wwtest::WWFixture {
    void SetUp() override
    {
        WWFixture::SetUp();
        storeOrder(QStringLiteral("WW1"), {{bomfixture::Frame, 10}});
        auditOrder(QStringLiteral("WW1"));
        // Both stock tables start at the same 100, so the total and its only lot agree before the
        // postings run. 100 less 12 issued plus 2 returned leaves the 90 that the material summary
        // expects as StockQty.
        account.exec("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('1111000004','S2',100)");
        account.exec("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('1111000004','S2','无','1999-01-01',100)");
        // WW1 and 1 tie the line to the order's first line, which lets the order's figures count
        // it: 12 taken less 2 returned is 10, and 30 needed less 10 leaves 20 to take.
        stockDocument(WWStockKind::Issue, "WF1", "S2", {{bomfixture::Tube, 12, 4, QStringLiteral("WW1"), 1}});
        stockDocument(WWStockKind::Return, "WT1", "S2", {{bomfixture::Tube, 2, 4, QStringLiteral("WW1"), 1}});
        // 6 of the 10 ordered frames come in, so InStoreQty is 6 and NotInQty 4; at a price of 10
        // the Amount is 60.
        stockDocument(WWStockKind::Receipt, "WI1", "S1", {{bomfixture::Frame, 6, 10, QStringLiteral("WW1"), 1}});
    }

    void TearDown() override
    {
        // The windows go first, while the fixture they were opened on still stands.
        testing_support::deleteWindows(area);
        WWFixture::TearDown();
    }

    // A document stored as its window stores it, then saved and audited through its postings.
    void stockDocument(WWStockKind kind, const char* number, const char* storeNo, const std::vector<DocLine>& lines)
    {
        // The kind picks both the main table and the postings, so the row stored, the row posted
        // and the row marked are the same document.
        const QString table = outsourcing::mainTableOf(kind);
        storeDocument(table, QString::fromLatin1(number), QString::fromLatin1(storeNo), lines);
        WWStockPostings postings(kind);
        // The postings of saving, those of the audit and the audit mark are committed together, in
        // that order. The document itself was stored before the transaction begins.
        c().beginTrans();
        postings.saved(c(), QString::fromLatin1(number));
        postings.audit(c(), QString::fromLatin1(number));
        framework::MarkAudited(c(), table, QString::fromLatin1(number), QStringLiteral("Admin"), QDateTime(QDate(2024, 3, 12), QTime()));
        c().commitTrans();
    }
};

} // namespace

// Opens each summary without touching its panel and compares one row, found by its key, with the
// figures from SetUp().
TEST_F(OutsourcingReportsTest, TheSummariesAddUpTheDocuments)
{
    const struct {
        const char* report;
        const char* key;
        std::vector<const char*> columns;
        QStringList expected;   // the key's row: its columns in that order
    } cases[] = {
        {"TfrmQryWWOrderTotal", "WW1", {"Quantity", "InStoreQty"}, {"10", "6"}},
        {"TfrmQryWWOrderFinish", "WW1", {"Quantity", "InStoreQty", "NotInQty"}, {"10", "6", "4"}},
        {"TfrmQryWWTakeGoodsTotal", "YL01", {"TakeQuantity", "ReTakeQuantity", "TotalQuantity"}, {"12", "2", "10"}},
        {"TfrmQryWWTakeMTotal", "WF1", {"Quantity"}, {"12"}},
        {"TfrmQryWWReturnMTotal", "WT1", {"Quantity"}, {"2"}},
        {"TfrmQryWWInStoreTotal", "WI1", {"Quantity", "Amount"}, {"6", "60"}},
        {"TfrmQryWWSupplierTotal", "华东加工厂", {"Quantity", "Amount"}, {"6", "60"}},
        {"TfrmQryWWGoodsTotal", "BJ01", {"Quantity", "Amount"}, {"6", "60"}},
        // 30 tubes to take for the order, 10 kept by it, 90 left in 原料库.
        {"TfrmQryWWSCMaterilT", "YL01", {"WillTakeQty", "TakeQty", "NotTakeQty", "StockQty"}, {"30", "10", "20", "90"}},
    };
    // The trace names the report in a failure message, as every case shares the same checks. A
    // failed ASSERT ends the whole test, while a failed EXPECT lets the next cases run.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.report);
        TfrmRootReport* report = testing_support::openReport(QString::fromLatin1(k.report));
        ASSERT_NE(report, nullptr);
        // The key column is the first of these three the report has, so the order counts: a report
        // with both OrderNo and GoodsCode is looked up by document number. 华东加工厂 is found through
        // SupplierName, and BJ01 and YL01 through GoodsCode.
        const char* keyColumn = report->dtsReport->fieldIndex(QStringLiteral("OrderNo")) >= 0 ? "OrderNo"
                              : report->dtsReport->fieldIndex(QStringLiteral("SupplierName")) >= 0 ? "SupplierName"
                                                                                                    : "GoodsCode";
        EXPECT_EQ(testing_support::rowOf(report, keyColumn, QString::fromUtf8(k.key), k.columns), k.expected)
            << "the row of " << k.key;
        // Each case begins without the window of the case before.
        testing_support::deleteWindows(area);
    }
}

// Fills the summary's panel, queries, drills on its row and checks that the lines' window shows
// the same panel texts and only this order.
TEST_F(OutsourcingReportsTest, TheOrderSummaryHandsItsPanelToTheOrdersLines)
{
    testing_support::ProgramSkin skin;
    TfrmRootReport* summary = testing_support::openReport(QStringLiteral("TfrmQryWWOrderTotal"));
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->tbC->isVisible()) << "单据";
    EXPECT_FALSE(summary->tbB->isVisible());
    // The texts are set before the query and all three fit WW1, so its row remains to be drilled.
    // The store box has another name in the opened window, which is why its text is checked there
    // separately.
    testing_support::panelEdit(summary, "suiStore")->setText(u("成品库"));
    testing_support::panelEdit(summary, "suiEdtOrderNo")->setText(QStringLiteral("WW1"));
    testing_support::panelEdit(summary, "suiEdtSupplierName")->setText(u("华东加工厂"));
    summary->suiBtQuery->click();
    testing_support::settle();
    ASSERT_EQ(columnOf(summary, "OrderNo"), QStringList{"WW1"});
    summary->resize(1000, 400);
    testing_support::settle();
    testing_support::saveScreenshot(summary, QStringLiteral("outsourcingreports_order_total"));

    // The cast gives null when the drill opened nothing or a window that is not a report, so the
    // next line catches both.
    auto* detail = qobject_cast<TfrmRootReport*>(testing_support::drillRow(area, summary));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->objectName(), QStringLiteral("frmQryWWOrderDetail"));
    EXPECT_EQ(testing_support::panelEdit(detail, "suiEdtStore")->text(), u("成品库")) << "suiStore into suiEdtStore";
    EXPECT_EQ(testing_support::panelEdit(detail, "suiEdtOrderNo")->text(), QStringLiteral("WW1")) << "OrderNo into a.OrderNo";
    EXPECT_EQ(testing_support::panelEdit(detail, "suiEdtSupplierName")->text(), u("华东加工厂"));
    EXPECT_EQ(columnOf(detail, "OrderNo"), QStringList{"WW1"});
    EXPECT_EQ(columnOf(detail, "Quantity"), QStringList{"10"});
}

// Chooses a row by a column's text, drills on it and checks which window opens and what it was
// asked to show.
TEST_F(OutsourcingReportsTest, EachRowDrillsWhereItsKindLeads)
{
    const struct {
        const char* report;
        const char* column;      // the row chosen by this column's text
        const char* text;
        const char* opened;      // the window's name; empty: none
        const char* orderNo;
        int serialNo;
    } cases[] = {
        {"TfrmQryWWGoodsTotal", "GoodsCode", "BJ01", "", "", 0},
        {"TfrmQryWWTakeGoodsDetail", "Type", "委外领料单", "frmWWTakeMaterial", "WF1", 0},
        {"TfrmQryWWTakeGoodsDetail", "Type", "委外退料单", "frmWWRetureMaterial", "WT1", 0},
        {"TfrmQryWWSupplierDetail", "OrderNo", "WI1", "frmWWInStore", "WI1", 0},
        {"TfrmQryWWSCMaterilT", "GoodsCode", "YL01", "frmQrySCMaterial", "", 0},
        // The material detail's outsourcing row opens the order line's material list.
        {"TfrmQrySCMaterial", "GoodsCode", "YL01", "frmWWOrderMaterial", "WW1", 1},
    };
    // The row's text joins the trace because two cases open the same report and differ only in the
    // row they choose.
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.report) + " " + k.text);
        TfrmRootReport* report = testing_support::openReport(QString::fromLatin1(k.report));
        ASSERT_NE(report, nullptr);
        ASSERT_TRUE(testing_support::goToRow(report, k.column, QString::fromUtf8(k.text)));
        QWidget* opened = testing_support::drillRow(area, report);
        // An empty name means that the drill must open no window at all, though the button is
        // visible.
        if (!*k.opened) {
            EXPECT_TRUE(report->tbB->isVisible()) << "明  细 shows";
            EXPECT_EQ(opened, nullptr);
        } else {
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(opened->objectName(), QString::fromLatin1(k.opened));
            if (auto* detail = qobject_cast<TfrmRootReport*>(opened)) {
                // The expected list repeats the row's goods as often as the detail has rows, so a
                // row of other goods fails. The Type check after it fixes the number of rows at
                // one.
                EXPECT_EQ(columnOf(detail, "GoodsCode"), QStringList(columnOf(detail, "GoodsCode").size(), k.text))
                    << "only the row's goods";
                EXPECT_EQ(columnOf(detail, "Type"), QStringList{u("委外")});
            } else if (auto* document = qobject_cast<forms::TfrmRoot*>(opened)) {
                // A document is checked by what it was asked to open. Only the material list needs
                // an order line, hence serial number 1 there and 0 for the others.
                EXPECT_EQ(document->request().orderNo, QString::fromLatin1(k.orderNo));
                EXPECT_EQ(document->request().serialNo, k.serialNo);
            }
        }
        testing_support::deleteWindows(area);
    }
}

// Takes its reports from the table itself, so a row added there is walked without a change here.
TEST_F(OutsourcingReportsTest, EveryOutsourcingReportOpensQueriesAndDrillsOnRealRows)
{
    testing_support::ReportWalk walk{area, QStringLiteral("outsourcingreports")};
    for (const framework::ReportRow& row : framework::readReportTable(outsourcingreportsReportTable()))
        walk.walk(row);
}
