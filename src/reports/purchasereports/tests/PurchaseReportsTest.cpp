// The purchasing reports on a real account with orders, stock-ins, a return
// and expenses: every report opens, queries and drills on these rows; an
// order's completion after a part is received, the goods-category summary
// by the category picked, the salesman summary's row without salesman, the
// expense summary's drill by type and number, and the price analysis with
// its parameters.
#include "reports/purchasereports/PurchaseReportsModule.h"

#include "framework/reports/ReportTable.h"
#include "framework/reports/RootReport.h"
#include "platform/db/DataSet.h"
#include "platform/ui/FormHost.h"
#include "support/FormFixture.h"
#include "support/ReportProbe.h"
#include "support/ReportWalk.h"
#include "support/Text.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <gtest/gtest.h>

// Declared by hand because the module's header offers just registerModule; the first test reads
// and counts the rows.
QString purchasereportsReportTable();

namespace {

using framework::TfrmRootReport;
using testing_support::u;
using testing_support::openReport;
using testing_support::columnOf;
using testing_support::panelEdit;

// Fills the account with a small set of purchasing documents typed straight into the tables. No
// postings run, so totals such as Amount and InStoreQty are exactly what the inserts say and must
// be kept in step by hand when a line changes.
struct PurchaseReportsTest : testing_support::FormFixture {
    void SetUp() override
    {
        // The base fixture comes first, since the inserts need its account.
        FormFixture::SetUp();
        // Server clock: 2024-03-05.
        account.exec({
            "Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName) Values('S1','GYS1','甲供应商')",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('ST1','CK1','一号仓')",
            "Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName) Values('E1','YG1','李四')",
            "Insert Into JBGoodsType(GoodsTypeNo,GoodsTypeCode,GoodsTypeName,ParentNo,AutoCode) Values('T1','L1','五金','0','01')",
            "Insert Into JBGoodsType(GoodsTypeNo,GoodsTypeCode,GoodsTypeName,ParentNo,AutoCode) Values('T2','L2','螺母类','T1','0101')",
            "Insert Into JBGoodsType(GoodsTypeNo,GoodsTypeCode,GoodsTypeName,ParentNo,AutoCode) Values('T3','L3','杂件','0','02')",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,GoodsTypeNo) Values('G1','SP1','螺丝','T1')",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,GoodsTypeNo) Values('G2','SP2','螺母','T2')",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,GoodsTypeNo) Values('G3','SP3','垫圈','T3')",
            // An order of 10, 4 received so far.
            "Insert Into JHOrder(OrderNo,OrderDate,SupplierNo,SupplierName,StoreNo,StoreName,Amount,CheckFlag) "
            "Values('CG-1','2024-03-01','S1','甲供应商','ST1','一号仓',50,1)",
            "Insert Into JHOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,BuyAmount,Amount,InStoreQty) "
            "Values('CG-1',1,'G1','SP1','螺丝',10,5,50,50,4)",
            // Stock-ins: with and without salesman, and a return.
            "Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,SupplierName,StoreNo,StoreName,EmployeeNo,EmployeeName,"
            "InOutTypeNo,Amount,CheckFlag) Values('RK-1','2024-03-02','S1','甲供应商','ST1','一号仓','E1','李四',1,26,1)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,BuyAmount,Amount) "
            "Values('RK-1',1,'G1','SP1','螺丝',4,5,20,20)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,BuyAmount,Amount) "
            "Values('RK-1',2,'G2','SP2','螺母',2,3,6,6)",
            "Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,SupplierName,StoreNo,StoreName,InOutTypeNo,Amount,CheckFlag) "
            "Values('RK-2','2024-03-03','S1','甲供应商','ST1','一号仓',1,7,1)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,BuyAmount,Amount) "
            "Values('RK-2',1,'G3','SP3','垫圈',1,7,7,7)",
            "Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,SupplierName,StoreNo,StoreName,EmployeeName,InOutTypeNo,Amount,CheckFlag) "
            "Values('RK-3','2024-03-04','S1','甲供应商','ST1','一号仓','',2,5,1)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,BuyAmount,Amount) "
            "Values('RK-3',1,'G1','SP1','螺丝',1,5,5,5)",
            // Expenses: the supplier paid 20 freight and 10 handling for us; we paid it 15 freight.
            "Insert Into JHExpense(OrderNo,OrderDate,SupplierNo,SupplierName,ExpenseType,Amount,CheckFlag) "
            "Values('CF-1','2024-03-02','S1','甲供应商','对方垫付',30,1)",
            "Insert Into JHExpenseDetail(OrderNo,SerialNo,ExpenseCode,ExpenseName,Amount) Values('CF-1',1,'F1','运费',20)",
            "Insert Into JHExpenseDetail(OrderNo,SerialNo,ExpenseCode,ExpenseName,Amount) Values('CF-1',2,'F2','装卸费',10)",
            "Insert Into JHExpense(OrderNo,OrderDate,SupplierNo,SupplierName,ExpenseType,Amount,CheckFlag) "
            "Values('CF-2','2024-03-03','S1','甲供应商','我方垫付',15,1)",
            "Insert Into JHExpenseDetail(OrderNo,SerialNo,ExpenseCode,ExpenseName,Amount) Values('CF-2',1,'F1','运费',15)",
        });
    }

    // The detail report the summary's drill-down on its current row opened.
    TfrmRootReport* drill(TfrmRootReport* summary)
    {
        // The report's own DrillMode is passed back to it, so the helper follows whichever kind of
        // drill the report is set up for.
        summary->DrillDown(summary->DrillMode);
        testing_support::settle();
        // The detail is recognised by its owner, which is the summary it was opened from; other
        // reports left open in the area are passed over. The first match is returned, so a summary
        // drilled twice could give the earlier window.
        for (QMdiSubWindow* sub : area.subWindowList())
            if (sub->widget() && ui::ownerOf(sub->widget()) == summary)
                return qobject_cast<TfrmRootReport*>(sub->widget());
        // Reached when the drill opened no window; the callers assert on the null.
        return nullptr;
    }
};

} // namespace

TEST_F(PurchaseReportsTest, EveryPurchasingReportOpensQueriesAndDrillsOnRealRows)
{
    testing_support::ReportWalk walk{area, QStringLiteral("purchasereports")};
    const std::vector<framework::ReportRow> rows = framework::readReportTable(purchasereportsReportTable());
    // A fixed count catches a row lost from the table, which the loop below would not notice.
    // Adding a report means raising it.
    EXPECT_EQ(rows.size(), 21u);
    for (const framework::ReportRow& row : rows)
        walk.walk(row);
}

// Checks three calculations: ordered less received, stock-ins less returns, and a category
// together with its subcategories.
TEST_F(PurchaseReportsTest, OrdersShowWhatIsStillToBeReceivedAndStockInsSumReturnsNegative)
{
    TfrmRootReport* finish = openReport(QStringLiteral("TfrmQryJHOrderFinish"));
    ASSERT_NE(finish, nullptr);
    // The order is for 10 and its InStoreQty is typed as 4, so 6 are still to come.
    EXPECT_EQ(columnOf(finish, "OrderNo"), QStringList{"CG-1"});
    EXPECT_EQ(columnOf(finish, "Quantity"), QStringList{"10"});
    EXPECT_EQ(columnOf(finish, "InStoreQty"), QStringList{"4"});
    EXPECT_EQ(columnOf(finish, "NotInQty"), QStringList{"6"});

    TfrmRootReport* goods = openReport(QStringLiteral("TfrmQryCKGoodsTotal"));
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(columnOf(goods, "GoodsCode"), (QStringList{"SP1", "SP2", "SP3"}));
    // Returns are stored with positive quantities and InOutTypeNo 2, so the report has to turn the
    // sign. SP1 has 4 from RK-1 less 1 from RK-3, which is 3, and 20 - 5 = 15 in amount.
    EXPECT_EQ(columnOf(goods, "Quantity"), (QStringList{"3", "2", "1"})) << "4 in, 1 returned";
    EXPECT_EQ(columnOf(goods, "Amount"), (QStringList{"15", "6", "7"}));

    // The category picked, and the ones below it.
    TfrmRootReport* types = openReport(QStringLiteral("TfrmQryCKGoodsTypeTotal"));
    ASSERT_NE(types, nullptr);
    // The filter needs the category's AutoCode as well as the name shown in the edit, so both are
    // set. "01" also takes in "0101", the category below it, but not "02", which leaves SP3 out.
    types->GoodsTypeCode = QStringLiteral("01");
    panelEdit(types, "edtGoodsType")->setText(u("五金"));
    types->suiBtQuery->click();
    EXPECT_EQ(columnOf(types, "GoodsTypeName"), (QStringList{u("五金"), u("螺母类")}));
}

// A drill-down must carry the row's keys even when a key is empty, and must leave the detail free
// to be queried again from its own panel.
TEST_F(PurchaseReportsTest, SummariesDrillIntoTheirDetailOnTheRowsKeys)
{
    // A row without salesman shows the lines whose salesman is empty or missing.
    TfrmRootReport* staff = openReport(QStringLiteral("TfrmQryCKEmployeeTotal"));
    ASSERT_NE(staff, nullptr);
    // RK-2 names no salesman at all and RK-3 has an empty text; the summary puts them together in
    // one row, which comes first.
    EXPECT_EQ(columnOf(staff, "EmployeeName"), (QStringList{"", u("李四")}));
    // Record numbers start at 1, so this is the row without a salesman. The drill works on the
    // current row, so it has to be chosen first.
    staff->dtsReport->setRecNo(1);
    TfrmRootReport* unnamed = drill(staff);
    ASSERT_NE(unnamed, nullptr);
    // Both documents must appear: comparing with an empty text alone would miss a missing name,
    // and testing for a missing one alone would miss RK-3.
    EXPECT_EQ(columnOf(unnamed, "OrderNo"), (QStringList{"RK-2", "RK-3"}));

    // The expense summary filtered by number and item drills on the row's
    // type and number into that document's lines of the item.
    TfrmRootReport* expenses = openReport(QStringLiteral("TfrmQryJHExpenseTotal"));
    ASSERT_NE(expenses, nullptr);
    // "CF" is only the beginning of both numbers, so the summary keeps two rows and the drill has
    // to use the row's full number instead of this text.
    panelEdit(expenses, "edtOrderNo")->setText(QStringLiteral("CF"));
    panelEdit(expenses, "edtExpenseName")->setText(u("运费"));
    expenses->suiBtQuery->click();
    EXPECT_EQ(columnOf(expenses, "OrderNo"), (QStringList{"CF-1", "CF-2"}));
    // The item filter picks the documents but does not cut their amounts: CF-1 shows its full 30
    // although its freight line is just 20.
    EXPECT_EQ(columnOf(expenses, "Amount"), (QStringList{"30", "15"})) << "each document once";
    expenses->dtsReport->setRecNo(1);
    TfrmRootReport* lines = drill(expenses);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(columnOf(lines, "ExpenseName"), QStringList{u("运费")});
    // In the detail the item does restrict the lines, so CF-1 shows the 20 for freight without the
    // 10 for handling.
    EXPECT_EQ(columnOf(lines, "Amount"), QStringList{"20"});
    EXPECT_EQ(panelEdit(lines, "edtExpenseName")->text(), u("运费")) << "copied";
    // With the item cleared, the second line of CF-1 must come back, which proves that the drill's
    // condition no longer applies.
    panelEdit(lines, "edtExpenseName")->clear();
    panelEdit(lines, "edtOrderNo")->setText(QStringLiteral("CF-1"));
    lines->suiBtQuery->click();
    EXPECT_EQ(columnOf(lines, "Amount"), (QStringList{"20", "10"})) << "its own panel afterwards";
}

// This report takes its filters as query parameters. The steps build on each other in one window:
// the goods code typed halfway stays in place for the last query.
TEST_F(PurchaseReportsTest, ThePriceAnalysisTakesItsDatesAndGoodsAsParameters)
{
    TfrmRootReport* prices = openReport(QStringLiteral("TfrmQryCKJHCheckAlas"));
    ASSERT_NE(prices, nullptr);
    EXPECT_FALSE(prices->bQuery->isVisible()) << "高级查询";
    panelEdit(prices, "edtBeginDate")->setText(QStringLiteral("2024-03-01"));
    panelEdit(prices, "edtEndDate")->setText(QStringLiteral("2024-03-31"));
    prices->suiBtQuery->click();
    EXPECT_EQ(columnOf(prices, "GoodsCode"), (QStringList{"SP1", "SP2", "SP3"})) << "empty goods edits: every goods";
    // SP1 was received in RK-1 and returned in RK-3, yet it counts once because returns are left
    // out.
    EXPECT_EQ(columnOf(prices, "Times"), (QStringList{"1", "1", "1"})) << "receipts only";
    // The spaces around the code must be trimmed, or the query would find no goods.
    panelEdit(prices, "edtGoodsCode")->setText(QStringLiteral(" SP2 "));
    prices->suiBtQuery->click();
    EXPECT_EQ(columnOf(prices, "GoodsCode"), QStringList{"SP2"});
    // SP2 was received once, 2 pieces at a price of 3, so its average is 3.
    EXPECT_EQ(columnOf(prices, "AvgPrice"), QStringList{"3"});

    // There is no month 13, so the text is not a date and the query must stop with the message.
    // The answer is queued before the click because the message appears during it.
    panelEdit(prices, "edtEndDate")->setText(QStringLiteral("2024-13-01"));
    script.answer(ui::Answer::Ok, u("请选择开始日期和结束日期！"));
    prices->suiBtQuery->click();
    EXPECT_EQ(columnOf(prices, "GoodsCode"), QStringList{"SP2"}) << "the rows stay";
    // Confirms that the message was shown; unchanged rows alone would not prove that the date was
    // refused.
    EXPECT_TRUE(script.allUsed());
}
