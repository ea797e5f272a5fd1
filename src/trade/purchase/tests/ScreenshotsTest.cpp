// Pictures of the purchase order, the stock-in and the order finder with
// lines, at their real size with the program's skin.
#include "PurchaseFixture.h"

#include "framework/finders/FinderRegistry.h"
#include "platform/ui/DateEdit.h"
#include "support/Screenshots.h"
#include "framework/finders/RootSelectOrder.h"

#include <QApplication>
#include <QComboBox>

using namespace purchasetest;

namespace {

// Takes one purchase order through its life and saves a picture at each window: the typed order,
// the stock-in that its audit writes, and the finder that lists it. Each stage feeds the next,
// since the stock-in is opened by the number the audited order carries and the finder counts the
// order's lines, so save, audit and query have to stay in this order.
struct PurchaseScreens : PurchaseFixture {};

} // namespace

TEST_F(PurchaseScreens, OrderStockInAndFinderWithLines)
{
    // G3 has to be in the goods table before the order is typed, because its third line names it
    // beside the fixture's own goods.
    account.exec(u("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,CostPrice,BRefPrice,IsBuy,CGQtyCheck,StopFlag) "
                   "Values('G3','G3','不锈钢垫片','M8×16','个',0,0.35,1,0,0)"));
    auto* order = added<purchase::TfrmBuyOrder>(3, {{"G1", 1200, 12.35}, {"G2", 2, 4}, {"G3", 5000, 0.365}});
    setMaster(order, {{"Memo", u("三月备货")}, {"StoreName", u("一号仓")}});
    // The settlement type as the box writes it, so that the box shows it.
    order->dtsMain->fieldByName("SettleTypeFlag").setAsInteger(0);
    // Passing through 0 makes this 3 a change of value even when the field already held 3.
    order->dtsMain->fieldByName("SettleTypeFlag").setAsInteger(3);
    order->bSave->trigger();
    order->resize(1000, 600);
    testing_support::settle();
    EXPECT_FALSE(testing_support::saveScreenshot(order, QStringLiteral("frmBuyOrder")).isEmpty());
    // The audit writes the stock-in and its number; without it the query below finds no document
    // to open.
    order->bCheck->trigger();

    auto* stockIn = open<purchase::TfrmCKJHOrder>(
        text("Select CKJHCheckOrderNO From JHOrder Where OrderNo='" + order->CurrentOrderNo + "'"));
    stockIn->resize(1000, 600);
    testing_support::settle();
    EXPECT_FALSE(testing_support::saveScreenshot(stockIn, QStringLiteral("frmCKJHOrder")).isEmpty());

    const std::unique_ptr<framework::TfrmRootSelectOrder> finderForm =
        framework::createFinder(QStringLiteral("frmSelectBOrder"), nullptr);
    ASSERT_TRUE(finderForm);
    framework::TfrmRootSelectOrder& finder = *finderForm;
    finder.WorkOn(c());
    // Registered before ShowModal, which runs it while the finder is open.
    script.modal([&](QDialog& dialog) {
        dialog.show();
        QApplication::processEvents();
        finder.dbtBeginDate->setDateOrNull(QDate(2024, 1, 1));
        finder.suicmbStatus->setCurrentText(u("全部"));
        finder.btQueryClick();
        testing_support::settle();
        // The three typed lines of the one order.
        EXPECT_EQ(finder.dtsDetail->recordCount(), 3);
        EXPECT_FALSE(testing_support::saveScreenshot(&finder, QStringLiteral("frmSelectBOrder")).isEmpty());
        return 0;
    });
    finder.ShowModal();
}
