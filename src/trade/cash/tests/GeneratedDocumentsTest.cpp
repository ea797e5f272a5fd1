// Generated stock documents, payments and receipts, paid amounts and returned
// quantities on a new account.
#include "warehouse/stock/tests/StockedAccount.h"

#include "framework/posting/GeneratedDocuments.h"
#include "platform/db/Rows.h"

#include <gtest/gtest.h>

namespace postingtest {
namespace {

// Checks the posting functions directly against a database account, with no window involved: each
// test builds a source or lines in memory, calls the functions and reads the written rows back
// with SQL. The document tests share source() and orderLines(), whose figures differ from each
// other, so a stored number shows which field it came from. A stock document's header is inserted
// before its lines and ends up with their totals. The paid-amount and returned-quantity tests
// insert their own target rows and stay on one account, so there the expected figures build up
// from call to call.
posting::Source source(int settleType)
{
    posting::Source s;
    s.orderNo = "JH1";
    s.orderDate = QDateTime(QDate(2024, 3, 4), QTime(0, 0));
    s.storeNo = "S1";
    s.partnerNo = "SP1";
    s.settleTypeFlag = settleType;
    s.amount = 117;
    s.preAmount = 40;
    s.ckAmount = 100;
    s.rePayType = "AC1";
    s.recordCount = 2;
    return s;
}

posting::Lines orderLines()
{
    // goodsAmount is quantity times price, 5 * 13 = 65 and 2 * 20 = 40, while amount is higher,
    // 76.05 and 46.8. The sums, 105 and 122.85, occur nowhere in source(), so a header that shows
    // them took them from the lines.
    posting::Line a = line("G1", 5, 13.0);
    a.orderNo = "JH1";
    a.serialNo = 1;
    a.goodsAmount = 65;
    a.amount = 76.05;
    a.unitRate = 1;
    posting::Line b = line("G2", 2, 20.0);
    b.orderNo = "JH1";
    b.serialNo = 2;
    b.goodsAmount = 40;
    b.amount = 46.8;
    return {a, b};
}

// The header insert is not given the lines, so the totals read back can only have arrived with the
// second call, which must therefore come after it and name the same order number, RK1.
TEST(GeneratedDocuments, StockDocumentsAreBornAuditedWithTheirLinesTotals)
{
    struct Case { const char* what; bool fromReturn; int settleType; int inOutType; int collate; double ckPrice1, ckAmount; };
    // InOutTypeNo goes with the return flag, 1 for an order and 2 for a return, and CollateType is
    // 1 just for settle type 3. The stock price stays at the line's own 13 in each of the three
    // cases.
    const std::vector<Case> cases = {
        {"a purchase order settled in full", false, 3, 1, 1, 13, 105},
        {"a purchase order cleared", false, 1, 1, 0, 13, 105},
        {"a purchase return: at its price, which moves the cost", true, 2, 2, 0, 13, 105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StockedAccount account;
        account.exec("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName) Values('SP0','SP0','SP0')");
        posting::insertStockDocument(account.connection(), "CKJHCheck", c.fromReturn, source(c.settleType), "RK1", "由进货订单《JH1》的清货方式生成");
        posting::insertStockDocumentLines(account.connection(), "CKJHCheck", c.fromReturn, orderLines(), "RK1");
        const auto master = db::query(account.connection(), "Select * From CKJHCheck Where OrderNo='RK1'");
        ASSERT_TRUE(master && master->rows.size() == 1);
        EXPECT_EQ(master->value(0, "InOutTypeNo").toInt(), c.inOutType);
        EXPECT_EQ(master->value(0, "CollateType").toInt(), c.collate);
        EXPECT_EQ(master->value(0, "CheckFlag").toInt(), 1);
        EXPECT_EQ(master->value(0, "BillOrderNo").toString(), "JH1");
        // source() is dated March 4, so an audit date copied from the order would fail here.
        EXPECT_EQ(master->value(0, "CheckDate").toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        EXPECT_EQ(master->value(0, "Memo").toString(), "由进货订单《JH1》的清货方式生成");
        EXPECT_DOUBLE_EQ(master->value(0, "Amount").toDouble(), 122.85) << "the lines' sum, not the source's";
        // 5 * 13 + 2 * 20 = 105, again from the lines, since the source's ckAmount is 100.
        EXPECT_DOUBLE_EQ(master->value(0, "CKAmount").toDouble(), c.ckAmount);
        EXPECT_DOUBLE_EQ(account.number("Select CKPrice From CKJHCheckDetail Where SerialNo=1"), c.ckPrice1);
        EXPECT_EQ(account.scalar("Select RelatedOrderNo From CKJHCheckDetail Where SerialNo=2").toString(), "JH1");
        EXPECT_EQ(account.number("Select OrderSerialNo From CKJHCheckDetail Where SerialNo=2"), 2);
    }
}

// Unlike the purchase cases above, the line's price of 13 must not become the stock price: G1 goes
// out at 10. The price survives only in the sale amounts.
TEST(GeneratedDocuments, SalesStockOutLinesAreAlwaysAtCost)
{
    StockedAccount account;
    posting::Source s = source(0);
    s.partnerNo = "C1";
    posting::insertStockDocument(account.connection(), "CKXSCheck", true, s, "CK1", "m");
    posting::Lines lines = orderLines();
    lines[0].unitRate = 2.5;
    lines[1].unitRate = 0;
    posting::insertStockDocumentLines(account.connection(), "CKXSCheck", true, lines, "CK1");
    EXPECT_EQ(account.number("Select InOutTypeNo From CKXSCheck"), 2);
    EXPECT_EQ(account.scalar("Select ClientNo From CKXSCheck").toString(), "C1");
    EXPECT_DOUBLE_EQ(account.number("Select CKPrice From CKXSCheckDetail Where SerialNo=1"), 10);
    // Five of G1 at 10 make up the whole 50, so the two of G2 add nothing to the cost total here.
    EXPECT_DOUBLE_EQ(account.number("Select CKAmount From CKXSCheck"), 50);
    // SaleAmount takes the line's goodsAmount of 40, not its amount of 46.8.
    EXPECT_DOUBLE_EQ(account.number("Select SaleAmount From CKXSCheckDetail Where SerialNo=2"), 40);
    // The lines carry their goods' code and name and the quantity in their
    // unit: 5 at 2.5 of the unit to one of the base are 12.5 (a rate of 0
    // counting as 1).
    EXPECT_EQ(account.scalar("Select GoodsCode+'|'+GoodsName From CKXSCheckDetail Where SerialNo=1").toString(), "G1|螺丝");
    EXPECT_EQ(account.scalar("Select GoodsCode+'|'+GoodsName From CKXSCheckDetail Where SerialNo=2").toString(), "G2|螺母");
    EXPECT_DOUBLE_EQ(account.number("Select UnitQuantity From CKXSCheckDetail Where SerialNo=1"), 12.5);
    EXPECT_DOUBLE_EQ(account.number("Select UnitQuantity From CKXSCheckDetail Where SerialNo=2"), 2);
}

// The pay type picks the header's figure, PreAmount (40) for type 2 and Amount (117) for type 1,
// and increase = false negates it. The line ignores the pay type and carries 117 with the same
// sign, so a prepayment's header and line differ.
TEST(GeneratedDocuments, PaymentsTakeTheirAmountByPayTypeAndSign)
{
    struct Case { const char* what; int payType; bool increase; double amount, line; };
    const std::vector<Case> cases = {
        {"a prepayment pays PreAmount", 2, true, 40, 117},
        {"a settlement pays Amount", 1, true, 117, 117},
        {"a red prepayment", 2, false, -40, -117},
        {"a red settlement", 1, false, -117, -117},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StockedAccount account;
        posting::insertPayment(account.connection(), "JHPay", source(1), "FK1", "m", c.payType, c.increase);
        // The last argument ends up as the line's TableType: StockDocument is stored as 1, Expense
        // as 2. Payment and receipt use one each, so both values are covered in every case.
        posting::insertPaymentLine(account.connection(), "JHPay", source(1), "FK1", "RK1", "m", c.increase, posting::StockDocument);
        // A receipt's partner is a client, so the supplier number from source() is replaced before
        // the same functions write XSReceive.
        posting::Source s = source(1);
        s.partnerNo = "C1";
        posting::insertPayment(account.connection(), "XSReceive", s, "SK1", "m", c.payType, c.increase);
        posting::insertPaymentLine(account.connection(), "XSReceive", s, "SK1", "CK1", "m", c.increase, posting::Expense);
        EXPECT_DOUBLE_EQ(account.number("Select Amount From JHPay"), c.amount);
        EXPECT_DOUBLE_EQ(account.number("Select Amount From XSReceive"), c.amount);
        EXPECT_EQ(account.number("Select PayType From JHPay"), c.payType);
        EXPECT_EQ(account.scalar("Select BillOrderNo From XSReceive").toString(), "JH1");
        EXPECT_DOUBLE_EQ(account.number("Select NowCollated From JHPayDetail"), c.line);
        EXPECT_DOUBLE_EQ(account.number("Select Amount From XSReceiveDetail"), c.line);
        EXPECT_EQ(account.number("Select TableType From JHPayDetail"), 1);
        EXPECT_EQ(account.number("Select TableType From XSReceiveDetail"), 2);
    }
}

// All five tables hold a document with the same number, D1, so only the table name or a line's
// TableType decides which row changes. Each starts at 100 paid and 10 adjusted.
TEST(GeneratedDocuments, PaidAmountsFollowTheLinesTableType)
{
    StockedAccount account;
    for (const char* t : {"CKJHCheck", "CKXSCheck", "WWInStoreOrder", "JHExpense", "XSExpense"})
        account.exec(QStringLiteral("Insert Into %1(OrderNo,PayAmount,AdjustAmount) Values('D1',100,10)").arg(t));
    auto paid = [&](const char* t) {
        return std::pair{account.number(QStringLiteral("Select PayAmount From %1").arg(t)),
                         account.number(QStringLiteral("Select AdjustAmount From %1").arg(t))};
    };
    // The last two arguments are added to PayAmount and AdjustAmount separately, signs included:
    // 100 + 5 and 10 + 1 here, 100 - 5 and 10 - 1 below.
    posting::addPaidAmount(account.connection(), "CKJHCheck", "D1", 5, 1);
    posting::addPaidAmount(account.connection(), "WWInStoreOrder", "D1", -5, -1);
    posting::addPaidAmount(account.connection(), "CKXSCheck", "D1", 7, 0);
    EXPECT_EQ(paid("CKJHCheck"), std::pair(105.0, 11.0));
    EXPECT_EQ(paid("WWInStoreOrder"), std::pair(95.0, 9.0));
    EXPECT_EQ(paid("CKXSCheck"), std::pair(107.0, 10.0));

    // A pay line holds the order number, the TableType, the paid amount and the adjustment. For
    // payments 1 means CKJHCheck, 2 JHExpense and 3 WWInStoreOrder, and the amounts go on top of
    // the earlier calls: 105 + 20 = 125 and 95 + 40 = 135.
    const std::vector<posting::PayLine> pay = {{"D1", 1, 20, 2}, {"D1", 2, 30, 3}, {"D1", 3, 40, 4}};
    posting::applyPayLines(account.connection(), pay, true);
    EXPECT_EQ(paid("CKJHCheck"), std::pair(125.0, 13.0));
    EXPECT_EQ(paid("JHExpense"), std::pair(130.0, 13.0));
    EXPECT_EQ(paid("WWInStoreOrder"), std::pair(135.0, 13.0));
    // The same lines with false are subtracted, which brings each document back to where it stood
    // before they were applied.
    posting::applyPayLines(account.connection(), pay, false);
    EXPECT_EQ(paid("JHExpense"), std::pair(100.0, 10.0));
    // For receipts the same numbers lead to the sales tables, 1 to CKXSCheck and 2 to XSExpense.
    posting::applyReceiveLines(account.connection(), {{"D1", 1, 20, 2}, {"D1", 2, 30, 3}}, true);
    EXPECT_EQ(paid("CKXSCheck"), std::pair(127.0, 12.0));
    EXPECT_EQ(paid("XSExpense"), std::pair(130.0, 13.0));

    // Both functions have the same signature, so one loop can try either. Type 3 is valid for
    // payments but not for receipts, and a refusal must name the offending number in its message.
    for (const auto& [apply, kind] : std::vector<std::pair<decltype(&posting::applyPayLines), int>>{
             {&posting::applyPayLines, 4}, {&posting::applyPayLines, 0}, {&posting::applyReceiveLines, 3}}) {
        SCOPED_TRACE(kind);
        try {
            apply(account.connection(), {{"D1", kind, 1, 0}}, true);
            ADD_FAILURE() << "accepted";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("TableType %1").arg(kind))) << e.message().toStdString();
        }
    }
    // 95 and 9 are the figures left by the subtraction above, so the refused type 3 receipt did
    // not touch the table that type 3 means for payments.
    EXPECT_EQ(paid("WWInStoreOrder"), std::pair(95.0, 9.0));

    // This overwrites where addPaidAmount adds: after 50 and then 60 with false the result is -60,
    // not 100 + 50 - 60, and the adjustment of 10 becomes 0. A table that holds no such document,
    // JBGoods, is refused.
    posting::setPaidAmount(account.connection(), "JHExpense", "D1", 50, true);
    posting::setPaidAmount(account.connection(), "JHExpense", "D1", 60, false);
    EXPECT_EQ(paid("JHExpense"), std::pair(-60.0, 0.0));
    EXPECT_THROW(posting::setPaidAmount(account.connection(), "JBGoods", "D1", 1, true), db::Error);
}

// Order line O1/2 exists on the purchase and the sales side, and return line R1/1 points to it on
// both. The serial numbers differ, so mixing up the return's line with the order's would miss the
// row.
TEST(GeneratedDocuments, ReturnedQuantitiesReachTheOrderLines)
{
    StockedAccount account;
    for (const char* t : {"JHOrderDetail", "XSOrderDetail"})
        account.exec(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,Quantity) Values('O1',2,'G1',10)").arg(t));
    for (const char* t : {"JHReOrderDetail", "XSReOrderDetail"})
        account.exec(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,Quantity,RelateOrderNo,OrderSerialNo) "
                                    "Values('R1',1,'G1',3,'O1',2)").arg(t));
    // A return's own line names the original order in relateOrderNo. The stock-out line below
    // names the return order in relatedOrderNo instead, and the order line is then found through
    // that return.
    posting::Line returned = line("G1", 3);
    returned.relateOrderNo = "O1";
    returned.orderSerialNo = 2;
    posting::Line shipped = line("G1", 1.5);
    shipped.relatedOrderNo = "R1";
    shipped.orderSerialNo = 1;
    auto returnedQty = [&](const char* t) { return account.number(QStringLiteral("Select ReturnQty From %1").arg(t)); };
    struct Case {
        const char* what;
        std::function<void()> post;
        double purchase, sales;
    };
    auto& c = account.connection();
    // The cases run in this order on one account and each expectation includes the earlier ones:
    // purchases go 0, 3, 4.5 and sales 0, -3, -1.5. The vector holds only the calls; nothing is
    // posted until the loop runs them.
    const std::vector<Case> cases = {
        {"a purchase return's own lines", [&] { posting::updateReturnQty(c, 1, {returned}, true); }, 3, 0},
        {"a sales return's own lines, taken back", [&] { posting::updateReturnQty(c, 2, {returned}, false); }, 3, -3},
        {"a stock-out through the purchase return", [&] { posting::updateReturnQtyViaReturnOrder(c, 1, {shipped}, true); }, 4.5, -3},
        {"sales through the return order: sales lines only", [&] { posting::updateReturnQtyViaReturnOrder(c, 2, {shipped}, true); }, 4.5, -1.5},
        {"kind 3 through a return order changes nothing", [&] { posting::updateReturnQtyViaReturnOrder(c, 3, {shipped}, true); }, 4.5, -1.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.post();
        EXPECT_DOUBLE_EQ(returnedQty("JHOrderDetail"), k.purchase);
        EXPECT_DOUBLE_EQ(returnedQty("XSOrderDetail"), k.sales);
    }
    // Given directly, kind 3 is an error, while through a return order it passes without effect,
    // as the last case shows.
    EXPECT_THROW(posting::updateReturnQty(c, 3, {returned}, true), db::Error);
}

} // namespace
} // namespace postingtest
