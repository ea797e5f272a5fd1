// The flow a purchasing clerk follows on a real account: a purchase order of
// two lines settled by 清货, its stock-in generated and audited, stock and
// cost price up and the supplier owed; then one line partly sent back; the
// figures as the clerk reckons them by hand. The windows open as the menus
// and the reports' drill-down open them.
#include "PurchaseFixture.h"
#include "support/LedgerCheck.h"

#include "forms/registry/FormRegistry.h"
#include "platform/db/Rows.h"

using namespace purchasetest;
using purchase::TfrmBuyOrder;
using purchase::TfrmBuyReturnOrder;
using purchase::TfrmCKJHOrder;

namespace {

struct ClerkFlow : PurchaseFixture {};

} // namespace

TEST_F(ClerkFlow, OrderReceiveAndReturnOneLine)
{
    // The menus and the drill-down reach the three windows by name.
    for (const auto& [type, name] : {std::pair{"进货订单", "TfrmBuyOrder"}, std::pair{"进货退回单", "TfrmBuyReturnOrder"},
                                     std::pair{"采购收货入库单", "TfrmCKJHOrder"}}) {
        EXPECT_EQ(forms::documentFormOf(u(type)), QString::fromLatin1(name));
        QWidget* form = forms::createForm(QString::fromLatin1(name));
        EXPECT_TRUE(qobject_cast<framework::TfrmRootOrderBill*>(form)) << name;
        delete form;
    }

    // 5 螺钉 at 12 and 2 螺母 at 4, settled by 清货: 68 owed.
    auto* order = added<TfrmBuyOrder>(1, {{"G1", 5, 12}, {"G2", 2, 4}});
    order->bSave->trigger();
    order->bCheck->trigger();
    const QString orderNo = order->CurrentOrderNo;
    const QString stockInNo = text("Select CKJHCheckOrderNO From JHOrder Where OrderNo='" + orderNo + "'");
    // The window shows the order as stored once audited: its stamp, the
    // stock-in it names, its lines received, every cell as the tables hold it.
    EXPECT_TRUE(order->document->stamps().check);
    EXPECT_FALSE(order->bCheck->isEnabled());
    EXPECT_EQ(order->dtsMain->fieldByName("CKJHCheckOrderNO").asString(), stockInNo);
    EXPECT_EQ(order->dtsMain->fieldByName("FinishFlag").asInteger(), 1);
    EXPECT_EQ(order->dtsMain->fieldByName("CheckFlag").asInteger(), 1);
    db::Parameters key;
    key.set(QStringLiteral("OrderNo"), orderNo);
    for (const auto& [table, shown] : {std::pair{"JHOrder", order->dtsMain}, std::pair{"JHOrderDetail", order->dtsDetail}}) {
        const auto stored = db::query(account.connection(),
                                      QStringLiteral("Select * From %1 Where OrderNo=:OrderNo Order By 1").arg(table), &key);
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->rows.size(), table == std::string("JHOrder") ? 1u : 2u);
        for (std::size_t r = 0; r < stored->rows.size(); ++r)
            for (std::size_t c = 0; c < stored->columns.size(); ++c) {
                const int column = shown->fieldIndex(stored->columns[c].name);
                ASSERT_GE(column, 0) << stored->columns[c].name.toStdString();
                EXPECT_TRUE(shown->value(int(r), column) == stored->rows[r][c])
                    << table << " row " << r << " " << stored->columns[c].name.toStdString() << ": shown "
                    << shown->value(int(r), column).toString().toStdString() << ", stored "
                    << stored->rows[r][c].toString().toStdString();
            }
    }
    EXPECT_EQ(order->dtsDetail->fieldByName("InStoreQty").asFloat(), 5) << "the first line received";
    auto* stockIn = open<TfrmCKJHOrder>(stockInNo);
    EXPECT_EQ(stockIn->suiCmbInStoreType->currentText(), u("进货收货"));
    EXPECT_TRUE(stockIn->document->stamps().check) << "born audited";
    EXPECT_EQ(stockIn->dtsDetail->fieldByName("GoodsName").asString(), u("螺钉")) << "the lines show their goods";
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 15);
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G2' And StoreNo='S1'"), 2);
    // The cost price: (10 × 10 + 5 × 12) / 15.
    EXPECT_NEAR(number("Select CostPrice From JBGoods Where GoodsNo='G1'"), 160.0 / 15, 1e-4);
    EXPECT_EQ(number("Select CostPrice From JBGoods Where GoodsNo='G2'"), 4);
    EXPECT_EQ(number("Select NeedPay From JBSupplier Where SupplierNo='SP1'"), 100 + 68);
    EXPECT_EQ(number("Select IsNull(Sum(WillInQty),0) From CKCurrStore"), 0);
    EXPECT_EQ(number("Select FinishFlag From JHOrder Where OrderNo='" + orderNo + "'"), 1);

    // Three 螺钉 go back, settled by 清货 as well: 36 less owed.
    auto* back = added<TfrmBuyReturnOrder>(1, {});
    back->FillFromPurchaseOrder(orderNo);
    db::DataSet& lines = *back->dtsDetail;
    lines.setRecNo(2);
    lines.deleteRecord();
    lines.setRecNo(1);
    lines.fieldByName("Quantity").setAsString("3");
    lines.post();
    back->bSave->trigger();
    EXPECT_EQ(number("Select Amount From JHReOrder"), 36);
    back->bCheck->trigger();
    EXPECT_TRUE(back->document->stamps().check);
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 12);
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G2' And StoreNo='S1'"), 2);
    // Taken out at the price returned: (160 − 3 × 12) / 12.
    EXPECT_NEAR(number("Select CostPrice From JBGoods Where GoodsNo='G1'"), 124.0 / 12, 1e-3);
    EXPECT_EQ(number("Select NeedPay From JBSupplier Where SupplierNo='SP1'"), 168 - 36);
    EXPECT_EQ(number("Select ReturnQty From JHOrderDetail Where OrderNo='" + orderNo + "' And SerialNo=1"), 3);
    EXPECT_EQ(number("Select IsNull(Sum(WillInQty),0) From CKCurrStore"), 0);
    // The goods left on a stock-out of kind 2 valued at the price they went
    // back at, the 3 × 12 the cost price lost.
    const QString outNo = text("Select CKJHCheckOrderNO From JHReOrder");
    EXPECT_EQ(number("Select InOutTypeNo From CKJHCheck Where OrderNo='" + outNo + "'"), 2);
    EXPECT_EQ(number("Select CKAmount From CKJHCheck Where OrderNo='" + outNo + "'"), 36);
    EXPECT_EQ(number("Select Count(*) From CKCurrStoreDetail Where Quantity<0"), 0);
    testing_support::expectReservationsAsRuled(account.connection());
}
