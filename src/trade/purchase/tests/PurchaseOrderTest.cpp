// The purchase order on its window: a ledger row per settlement type, the
// generated stock-in and payment, and the refusals of its guards.
#include "PurchaseFixture.h"
#include "support/DocumentLines.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSetModel.h"

#include <set>

using namespace purchasetest;
using purchase::TfrmBuyOrder;

namespace {

// Runs the purchase order window from typed lines to red reversal and checks both what it shows
// and what reaches the database. The tests let added open a window and fill in supplier,
// settlement type and lines, then trigger the window's own actions, with the save before the audit
// and the audit before an un-audit or reversal. Answers to dialogs are queued in script before the
// action that raises them. Results are read back by SQL or from the form's data sets, and the
// expected figures build on the balances the fixture inserts, such as 10 G1 in S1 and 1000 in AC1.
struct PurchaseOrder : PurchaseFixture {};

} // namespace

TEST_F(PurchaseOrder, EachSettlementTypeKeepsTheLedgerThroughUnauditAndRedReversal)
{
    // Type 2 runs with and without a store, as the store is optional there. Types 1 and 3 leave
    // stock-in rows behind after a reversal, type 2 a payment, type 0 nothing extra.
    const struct {
        int settle;
        const char* store;
        double preAmount;
        QStringList redKeeps;   // what a reversed order keeps besides the red copy's own rows
    } cases[] = {
        {0, "S1", 0, {}},
        {1, "S1", 0, {"JHOrder|CG", "JHOrderDetail|CG", "CKJHCheck|RK"}},
        {2, "", 30, {"JHOrder|CG", "JHPay|FK"}},
        {2, "S1", 30, {"JHOrder|CG", "JHPay|FK"}},
        {3, "S1", 0, {"JHOrder|CG", "JHOrderDetail|CG", "CKJHCheck|RK"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.settle);
        // The prepayment reaches the master only for type 2, and an empty store leaves StoreNo
        // unset.
        auto* form = added<TfrmBuyOrder>(k.settle, {{"G1", 5, 12}, {"G2", 2, 4}}, QString::fromLatin1(k.store), k.preAmount);
        testing_support::expectLedgerRoundTrips(c(), steps(form, script), {}, k.redKeeps);
        // The reverse step queues a Yes for the confirmation, so an answer left over means the
        // window reversed without asking.
        EXPECT_TRUE(script.allUsed());
    }
}

// Follows one order of type 3 through its audit and then its reversal. The numbers of the
// generated stock-in and payment are read from the order itself, so the later queries also prove
// that the links between the documents agree.
TEST_F(PurchaseOrder, SettlementWritesOneAuditedStockInAndAPaymentThatSettlesIt)
{
    // 货款结清 of 5 G1 at 12 and 2 G2 at 4: Amount 68.
    auto* form = added<TfrmBuyOrder>(3, {{"G1", 5, 12}, {"G2", 2, 4}});
    form->bSave->trigger();
    // Kept aside because the reversal moves CurrentOrderNo on to the red copy.
    const QString order = form->CurrentOrderNo;
    form->bCheck->trigger();
    const QString ck = text("Select CKJHCheckOrderNO From JHOrder Where OrderNo='" + order + "'");
    const QString pay = text("Select JHPayOrderNO From JHOrder Where OrderNo='" + order + "'");
    ASSERT_FALSE(ck.isEmpty());
    // Comparing the whole column with a single entry also proves that exactly one stock-in was
    // written.
    EXPECT_EQ(account.column("Select BillOrderNo+'|'+Convert(varchar(5),InOutTypeNo)+'|'+Convert(varchar(5),CheckFlag)+'|'"
                             "+Convert(varchar(5),CollateType)+'|'+Convert(varchar(20),PayAmount)+'|'+JHPayOrderNO+'|'+Memo "
                             "From CKJHCheck"),
              QStringList{order + "|1|1|1|68.00|" + pay + u("|由进货订单《") + order + u("》的<货款结清>方式生成")});
    // Each stock-in line names the order line it came from, by order number and serial number.
    EXPECT_EQ(account.column("Select RelatedOrderNo+'|'+Convert(varchar(5),OrderSerialNo)+'|'+GoodsNo From CKJHCheckDetail "
                             "Order By SerialNo"),
              (QStringList{order + "|1|G1", order + "|2|G2"}));
    EXPECT_EQ(account.column("Select Convert(varchar(5),PayType)+'|'+Convert(varchar(20),Amount)+'|'+BillOrderNo From JHPay"),
              QStringList{"1|68.00|" + order});
    // The payment's detail points at the stock-in, not at the order, and collates its full 68.
    EXPECT_EQ(account.column("Select PayOrderNo+'|'+Convert(varchar(5),TableType)+'|'+Convert(varchar(20),NowCollated) "
                             "From JHPayDetail"),
              QStringList{ck + "|1|68.00"});
    // Goods in at their price, the expected receipt back where it was, the
    // account paid, the supplier's balances untouched.
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 15);
    // Moving average: 10 in stock at 10 plus 5 received at 12 is 160 over 15, about 10.6667, hence
    // the tolerance.
    EXPECT_NEAR(number("Select CostPrice From JBGoods Where GoodsNo='G1'"), (100 + 60) / 15.0, 1e-4);
    EXPECT_EQ(number("Select IsNull(Sum(WillInQty),0) From CKCurrStore"), 0);
    // 1000 less the 68 paid.
    EXPECT_EQ(number("Select Amount From JBAccountDetail Where AccSubjectNo='AC1'"), 932);
    EXPECT_EQ(number("Select NeedPay From JBSupplier"), 100);
    EXPECT_EQ(number("Select AdvanceAmount From JBSupplier"), 20);
    EXPECT_EQ(number("Select LastBuyPrice From JBGoods Where GoodsNo='G1'"), 12);
    // Both lines count as fully received: 5 + 2.
    EXPECT_EQ(number("Select Sum(InStoreQty) From JHOrderDetail"), 7);

    // The red copy: negated, received nothing, and its own red follow-ups.
    script.answer(ui::Answer::Yes);
    // Afterwards the window shows the red copy, so the button checks at the end apply to that copy
    // and not to the reversed order.
    form->bRed->trigger();
    const QString red = form->CurrentOrderNo;
    EXPECT_NE(red, order);
    EXPECT_EQ(text("Select Memo From JHOrder Where OrderNo='" + red + "'"), u("冲红单据[") + order + "]");
    EXPECT_EQ(number("Select Amount From JHOrder Where OrderNo='" + red + "'"), -68);
    EXPECT_EQ(number("Select IsNull(RedFlag,0) From JHOrder Where OrderNo='" + red + "'"), 1);
    EXPECT_EQ(number("Select IsNull(HasRed,0) From JHOrder Where OrderNo='" + order + "'"), 1);
    EXPECT_EQ(number("Select IsNull(HasRed,0) From CKJHCheck Where OrderNo='" + ck + "'"), 1);
    EXPECT_EQ(number("Select IsNull(HasRed,0) From JHPay Where OrderNo='" + pay + "'"), 1);
    // The red order has a stock-in of its own, found through BillOrderNo and carrying the negated
    // amount.
    EXPECT_EQ(number("Select Count(*) From CKJHCheck Where BillOrderNo='" + red + "' And Amount=-68"), 1);
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 10);
    EXPECT_EQ(number("Select Amount From JBAccountDetail Where AccSubjectNo='AC1'"), 1000);
    EXPECT_EQ(number("Select LastBuyPrice From JBGoods Where GoodsNo='G1'"), 12) << "kept by the red reversal";
    EXPECT_FALSE(form->bRed->isEnabled());
    EXPECT_FALSE(form->bUnCheck->isEnabled());
}

// After its audit the window shows the order as a window opening it then
// does: the audit's stamps on the master, the received quantities the
// settlement writes on the lines, the same actions offered.
TEST_F(PurchaseOrder, TheAuditedOrderShowsAsItReadsAfresh)
{
    // Turns a data set into one string per row, with each value prefixed by its field name so that
    // a mismatch shows which field differs. Null is written out as such, or it would look the same
    // as an empty text.
    const auto cells = [](db::DataSet& set) {
        QStringList rows;
        for (int r = 0; r < set.rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < set.fieldCount(); ++c)
                row << set.field(c).name() + "=" + (set.isNull(r, c) ? QStringLiteral("<null>") : set.displayText(r, c));
            rows << row.join('|');
        }
        return rows;
    };
    const auto actions = [](TfrmBuyOrder* form) {
        return QList<bool>{form->bEdit->isEnabled(), form->bCheck->isEnabled(), form->bUnCheck->isEnabled(),
                           form->bRed->isEnabled()};
    };
    // Types 1 and 3 receive the goods during the audit and so change InStoreQty on the lines; type
    // 0 covers an audit that leaves it alone.
    for (int settleType : {0, 1, 3}) {
        SCOPED_TRACE(settleType);
        auto* form = added<TfrmBuyOrder>(settleType, {{"G1", 5, 12}, {"G2", 2, 4}});
        form->bSave->trigger();
        // The window holds the stored lines: the audit reads what changed in
        // them, without reading them into the grid anew.
        int linesRead = 0;
        // Connected after the save, so that only a reopening caused by the audit is counted.
        QObject::connect(form->document, &framework::DocumentController::linesReopened, form, [&] { ++linesRead; });
        form->bCheck->trigger();
        EXPECT_EQ(linesRead, 0);
        auto* other = open<TfrmBuyOrder>();
        // The second window loads the order from the database by its number and serves as the
        // reference for the first.
        other->CurrentOrderNo = form->CurrentOrderNo;
        other->ReloadDocument();
        testing_support::settle();
        // Without this check a refused audit would leave both windows equally un-audited, and the
        // comparisons below would still pass.
        ASSERT_EQ(number("Select CheckFlag From JHOrder Where OrderNo='" + form->CurrentOrderNo + "'"), 1);
        EXPECT_EQ(cells(*form->dtsMain), cells(*other->dtsMain));
        EXPECT_EQ(cells(*form->dtsDetail), cells(*other->dtsDetail));
        EXPECT_EQ(actions(form), actions(other));
        EXPECT_FALSE(form->dtsMain->hasPendingChanges());
        // The lines need only match the fresh window here, whereas the master must have no pending
        // changes at all.
        EXPECT_EQ(form->dtsDetail->hasPendingChanges(), other->dtsDetail->hasPendingChanges());
    }
    // 5 + 2 for each of types 1 and 3; the order of type 0 adds nothing.
    EXPECT_EQ(number("Select Sum(InStoreQty) From JHOrderDetail"), 14) << "written by the two settled orders";
}

// Checks the reserved sum after the audit and again after the un-audit, because releasing a
// reservation that was never made would push it below zero. The 30 is a prepayment and takes
// effect for type 2 only.
TEST_F(PurchaseOrder, WithoutAStoreTypes0And2ReserveNothing)
{
    for (int settle : {0, 2}) {
        auto* form = added<TfrmBuyOrder>(settle, {{"G1", 5, 12}}, QString(), 30);
        form->bSave->trigger();
        form->bCheck->trigger();
        EXPECT_EQ(number("Select IsNull(Sum(WillInQty),0) From CKCurrStore"), 0);
        form->bUnCheck->trigger();
        EXPECT_EQ(number("Select IsNull(Sum(WillInQty),0) From CKCurrStore"), 0);
    }
    EXPECT_EQ(number("Select Count(*) From JHPay"), 0) << "the prepayment went with the un-audit";
}

TEST_F(PurchaseOrder, ValidationStopsAtTheFirstRuleWithItsText)
{
    // Each row breaks a single rule and keeps the rest valid, so the text shown identifies the
    // rule that stopped the save.
    const struct {
        int settle;
        const char* store;
        bool supplier;
        bool lines;
        bool account;
        const char* text;
    } cases[] = {
        {0, "S1", false, true, true, "供应商不能为空！"},
        {1, "", true, true, true, "清货或货款结清时请选择仓库！"},
        {3, "", true, true, true, "清货或货款结清时请选择仓库！"},
        {0, "S1", true, false, true, "单据明细不能为空！"},
        {3, "S1", true, true, false, "货款结清或预付时,请选择结算帐户！ "},
    };
    for (const auto& k : cases) {
        auto* form = added<TfrmBuyOrder>(k.settle, k.lines ? std::vector<TypedLine>{{"G1", 1, 1}} : std::vector<TypedLine>{},
                                         QString::fromLatin1(k.store));
        // The field is filled by added and blanked afterwards; setMaster detaches the field's
        // handler, so clearing it sets off no other change.
        if (!k.supplier)
            setMaster(form, {{"SupplierNo", db::Value()}});
        if (!k.account)
            setMaster(form, {{"RePayType", db::Value()}});
        // Queued before the save, since the message appears while the action runs.
        script.answer(ui::Answer::Ok, u(k.text));
        form->bSave->trigger();
    }
    // Counted once after all the cases: not one of the refused saves may have stored an order.
    EXPECT_EQ(number("Select Count(*) From JHOrder"), 0);
}

TEST_F(PurchaseOrder, AQuantityBelowTheReceivedOneGoesBackToIt)
{
    auto* form = added<TfrmBuyOrder>(0, {{"G1", 5, 12}});
    form->dtsDetail->setRecNo(1);
    // Stands in for an earlier receipt of 4, set on the line directly without any stock-in.
    form->dtsDetail->fieldByName("InStoreQty").setAsFloat(4);
    script.answer(ui::Answer::Ok, u("订货数量不能小于入库数量!"));
    form->dtsDetail->fieldByName("Quantity").setAsString("3");
    EXPECT_EQ(form->dtsDetail->fieldByName("Quantity").asFloat(), 4);
    // The amount follows the corrected quantity: 4 at 12 is 48, not the 36 of the typed 3.
    EXPECT_EQ(form->dtsDetail->fieldByName("BuyAmount").asFloat(), 48);
}

// Both windows start without lines, and the shared check does the typing in the first row.
// Cancelling drops the unsaved document before the next one opens.
TEST_F(PurchaseOrder, EachTypedFieldOfAnOrderOrStockInLineRecomputesTheLine)
{
    auto* order = added<TfrmBuyOrder>(0, {});
    testing_support::expectEachTypedFieldRecomputes(*order->dtsDetail, 0, "G1", "BuyAmount");
    order->bCancel->trigger();
    auto* stockIn = addedStockIn(1, {});
    testing_support::expectEachTypedFieldRecomputes(*stockIn->dtsDetail, 0, "G1", "BuyAmount");
    stockIn->bCancel->trigger();
}

// A typed goods code fills the line with the price the account's rule
// proposes; the order shows no last price, yet the rule that proposes the
// supplier's last price still finds it.
TEST_F(PurchaseOrder, ATypedGoodsTakesThePriceTheAccountsRuleProposes)
{
    // An earlier stock-in from SP1 gives rule 1 a last price of 3.5, which differs from the 4 in
    // the goods' BRefPrice, so the two sources can't be confused.
    account.exec("Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo) Values('R1','2024-03-01','SP1')");
    account.exec("Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Price) Values('R1',1,'G2',3.5)");
    const struct {
        int rule;
        double price;
    } cases[] = {{0, 4}, {1, 3.5}, {2, 4}, {3, 0}};
    for (const auto& c : cases) {
        // A global setting, changed before the window opens; the fixture's SetUp puts it back to 0
        // for the next test.
        common::PurchasePriceSource = c.rule;
        auto* form = added<TfrmBuyOrder>(0, {});
        db::DataSet& line = *form->dtsDetail;
        line.setRecNo(1);
        line.fieldByName("GoodsCode").setAsString("G2");
        EXPECT_EQ(line.fieldByName("GoodsNo").asString(), "G2") << c.rule;
        // The code alone fills in a quantity of 1, which is why BuyAmount below equals the price.
        EXPECT_EQ(line.fieldByName("Quantity").asFloat(), 1) << c.rule;
        for (const char* price : {"OrigPrice", "Price", "UnitPrice", "BuyAmount"})
            EXPECT_EQ(line.fieldByName(price).asFloat(), c.price) << price << " under rule " << c.rule;
        form->bCancel->trigger();
    }
}

TEST_F(PurchaseOrder, EachUnitOfALineTakesItsPurchasePriceAndRate)
{
    // Adds the goods that the unit check needs, before the window is opened.
    account.exec(u(testing_support::ThreeUnitGoods));
    auto* order = added<TfrmBuyOrder>(0, {});
    testing_support::expectEachUnitFollowsTheLine(script, *order->dtsDetail, 0, testing_support::UnitPriceSide::Purchase);
    order->bCancel->trigger();
}

// A goods typed into a line fills it and works out its figures, and so does
// a quantity typed after: the grid is told each cell that changed, and its
// footer sums follow.
TEST_F(PurchaseOrder, ALineFilledAndWorkedOutShowsInTheGridAndItsFooter)
{
    auto* form = added<TfrmBuyOrder>(0, {});
    ui::DataGrid* grid = form->dbgDetail;
    const int amount = grid->columnOfField("BuyAmount");
    ASSERT_GE(amount, 0);
    EXPECT_EQ(grid->footerText(amount).toDouble(), 0);
    std::set<int> told;   // the columns of the first row the grid was told of
    // One signal may cover a range of columns, so the range is spread out into single ones. Only
    // row 0 is recorded, which is the line that setRecNo(1) selects below, as record numbers start
    // at 1.
    QObject::connect(grid->dataModel(), &QAbstractItemModel::dataChanged, form,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         if (from.row() == 0)
                             for (int c = from.column(); c <= to.column(); ++c)
                                 told.insert(c);
                     });
    db::DataSet& line = *form->dtsDetail;
    line.setRecNo(1);
    line.fieldByName("GoodsCode").setAsString("G1");
    for (const char* field : {"GoodsName", "Unit", "Quantity", "Price", "BuyAmount", "Amount"}) {
        // A field without a column has to fail here instead of being looked up among the recorded
        // ones.
        const int column = grid->columnOfField(field);
        EXPECT_TRUE(column >= 0 && told.count(column)) << field;
    }
    // Quantity 1 at G1's price of 10.
    EXPECT_EQ(grid->footerText(amount).toDouble(), 10);
    // Emptied so that the amount column must be reported again for the quantity, not merely
    // remembered from the goods code.
    told.clear();
    line.fieldByName("Quantity").setAsString("5");
    EXPECT_TRUE(told.count(amount));
    // 5 at 10, summed without a save or a reload.
    EXPECT_EQ(grid->footerText(amount).toDouble(), 50);
    form->bCancel->trigger();
}
