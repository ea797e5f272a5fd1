// What a purchasing clerk types is what the documents hold, through the
// grid's own editor: a line in boxes comes to its bottles exactly, in every
// document with units; a code typed again once its goods can be bought is
// looked up again; after 保存 the window holds what was stored, so the first
// 审核 goes through; and the clerk stays on the line he was on.
#include "PurchaseFixture.h"

#include "masterdata/lookups/SelectUnit.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "support/FormFixture.h"

#include <QApplication>
#include <QDialog>

using namespace purchasetest;
using purchase::TfrmBuyOrder;
using purchase::TfrmCKJHOrder;
using testing_support::typeIntoCell;

namespace {

struct TypedAsStored : PurchaseFixture {
    void SetUp() override
    {
        PurchaseFixture::SetUp();
        // X1: bought and sold by the bottle (瓶) and the box (箱) of 12, a box
        // priced 24 either way.
        account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,BigUnit,BigUnitQty,BUBRefPrice,BUSRefPrice,"
                     "CostPrice,IsBuy,CGQtyCheck,StopFlag) Values('X1','X1','矿泉水','瓶','箱',12,24,24,2,1,0,0)");
    }

    // The unit picker answered with the big unit, 箱 (after 瓶).
    void pickBox()
    {
        script.modal([](QDialog& frame) {
            frame.show();
            QApplication::processEvents();
            auto* picker = frame.findChild<masterdata::TfrmSelectUnit*>();
            EXPECT_NE(picker, nullptr);
            if (!picker)
                return int(QDialog::Rejected);
            EXPECT_TRUE(picker->dtsUnit->locate(QStringLiteral("UnitName"), db::Value(u("箱"))));
            picker->dbgUnitChoose();
            return 1;
        });
    }

    static bool shows(ui::DataGrid* grid, const char* field)
    {
        const int column = grid->columnOfField(QString::fromLatin1(field));
        return column >= 0 && !grid->isColumnHidden(column);
    }

    // Types X1 into the first line of the window's grid, in boxes: 3 at 24 a
    // box; where the grid shows no quantity in the unit, 36 in the base unit.
    void typeThreeBoxes(framework::TfrmRootOrderBill* form)
    {
        ui::DataGrid* grid = form->dbgDetail;
        typeIntoCell(grid, 0, QStringLiteral("GoodsCode"), QStringLiteral("X1"));
        pickBox();
        typeIntoCell(grid, 0, QStringLiteral("Unit"), u("箱"));
        EXPECT_TRUE(script.allUsed());
        if (shows(grid, "UnitQuantity"))
            typeIntoCell(grid, 0, QStringLiteral("UnitQuantity"), QStringLiteral("3"));
        else
            typeIntoCell(grid, 0, QStringLiteral("Quantity"), QStringLiteral("36"));
        if (shows(grid, "UnitPrice"))
            typeIntoCell(grid, 0, QStringLiteral("UnitPrice"), QStringLiteral("24"));
    }

    double lineFigure(framework::TfrmRootOrderBill* form, const char* field, int row = 0)
    {
        const int column = form->dtsDetail->fieldIndex(QString::fromLatin1(field));
        return column < 0 ? -1 : form->dtsDetail->value(row, column).toDouble();
    }
};

} // namespace

// 3 boxes of 12 are 36 bottles and 24 a box is 2 a bottle, however the rate
// the line stores (1/12, kept as 0.0833) reads.
TEST_F(TypedAsStored, ThreeBoxesOfTwelveAreThirtySixBottlesInEveryDocumentWithUnits)
{
    account.exec("Insert Into JBClient(ClientNo,ClientCode,ClientName,StopFlag) Values('KH1','KH1','华南超市',0)");
    const char* windows[] = {"TfrmBuyOrder",  "TfrmCKJHOrder",       "TfrmBuyReturnOrder", "TfrmSaleOrder",
                             "TfrmCKXSOrder", "TfrmSaleReturnOrder", "TfrmCKMove",         "TfrmCKOtherInOut"};
    for (const char* name : windows) {
        SCOPED_TRACE(name);
        auto* form = openByName<framework::TfrmRootOrderBill>(QString::fromLatin1(name));
        ASSERT_NE(form, nullptr);
        form->bAdd->trigger();
        testing_support::settle();
        if (!shows(form->dbgDetail, "Unit")) {
            ADD_FAILURE() << "the window types no unit";
            continue;
        }
        typeThreeBoxes(form);
        EXPECT_EQ(lineFigure(form, "Quantity"), 36);
        EXPECT_EQ(lineFigure(form, "UnitQuantity"), 3);
        EXPECT_EQ(form->dtsDetail->fieldByName(QStringLiteral("MixUnit")).asString(), u("3箱"));
        if (shows(form->dbgDetail, "UnitPrice")) {
            EXPECT_EQ(lineFigure(form, "Price"), 2);
            for (const char* amount : {"BuyAmount", "SaleAmount"})
                if (form->dtsDetail->fieldIndex(QString::fromLatin1(amount)) >= 0)
                    EXPECT_EQ(lineFigure(form, amount), 72) << amount;
        }
        // The base quantity typed back gives the boxes again.
        typeIntoCell(form->dbgDetail, 0, QStringLiteral("Quantity"), QStringLiteral("24"));
        EXPECT_EQ(lineFigure(form, "UnitQuantity"), 2);
        form->bCancel->trigger();
        testing_support::settle();
    }
}

// An order of 3 boxes settled on the spot: its stock-in brings 36 bottles
// into stock at 2 each, its line 3 boxes.
TEST_F(TypedAsStored, ThreeBoxesOrderedBringThirtySixBottlesIntoStock)
{
    auto* order = open<TfrmBuyOrder>();
    order->bAdd->trigger();
    setMaster(order, {{"SupplierNo", "SP1"}, {"SupplierName", u("华东钢材")}, {"SettleTypeFlag", 1}, {"StoreNo", "S1"},
                      {"StoreName", u("一号仓")}, {"DeliveryDate", db::Value(QDateTime(QDate(2024, 3, 10), QTime(0, 0)))}});
    typeThreeBoxes(order);
    order->bSave->trigger();
    order->bCheck->trigger();
    ASSERT_EQ(number("Select CheckFlag From JHOrder"), 1);
    EXPECT_EQ(number("Select Quantity From JHOrderDetail"), 36);
    EXPECT_EQ(number("Select Price From JHOrderDetail"), 2);
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='X1' And StoreNo='S1'"), 36);
    EXPECT_EQ(number("Select Sum(Quantity) From CKCurrStoreDetail Where GoodsNo='X1' And StoreNo='S1'"), 36);
    EXPECT_EQ(number("Select Quantity From CKJHCheckDetail Where GoodsNo='X1'"), 36);
    EXPECT_EQ(number("Select UnitQuantity From CKJHCheckDetail Where GoodsNo='X1'"), 3);
    EXPECT_EQ(number("Select CKPrice From CKJHCheckDetail Where GoodsNo='X1'"), 2);
}

// A code typed before its goods could be bought finds nothing; typed again
// once they can, as it stands, it fills the line. A line already holding
// those goods keeps what the clerk made of it.
TEST_F(TypedAsStored, ACodeTypedAgainIsLookedUpAgainWhileItsLineHoldsNoGoods)
{
    account.exec("Update JBGoods Set IsBuy=0 Where GoodsNo='G2'");
    auto* form = open<TfrmCKJHOrder>();
    form->bAdd->trigger();
    testing_support::settle();
    ui::DataGrid* grid = form->dbgDetail;
    int pickers = 0;
    script.modal([&](QDialog& frame) {
        ++pickers;
        frame.show();
        QApplication::processEvents();
        return int(QDialog::Rejected);   // 退出: nothing to choose
    });
    typeIntoCell(grid, 0, QStringLiteral("GoodsCode"), QStringLiteral("G2"));
    EXPECT_EQ(pickers, 1);
    EXPECT_TRUE(form->dtsDetail->fieldByName(QStringLiteral("GoodsNo")).asString().isEmpty());

    account.exec("Update JBGoods Set IsBuy=1 Where GoodsNo='G2'");
    typeIntoCell(grid, 0, QStringLiteral("GoodsCode"), QStringLiteral("G2"));
    form->dtsDetail->setRecNo(1);
    EXPECT_EQ(form->dtsDetail->fieldByName(QStringLiteral("GoodsNo")).asString(), QStringLiteral("G2"));
    EXPECT_EQ(form->dtsDetail->fieldByName(QStringLiteral("GoodsName")).asString(), u("螺母"));
    EXPECT_EQ(pickers, 1) << "found at once";

    typeIntoCell(grid, 0, QStringLiteral("Quantity"), QStringLiteral("7"));
    typeIntoCell(grid, 0, QStringLiteral("Price"), QStringLiteral("3.5"));
    typeIntoCell(grid, 0, QStringLiteral("GoodsCode"), QStringLiteral("G2"));
    EXPECT_EQ(lineFigure(form, "Quantity"), 7) << "the same goods again: the line stays as typed";
    EXPECT_EQ(lineFigure(form, "Price"), 3.5);
    EXPECT_EQ(pickers, 1);
}

// The first 审核 after 保存 finds the stored document as the window shows
// it: a price worked back from a typed amount, a line whose inspection the
// save flags, a line in boxes taken from an order.
TEST_F(TypedAsStored, TheFirstAuditAfterASaveGoesThrough)
{
    const QString changed = u("该单据已被其他用户修改，请刷新后再操作。");
    // An amount typed after the quantity: the price comes back from it.
    const struct {
        const char* quantity;
        const char* amount;
    } amounts[] = {{"3", "10.00"}, {"7", "40.00"}, {"3", "1.00"}};
    for (const auto& k : amounts) {
        SCOPED_TRACE(std::string(k.quantity) + " paid " + k.amount);
        auto* form = addedStockIn(1, {});
        ui::DataGrid* grid = form->dbgDetail;
        typeIntoCell(grid, 0, QStringLiteral("GoodsCode"), QStringLiteral("G2"));
        typeIntoCell(grid, 0, QStringLiteral("Quantity"), QString::fromLatin1(k.quantity));
        typeIntoCell(grid, 0, QStringLiteral("BuyAmount"), QString::fromLatin1(k.amount));
        form->bSave->trigger();
        const QString orderNo = form->CurrentOrderNo;
        ASSERT_FALSE(orderNo.isEmpty());
        form->bCheck->trigger();
        EXPECT_FALSE(script.messageTexts().contains(changed));
        EXPECT_EQ(number("Select CheckFlag From CKJHCheck Where OrderNo='" + orderNo + "'"), 1);
        EXPECT_EQ(number("Select BuyAmount From CKJHCheckDetail Where OrderNo='" + orderNo + "'"),
                  QString::fromLatin1(k.amount).toDouble());
    }

    // A purchase order line to be inspected in full: the save flags the line
    // and the order.
    auto* order = added<TfrmBuyOrder>(0, {{"G1", 4, 12}});
    order->dtsDetail->setRecNo(1);
    ui::beginEditing(*order->dtsDetail);
    order->dtsDetail->fieldByName(QStringLiteral("CGQtyCheck")).setAsString(u("全检"));
    order->dtsDetail->post();
    order->bSave->trigger();
    const QString orderNo = order->CurrentOrderNo;
    ASSERT_FALSE(orderNo.isEmpty());
    EXPECT_EQ(lineFigure(order, "QtyCheckOK"), number("Select QtyCheckOK From JHOrderDetail Where OrderNo='" + orderNo + "'"))
        << "the window holds the flag the save wrote";
    order->bCheck->trigger();
    EXPECT_FALSE(script.messageTexts().contains(changed));
    EXPECT_EQ(number("Select CheckFlag From JHOrder Where OrderNo='" + orderNo + "'"), 1);

    // A stock-in taken from an order whose line is in boxes.
    auto* boxes = added<TfrmBuyOrder>(0, {});
    typeThreeBoxes(boxes);
    boxes->bSave->trigger();
    boxes->bCheck->trigger();
    ASSERT_EQ(number("Select CheckFlag From JHOrder Where OrderNo='" + boxes->CurrentOrderNo + "'"), 1);
    auto* receipt = addedStockIn(1, {});
    receipt->FillFromPurchaseOrder(boxes->CurrentOrderNo);
    EXPECT_EQ(lineFigure(receipt, "Quantity"), 36);
    EXPECT_EQ(lineFigure(receipt, "UnitQuantity"), 3);
    receipt->bSave->trigger();
    const QString receiptNo = receipt->CurrentOrderNo;
    ASSERT_FALSE(receiptNo.isEmpty());
    receipt->bCheck->trigger();
    EXPECT_FALSE(script.messageTexts().contains(changed));
    EXPECT_EQ(number("Select CheckFlag From CKJHCheck Where OrderNo='" + receiptNo + "'"), 1);
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='X1' And StoreNo='S1'"), 36);
}

// After 保存 the clerk is on the line he was on, not sent back to line 1.
TEST_F(TypedAsStored, AfterASaveTheClerkStaysOnHisLine)
{
    std::vector<TypedLine> lines;
    for (int n = 0; n < 25; ++n)
        lines.push_back({n % 2 ? "G1" : "G2", double(n + 1), 2});
    auto* form = addedStockIn(1, lines);
    ui::DataGrid* grid = form->dbgDetail;
    const int quantity = grid->columnOfField(QStringLiteral("Quantity"));
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(21, quantity));
    testing_support::settle();
    ASSERT_EQ(form->dtsDetail->recNo(), 22);
    form->bSave->trigger();
    ASSERT_FALSE(form->CurrentOrderNo.isEmpty());
    testing_support::settle();
    EXPECT_EQ(form->dtsDetail->recNo(), 22);
    EXPECT_EQ(grid->currentIndex().row(), 21);
    EXPECT_EQ(grid->currentIndex().column(), quantity);
}
