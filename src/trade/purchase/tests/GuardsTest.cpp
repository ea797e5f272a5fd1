// What the purchase documents refuse, each with its text and every figure
// left as it was, and the reservations and balances kept right where a
// document was reversed or paid behind the other's back.
#include "PurchaseFixture.h"

#include "common/DocumentNumbers.h"

using namespace purchasetest;
using purchase::TfrmBuyOrder;
using purchase::TfrmBuyReturnOrder;
using purchase::TfrmCKJHOrder;
using testing_support::Ledger;

namespace {

struct Guards : PurchaseFixture {
    template <class Form>
    Form* audited(int settle, const std::vector<TypedLine>& lines, const QString& store = QStringLiteral("S1"))
    {
        auto* form = added<Form>(settle, lines, store, 30);
        form->bSave->trigger();
        form->bCheck->trigger();
        return form;
    }
    TfrmCKJHOrder* auditedStockIn(int kind, const QString& source, const std::vector<TypedLine>& lines = {},
                                  bool collate = false)
    {
        auto* form = addedStockIn(kind, lines, collate);
        if (!source.isEmpty()) {
            if (kind == 1)
                form->FillFromPurchaseOrder(source);
            else
                form->FillFromPurchaseReturn(source);
        }
        form->bSave->trigger();
        form->bCheck->trigger();
        return form;
    }
    // The action is refused with the text and moves nothing.
    void expectRefused(QAction* action, const char* text)
    {
        const Ledger before = Ledger::snapshot(c());
        script.answer(ui::Answer::Ok, u(text));
        action->trigger();
        EXPECT_EQ(before.differencesTo(Ledger::snapshot(c())).join('\n').toStdString(), "") << text;
    }
    double willIn(const char* goods, const char* store)
    {
        return number(QStringLiteral("Select IsNull(Sum(WillInQty),0) From CKCurrStore Where GoodsNo='%1' And StoreNo='%2'")
                          .arg(QLatin1String(goods), QLatin1String(store)));
    }
};

} // namespace

TEST_F(Guards, AnOrderOrReturnThatAStockDocumentMovedIsNotUnaudited)
{
    // Types 0 and 2 alike: the stock-ins released part of the reservation.
    for (int settle : {0, 2}) {
        auto* order = audited<TfrmBuyOrder>(settle, {{"G1", 10, 12}});
        auditedStockIn(1, order->CurrentOrderNo);
        expectRefused(order->bUnCheck, "该单已入库，不能反审核！");
    }
    const QString received = audited<TfrmBuyOrder>(1, {{"G1", 5, 12}})->CurrentOrderNo;
    for (int settle : {0, 2}) {
        auto* back = added<TfrmBuyReturnOrder>(settle, {}, QStringLiteral("S1"), 10);
        back->FillFromPurchaseOrder(received);
        back->bSave->trigger();
        back->bCheck->trigger();
        auditedStockIn(2, back->CurrentOrderNo);
        expectRefused(back->bUnCheck, "该单已入库，不能反审核！");
    }
}

TEST_F(Guards, EachRefusalHasItsTextAndMovesNothing)
{
    // Audited, un-audited and reversed meanwhile in another window.
    auto* first = added<TfrmBuyOrder>(0, {{"G1", 1, 12}});
    first->bSave->trigger();
    auto* unaudited = open<TfrmBuyOrder>(first->CurrentOrderNo);
    first->bCheck->trigger();
    expectRefused(unaudited->bCheck, "该单已审核，不能再次审核。");
    auto* shownAudited = open<TfrmBuyOrder>(first->CurrentOrderNo);
    first->bUnCheck->trigger();
    expectRefused(shownAudited->bUnCheck, "该单未审核，不能反审核。");
    first->bCheck->trigger();
    auto* beforeRed = open<TfrmBuyOrder>(first->CurrentOrderNo);
    script.answer(ui::Answer::Yes);
    first->bRed->trigger();
    script.answer(ui::Answer::Yes);
    expectRefused(beforeRed->bRed, "该单已冲红，不能再次冲红。");

    // A stock-in a payment paid, a stock-in an order generated, one a return generated.
    auto* paid = auditedStockIn(1, {}, {{"G1", 2, 12}});
    account.exec("Update CKJHCheck Set PayAmount=10 Where OrderNo='" + paid->CurrentOrderNo + "'");
    expectRefused(paid->bUnCheck, "该单已结款，不能反审核。");
    auto* order = audited<TfrmBuyOrder>(1, {{"G1", 5, 12}});
    auto* generated = open<TfrmCKJHOrder>(text("Select CKJHCheckOrderNO From JHOrder Where OrderNo='" + order->CurrentOrderNo + "'"));
    expectRefused(generated->bUnCheck, "该单为订单自动生成，不允许反审核，请反审核对应单据！");
    auto* back = added<TfrmBuyReturnOrder>(1, {});
    back->FillFromPurchaseOrder(order->CurrentOrderNo);
    back->bSave->trigger();
    back->bCheck->trigger();
    auto* shipped = open<TfrmCKJHOrder>(text("Select CKJHCheckOrderNO From JHReOrder Where OrderNo='" + back->CurrentOrderNo + "'"));
    expectRefused(shipped->bUnCheck, "该单为订单自动生成，不允许反审核，请反审核对应单据！");

    // A stock-in whose order was finished or stopped meanwhile.
    for (const auto& [column, message] : {std::pair{"FinishFlag", "该单引用的进货订单已完成!，不能再入库！"},
                                          std::pair{"StopFlag", "该单引用的进货订单已终止!，不能再入库！"}}) {
        auto* source = audited<TfrmBuyOrder>(0, {{"G2", 4, 4}});
        auto* stockIn = addedStockIn(1, {});
        stockIn->FillFromPurchaseOrder(source->CurrentOrderNo);
        stockIn->bSave->trigger();
        account.exec(QStringLiteral("Update JHOrder Set %1=1 Where OrderNo='%2'").arg(QLatin1String(column), source->CurrentOrderNo));
        expectRefused(stockIn->bCheck, message);
    }
}

TEST_F(Guards, AGeneratedDocumentPaidOrReversedOnItsOwnIsNotTakenBack)
{
    auto* order = audited<TfrmBuyOrder>(1, {{"G1", 5, 12}});
    const QString ck = text("Select CKJHCheckOrderNO From JHOrder Where OrderNo='" + order->CurrentOrderNo + "'");
    // Another payment's line settles the generated stock-in.
    account.exec("Insert Into JHPay(OrderNo,SupplierNo,PayType,CheckFlag) Values('FKX','SP1',1,0)");
    account.exec("Insert Into JHPayDetail(OrderNo,SerialNo,PayOrderNo,TableType,NowCollated,Adjust,Amount) "
                 "Values('FKX',1,'" + ck + "',1,20,0,20)");
    expectRefused(order->bUnCheck, "该单已结款，不能反审核。");
    account.exec("Delete From JHPayDetail Where OrderNo='FKX'");
    // The stock-in was reversed on its own.
    auto* stockIn = open<TfrmCKJHOrder>(ck);
    script.answer(ui::Answer::Yes);
    stockIn->bRed->trigger();
    expectRefused(order->bUnCheck, "该单已冲红，不能再次冲红。");
    EXPECT_EQ(number("Select Count(*) From CKJHCheck Where OrderNo='" + ck + "'"), 1);
}

TEST_F(Guards, ARedReversalWritesNoPaymentWhereTheOrdersOwnWasReversed)
{
    // A 货款结清 order whose payment was reversed on its own: the order's
    // reversal reverses the stock-in, writes no second red payment and
    // takes no payment number for it.
    auto* order = audited<TfrmBuyOrder>(3, {{"G1", 5, 12}});
    const QString pay = text("Select JHPayOrderNO From JHOrder Where OrderNo='" + order->CurrentOrderNo + "'");
    account.exec("Update JHPay Set HasRed=1 Where OrderNo='" + pay + "'");
    const QString nextPay = common::NextDocumentNumber(c(), QStringLiteral("JHPay"), 0);
    const double payments = number("Select Count(*) From JHPay");
    script.answer(ui::Answer::Yes);
    order->bRed->trigger();
    EXPECT_EQ(number("Select Count(*) From CKJHCheck Where IsNull(RedFlag,0)=1"), 1);
    EXPECT_EQ(number("Select Count(*) From JHPay"), payments);
    EXPECT_EQ(common::NextDocumentNumber(c(), QStringLiteral("JHPay"), 0), nextPay);
}

TEST_F(Guards, AnOrdersRedReversalReleasesWhatIsStillReserved)
{
    // 10 ordered, 4 received: the reversal releases the other 6.
    auto* order = audited<TfrmBuyOrder>(0, {{"G2", 10, 4}});
    auto* stockIn = addedStockIn(1, {});
    stockIn->FillFromPurchaseOrder(order->CurrentOrderNo);
    stockIn->dtsDetail->setRecNo(1);
    stockIn->dtsDetail->fieldByName("Quantity").setAsString("4");
    stockIn->bSave->trigger();
    stockIn->bCheck->trigger();
    EXPECT_EQ(willIn("G2", "S1"), 6);
    script.answer(ui::Answer::Yes);
    order->bRed->trigger();
    EXPECT_EQ(willIn("G2", "S1"), 0);

    // A stock-in taken from an order reversed before its audit releases
    // nothing more, and takes nothing back at its un-audit.
    auto* reversed = audited<TfrmBuyOrder>(0, {{"G2", 5, 4}});
    auto* late = addedStockIn(1, {});
    late->FillFromPurchaseOrder(reversed->CurrentOrderNo);
    late->bSave->trigger();
    script.answer(ui::Answer::Yes);
    reversed->bRed->trigger();
    EXPECT_EQ(willIn("G2", "S1"), 0);
    late->bCheck->trigger();
    EXPECT_EQ(willIn("G2", "S1"), 0);
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G2' And StoreNo='S1'"), 9);
    late->bUnCheck->trigger();
    EXPECT_EQ(willIn("G2", "S1"), 0);
}

TEST_F(Guards, AStockInReleasesAnOrdersReservationWhereTheOrderMadeIt)
{
    // The order reserved in S2; the goods come into S1.
    auto* inS2 = audited<TfrmBuyOrder>(0, {{"G2", 3, 4}}, QStringLiteral("S2"));
    // The order had no store: it reserved nothing.
    auto* nowhere = audited<TfrmBuyOrder>(0, {{"G1", 2, 12}}, QString());
    EXPECT_EQ(willIn("G2", "S2"), 3);
    for (auto* order : {inS2, nowhere}) {
        auto* stockIn = addedStockIn(1, {});
        stockIn->FillFromPurchaseOrder(order->CurrentOrderNo);
        setMaster(stockIn, {{"StoreNo", "S1"}, {"StoreName", u("一号仓")}});
        stockIn->bSave->trigger();
        stockIn->bCheck->trigger();
    }
    EXPECT_EQ(willIn("G2", "S2"), 0);
    EXPECT_EQ(willIn("G2", "S1"), 0);
    EXPECT_EQ(willIn("G1", "S1"), 0);
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G2' And StoreNo='S1'"), 3);
}

TEST_F(Guards, AReturnStockInWhosePaymentWasReversedBooksItsRedAmountOnThePayable)
{
    auto* form = auditedStockIn(2, {}, {{"G1", 2, 12}}, true);
    const QString pay = text("Select JHPayOrderNO From CKJHCheck Where OrderNo='" + form->CurrentOrderNo + "'");
    account.exec("Update JHPay Set HasRed=1 Where OrderNo='" + pay + "'");
    const double needPay = number("Select NeedPay From JBSupplier");
    script.answer(ui::Answer::Yes);
    form->bRed->trigger();
    EXPECT_EQ(number("Select NeedPay From JBSupplier"), needPay + 24);
    EXPECT_EQ(number("Select Count(*) From JHPay"), 1) << "no red payment";
}
