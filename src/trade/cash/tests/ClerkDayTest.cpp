// A clerk's day through the real windows, each figure reckoned by hand: a
// purchase order typed in boxes with a discount, its stock-in, part sent
// back, the supplier paid; a sales order shipped in part, the client's
// advance received, the stock-out reversed and the order un-audited. Stock,
// lot stock, reservations, the cost price, both balances and the settlement
// account come out as the clerk reckons them.

#include "CashTestFixture.h"
#include "support/LedgerCheck.h"

#include "common/ProcessValues.h"
#include "masterdata/lookups/SelectUnit.h"
#include "platform/ui/DataControls.h"
#include "trade/purchase/BuyOrder.h"
#include "trade/sales/CKXSOrder.h"
#include "trade/sales/SaleOrder.h"

using namespace cashtest;

namespace {

struct ClerkDayTest : CashFixture {
    void SetUp() override
    {
        CashFixture::SetUp();
        // 螺钉: base unit 个, one 个 holds 10 盒; 10 个 in store at cost 8.
        const char* statements[] = {
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,SmallUnit,SmallUnitQty,CostPrice,BRefPrice,"
            "SUBRefPrice,IsBuy,CGQtyCheck,StopFlag) Values('G1','G1','螺钉','个','盒',10,8,10,1,1,0,0)",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName,StopFlag) Values('S1','S1','一号仓',0)",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G1','S1',10)",
            "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G1','S1','无','1999-01-01',10)",
        };
        account.exec(statements);
        common::PurchasePriceSource = 0;
        common::AllowNegativeStock = false;
    }

    double figure(const QString& column, const QString& from) { return number("Select IsNull(" + column + ",0) From " + from); }
    double stock(const QString& column = "Quantity") { return figure(column, "CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"); }
    double lots(const QString& column = "Quantity")
    {
        return figure("Sum(" + column + ")", "CKCurrStoreDetail Where GoodsNo='G1' And StoreNo='S1'");
    }
    double cost() { return figure("CostPrice", "JBGoods Where GoodsNo='G1'"); }
    double payable() { return figure("NeedPay", "JBSupplier Where SupplierNo='SP1'"); }
    double receivable() { return figure("NeedRecive", "JBClient Where ClientNo='KH1'"); }
    double advance() { return figure("AdvanceAmount", "JBClient Where ClientNo='KH1'"); }
    double cash() { return figure("Amount", "JBAccountDetail Where AccSubjectNo='K1'"); }

    // Types a line field as the grid's editor writes it.
    static void type(framework::TfrmRootOrderBill* form, const char* field, const QString& value)
    {
        ui::beginEditing(*form->dtsDetail);
        form->dtsDetail->fieldByName(QString::fromLatin1(field)).setAsString(value);
        form->dtsDetail->post();
    }
    static double line(framework::TfrmRootOrderBill* form, const char* field)
    {
        return form->dtsDetail->fieldByName(QString::fromLatin1(field)).asFloat();
    }
};

} // namespace

TEST_F(ClerkDayTest, PurchaseInBoxesWithADiscountSalesShippedAndReversedAsReckoned)
{
    // The purchase order, settled by 清货: 200 盒 of 螺钉 at 90 %.
    auto* order = openByName<purchase::TfrmBuyOrder>("TfrmBuyOrder");
    ASSERT_NE(order, nullptr);
    order->bAdd->trigger();
    setMaster(order, {{"SupplierNo", "SP1"}, {"SupplierName", u("华东钢材")}, {"SettleTypeFlag", 1}, {"StoreNo", "S1"},
                      {"StoreName", u("一号仓")}, {"DeliveryDate", db::Value(QDateTime(QDate(2024, 3, 10), QTime(0, 0)))}});
    order->dtsDetail->setRecNo(1);
    type(order, "GoodsCode", "G1");
    EXPECT_EQ(line(order, "Price"), 10) << "the reference price of one 个";
    script.modal([](QDialog& frame) {
        frame.show();
        auto* picker = frame.findChild<masterdata::TfrmSelectUnit*>();
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return int(QDialog::Rejected);
        picker->dtsUnit->setRecNo(2);   // 个, 盒
        picker->dbgUnitChoose();
        return 1;
    });
    type(order, "Unit", u("盒"));
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(line(order, "UnitPrice"), 1) << "the small unit's purchase price";
    EXPECT_EQ(line(order, "Price"), 10) << "1 a 盒 × 10 盒 in a 个";
    type(order, "UnitQuantity", "200");
    EXPECT_EQ(line(order, "Quantity"), 20) << "200 盒 ÷ 10 盒 a 个";
    type(order, "Discount", "90");
    EXPECT_NEAR(line(order, "Price"), 9, 1e-9) << "10 × 90 %";
    EXPECT_NEAR(line(order, "UnitPrice"), 0.9, 1e-9) << "1 × 90 %";
    EXPECT_NEAR(line(order, "Amount"), 180, 1e-9) << "20 个 × 9";
    order->bSave->trigger();
    const QString orderNo = order->CurrentOrderNo;
    ASSERT_FALSE(orderNo.isEmpty());
    order->bCheck->trigger();
    ASSERT_EQ(figure("CheckFlag", "JHOrder Where OrderNo='" + orderNo + "'"), 1);

    // Its stock-in, made and audited by the order's audit.
    const QString stockInNo = text("Select CKJHCheckOrderNO From JHOrder Where OrderNo='" + orderNo + "'");
    ASSERT_FALSE(stockInNo.isEmpty());
    EXPECT_EQ(figure("Amount", "CKJHCheck Where OrderNo='" + stockInNo + "'"), 180);
    EXPECT_EQ(stock(), 30);          // 10 + 20
    EXPECT_EQ(lots(), 30);
    EXPECT_EQ(stock("WillInQty"), 0) << "the stock-in took what the order expected";
    EXPECT_NEAR(cost(), 260.0 / 30, 1e-4);   // (10 × 8 + 20 × 9) ÷ 30
    EXPECT_EQ(payable(), 180);       // 0 + 180

    // 5 个 sent back from the order, settled by 清货.
    auto* back = openByName<purchase::TfrmBuyReturnOrder>("TfrmBuyReturnOrder");
    ASSERT_NE(back, nullptr);
    back->bAdd->trigger();
    setMaster(back, {{"SupplierNo", "SP1"}, {"SupplierName", u("华东钢材")}, {"SettleTypeFlag", 1}, {"StoreNo", "S1"},
                     {"StoreName", u("一号仓")}});
    back->FillFromPurchaseOrder(orderNo);
    back->dtsDetail->setRecNo(1);
    type(back, "Quantity", "5");
    EXPECT_EQ(line(back, "UnitQuantity"), 50) << "5 个 × 10 盒";
    back->bSave->trigger();
    ASSERT_FALSE(back->CurrentOrderNo.isEmpty());
    EXPECT_EQ(figure("Amount", "JHReOrder"), 45);   // 5 × 9
    back->bCheck->trigger();
    ASSERT_EQ(figure("CheckFlag", "JHReOrder"), 1);
    EXPECT_EQ(stock(), 25);          // 30 − 5
    EXPECT_EQ(lots(), 25);
    EXPECT_NEAR(cost(), 215.0 / 25, 1e-4);   // (260 − 5 × 9) ÷ 25 = 8.6
    EXPECT_EQ(payable(), 135);       // 180 − 45
    EXPECT_EQ(figure("ReturnQty", "JHOrderDetail Where OrderNo='" + orderNo + "'"), 5);

    // The supplier paid 100 of the stock-in in cash.
    auto* payment = newPayment(true, cash::SettleDue, 100);
    setLine(payment, 0, {{"PayOrderNo", stockInNo}, {"TableType", 1}, {"NeedPayAmount", 180.0}, {"RealPayAmount", 0.0},
                         {"NowCollated", 100.0}, {"Adjust", 0.0}});
    ASSERT_FALSE(save(payment).isEmpty());
    ASSERT_TRUE(audit(payment));
    EXPECT_EQ(figure("PayAmount", "CKJHCheck Where OrderNo='" + stockInNo + "'"), 100);
    EXPECT_EQ(payable(), 35);        // 135 − 100
    EXPECT_EQ(cash(), -100);         // 0 − 100

    // The sales order: 10 个 at 20, unsettled; audited, it reserves them.
    auto* sale = openByName<sales::TfrmSaleOrder>("TfrmSaleOrder");
    ASSERT_NE(sale, nullptr);
    sale->bAdd->trigger();
    setMaster(sale, {{"ClientNo", "KH1"}, {"ClientName", u("宏达商贸")}, {"StoreNo", "S1"}, {"StoreName", u("一号仓")}});
    setLine(sale, 0, {{"GoodsNo", "G1"}, {"GoodsCode", "G1"}, {"GoodsName", u("螺钉")}, {"XSQtyCheck", u("免检")},
                      {"Quantity", 10.0}, {"Price", 20.0}, {"SaleAmount", 200.0}, {"Amount", 200.0}});
    sale->bSave->trigger();
    const QString saleNo = sale->CurrentOrderNo;
    ASSERT_FALSE(saleNo.isEmpty());
    sale->bCheck->trigger();
    ASSERT_EQ(figure("CheckFlag", "XSOrder Where OrderNo='" + saleNo + "'"), 1);
    EXPECT_EQ(stock("WillOutQty"), 10);
    EXPECT_EQ(receivable(), 0) << "an unsettled order owes nothing yet";

    // 6 个 of it shipped.
    auto* out = openByName<sales::TfrmCKXSOrder>("TfrmCKXSOrder");
    ASSERT_NE(out, nullptr);
    out->bAdd->trigger();
    out->FillFromSalesOrder(saleNo);
    setMaster(out, {{"ClientNo", "KH1"}, {"ClientName", u("宏达商贸")}, {"StoreNo", "S1"}, {"StoreName", u("一号仓")}});
    out->dtsDetail->setRecNo(1);
    ASSERT_EQ(out->dtsDetail->fieldByName("RelatedOrderNo").asString(), saleNo);
    type(out, "Quantity", "6");
    out->bSave->trigger();
    const QString outNo = out->CurrentOrderNo;
    ASSERT_FALSE(outNo.isEmpty());
    EXPECT_EQ(stock("WillOutQty"), 10) << "the order holds the reservation until the audit";
    out->bCheck->trigger();
    ASSERT_EQ(figure("CheckFlag", "CKXSCheck Where OrderNo='" + outNo + "'"), 1);
    EXPECT_EQ(stock(), 19);          // 25 − 6
    EXPECT_EQ(lots(), 19);
    EXPECT_EQ(stock("WillOutQty"), 4);   // 10 ordered − 6 shipped
    EXPECT_NEAR(cost(), 8.6, 1e-4) << "a stock-out leaves the cost price";
    EXPECT_EQ(receivable(), 120);    // 6 × 20
    EXPECT_EQ(figure("OutStoreQty", "XSOrderDetail Where OrderNo='" + saleNo + "'"), 6);

    // 50 received from the client in advance, into cash.
    auto* receipt = newPayment(false, cash::Advance, 50);
    ASSERT_FALSE(save(receipt).isEmpty());
    ASSERT_TRUE(audit(receipt));
    EXPECT_EQ(advance(), 50);        // 0 + 50
    EXPECT_EQ(receivable(), 120);
    EXPECT_EQ(cash(), -50);          // −100 + 50

    // The stock-out reversed: the 6 back in store and the order open again.
    ASSERT_TRUE(reverse(out));
    EXPECT_EQ(stock(), 25);          // 19 + 6
    EXPECT_EQ(lots(), 25);
    EXPECT_EQ(stock("WillOutQty"), 10) << "the order reserves its 10 open again";
    EXPECT_EQ(receivable(), 0);      // 120 − 120
    EXPECT_EQ(figure("OutStoreQty", "XSOrderDetail Where OrderNo='" + saleNo + "'"), 0);
    EXPECT_NEAR(cost(), 8.6, 1e-4);

    // The order un-audited: nothing reserved, nothing below zero.
    sale->document->reloadDocument();
    ASSERT_TRUE(unaudit(sale));
    EXPECT_EQ(stock("WillOutQty"), 0);
    EXPECT_EQ(lots("WillOutQty"), 0);
    EXPECT_EQ(figure("Count(*)", "CKCurrStoreDetail Where WillOutQty<0 Or WillInQty<0 Or Quantity<0"), 0);

    // The day's end: stock 25 at 8.6, the supplier owed 35, the client 0
    // with 50 in advance, cash down 50; nothing else moved.
    EXPECT_EQ(stock(), 25);
    EXPECT_EQ(stock("WillInQty"), 0);
    EXPECT_NEAR(cost(), 8.6, 1e-4);
    EXPECT_EQ(payable(), 35);
    EXPECT_EQ(receivable(), 0);
    EXPECT_EQ(advance(), 50);
    EXPECT_EQ(cash(), -50);
    EXPECT_TRUE(script.allUsed());
    testing_support::expectReservationsAsRuled(account.connection());
}
