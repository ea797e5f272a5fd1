// A payment or receipt settles only documents that stand audited: one
// un-audited or reversed since the payment was filled, in this window, in
// another window or by another program, refuses the payment's audit, which
// posts nothing. And a stock document paid or received by another program
// while this one un-audits it, or un-audited by another program while this
// one pays it, stays audited.

#include "CashTestFixture.h"

#include "framework/documents/DocumentFlags.h"
#include "support/ReloadProbe.h"
#include "support/SecondProgram.h"
#include "trade/purchase/CKJHOrder.h"
#include "trade/purchase/StockInPostings.h"
#include "trade/sales/CKXSOrder.h"
#include "trade/sales/SalesPostings.h"

using namespace cashtest;

namespace {

// The side the other program works on: "purchase" or "sales"; and the
// payment or receipt it audits.
const char* SideVariable = "KORVEX_CASH_CHILD_SIDE";
const char* PaymentVariable = "KORVEX_CASH_CHILD_PAYMENT";

bool childOnPurchase()
{
    return qgetenv(SideVariable) == "purchase";
}

// The other program un-audits the stock-in RK1 or the stock-out CK1, its
// refusals read in the transaction, as the un-audit frame does.
TEST(CashSettledChild, UnauditsTheStockDocument)
{
    testing_support::auditAsSecondProgram([](db::Connection& c) {
        purchase::StockInPostings stockIn;
        sales::StockOutPostings stockOut;
        framework::DocumentPostings& postings = childOnPurchase() ? static_cast<framework::DocumentPostings&>(stockIn) : stockOut;
        const QString no = childOnPurchase() ? QStringLiteral("RK1") : QStringLiteral("CK1");
        testing_support::inTransaction(c, [&] {
            if (const QString refusal = postings.unauditRefusal(c, no); !refusal.isEmpty())
                throw framework::DocumentRefusal(refusal);
            postings.unaudit(c, no);
            framework::MarkUnaudited(c, childOnPurchase() ? QStringLiteral("CKJHCheck") : QStringLiteral("CKXSCheck"), no);
        });
    });
}

// The other program audits the stored payment or receipt.
TEST(CashSettledChild, AuditsThePayment)
{
    testing_support::auditAsSecondProgram([](db::Connection& c) {
        const cash::PartnerSide& side = childOnPurchase() ? cash::purchaseSide() : cash::salesSide();
        const QString no = QString::fromUtf8(qgetenv(PaymentVariable));
        testing_support::inTransaction(c, [&] {
            cash::PaymentPostings(side).audit(c, no);
            framework::MarkAudited(c, side.payTable, no, QStringLiteral("op"),
                                   QDateTime(QDate(2024, 3, 5), QTime()));
        });
    });
}

struct SettledDocumentTest : CashFixture {
    void SetUp() override
    {
        CashFixture::SetUp();
        for (const char* sql : {
                 "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,IsBuy,StopFlag) "
                 "Values('G1','G1','螺钉','个',10,1,0)",
                 "Insert Into JBStore(StoreNo,StoreCode,StoreName,StopFlag) Values('S1','S1','一号仓',0)",
                 "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G1','S1',100)",
                 "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G1','S1','无','1999-01-01',100)",
             })
            account.exec(u(sql));
    }

    static const char* stockNo(bool purchase) { return purchase ? "RK1" : "CK1"; }

    // The stock-in RK1 or stock-out CK1 of 10 G1 at 10 as its window stored
    // it, audited through its window; the window.
    framework::TfrmRootOrderBill* auditedStockDocument(bool purchase)
    {
        const QString table = purchase ? QStringLiteral("CKJHCheck") : QStringLiteral("CKXSCheck");
        const QString no = QString::fromLatin1(stockNo(purchase));
        account.exec(QStringLiteral("Insert Into %1(OrderNo,OrderDate,%2,StoreNo,StoreName,InOutTypeNo,CollateType,Amount,"
                                    "CheckFlag) Values('%3','2024-03-05','%4','S1','%5',1,0,100,0)")
                         .arg(table, purchase ? QStringLiteral("SupplierNo") : QStringLiteral("ClientNo"), no,
                              purchase ? QStringLiteral("SP1") : QStringLiteral("KH1"), u("一号仓")));
        account.exec(QStringLiteral("Insert Into %1Detail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,"
                                    "OrigPrice,%2,Amount,UnitRate,Unit,UnitQuantity,UnitPrice) "
                                    "Values('%3',1,'G1','G1','%4',10,10,10,100,100,1,'%5',10,10)")
                         .arg(table, purchase ? QStringLiteral("BuyAmount") : QStringLiteral("SaleAmount"), no, u("螺钉"),
                              u("个")));
        auto* form = openByName<framework::TfrmRootOrderBill>(purchase ? "TfrmCKJHOrder" : "TfrmCKXSOrder", no);
        EXPECT_TRUE(form->document->auditAction());
        EXPECT_EQ(number("Select CheckFlag From " + table), 1);
        return form;
    }

    // The stock document's window, the step run once after its next read of
    // the document (between an action's refusals and its transaction).
    template <class Form>
    framework::TfrmRootOrderBill* showProbed(const QString& orderNo, std::function<void()> afterReload)
    {
        auto* form = new testing_support::ReloadProbed<Form>;
        form->setRequest({.orderNo = orderNo});
        show(form);
        form->afterReload = std::move(afterReload);
        return form;
    }

    // A payment or receipt of 30 settling the stock document, filled, not saved.
    cash::TfrmPayBill* filledPayment(bool purchase)
    {
        cash::TfrmPayBill* form = newPayment(purchase, cash::SettleDue, 30);
        setLine(form, 0, {{"PayOrderNo", stockNo(purchase)}, {"TableType", 1}, {"NeedPayAmount", 100},
                          {"RealPayAmount", 0.0}, {"NowCollated", 30}, {"Adjust", 0.0}});
        return form;
    }

    // The payment's audit refused for its first line; nothing posted, the
    // payment left unaudited.
    void expectRefusedAudit(cash::TfrmPayBill* payment, bool purchase)
    {
        const testing_support::Ledger before = ledger();
        script.answer(ui::Answer::Ok,
                      u("第1行所结单据[") + stockNo(purchase) + u("]未审核或已冲红，不能审核！"));
        EXPECT_FALSE(audit(payment));
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(changes(before, ledger()), "") << "nothing posted";
        const cash::PartnerSide& side = purchase ? cash::purchaseSide() : cash::salesSide();
        EXPECT_EQ(number("Select IsNull(CheckFlag,0) From " + side.payTable), 0);
        EXPECT_EQ(number(QStringLiteral("Select IsNull(PayAmount,0) From %1").arg(side.stockTable)), 0);
    }
};

} // namespace

// A payment saved for an audited stock-in, the stock-in then un-audited (it
// owes nothing yet) or reversed: the payment's audit names the line and the
// stock-in and posts nothing.
TEST_F(SettledDocumentTest, APaymentOfAStockInTakenBackSinceItWasSavedIsRefused)
{
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "un-audited");
        account.exec("Delete From CKJHCheckDetail");
        account.exec("Delete From CKJHCheck");
        account.exec("Delete From JHPayDetail");
        account.exec("Delete From JHPay");
        framework::TfrmRootOrderBill* stockIn = auditedStockDocument(true);
        cash::TfrmPayBill* payment = filledPayment(true);
        ASSERT_FALSE(save(payment).isEmpty());
        if (reversed) {
            EXPECT_TRUE(reverse(stockIn));
        } else {
            EXPECT_TRUE(unaudit(stockIn));
            EXPECT_EQ(number("Select IsNull(CheckFlag,0) From CKJHCheck"), 0);
        }
        expectRefusedAudit(payment, true);
        EXPECT_EQ(number("Select Count(*) From CKJHCheck Where IsNull(PayAmount,0)<>0"), 0);
    }
}

// The sales side in two windows: a receipt filled in one, the stock-out
// un-audited in another (no receipt names it yet), then the receipt saved
// and audited.
TEST_F(SettledDocumentTest, AReceiptFilledBeforeItsStockOutWasUnauditedInAnotherWindowIsRefused)
{
    framework::TfrmRootOrderBill* stockOut = auditedStockDocument(false);
    cash::TfrmPayBill* receipt = filledPayment(false);
    EXPECT_TRUE(unaudit(stockOut));
    ASSERT_FALSE(save(receipt).isEmpty());
    expectRefusedAudit(receipt, false);
}

// Another program un-audits the stock document between the filling of the
// payment or receipt and its audit.
TEST_F(SettledDocumentTest, APaymentOfADocumentAnotherProgramUnauditedIsRefused)
{
    for (const bool purchase : {true, false}) {
        SCOPED_TRACE(purchase ? "payment" : "receipt");
        auditedStockDocument(purchase);
        cash::TfrmPayBill* payment = filledPayment(purchase);
        {
            testing_support::SecondProgram child(account, "CashSettledChild.UnauditsTheStockDocument",
                                                 {{SideVariable, purchase ? "purchase" : "sales"}});
            ASSERT_TRUE(child.finished(60000));
        }
        ASSERT_FALSE(save(payment).isEmpty());
        expectRefusedAudit(payment, purchase);
    }
}

// Another program audits a payment or receipt of the stock document after
// this one's un-audit found it unpaid and before its transaction: the
// un-audit is refused, and the document stays audited and paid.
TEST_F(SettledDocumentTest, AStockDocumentPaidByAnotherProgramDuringItsUnauditStaysAudited)
{
    for (const bool purchase : {true, false}) {
        SCOPED_TRACE(purchase ? "stock-in" : "stock-out");
        const cash::PartnerSide& side = purchase ? cash::purchaseSide() : cash::salesSide();
        auditedStockDocument(purchase);
        cash::TfrmPayBill* payment = filledPayment(purchase);
        const QString paymentNo = save(payment);
        ASSERT_FALSE(paymentNo.isEmpty());
        // A stored receipt line naming the stock-out alone refuses its
        // un-audit: here the other program's save names it after the
        // un-audit's read.
        if (!purchase)
            account.exec("Update XSReceiveDetail Set PayOrderNo=Null");
        const QString no = QString::fromLatin1(stockNo(purchase));

        const auto otherProgramPays = [&] {
            if (!purchase)
                account.exec("Update XSReceiveDetail Set PayOrderNo='CK1'");
            testing_support::SecondProgram child(
                account, "CashSettledChild.AuditsThePayment",
                {{SideVariable, purchase ? "purchase" : "sales"}, {PaymentVariable, paymentNo}});
            ASSERT_TRUE(child.finished(60000));
        };
        framework::TfrmRootOrderBill* stock = purchase ? showProbed<purchase::TfrmCKJHOrder>(no, otherProgramPays)
                                                       : showProbed<sales::TfrmCKXSOrder>(no, otherProgramPays);

        script.answer(ui::Answer::Ok, u("该单已结款，不能反审核。"));
        EXPECT_FALSE(unaudit(stock));
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(number(QStringLiteral("Select CheckFlag From %1").arg(side.stockTable)), 1);
        EXPECT_EQ(number(QStringLiteral("Select PayAmount From %1").arg(side.stockTable)), 30);
        EXPECT_EQ(number(QStringLiteral("Select CheckFlag From %1").arg(side.payTable)), 1);
    }
}

// This program audits a payment or receipt of the stock document while the
// other program un-audits the document: the un-audit waits for the payment
// and is refused; the document stays audited and paid, its stock in place.
TEST_F(SettledDocumentTest, AStockDocumentUnauditedByAnotherProgramWhileItIsPaidStaysAudited)
{
    for (const bool purchase : {true, false}) {
        SCOPED_TRACE(purchase ? "stock-in" : "stock-out");
        const cash::PartnerSide& side = purchase ? cash::purchaseSide() : cash::salesSide();
        auditedStockDocument(purchase);
        const QString paymentNo = save(filledPayment(purchase));
        ASSERT_FALSE(paymentNo.isEmpty());
        // A stored receipt line naming the stock-out alone refuses its
        // un-audit: the receipt names it in its audit's transaction here.
        if (!purchase)
            account.exec("Update XSReceiveDetail Set PayOrderNo=Null");
        const QString stock = QStringLiteral("Select Quantity From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'");
        const QString lots = QStringLiteral("Select Sum(Quantity) From CKCurrStoreDetail Where GoodsNo='G1' And StoreNo='S1'");
        const double stockBefore = number(stock), lotsBefore = number(lots);

        testing_support::SecondProgram child(account, "CashSettledChild.UnauditsTheStockDocument",
                                             {{SideVariable, purchase ? "purchase" : "sales"}});
        ASSERT_TRUE(child.started());
        testing_support::inTransaction(c(), [&] {
            if (!purchase)
                account.exec("Update XSReceiveDetail Set PayOrderNo='CK1'");
            cash::PaymentPostings(side).audit(c(), paymentNo);
            framework::MarkAudited(c(), side.payTable, paymentNo, QStringLiteral("op"), QDateTime(QDate(2024, 3, 5), QTime()));
            EXPECT_TRUE(child.waitsFor(c())) << "the other program waits for the payment's audit";
        });
        ASSERT_TRUE(child.finished(120000));
        EXPECT_TRUE(child.output().contains(u("refused 该单已结款，不能反审核。").toUtf8())) << child.output().toStdString();
        EXPECT_EQ(number(QStringLiteral("Select CheckFlag From %1").arg(side.stockTable)), 1);
        EXPECT_EQ(number(QStringLiteral("Select PayAmount From %1").arg(side.stockTable)), 30);
        EXPECT_EQ(number(stock), stockBefore);
        EXPECT_EQ(number(lots), lotsBefore);
    }
}
