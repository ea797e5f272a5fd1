// The sales order: its audit by settlement type, with the figures it moves
// and the documents it generates; un-audit and red reversal keep the ledger;
// the refusals; the credit figures.
#include "SalesFixture.h"
#include "support/DocumentLines.h"

#include "common/ProcessValues.h"
#include "trade/sales/SaleOrder.h"
#include "trade/sales/SalesPostings.h"

#include <QLabel>
#include <map>

namespace salestest {
namespace {

// Each line is goods, quantity and price. Most figures expected below derive from these two lines:
// stock falls by 3 and 2, debts and receipts come to 90, and the red copy carries -90.00. A change
// here has to be carried into those texts.
const std::vector<DocLine> kLines = {{"G1", 3, 20}, {"G2", 2, 15}};   // 60 + 30 = 90

// The settle value goes into the order's SettleTypeFlag: 0 moves neither goods nor money at the
// audit, 1 the goods, 2 the prepayment, 3 both. The audited list is compared whole, as table, key,
// and field with its old and new figure, so a figure that moves without being listed fails the
// case as much as a missing one.
struct OrderCase {
    const char* name;
    int settle;
    // The figures the audit moves, besides the order's own.
    QStringList audited;
};

class SaleOrderLedger : public SalesFixture, public ::testing::WithParamInterface<OrderCase> {};

// One stored order goes through the audit, the un-audit and then the helper's round trips, so each
// settlement type is held to the same rule: whatever its audit moved comes back, apart from the
// tables named as exceptions at the end.
TEST_P(SaleOrderLedger, TheAuditMovesWhatItsSettlementSaysAndUnauditAndRedReversalTakeItBack)
{
    const OrderCase& k = GetParam();
    const QString no = "XS1";
    // The prepayment of 50 and the account AC1 are stored for every settlement type. The cases
    // thereby also show where they must have no effect: with 0 and 1 the account does not move,
    // and with 3 it gains the 90 of the goods, not the 50.
    store("XSOrder", no, kLines,
          {{"SettleTypeFlag", QString::number(k.settle)}, {"PreAmount", "50"}, {"RePayType", "'AC1'"}});
    // Taken after the order is stored and before it is audited, so the comparison holds the
    // audit's own moves and not the rows of the order itself.
    const auto before = ledger();
    auto* form = openByName<sales::TfrmSaleOrder>("TfrmSaleOrder", no);
    // Generated numbers such as CK20240305-0001 are part of the compared ledger lines. The
    // numbering is therefore kept before the first audit and restored before each later one.
    keepNumbering();
    // The helper gives back the refusal's text, so an empty text means the audit went through.
    ASSERT_EQ(audit(form), "");
    EXPECT_EQ(changes(before), lines(k.audited));

    // Un-audit takes back every figure; a second audit, then the red reversal.
    testing_support::LedgerSteps steps;
    // Nothing is left to save, since store() has already written the order.
    steps.save = [] {};
    steps.audit = [&] {
        // A red reversal leaves the window on the red copy, so the audit step goes back to XS1 and
        // reloads it before auditing.
        form->CurrentOrderNo = no;
        form->ReloadDocument();
        restoreNumbering();
        EXPECT_EQ(audit(form), "");
    };
    steps.unaudit = [&] { EXPECT_EQ(unaudit(form), ""); };
    steps.reverse = [&] { EXPECT_EQ(reverse(form), ""); };
    // Takes back the first audit, so that the round trips start from an order not yet audited.
    EXPECT_EQ(unaudit(form), "");
    // The order's own progress and links stay on the reversed order and its
    // red copy, and so do the red stock-out's paid amount: the documents are done.
    testing_support::expectLedgerRoundTrips(c(), steps, {},
                                            {"XSOrder|", "XSOrderDetail|", "CKXSCheck|"});
    EXPECT_TRUE(script.allUsed());
}

// With 0 the order only reserves: WillOutQty becomes 3 and 2. With 1 the goods leave (100 - 3 =
// 97, 50 - 2 = 48), the client owes 800 + 90 = 890 and the order is finished. With 2 the
// reservation stays and the 50 raises both the account (1050) and the client's advance (350). With
// 3 the receipt pays the stock-out at once: the account gains 90, and no client line appears
// because the debt ends where it began.
INSTANTIATE_TEST_SUITE_P(
    BySettlement, SaleOrderLedger,
    ::testing::Values(
        OrderCase{"none", 0,
                  {"CKCurrStoreDetail|G1,S1,无,1999-01-01|WillOutQty: - -> 3.000",
                   "CKCurrStoreDetail|G2,S1,无,1999-01-01|WillOutQty: - -> 2.000",
                   "CKCurrStore|G1,S1|WillOutQty: - -> 3.000", "CKCurrStore|G2,S1|WillOutQty: - -> 2.000"}},
        OrderCase{"goods", 1,
                  {"CKCurrStoreDetail|G1,S1,无,1999-01-01|Quantity: 100.000 -> 97.000",
                   "CKCurrStoreDetail|G2,S1,无,1999-01-01|Quantity: 50.000 -> 48.000",
                   "CKCurrStore|G1,S1|Quantity: 100.000 -> 97.000", "CKCurrStore|G2,S1|Quantity: 50.000 -> 48.000",
                   "JBClient|C1|NeedRecive: 800.000 -> 890.000", "XSOrderDetail|XS1,1|OutStoreQty: - -> 3.000",
                   "XSOrderDetail|XS1,2|OutStoreQty: - -> 2.000", "XSOrder|XS1|CKXSCheckOrderNO: - -> CK20240305-0001",
                   "XSOrder|XS1|FinishFlag: - -> 1.000"}},
        OrderCase{"money", 2,
                  {"CKCurrStoreDetail|G1,S1,无,1999-01-01|WillOutQty: - -> 3.000",
                   "CKCurrStoreDetail|G2,S1,无,1999-01-01|WillOutQty: - -> 2.000",
                   "CKCurrStore|G1,S1|WillOutQty: - -> 3.000", "CKCurrStore|G2,S1|WillOutQty: - -> 2.000",
                   "JBAccountDetail|AC1|Amount: 1000.000 -> 1050.000", "JBClient|C1|AdvanceAmount: 300.000 -> 350.000",
                   "XSOrder|XS1|XSReceiveOrderNO: - -> SK20240305-0001"}},
        OrderCase{"goodsAndMoney", 3,
                  {"CKCurrStoreDetail|G1,S1,无,1999-01-01|Quantity: 100.000 -> 97.000",
                   "CKCurrStoreDetail|G2,S1,无,1999-01-01|Quantity: 50.000 -> 48.000",
                   "CKCurrStore|G1,S1|Quantity: 100.000 -> 97.000", "CKCurrStore|G2,S1|Quantity: 50.000 -> 48.000",
                   "CKXSCheck|CK20240305-0001|PayAmount: - -> 90.000",
                   "CKXSCheck|CK20240305-0001|XSReceiveOrderNO: - -> SK20240305-0001",
                   "JBAccountDetail|AC1|Amount: 1000.000 -> 1090.000", "XSOrderDetail|XS1,1|OutStoreQty: - -> 3.000",
                   "XSOrderDetail|XS1,2|OutStoreQty: - -> 2.000", "XSOrder|XS1|CKXSCheckOrderNO: - -> CK20240305-0001",
                   "XSOrder|XS1|FinishFlag: - -> 1.000", "XSOrder|XS1|XSReceiveOrderNO: - -> SK20240305-0001"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SalesFixture, ASettledOrderGeneratesAnAuditedStockOutAtCostAndAReceiptPayingIt)
{
    // No prepayment is given here: with type 3 the receipt's 90.00 comes from the order's lines.
    store("XSOrder", "XS1", kLines, {{"SettleTypeFlag", "3"}, {"RePayType", "'AC1'"}});
    auto* form = openByName<sales::TfrmSaleOrder>("TfrmSaleOrder", "XS1");
    ASSERT_EQ(audit(form), "");
    // The generated documents are found through the links the audit writes on the order, so the
    // checks below also prove that those links lead to real documents.
    const QString stockOut = text("Select CKXSCheckOrderNO From XSOrder Where OrderNo='XS1'");
    const QString receipt = text("Select XSReceiveOrderNO From XSOrder Where OrderNo='XS1'");
    EXPECT_EQ(account.column("Select Convert(varchar(9),InOutTypeNo)+'|'+BillOrderNo+'|'+Convert(varchar(9),CollateType)+'|'"
                             "+Convert(varchar(9),CheckFlag)+'|'+Convert(varchar(20),PayAmount)+'|'+Convert(varchar(20),Amount)"
                             "+'|'+Memo From CKXSCheck Where OrderNo='" + stockOut + "'"),
              QStringList{"1|XS1|1|1|90.00|90.00|由销售订单《XS1》的<货款结清>方式生成"});
    // The cost amount is quantity times cost price, 3 x 10 = 30 and 2 x 4 = 8, whatever the sale
    // price. The order number and serial number tie each line to the order line whose progress it
    // reports.
    EXPECT_EQ(account.column("Select GoodsNo+'|'+Convert(varchar(20),CKPrice)+'|'+Convert(varchar(20),CKAmount)+'|'"
                             "+RelatedOrderNo+'|'+Convert(varchar(9),OrderSerialNo) From CKXSCheckDetail Where OrderNo='"
                             + stockOut + "' Order By SerialNo"),
              (QStringList{"G1|10.0000|30.00|XS1|1", "G2|4.0000|8.00|XS1|2"}))
        << "the lines go at the goods' cost price";
    // The receipt names the order as its source, while its line, checked next, names the stock-out
    // as the document paid.
    EXPECT_EQ(account.column("Select Convert(varchar(9),PayType)+'|'+Convert(varchar(20),Amount)+'|'+BillOrderNo+'|'"
                             "+Convert(varchar(9),CheckFlag) From XSReceive Where OrderNo='" + receipt + "'"),
              QStringList{"1|90.00|XS1|1"});
    EXPECT_EQ(account.column("Select PayOrderNo+'|'+Convert(varchar(9),TableType)+'|'+Convert(varchar(20),NowCollated) "
                             "From XSReceiveDetail Where OrderNo='" + receipt + "'"),
              QStringList{stockOut + "|1|90.00"})
        << "the receipt's line names the kind of document it pays";
}

// The save's posting is called directly, without a window. It reads the stored lines, so the
// inspection mark has to be written before the call. Note which way the flag runs: QtyCheckOK is 1
// on the line marked for inspection and 0 on the unmarked one.
TEST_F(SalesFixture, TheSaveLeavesLinesToBeInspectedAwaitingTheirInspection)
{
    store("XSOrder", "XS1", kLines);
    account.exec("Update XSOrderDetail Set XSQtyCheck='全检' Where SerialNo=2");
    sales::SettledDocumentPostings(sales::saleOrderDocument()).saved(c(), "XS1");
    EXPECT_EQ(account.column("Select Convert(varchar(9),QtyCheckOK) From XSOrderDetail Order By SerialNo"),
              (QStringList{"0", "1"}));
}

// A prepayment of zero is not skipped: the order still gets its receipt, with PayType 2 and amount
// 0.00. The query has no condition, so it also shows that this is the sole receipt.
TEST_F(SalesFixture, APrepaymentOfNothingGeneratesAReceiptOfNothing)
{
    store("XSOrder", "XS1", kLines, {{"SettleTypeFlag", "2"}, {"PreAmount", "0"}, {"RePayType", "'AC1'"}});
    auto* form = openByName<sales::TfrmSaleOrder>("TfrmSaleOrder", "XS1");
    ASSERT_EQ(audit(form), "");
    EXPECT_EQ(account.column("Select Convert(varchar(9),PayType)+'|'+Convert(varchar(20),Amount) From XSReceive"),
              QStringList{"2|0.00"});
}

TEST_F(SalesFixture, ASaleBelowCostIsRefusedUnlessTheAccountAllowsIt)
{
    // Only the second line is below cost: G2 sells at 3.5 against a cost of 4, while G1 sells at
    // 20 against 10. The message has to name G2's goods.
    store("XSOrder", "XS1", {{"G1", 3, 20}, {"G2", 2, 3.5}});
    auto* form = openByName<sales::TfrmSaleOrder>("TfrmSaleOrder", "XS1");
    common::AllowSaleBelowCost = false;
    // The refusal shows twice: the message box names the goods, and the audit gives back its own
    // general text.
    script.answer(ui::Answer::Ok, "商品【螺母】的销售价低于成本价！");
    const auto before = ledger();
    EXPECT_EQ(audit(form), "不允许单价低于成本销售");
    EXPECT_EQ(changes(before), "");
    EXPECT_EQ(number("Select IsNull(CheckFlag,0) From XSOrder Where OrderNo='XS1'"), 0);

    // The setting is shared by the whole process, so it is put back after the audit. The check
    // between is an EXPECT, which lets the test run on to that line even when the audit fails.
    common::AllowSaleBelowCost = true;
    EXPECT_EQ(audit(form), "");
    common::AllowSaleBelowCost = false;
    EXPECT_EQ(number("Select CheckFlag From XSOrder Where OrderNo='XS1'"), 1);
    EXPECT_TRUE(script.allUsed());
}

// An audited order or return, its un-audit refused: the document is a column.
struct RefusedDocument {
    const char* table;
    const char* number;
    const char* className;
    std::vector<DocLine> lines;
    const char* preAmount;
};
// Both documents are namespace constants because the cases below keep pointers to them. This one
// copies kLines, which must stay defined above it: constants in one source file are initialised in
// the order they are written.
const RefusedDocument Order{"XSOrder", "XS1", "TfrmSaleOrder", kLines, "50"};
const RefusedDocument Return{"XSReOrder", "XT1", "TfrmSaleReturnOrder", {{"G1", 1, 20}}, "10"};

struct Refusal {
    const char* name;
    const RefusedDocument* document;
    int settle;
    // It has to run after the audit, because several cases change the stock-out or receipt that
    // the audit has just generated.
    const char* setUp;    // SQL run after the audit
    const char* text;
};

class SettledUnauditRefusal : public SalesFixture, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SettledUnauditRefusal, LeavesEveryFigureAsItWas)
{
    const Refusal& r = GetParam();
    const RefusedDocument& d = *r.document;
    store(d.table, d.number, d.lines,
          {{"SettleTypeFlag", QString::number(r.settle)}, {"PreAmount", d.preAmount}, {"RePayType", "'AC1'"}});
    // Opened through the common base class, as the same test serves both the order's window and
    // the return's.
    auto* form = openByName<framework::TfrmRootOrder>(d.className, d.number);
    ASSERT_EQ(audit(form), "");
    account.exec(QString::fromUtf8(r.setUp));
    // Taken after the set-up statement, so that the statement's own changes do not count as moved
    // figures.
    const auto before = ledger();
    script.answer(ui::Answer::Ok, QString::fromUtf8(r.text));
    // The same text is expected in the message box and as the un-audit's result, and the document
    // must still be audited afterwards.
    EXPECT_EQ(unaudit(form), QString::fromUtf8(r.text));
    EXPECT_EQ(changes(before), "");
    EXPECT_EQ(number(QStringLiteral("Select CheckFlag From %1 Where OrderNo='%2'").arg(d.table, d.number)), 1);
    EXPECT_TRUE(script.allUsed());
}

// Types 0 and 2 generate no stock-out, so shipping is imitated by setting OutStoreQty to 1. Types
// 1 and 3 have one, and there the refusal comes from its state: reversed, or paid by another
// receipt. A receipt line alone, under SK9 and without a receipt header, is enough to count as
// payment. The receipt the document generated itself does not block: the type 3 order above
// un-audits with it. The return's foreign payment is negative.
INSTANTIATE_TEST_SUITE_P(
    Guards, SettledUnauditRefusal,
    ::testing::Values(
        Refusal{"orderShippedUnsettled", &Order, 0, "Update XSOrderDetail Set OutStoreQty=1 Where SerialNo=1",
                "该单已出库，不能反审核！"},
        // A prepaid order whose lines a stock-out shipped cannot give back the whole reservation.
        Refusal{"orderShippedPrepaid", &Order, 2, "Update XSOrderDetail Set OutStoreQty=1 Where SerialNo=1",
                "该单已出库，不能反审核！"},
        Refusal{"orderPlanned", &Order, 0, "Update XSOrder Set PlanFlag=1", "该单已转主生产计划单，不能反审核！"},
        // The generated stock-out was paid by a receipt of its own, or reversed on its own.
        Refusal{"orderStockOutPaidElsewhere", &Order, 1,
                "Insert Into XSReceiveDetail(OrderNo,SerialNo,PayOrderNo,TableType,NowCollated,Amount) "
                "Select 'SK9',1,CKXSCheckOrderNO,1,10,10 From XSOrder Where OrderNo='XS1'",
                "该单已结款，不能反审核。"},
        Refusal{"orderStockOutReversed", &Order, 3, "Update CKXSCheck Set HasRed=1", "该单已冲红，不能再次冲红。"},
        Refusal{"orderReceiptReversed", &Order, 2, "Update XSReceive Set HasRed=1", "该单已冲红，不能再次冲红。"},
        Refusal{"returnTakenBackUnsettled", &Return, 0, "Update XSReOrderDetail Set OutStoreQty=1",
                "该单已出库，不能反审核！"},
        Refusal{"returnTakenBackPrepaid", &Return, 2, "Update XSReOrderDetail Set OutStoreQty=1",
                "该单已出库，不能反审核！"},
        Refusal{"returnStockOutReversed", &Return, 1, "Update CKXSCheck Set HasRed=1", "该单已冲红，不能再次冲红。"},
        Refusal{"returnStockOutPaidElsewhere", &Return, 3,
                "Insert Into XSReceiveDetail(OrderNo,SerialNo,PayOrderNo,TableType,NowCollated,Amount) "
                "Select 'SK9',1,OrderNo,1,-5,-5 From CKXSCheck",
                "该单已结款，不能反审核。"}),
    [](const auto& info) { return std::string(info.param.name); });

// An un-audit is refused once the generated stock-out is reversed, but the order's red reversal
// still goes through. It must then leave out the goods, which would otherwise come back twice.
TEST_F(SalesFixture, TheRedReversalOfAnOrderWhoseStockOutWasReversedAloneMovesNoStock)
{
    store("XSOrder", "XS1", kLines, {{"SettleTypeFlag", "1"}});
    auto* form = openByName<sales::TfrmSaleOrder>("TfrmSaleOrder", "XS1");
    ASSERT_EQ(audit(form), "");
    // Only the mark is set and no stock is moved, so any stock change found later can come only
    // from the order's reversal.
    account.exec("Update CKXSCheck Set HasRed=1");
    const auto before = ledger();
    EXPECT_EQ(reverse(form), "");
    EXPECT_EQ(number("Select Count(*) From CKXSCheck"), 1) << "no further red stock-out";
    EXPECT_EQ(text("Select Max(OrderNo) From XSOrder"), form->CurrentOrderNo) << "the window shows the red copy";
    EXPECT_EQ(number("Select HasRed From XSOrder Where OrderNo='XS1'"), 1);
    // The red copy is audited at once and carries the negated total, -(3 x 20 + 2 x 15) = -90.00.
    EXPECT_EQ(account.column("Select Memo+'|'+Convert(varchar(20),Amount)+'|'+Convert(varchar(9),RedFlag)+'|'"
                             "+Convert(varchar(9),CheckFlag) From XSOrder Where OrderNo<>'XS1'"),
              QStringList{"冲红单据[XS1]|-90.00|1|1"});
    EXPECT_EQ(account.column("Select Convert(varchar(20),Quantity)+'|'+Convert(varchar(20),IsNull(ReturnQty,0)) "
                             "From XSOrderDetail Where OrderNo<>'XS1' Order By SerialNo"),
              (QStringList{"-3.0000|0.0000", "-2.0000|0.0000"}));
    // The order tables may change, so single figures are checked instead of the whole list. The
    // prefix CKCurrStore also covers CKCurrStoreDetail.
    for (const QString& figure : before.differencesTo(ledger()))
        EXPECT_FALSE(figure.startsWith("CKCurrStore") || figure.startsWith("JBClient")) << figure.toStdString();
}

TEST_F(SalesFixture, TheRedPrepaymentOfAnOrderTakesTheMoneyBackUnderItsOwnText)
{
    store("XSOrder", "XS1", kLines, {{"SettleTypeFlag", "2"}, {"PreAmount", "50"}, {"RePayType", "'AC1'"}});
    auto* form = openByName<sales::TfrmSaleOrder>("TfrmSaleOrder", "XS1");
    ASSERT_EQ(audit(form), "");
    ASSERT_EQ(reverse(form), "");
    // After the reversal the window stands on the red copy, so this is the red copy's number and
    // not XS1.
    const QString red = form->CurrentOrderNo;
    // The order's red prepayment names the red copy without "冲红", as every
    // order's always has.
    EXPECT_EQ(account.column("Select Memo+'|'+Convert(varchar(20),Amount)+'|'+BillOrderNo From XSReceive "
                             "Where BillOrderNo='" + red + "'"),
              QStringList{"由销售订单《" + red + "》的<预收>方式生成|-50.00|" + red});
    // The first receipt is still found under XS1 and is marked as reversed, which ties the two
    // receipts together as one cancelled prepayment.
    EXPECT_EQ(number("Select HasRed From XSReceive Where BillOrderNo='XS1'"), 1);
}

TEST_F(SalesFixture, TheOrderShowsTheClientsCreditForInformationOnly)
{
    store("XSOrder", "XS1", kLines);
    auto* form = openByName<sales::TfrmSaleOrder>("TfrmSaleOrder", "XS1");
    // The fixture's client owes 800 and has 300 in advance, which fits the 500.00 shown.
    EXPECT_EQ(form->lblNeedRecive->text(), "500.00");
    EXPECT_EQ(form->lblMaxDay->text(), "30");
    EXPECT_EQ(form->lblMaxAmount->text(), "5,000.00");
    // An order far above the credit limit audits all the same.
    account.exec("Update JBClient Set SAmountMax=10");
    // The order's 90 is far over the limit of 10, yet no answer is scripted, because no question
    // is expected.
    ASSERT_EQ(audit(form), "");
    // A new order has no client yet, so the figures of the last one must not stay on show.
    form->bAdd->trigger();
    EXPECT_EQ(form->lblNeedRecive->text(), "0.00") << "no client, no figures";
    EXPECT_EQ(form->lblMaxAmount->text(), "0.00");
    form->bCancel->trigger();
}

TEST_F(SalesFixture, EachTypedFieldOfAnOrderLineRecomputesTheLine)
{
    account.exec("Update JBGoods Set BaseUnit='个' Where GoodsNo='G1'");
    // Opened without an order number; the new document is started by the Add action and cancelled
    // at the end, so no order is left behind.
    auto* form = openByName<sales::TfrmSaleOrder>("TfrmSaleOrder", "");
    form->bAdd->trigger();
    testing_support::expectEachTypedFieldRecomputes(*form->dtsDetail, 0, "G1", "SaleAmount");
    form->bCancel->trigger();
}

TEST_F(SalesFixture, EachUnitOfAnOrderLineTakesItsSalesPriceAndRate)
{
    // The goods' units have to be stored before a line can take its price and rate from them.
    account.exec(testing_support::ThreeUnitGoods);
    auto* form = openByName<sales::TfrmSaleOrder>("TfrmSaleOrder", "");
    form->bAdd->trigger();
    testing_support::expectEachUnitFollowsTheLine(script, *form->dtsDetail, 0, testing_support::UnitPriceSide::Sale);
    form->bCancel->trigger();
}


// A settled order's goods go out alike whether it has few lines, many, or
// many repeating a goods: each goods' store and lot stock less its lines'
// quantities, back at the un-audit; a line taking its goods below nothing
// refuses the audit and leaves every figure as it was.
struct OrderShape {
    const char* name;
    int goods;    // G1, G2, G3, …: the lines take them in turn
    int lines;    // line n takes n pieces
    // Needs at least three goods, since the stock of G1 and G2 is fixed by the fixture and only
    // later goods get a quantity worked out here.
    bool short_;  // the last goods holds one piece less than its lines take
};

class SettledOrderStock : public SalesFixture, public ::testing::WithParamInterface<OrderShape> {};

// The postings are called without a window, so a refusal reaches the test as an exception with its
// full text.
TEST_P(SettledOrderStock, TakesEachGoodsLinesOutOfItsStoreAndLot)
{
    const OrderShape& k = GetParam();
    const auto goodsOf = [](int n) { return QStringLiteral("G%1").arg(n); };
    std::map<int, double> taken;   // by goods
    std::vector<DocLine> lines;
    for (int n = 1; n <= k.lines; ++n) {
        const int g = (n - 1) % k.goods + 1;
        lines.push_back({goodsOf(g), double(n), 20});
        taken[g] += n;
    }
    // These two must match the fixture's own stock; rows are inserted only from G3 on.
    std::map<int, double> stock = {{1, 100}, {2, 50}};
    for (int g = 3; g <= k.goods; ++g) {
        // In a short shape the last goods lacks one piece: with 3 goods and 3 lines, G3 needs 3
        // and holds 2. The shortage falls on the last line, after lines that could be served.
        stock[g] = k.short_ && g == k.goods ? taken[g] - 1 : 100;
        account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('%1','%1','%1',5)").arg(goodsOf(g)));
        account.exec(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('%1','S1',%2)").arg(goodsOf(g)).arg(stock[g]));
        // The lot gets the same quantity as the store, so one expected figure serves for both.
        account.exec(QStringLiteral("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) "
                                    "Values('%1','S1','无','1999-01-01',%2)")
                         .arg(goodsOf(g))
                         .arg(stock[g]));
    }
    store("XSOrder", "XS1", lines, {{"SettleTypeFlag", "1"}});
    sales::SettledDocumentPostings postings(sales::saleOrderDocument());
    const auto stockOf = [&](int g) {
        return std::pair{number(QStringLiteral("Select Quantity From CKCurrStore Where GoodsNo='%1' And StoreNo='S1'").arg(goodsOf(g))),
                         number(QStringLiteral("Select Quantity From CKCurrStoreDetail Where GoodsNo='%1' And StoreNo='S1'").arg(goodsOf(g)))};
    };
    const auto before = ledger();
    if (k.short_) {
        // Set outright, because the refusal depends on this shared setting and must not hang on
        // what ran before.
        common::AllowNegativeStock = false;
        try {
            testing_support::inTransaction(c(), [&] { postings.audit(c(), "XS1"); });
            ADD_FAILURE() << "the audit went through";
        } catch (const posting::StockRefusal& e) {
            // The message reports the stock before the order, 2 or 8 pieces in the two short
            // shapes, not the negative figure it would lead to.
            EXPECT_EQ(e.text(), QStringLiteral("商品\"%1\" 的出库数量可能使库存变为负数！该商品当前库存为%2\r\n\r\n"
                                               "如果允许负库存，请在帐套参数中设置。")
                                    .arg(QStringLiteral("螺母"))   // the name the stored lines give every goods but G1
                                    .arg(stock[k.goods]));
        }
        // The lines before the short one and the generated stock-out must leave no trace either,
        // which is why the audit runs in a transaction.
        EXPECT_EQ(changes(before), "");
        return;
    }
    testing_support::inTransaction(c(), [&] { postings.audit(c(), "XS1"); });
    for (const auto& [g, quantity] : taken) {
        SCOPED_TRACE(goodsOf(g).toStdString());
        // Store and lot are compared as a pair, so a move that reaches only one of them fails. The
        // quantities are whole numbers, which doubles hold exactly.
        EXPECT_EQ(stockOf(g), std::pair(stock[g] - quantity, stock[g] - quantity));
    }
    // Audit and un-audit run in separate transactions, so the un-audit works from stored results,
    // as it would on a later day.
    testing_support::inTransaction(c(), [&] { postings.unaudit(c(), "XS1"); });
    for (const auto& [g, quantity] : taken)
        EXPECT_EQ(stockOf(g), std::pair(stock[g], stock[g])) << goodsOf(g).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    ByShape, SettledOrderStock,
    ::testing::Values(OrderShape{"fewLines", 2, 2, false}, OrderShape{"manyLines", 9, 9, false},
                      OrderShape{"manyLinesRepeatingAGoods", 5, 10, false}, OrderShape{"fewLinesShort", 3, 3, true},
                      OrderShape{"manyLinesShort", 9, 9, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace salestest
