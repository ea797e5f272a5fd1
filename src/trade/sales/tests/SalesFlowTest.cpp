// A clerk's day on a real account: goods received, an order taken for part
// of them, shipped in part from the order through the finder, one line
// returned and taken back into the store; the client's balance and the
// store come out as the clerk reckons them. The stock-out window's save and
// delete reserve only what typed lines will move; its source button refuses
// what the clerk may not do.
#include "SalesFixture.h"
#include "support/LedgerCheck.h"

#include "framework/finders/RootSelectOrder.h"
#include "framework/posting/Posting.h"
#include "platform/ui/DataControls.h"
#include "support/Screenshots.h"
#include "trade/sales/CKXSOrder.h"
#include "trade/sales/SaleOrder.h"
#include "trade/sales/SaleReturnOrder.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace salestest {
namespace {

// Adds to the fixture what a clerk does by hand: choosing in a finder, typing lines and a header,
// and reading the store's figures.
struct SalesFlow : SalesFixture {
    // The next modal finder: the documents of 2024, the one numbered `number`
    // chosen; its lines as "goods:quantity" into `shownLines`.
    void chooseInFinder(const QString& number, QStringList* shownLines = nullptr)
    {
        // This only queues the choice; it runs when the next dialog opens, so call it before the
        // click that opens one. `shownLines` is written at that moment and has to live until then.
        script.modal([this, number, shownLines](QDialog& frame) {
            auto* f = testing_support::shownForm<framework::TfrmRootSelectOrder>(frame);
            if (!f)
                return 0;
            // Sets the range by hand so that the search does not depend on the finder's default
            // dates; the documents here are dated 2024-03-05.
            f->dbtBeginDate->setDateOrNull(QDate(2024, 1, 1));
            f->dbtEndDate->setDateOrNull(QDate(2024, 12, 31));
            f->btQueryClick();
            db::DataSet& documents = *f->dtsMain;
            // Leaves the cursor on the document sought, which the lines and the selection below
            // then refer to. Reaching the end means it was not offered.
            for (documents.first(); !documents.eof(); documents.next())
                if (documents.fieldByName("OrderNo").asString() == number)
                    break;
            // An EXPECT, as a fatal assertion cannot be used in a function that returns a value.
            EXPECT_FALSE(documents.eof()) << number.toStdString() << " is offered";
            if (shownLines) {
                // The lines are loaded for the document under the cursor, so this must follow the
                // search above.
                f->OpenDetailLines();
                for (f->dtsDetail->first(); !f->dtsDetail->eof(); f->dtsDetail->next())
                    *shownLines << f->dtsDetail->fieldByName("GoodsCode").asString() + ":"
                                       + QString::number(f->dtsDetail->fieldByName("Quantity").asFloat());
            }
            f->btSelect->click();
            return 0;
        });
    }

    // Types one line into row `row`, counted from 1. The amounts are written here as quantity ×
    // price, so the tests do not lean on the window to work them out.
    void setLine(db::DataSet& lines, int row, const QString& goods, double quantity, double price)
    {
        lines.setRecNo(row);
        lines.edit();
        lines.fieldByName("GoodsNo").setAsString(goods);
        lines.fieldByName("GoodsCode").setAsString(goods);
        lines.fieldByName("GoodsName").setAsString(goods == "G1" ? "螺丝" : "螺母");
        // 免检 exempts the line from inspection, as in the rows the fixture stores.
        lines.fieldByName("XSQtyCheck").setAsString("免检");
        lines.fieldByName("Quantity").setAsFloat(quantity);
        lines.fieldByName("Price").setAsFloat(price);
        lines.fieldByName("SaleAmount").setAsFloat(quantity * price);
        lines.fieldByName("Amount").setAsFloat(quantity * price);
        lines.post();
    }

    // The client and the store as their pickers leave them.
    void setHeader(framework::TfrmRootOrderBill& form)
    {
        // Lives until the end of the function, so that it covers both name assignments below; a
        // temporary would be gone before the first of them.
        framework::FieldHandlers::Detached picked(*form.masterHandlers, {"ClientName", "StoreName"});
        db::DataSet& master = *form.dtsMain;
        ui::beginEditing(master);
        master.fieldByName("ClientNo").setAsString("C1");
        master.fieldByName("ClientName").setAsString("客户");
        master.fieldByName("StoreNo").setAsString("S1");
        master.fieldByName("StoreName").setAsString("一号仓");
    }

    // A WillOutQty that was never set is null and reads as 0. The column name goes into the
    // statement as it is, so pass a plain column of CKCurrStore.
    double stock(const QString& goods, const QString& column = "Quantity")
    {
        return number("Select IsNull(" + column + ",0) From CKCurrStore Where GoodsNo='" + goods + "' And StoreNo='S1'");
    }
};

// Follows one set of goods through five steps, each window working on what the one before saved.
// The numbers the windows assign are read back and passed on, hence the fatal assertions between
// the steps: a later one means nothing if an earlier one failed.
TEST_F(SalesFlow, ReceiveSellShipReturnAndTakeBackComeOutAsTheClerkReckons)
{
    // Received: 20 螺丝 at 12 into S1, booked as a purchase stock-in's audit books them.
    posting::Line received;
    received.goodsNo = "G1";
    received.quantity = 20;
    received.price = 12;
    // The posting is called directly, without a stock-in window, so the test opens and commits the
    // transaction itself. G1 then stands at 120.
    c().beginTrans();
    posting::postStockMovement(c(), {received}, posting::withAccountOptions("frmCKJHOrder", "S1"), posting::Receipt, true);
    c().commitTrans();

    // The order: 8 螺丝 at 25 and 5 螺母 at 10, unsettled, audited.
    auto* order = openByName<sales::TfrmSaleOrder>("TfrmSaleOrder", QString());
    order->bAdd->trigger();
    setHeader(*order);
    setLine(*order->dtsDetail, 1, "G1", 8, 25);
    setLine(*order->dtsDetail, 2, "G2", 5, 10);
    order->bSave->trigger();
    // Read after the save, which gives the new order its number.
    const QString orderNo = order->CurrentOrderNo;
    ASSERT_EQ(orderNo, "XS20240305-0001");
    order->bCheck->trigger();
    // The button returns no error text as the fixture's audit() does, so success is read from the
    // stored flag.
    ASSERT_EQ(number("Select CheckFlag From XSOrder Where OrderNo='" + orderNo + "'"), 1);
    // An unsettled order moves no goods; its audit reserves the 8.
    EXPECT_EQ(stock("G1", "WillOutQty"), 8);

    // Shipped: 6 of the 螺丝 and the 螺母, filled from the order's open lines.
    auto* stockOut = openByName<sales::TfrmCKXSOrder>("TfrmCKXSOrder", QString());
    stockOut->bAdd->trigger();
    // The later steps need the new stock-out to start as a sales shipment, for the source button
    // is to offer sales orders here.
    ASSERT_EQ(stockOut->suiCmbInStoreType->currentText(), "销售出货");
    QStringList offered;
    chooseInFinder(orderNo, &offered);
    stockOut->bt->click();
    // `offered` is filled during the click, so it can be compared only now.
    EXPECT_EQ(offered, (QStringList{"G1:8", "G2:5"}));
    db::DataSet& out = *stockOut->dtsDetail;
    // Lowers the first line from 8 to 6, which leaves 2 of the order to ship; the second goes out
    // whole with 5.
    out.setRecNo(1);
    ASSERT_EQ(out.fieldByName("RelatedOrderNo").asString(), orderNo);
    out.edit();
    out.fieldByName("Quantity").setAsFloat(6);
    out.post();
    stockOut->bSave->trigger();
    const QString shipNo = stockOut->CurrentOrderNo;
    ASSERT_FALSE(shipNo.isEmpty());
    // Had the save reserved these lines as well, this would read 8 + 6 = 14.
    EXPECT_EQ(stock("G1", "WillOutQty"), 8) << "lines from an order were reserved by the order";
    stockOut->bCheck->trigger();
    ASSERT_EQ(number("Select CheckFlag From CKXSCheck Where OrderNo='" + shipNo + "'"), 1);
    // Both shipped quantities are written back to the order's lines. They are compared as text,
    // hence the four decimals.
    EXPECT_EQ(account.column("Select Convert(varchar(20),OutStoreQty) From XSOrderDetail Where OrderNo='" + orderNo
                             + "' Order By SerialNo"),
              (QStringList{"6.0000", "5.0000"}));

    // Returned: the 螺丝 line, unsettled; then taken back in by a stock-out of type 销售退回.
    auto* back = openByName<sales::TfrmSaleReturnOrder>("TfrmSaleReturnOrder", QString());
    back->bAdd->trigger();
    chooseInFinder(orderNo);
    back->bt->click();
    db::DataSet& returned = *back->dtsDetail;
    // The fill brought both shipped lines. Dropping G2 leaves 6 G1 at 25, worth 150.
    returned.setRecNo(2);
    ASSERT_EQ(returned.fieldByName("GoodsNo").asString(), "G2");
    back->bDeleteLine->trigger();
    back->bSave->trigger();
    const QString returnNo = back->CurrentOrderNo;
    // Being unsettled, the return only lowers WillOutQty by its 6, from 2 to −4 for the moment;
    // taking the goods back evens this out.
    back->bCheck->trigger();
    ASSERT_EQ(number("Select CheckFlag From XSReOrder Where OrderNo='" + returnNo + "'"), 1);

    auto* takeBack = openByName<sales::TfrmCKXSOrder>("TfrmCKXSOrder", QString());
    takeBack->bAdd->trigger();
    // Index 1 is the type 销售退回. It has to be chosen before the source button is clicked, so that
    // the finder offers returns and not orders.
    takeBack->suiCmbInStoreType->setCurrentIndex(1);
    chooseInFinder(returnNo);
    takeBack->bt->click();
    takeBack->bSave->trigger();
    takeBack->bCheck->trigger();
    ASSERT_EQ(number("Select CheckFlag From CKXSCheck Where OrderNo='" + takeBack->CurrentOrderNo + "'"), 1);

    // The clerk's reckoning: 100 + 20 received − 6 shipped + 6 back; 50 − 5.
    EXPECT_EQ(stock("G1"), 120);
    EXPECT_EQ(stock("G2"), 45);
    // Step by step: 8 reserved, − 6 shipped, − 6 by the return's audit, + 6 when the goods come
    // back.
    EXPECT_EQ(stock("G1", "WillOutQty"), 2) << "2 螺丝 of the order are still to ship";
    EXPECT_EQ(stock("G2", "WillOutQty"), 0);
    // 800 before, + 150 + 50 shipped, − 150 taken back.
    EXPECT_EQ(number("Select NeedRecive From JBClient Where ClientNo='C1'"), 850);
    // The order line counts what came back into the store, 6 of the 6 shipped.
    EXPECT_EQ(number("Select ReturnQty From XSOrderDetail Where OrderNo='" + orderNo + "' And SerialNo=1"), 6);
    // The return is finished because all its goods were taken back, while the order stays open for
    // the 2 not yet shipped.
    EXPECT_EQ(number("Select FinishFlag From XSReOrder Where OrderNo='" + returnNo + "'"), 1);
    EXPECT_EQ(number("Select IsNull(FinishFlag,0) From XSOrder Where OrderNo='" + orderNo + "'"), 0);
    EXPECT_TRUE(script.allUsed());
    testing_support::expectReservationsAsRuled(account.connection());
}

// Puts a line from an order and a typed line on one stock-out, so that the save and the delete
// must treat them differently.
TEST_F(SalesFlow, AStockOutsSaveReservesItsTypedLinesOnlyAndItsDeleteGivesThemBack)
{
    // The order is audited through its window, not stored with CheckFlag 1, because the test needs
    // its real reservation of 3 G1.
    store("XSOrder", "XS1", {{"G1", 3, 20}});
    ASSERT_EQ(audit(openByName<framework::TfrmRootOrder>("TfrmSaleOrder", "XS1")), "");
    auto* form = openByName<sales::TfrmCKXSOrder>("TfrmCKXSOrder", QString());
    form->bAdd->trigger();
    form->FillFromSalesOrder("XS1");
    setHeader(*form);
    db::DataSet& lines = *form->dtsDetail;
    // Row 2 is the first blank one after the filled line. No source order is entered, which makes
    // this a typed line that nobody has reserved yet.
    lines.setRecNo(2);
    lines.edit();
    lines.fieldByName("GoodsNo").setAsString("G2");
    lines.fieldByName("GoodsCode").setAsString("G2");
    lines.fieldByName("GoodsName").setAsString("螺母");
    lines.fieldByName("Quantity").setAsFloat(4);
    lines.fieldByName("Price").setAsFloat(10);
    lines.post();
    form->bSave->trigger();
    ASSERT_FALSE(form->CurrentOrderNo.isEmpty());
    // Reserving the filled line again would give 6.
    EXPECT_EQ(stock("G1", "WillOutQty"), 3) << "the order's reservation only";
    EXPECT_EQ(stock("G2", "WillOutQty"), 4);
    // Type 1 is the sales shipment, stored without the test choosing it.
    EXPECT_EQ(number("Select InOutTypeNo From CKXSCheck"), 1);

    // The delete asks first, so the answer has to be waiting before the button is triggered.
    script.answer(ui::Answer::Yes, "确认要删除该单吗");
    form->bDeleteOrder->trigger();
    EXPECT_EQ(number("Select Count(*) From CKXSCheck"), 0);
    EXPECT_EQ(stock("G2", "WillOutQty"), 0);
    // G2's 4 are given back, but G1's 3 belong to the order, which still stands; taking them off
    // here would leave it unreserved.
    EXPECT_EQ(stock("G1", "WillOutQty"), 3);
    EXPECT_TRUE(script.allUsed());
    testing_support::expectReservationsAsRuled(account.connection());
}

// Tries the two refusals one after the other: first a stored document being edited, then a new one
// without a type.
TEST_F(SalesFlow, TheSourceButtonServesOnlyANewDocumentOfAKnownType)
{
    store("CKXSCheck", "CK1", {{"G1", 1, 20}});
    auto* form = openByName<sales::TfrmCKXSOrder>("TfrmCKXSOrder", "CK1");
    form->bEdit->trigger();
    script.answer(ui::Answer::Ok, "单据不是新增单据，不能选单号");
    form->bt->click();
    form->bCancel->trigger();

    form->bAdd->trigger();
    // Index −1 clears the combo box. The document is new this time, so the first refusal no longer
    // applies and the missing type is what stops the button.
    form->suiCmbInStoreType->setCurrentIndex(-1);
    script.answer(ui::Answer::Ok, "请选择出库类型");
    form->bt->click();
    form->bCancel->trigger();
    EXPECT_TRUE(script.allUsed());
}

TEST_F(SalesFlow, AnOrderLineAwaitingInspectionIsNotFilledIntoAShipment)
{
    store("XSOrder", "XS1", {{"G1", 10, 20}, {"G2", 2, 15}}, {{"CheckFlag", "1"}});
    account.exec("Update XSOrderDetail Set QtyCheckOK=1 Where SerialNo=2");
    account.exec("Update XSOrderDetail Set OutStoreQty=4, UnitRate=2 Where SerialNo=1");
    auto* form = openByName<sales::TfrmCKXSOrder>("TfrmCKXSOrder", QString());
    form->bAdd->trigger();
    form->FillFromSalesOrder("XS1");
    db::DataSet& lines = *form->dtsDetail;
    lines.setRecNo(1);
    EXPECT_EQ(lines.fieldByName("GoodsNo").asString(), "G1");
    EXPECT_EQ(lines.fieldByName("Quantity").asFloat(), 6) << "what is left to ship";
    EXPECT_EQ(lines.fieldByName("UnitQuantity").asFloat(), 20) << "the whole ordered quantity in units";
    // The cost price of G1 from the goods table, not the order's selling price of 20.
    EXPECT_EQ(lines.fieldByName("CKPrice").asFloat(), 10);
    // Together with the order number this serial leads back to the order line.
    EXPECT_EQ(lines.fieldByName("OrderSerialNo").asInteger(), 1);
    lines.setRecNo(2);
    // G2 was passed over without leaving a gap or a message: the row after G1 is blank.
    EXPECT_EQ(lines.fieldByName("GoodsNo").asString(), "");
    EXPECT_EQ(form->dtsMain->fieldByName("BillOrderNo").asString(), "XS1");
    EXPECT_EQ(form->dtsMain->fieldByName("Memo").asString(), "由销售订单《XS1》生成");
    form->bCancel->trigger();
}

} // namespace
} // namespace salestest

namespace salestest {
namespace {

// Audits an order with an advance payment and keeps a picture of its window; long names, large
// quantities and small prices show whether the columns have room for them.
TEST_F(SalesFlow, TheOrderWithItsCreditAsTheClerkSeesIt)
{
    account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,Model,CostPrice) Values('G3','G3','不锈钢垫片','M8×16',0.2)");
    store("XSOrder", "XS1", {{"G1", 1200, 12.35}, {"G2", 5, 10}, {"G3", 5000, 0.365}},
          {{"SettleTypeFlag", "2"}, {"PreAmount", "100"}, {"RePayType", "'AC1'"}, {"RePayName", "'现金'"},
           {"DeliveryDate", "'2024-03-12'"}, {"Memo", "'三月备货'"}, {"Operator", "'系统管理员'"}});
    // The fixture names every good other than G1 螺母 and writes no model, so the G3 line is
    // corrected here before the window reads it.
    account.exec("Update XSOrderDetail Set GoodsName='不锈钢垫片', Model='M8×16' Where GoodsNo='G3'");
    auto* order = openByName<sales::TfrmSaleOrder>("TfrmSaleOrder", "XS1");
    ASSERT_EQ(audit(order), "");
    // The client owes 800 and had paid 300 in advance; the audit adds the order's 100, which
    // leaves 800 − 400 = 400.
    EXPECT_EQ(order->lblNeedRecive->text(), "400.00");
    EXPECT_FALSE(testing_support::saveScreenshot(order, "frmSaleOrder").isEmpty());
}

TEST_F(SalesFlow, TheStockOutFilledFromAnOrderAsTheClerkSeesIt)
{
    store("XSOrder", "XS1", {{"G1", 8, 25}, {"G2", 5, 10}}, {{"CheckFlag", "1"}});
    auto* stockOut = openByName<sales::TfrmCKXSOrder>("TfrmCKXSOrder", QString());
    stockOut->bAdd->trigger();
    stockOut->FillFromSalesOrder("XS1");
    // Called by hand so that the client's credit is in the picture as well.
    stockOut->ShowClientCredit();
    EXPECT_FALSE(testing_support::saveScreenshot(stockOut, "frmCKXSOrder").isEmpty());
    stockOut->bCancel->trigger();
}

} // namespace
} // namespace salestest

namespace salestest {
namespace {

// Stores one document of each kind and lets each window find its own; the number differs per
// window, so a finder looking in the wrong table would not offer it.
TEST_F(SalesFlow, EachSalesWindowFindsItsDocumentsThroughItsFinder)
{
    store("XSOrder", "XS1", {{"G1", 1, 20}});
    store("XSReOrder", "XT1", {{"G1", 1, 20}});
    store("CKXSCheck", "CK1", {{"G1", 1, 20}});
    for (const auto& [window, number] : {std::pair{"TfrmSaleOrder", "XS1"}, std::pair{"TfrmSaleReturnOrder", "XT1"},
                                         std::pair{"TfrmCKXSOrder", "CK1"}}) {
        auto* form = openByName<framework::TfrmRootOrder>(window, QString());
        account.exec("Update XSOrder Set CheckFlag=0");
        // The choice is queued anew for each window, as each query opens one finder.
        chooseInFinder(number);
        form->bQuery->trigger();
        EXPECT_EQ(form->dtsMain->fieldByName("OrderNo").asString(), number) << window;
    }
    EXPECT_TRUE(script.allUsed());
}

TEST_F(SalesFlow, ASourceNumberIsBoundNotPastedIntoTheFillsStatements)
{
    // store() puts the number into its SQL text as it stands, so the quote is doubled here; the
    // fill below gets the plain number with one quote.
    store("XSOrder", "XS''1", {{"G1", 2, 20}}, {{"CheckFlag", "1"}});   // stored as XS'1
    auto* form = openByName<sales::TfrmCKXSOrder>("TfrmCKXSOrder", QString());
    form->bAdd->trigger();
    // Pasted into a statement, the quote would end the text early and the statement would fail. A
    // filled line therefore shows that the number was bound, in the search for the order and for
    // its lines.
    form->FillFromSalesOrder("XS'1");
    form->dtsDetail->setRecNo(1);
    EXPECT_EQ(form->dtsDetail->fieldByName("RelatedOrderNo").asString(), "XS'1");
    EXPECT_EQ(form->dtsDetail->fieldByName("Quantity").asFloat(), 2);
    form->bCancel->trigger();
}

} // namespace
} // namespace salestest
