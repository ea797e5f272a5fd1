// The purchase stock-in and the purchase return on their windows: a ledger
// row per kind and settlement type, lines taken from an order or a return,
// and what they move on their sources.
#include "PurchaseFixture.h"

#include "framework/finders/RootSelectOrder.h"
#include "warehouse/stock/ReservationCheck.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"

using namespace purchasetest;
using purchase::TfrmBuyOrder;
using purchase::TfrmBuyReturnOrder;
using purchase::TfrmCKJHOrder;

namespace {

// Drives the stock-in, purchase order and purchase return windows as an operator would, then reads
// the tables with SQL to see what saving, auditing, un-auditing and red reversal moved. Sources
// come from auditedOrder, which saves before it audits and hands back the number that the fill
// methods and the queries take. Settlement type 0 leaves an order to be received by a separate
// stock-in, whereas the audit of type 1 brings the goods in itself. Answers for message boxes and
// finders go into the script before the action that opens them.
struct StockIn : PurchaseFixture {
    // A saved and audited order of the settlement type, its number.
    QString auditedOrder(int settle, const std::vector<TypedLine>& lines, const QString& store = QStringLiteral("S1"))
    {
        auto* form = added<TfrmBuyOrder>(settle, lines, store, 30);
        form->bSave->trigger();
        form->bCheck->trigger();
        return form->CurrentOrderNo;
    }
};

} // namespace

TEST_F(StockIn, EachKindKeepsTheLedgerThroughUnauditAndRedReversal)
{
    // The red reversal leaves the reservation of the typed lines released:
    // the document is done with.
    const QStringList released = {"CKCurrStore|G1,S1|WillInQty", "CKCurrStore|G2,S1|WillInQty"};
    // Kind 1 receives and kind 2 returns, each without and with collation. redKeeps names the
    // ledger entries that may still differ once the red reversal has run; a collated document adds
    // its own row and its payment row to them.
    const struct {
        int kind;
        bool collate;
        QStringList redKeeps;
    } cases[] = {
        {1, false, released},
        {1, true, released + QStringList{"CKJHCheck|RK", "JHPay|FK"}},
        {2, false, released},
        {2, true, released + QStringList{"CKJHCheck|RK", "JHPay|FK"}},
    };
    for (const auto& k : cases) {
        // The trace number joins both choices: 21 is a collated return, 10 a receipt without
        // collation.
        SCOPED_TRACE(k.kind * 10 + k.collate);
        auto* form = addedStockIn(k.kind, k.kind == 1 ? std::vector<TypedLine>{{"G1", 3, 12}, {"G2", 2, 4}}
                                                      : std::vector<TypedLine>{{"G1", 3, 12}},
                                  k.collate);
        // A new window is opened for each case, but all cases share one database, so each round
        // trip starts from whatever ledger the case before it left.
        testing_support::expectLedgerRoundTrips(c(), steps(form, script), {}, k.redKeeps);
    }
}

// What a stock-in line is worth is what its posting moved: the goods' cost
// moves by the line's price coming in and going out, so every line, typed,
// taken from an order or a return or written by a settlement, received or
// returned, stores CKPrice = Price and CKAmount = BuyAmount (its document's
// CKAmount their sum), through the audit, the un-audit and the red copy.
// G1 stands at a cost of 10 (then 10.6667 once 5 @ 12 came in): a line at
// that cost would be worth something else than what it moved.
TEST_F(StockIn, EveryLineIsWorthWhatItsPostingMovedReceivedOrReturned)
{
    // Finds stock lines by the document's own number or by the number of the document they were
    // written for. That way one query serves a stock-in, which is its own stock document, and an
    // order or return whose settlement writes a separate one. A line reads goods:price:amount, so
    // 3 of G1 at 12 gives G1:12:36.
    const auto worth = [&](const QString& number) {
        QStringList lines;
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), number);
        db::forEachRow(c(),
                       QStringLiteral("Select d.GoodsNo,d.CKPrice,d.CKAmount From CKJHCheckDetail d Join CKJHCheck h On "
                                      "h.OrderNo=d.OrderNo Where h.OrderNo=:OrderNo Or h.BillOrderNo=:OrderNo Order By "
                                      "d.OrderNo,d.SerialNo"),
                       [&](const db::Row& row) {
                           lines << QStringLiteral("%1:%2:%3").arg(row.toString(0)).arg(row.toDouble(1)).arg(row.toDouble(2));
                       },
                       &p);
        return lines;
    };
    // Looks at the whole table, so documents of earlier cases and red copies are held to the rule
    // too. The tolerances are half of the last place: 0.00005 for a price of four places, 0.005
    // for an amount of two. IsNull turns a missing value into 0, so a line at price 12 without a
    // CKPrice is counted as wrong.
    const auto expectEveryLineWorthItsPrice = [&](const char* after) {
        EXPECT_EQ(number("Select Count(*) From CKJHCheckDetail Where Abs(IsNull(CKPrice,0)-IsNull(Price,0))>0.00005 "
                         "Or Abs(IsNull(CKAmount,0)-IsNull(BuyAmount,0))>0.005"),
                  0)
            << "lines not worth their price after " << after;
        // The header is compared with the sum of its own lines; a document without lines has to be
        // worth 0.
        EXPECT_EQ(number("Select Count(*) From CKJHCheck h Where Abs(IsNull(h.CKAmount,0)-(Select IsNull(Sum(d.CKAmount),0) "
                         "From CKJHCheckDetail d Where d.OrderNo=h.OrderNo))>0.005"),
                  0)
            << "documents not worth their lines after " << after;
    };
    // The document functions run only when the loop reaches their case, so each builds its sources
    // on the ledger as the cases before it left it. Each returns the window still waiting for its
    // own audit, which the ledger steps then perform.
    const struct {
        const char* what;
        std::function<framework::TfrmRootOrderBill*()> document;   // the document whose audit writes the lines
        QStringList worth;                                        // its stock lines after the audit
        QStringList redKeeps;
    } cases[] = {
        {"typed, received", [&] { return addedStockIn(1, {{"G1", 3, 12}, {"G2", 2, 4.5}}); }, {"G1:12:36", "G2:4.5:9"},
         {"CKCurrStore|G1,S1|WillInQty", "CKCurrStore|G2,S1|WillInQty"}},
        {"typed, returned", [&] { return addedStockIn(2, {{"G1", 3, 12}}); }, {"G1:12:36"}, {"CKCurrStore|G1,S1|WillInQty"}},
        {"from an order",
         [&] {
             // Settlement type 0 keeps the order open, so all 6 are there for the fill, and 6 at
             // 12.5 make the expected 75.
             const QString order = auditedOrder(0, {{"G1", 6, 12.5}});
             auto* form = addedStockIn(1, {});
             form->FillFromPurchaseOrder(order);
             return form;
         },
         {"G1:12.5:75"}, {"CKCurrStore|G1,S1|WillInQty", "CKCurrStoreDetail|G1,S1"}},
        {"from a return",
         [&] {
             // The order is of type 1 so that its audit receives the 5 pieces; a return can only
             // take over what came in. The return itself is of type 0, which leaves the shipping
             // to the stock document filled from it.
             const QString received = auditedOrder(1, {{"G1", 5, 12}});
             auto* back = added<TfrmBuyReturnOrder>(0, {});
             back->FillFromPurchaseOrder(received);
             back->bSave->trigger();
             back->bCheck->trigger();
             auto* form = addedStockIn(2, {});
             form->FillFromPurchaseReturn(back->CurrentOrderNo);
             return form;
         },
         {"G1:12:60"}, {"CKCurrStore|G1,S1|WillInQty", "CKCurrStoreDetail|G1,S1"}},
        {"written by an order's settlement", [&] { return added<TfrmBuyOrder>(1, {{"G2", 4, 3.25}}); }, {"G2:3.25:13"},
         {"JHOrder|CG", "JHOrderDetail|CG", "CKJHCheck|RK"}},
        {"written by a return's settlement",
         [&] {
             // The return takes over 5 and is cut to 3 before its audit, so its stock line is
             // worth 3 at 12, which is 36. The receipt of the order doesn't show up in worth,
             // because it carries the order's number and not the return's.
             const QString received = auditedOrder(1, {{"G1", 5, 12}});
             auto* back = added<TfrmBuyReturnOrder>(1, {});
             back->FillFromPurchaseOrder(received);
             back->dtsDetail->setRecNo(1);
             back->dtsDetail->fieldByName("Quantity").setAsString("3");
             back->dtsDetail->post();
             return back;
         },
         {"G1:12:36"}, {"JHReOrder|CT", "JHReOrderDetail|CT", "CKJHCheck|RK", "JHOrderDetail|CG"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        framework::TfrmRootOrderBill* form = k.document();
        testing_support::LedgerSteps ledger = steps(form, script);
        // A copy, not a reference: the steps of ledger are replaced below by wrappers that call
        // the ones kept here. Through a reference each wrapper would call itself without end.
        const testing_support::LedgerSteps plain = ledger;
        bool first = true;
        // The exact lines are compared after the first audit only, while the rule that worth
        // equals price is checked after every one. The wrappers capture locals of this iteration
        // by reference, so the round trip has to run before it ends.
        ledger.audit = [&] {
            plain.audit();
            expectEveryLineWorthItsPrice("the audit");
            if (first)
                EXPECT_EQ(worth(form->CurrentOrderNo), k.worth);
            first = false;
        };
        ledger.unaudit = [&] {
            plain.unaudit();
            expectEveryLineWorthItsPrice("the un-audit");
        };
        ledger.reverse = [&] {
            plain.reverse();
            expectEveryLineWorthItsPrice("the red reversal");
        };
        testing_support::expectLedgerRoundTrips(c(), ledger, {}, k.redKeeps);
    }
    EXPECT_TRUE(script.allUsed());
}

// Follows two ways of reserving on one document. The order's 10 of G2 are reserved by the order's
// audit, the typed 4 of G1 by the save of the stock-in, and the audit of the stock-in releases
// both.
TEST_F(StockIn, ATypedLineReservesAtSaveAnOrderLineThroughItsOrder)
{
    const QString order = auditedOrder(0, {{"G2", 10, 4}});
    EXPECT_EQ(number("Select WillInQty From CKCurrStore Where GoodsNo='G2' And StoreNo='S1'"), 10);
    auto* form = addedStockIn(1, {});
    // Stands in for the operator in the finder that btClick opens, so it has to be registered
    // before that call. The start date is moved back before the query to take in the order, and
    // btSelectClick hands the order found to the stock-in.
    script.modal([&](QDialog& dialog) {
        dialog.show();
        QApplication::processEvents();
        auto& finder = *dialog.findChild<framework::TfrmRootSelectOrder*>();
        finder.dbtBeginDate->setDateOrNull(QDate(2024, 1, 1));
        finder.btQueryClick();
        EXPECT_EQ(finder.dtsMain->recordCount(), 1);
        EXPECT_EQ(finder.dtsDetail->recordCount(), 1);
        finder.btSelectClick();
        return 1;
    });
    form->btClick();
    EXPECT_EQ(form->dtsMain->fieldByName("BillOrderNo").asString(), order);
    // A typed line beside the order's: 4 more of G1.
    db::DataSet& lines = *form->dtsDetail;
    // Row 1 holds the line taken from the order, so the typed one goes into the next row.
    lines.setRecNo(2);
    lines.fieldByName("GoodsCode").setAsString("G1");
    lines.fieldByName("Quantity").setAsString("4");
    lines.post();
    // Back on row 1 to see that typing the second line left the order's quantity and its link to
    // the order alone.
    lines.setRecNo(1);
    EXPECT_EQ(lines.fieldByName("Quantity").asFloat(), 10);
    EXPECT_EQ(lines.fieldByName("RelatedOrderNo").asString(), order);
    form->bSave->trigger();
    EXPECT_EQ(number("Select WillInQty From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 4) << "the typed line";
    // Still 10 and not 20: a line that comes from an order is already reserved by it, so the save
    // must not add it again.
    EXPECT_EQ(number("Select WillInQty From CKCurrStore Where GoodsNo='G2' And StoreNo='S1'"), 10) << "the order's";
    form->bCheck->trigger();
    EXPECT_EQ(number("Select IsNull(Sum(WillInQty),0) From CKCurrStore"), 0);
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G2' And StoreNo='S1'"), 10);
    EXPECT_EQ(number("Select InStoreQty From JHOrderDetail Where OrderNo='" + order + "'"), 10);
    // All 10 ordered pieces are in, which closes the order.
    EXPECT_EQ(number("Select FinishFlag From JHOrder Where OrderNo='" + order + "'"), 1);
    // The payable starts at 100; 10 of G2 at 4 add 40 and the 4 typed G1 add another 40, which is
    // 10 apiece.
    EXPECT_EQ(number("Select NeedPay From JBSupplier"), 100 + 40 + 40);
    // Un-audit puts the expected receipts back, the order's and the typed line's.
    form->bUnCheck->trigger();
    EXPECT_EQ(number("Select WillInQty From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 4);
    EXPECT_EQ(number("Select WillInQty From CKCurrStore Where GoodsNo='G2' And StoreNo='S1'"), 10);
    EXPECT_EQ(number("Select InStoreQty From JHOrderDetail Where OrderNo='" + order + "'"), 0);
}

TEST_F(StockIn, AnOrderOffersWhatPassedInspectionLessWhatWasReceived)
{
    const QString order = auditedOrder(0, {{"G1", 10, 12}, {"G2", 10, 4}, {"G1", 5, 12}});
    // Line 1 全检 with 6 passed and 4 received; line 2 免检 with 4 received;
    // line 3 has nothing open.
    account.exec("Update JHOrderDetail Set CGQtyCheck='全检',HGQty=6,InStoreQty=4 Where SerialNo=1");
    // The updates select by serial alone, which is enough while this order is the only one in the
    // table.
    account.exec("Update JHOrderDetail Set InStoreQty=4 Where SerialNo=2");
    account.exec("Update JHOrderDetail Set InStoreQty=5 Where SerialNo=3");
    auto* form = addedStockIn(1, {});
    form->FillFromPurchaseOrder(order);
    db::DataSet& lines = *form->dtsDetail;
    QStringList offered;
    // The grid's data set carries empty rows after the filled ones, 20 in all, so rows without
    // goods are skipped. Each entry reads order serial:quantity:own serial.
    for (lines.first(); !lines.eof(); lines.next())
        if (!lines.fieldByName("GoodsNo").asString().isEmpty())
            offered << lines.fieldByName("OrderSerialNo").asString() + ":" + lines.fieldByName("Quantity").asString()
                           + ":" + lines.fieldByName("SerialNo").asString();
    EXPECT_EQ(offered, (QStringList{"1:2:1", "2:6:2"})) << "numbered from 1";
    EXPECT_EQ(lines.rowCount(), 20);
}

// A refused save must leave no trace, neither a document nor a reservation for the typed line, and
// has to leave the window in editing so that the same document can be saved once a kind is chosen.
TEST_F(StockIn, AStockInWithoutAKindIsRefused)
{
    auto* form = addedStockIn(1, {{"G1", 3, 12}});
    // Index -1 clears the choice, since the window was opened with kind 1 already set.
    form->suiCmbInStoreType->setCurrentIndex(-1);
    script.answer(ui::Answer::Ok, u("请选择入库类型"));
    form->bSave->trigger();
    EXPECT_EQ(number("Select Count(*) From CKJHCheck"), 0);
    EXPECT_EQ(number("Select IsNull(Sum(WillInQty),0) From CKCurrStore"), 0);
    // The kind is chosen while the stock-in is written, and only then.
    EXPECT_TRUE(form->suiCmbInStoreType->isEnabled());
    form->suiCmbInStoreType->setCurrentIndex(0);
    form->bSave->trigger();
    EXPECT_EQ(number("Select Count(*) From CKJHCheck"), 1);
    EXPECT_FALSE(form->suiCmbInStoreType->isEnabled());
    // Editing opens the box again and cancelling closes it, so its state follows the edit mode and
    // not merely whether the document was ever saved.
    form->bEdit->trigger();
    EXPECT_TRUE(form->suiCmbInStoreType->isEnabled());
    form->bCancel->trigger();
    EXPECT_FALSE(form->suiCmbInStoreType->isEnabled());
}

TEST_F(StockIn, ReturnsKeepTheLedgerForEachSettlementType)
{
    // One received order is the source of all four returns, each of which sends back 3 of its 5
    // pieces.
    const QString order = auditedOrder(1, {{"G1", 5, 12}});
    for (int settle : {0, 1, 2, 3}) {
        SCOPED_TRACE(settle);
        auto* form = added<TfrmBuyReturnOrder>(settle, {}, QStringLiteral("S1"), 15);
        form->FillFromPurchaseOrder(order);
        form->dtsDetail->setRecNo(1);
        form->dtsDetail->fieldByName("Quantity").setAsString("3");
        QStringList keeps = {"JHReOrder|CT", "JHReOrderDetail|CT", "CKJHCheck|RK", "JHOrderDetail|CG"};
        testing_support::expectLedgerRoundTrips(c(), steps(form, script), {}, keeps);
    }
}

TEST_F(StockIn, AReturnOf3ShipsAtItsPriceLowersThePayableAndRaisesReturnQty)
{
    const QString order = auditedOrder(1, {{"G1", 5, 12}, {"G2", 2, 4}});
    // Read before the return exists, so that the later check shows the return left the expected
    // receipts as they were.
    const double willIn = number("Select WillInQty From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'");
    auto* form = added<TfrmBuyReturnOrder>(1, {});
    form->FillFromPurchaseOrder(order);
    EXPECT_EQ(form->dtsMain->fieldByName("ReturnOrderNo").asString(), order);
    db::DataSet& lines = *form->dtsDetail;
    lines.setRecNo(1);
    EXPECT_EQ(lines.fieldByName("Quantity").asFloat(), 5) << "the whole received quantity";
    lines.fieldByName("Quantity").setAsString("3");
    lines.post();
    // Without this delete the second line, 2 of G2, would be returned as well and the amount would
    // no longer be that of the 3 pieces of G1.
    lines.setRecNo(2);
    lines.deleteRecord();
    form->bSave->trigger();
    ASSERT_EQ(number("Select Count(*) From JHReOrder"), 1);
    // Payable, amount and cost are read after the save and before the audit, because the audit is
    // what moves the payable and the cost.
    const double needPay = number("Select NeedPay From JBSupplier");
    const double amount = number("Select Amount From JHReOrder");
    const double cost = number("Select CostPrice From JBGoods Where GoodsNo='G1'");
    form->bCheck->trigger();
    // The order's receipt of 5 had brought the stock to 15.
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 15 - 3);
    EXPECT_EQ(number("Select NeedPay From JBSupplier"), needPay - amount);
    EXPECT_EQ(number("Select ReturnQty From JHOrderDetail Where OrderNo='" + order + "' And SerialNo=1"), 3);
    EXPECT_EQ(number("Select WillInQty From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), willIn);
    // No condition is needed, as the count above made sure that there is a single return.
    const QString back = text("Select CKJHCheckOrderNO From JHReOrder");
    EXPECT_EQ(number("Select InOutTypeNo From CKJHCheck Where OrderNo='" + back + "'"), 2);
    EXPECT_EQ(text("Select BillOrderNo From CKJHCheck Where OrderNo='" + back + "'"), form->CurrentOrderNo);
    // The goods went back at their price, which moved the cost.
    EXPECT_EQ(number("Select CKPrice From CKJHCheckDetail Where OrderNo='" + back + "' And GoodsNo='G1'"), 12);
    EXPECT_EQ(number("Select CKAmount From CKJHCheckDetail Where OrderNo='" + back + "' And GoodsNo='G1'"), 36);
    // Worked through: 10 pieces at 10 and 5 at 12 are worth 160, a cost of 10.6667. Taking out 3
    // at 12 leaves 124 for 12 pieces, so the cost becomes 10.3333. The tolerance takes up the
    // rounding of the stored cost.
    EXPECT_NEAR(number("Select CostPrice From JBGoods Where GoodsNo='G1'"), (15 * cost - 36) / 12, 1e-4);
}

TEST_F(StockIn, ReturnPrepaymentAndSettlementMoveTheAccountNotTheBalances)
{
    const QString order = auditedOrder(1, {{"G1", 5, 12}});
    auto* prepaid = added<TfrmBuyReturnOrder>(2, {{"G1", 1, 12}}, QStringLiteral("S1"), 15);
    prepaid->bSave->trigger();
    prepaid->bCheck->trigger();
    // A return's prepayment is stored as a payment with a minus sign: -15 in JHPay is money coming
    // in, and the account below stands higher for it.
    EXPECT_EQ(account.column("Select Convert(varchar(5),PayType)+'|'+Convert(varchar(20),Amount) From JHPay"),
              QStringList{"2|-15.00"});
    EXPECT_EQ(number("Select Amount From JBAccountDetail Where AccSubjectNo='AC1'"), 1015);
    EXPECT_EQ(number("Select AdvanceAmount From JBSupplier"), 5);

    auto* settled = added<TfrmBuyReturnOrder>(3, {});
    settled->FillFromPurchaseOrder(order);
    settled->bSave->trigger();
    // Taken after the save, so that the comparison shows the effect of the audit alone.
    const double needPay = number("Select NeedPay From JBSupplier");
    settled->bCheck->trigger();
    EXPECT_EQ(number("Select NeedPay From JBSupplier"), needPay);
    EXPECT_EQ(number("Select AdvanceAmount From JBSupplier"), 5);
    // The fill took over all 5 pieces at 12, so 60 come back into the account on top of the 15,
    // while the payable stays as it was.
    EXPECT_EQ(number("Select Amount From JBAccountDetail Where AccSubjectNo='AC1'"), 1015 + 60);
    // Two returns exist by now, so this one is picked by its number.
    const QString back = text("Select CKJHCheckOrderNO From JHReOrder Where OrderNo='" + settled->CurrentOrderNo + "'");
    // The stock document is paid by the sign of its paying line.
    EXPECT_EQ(number("Select PayAmount From CKJHCheck Where OrderNo='" + back + "'"), -60);
    EXPECT_EQ(number("Select NowCollated From JHPayDetail Where PayOrderNo='" + back + "'"), -60);
    EXPECT_EQ(number("Select CollateType From CKJHCheck Where OrderNo='" + back + "'"), 1);
}

// A new serial has to follow the highest one present and not the row's position. The typed line
// stands in row 2, and numbering it by position would give it the 2 that the copied line already
// has; it gets 3.
TEST_F(StockIn, LinesTypedAfterAReturnsFillGoOnAboveTheCopiedSerials)
{
    // Only the order's second line was received: the fill copies serial 2.
    const QString order = auditedOrder(0, {{"G1", 5, 12}, {"G2", 2, 4}});
    account.exec("Update JHOrderDetail Set InStoreQty=2 Where SerialNo=2");
    auto* form = added<TfrmBuyReturnOrder>(0, {});
    form->FillFromPurchaseOrder(order);
    db::DataSet& lines = *form->dtsDetail;
    lines.setRecNo(2);
    lines.fieldByName("GoodsCode").setAsString("G1");
    lines.fieldByName("Quantity").setAsString("1");
    lines.post();
    QStringList serials;
    for (lines.first(); !lines.eof(); lines.next())
        if (!lines.fieldByName("GoodsNo").asString().isEmpty())
            serials << lines.fieldByName("SerialNo").asString();
    EXPECT_EQ(serials, (QStringList{"2", "3"}));
    form->bSave->trigger();
    EXPECT_EQ(number("Select Count(*) From JHReOrderDetail"), 2);
}

// The quote in S'Q would end the text early if the finder's query were put together from the bare
// number. Both orders are written under the fixture's supplier and one is then moved to S'Q, so
// the other must stay off the list.
TEST_F(StockIn, TheSourcePickerTakesTheHeadersSupplierAndStoreAsValues)
{
    // A supplier number with a quote lists its own orders and nothing else.
    account.exec("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,StopFlag) Values('S''Q','SQ','引号五金',0)");
    const QString theirs = auditedOrder(0, {{"G2", 3, 4}});
    account.exec("Update JHOrder Set SupplierNo='S''Q' Where OrderNo='" + theirs + "'");
    auditedOrder(0, {{"G2", 2, 4}});
    auto* form = addedStockIn(1, {});
    setMaster(form, {{"SupplierNo", "S'Q"}, {"SupplierName", u("引号五金")}});
    QStringList listed;
    script.modal([&](QDialog& dialog) {
        dialog.show();
        QApplication::processEvents();
        auto& finder = *dialog.findChild<framework::TfrmRootSelectOrder*>();
        finder.dbtBeginDate->setDateOrNull(QDate(2024, 1, 1));
        finder.btQueryClick();
        for (finder.dtsMain->first(); !finder.dtsMain->eof(); finder.dtsMain->next())
            listed << finder.dtsMain->fieldByName("OrderNo").asString();
        // The finder is left without choosing, since only its list matters here.
        finder.btQuitClick();
        return 0;
    });
    form->btClick();
    EXPECT_EQ(listed, QStringList{theirs});
}

TEST_F(StockIn, LinesFromAnOrderOrAReturnKeepTheLedger)
{
    // The red reversal releases the source's reservation for good.
    const QStringList released = {"CKCurrStore|G1,S1|WillInQty", "CKCurrStoreDetail|G1,S1"};
    // Type 0 keeps the order unreceived, so the receipt filled from it is the one that moves
    // InStoreQty.
    const QString order = auditedOrder(0, {{"G1", 6, 12}});
    auto* receipt = addedStockIn(1, {});
    receipt->FillFromPurchaseOrder(order);
    testing_support::expectLedgerRoundTrips(c(), steps(receipt, script), {}, released);
    EXPECT_EQ(number("Select IsNull(InStoreQty,0) From JHOrderDetail Where OrderNo='" + order + "'"), 0)
        << "the red copy took the receipt back";

    // This order has to be received already, as its return takes over received goods. The return's
    // own audit ships nothing; the stock document of kind 2 filled from it does.
    const QString received = auditedOrder(1, {{"G1", 5, 12}});
    auto* back = added<TfrmBuyReturnOrder>(0, {});
    back->FillFromPurchaseOrder(received);
    back->bSave->trigger();
    back->bCheck->trigger();
    auto* shipment = addedStockIn(2, {});
    shipment->FillFromPurchaseReturn(back->CurrentOrderNo);
    testing_support::expectLedgerRoundTrips(c(), steps(shipment, script), {}, released);
    // Reversing the shipment also gives the returned quantity back to the order that the goods
    // first came in on, two documents up the chain.
    EXPECT_EQ(number("Select IsNull(ReturnQty,0) From JHOrderDetail Where OrderNo='" + received + "'"), 0);
}

TEST_F(StockIn, LinesShowTheirNumbersWithTheirColumnsPlaces)
{
    // The quantity and price the lines show are worked out by the lines'
    // template (taken from the base quantity when none was stored); they show
    // as many places as the columns they stand for, as the stored ones do.
    auto* form = addedStockIn(1, {{"G1", 5, 12.5}});
    form->bSave->trigger();
    // The reload replaces the typed values by those read from the database, so the texts checked
    // come from the stored line.
    form->ReloadDocument();
    const db::DataSet& lines = *form->dtsDetail;
    const struct {
        const char* field;
        const char* shown;
    } cases[] = {{"UnitQuantity", "5.0000"}, {"UnitPrice", "12.5000"}, {"Quantity", "5.0000"}, {"BuyAmount", "62.50"}};
    for (const auto& k : cases)
        EXPECT_EQ(const_cast<db::DataSet&>(lines).fieldByName(QString::fromLatin1(k.field)).displayText(),
                  QString::fromLatin1(k.shown))
            << k.field;
}

// Half a fen of a line shows and sums as the save stores it: 3 @ 0.355 are
// 1.065 (a hair below it as a double), held as 1.07 from the moment they are
// typed, the line's stock value with it.
TEST_F(StockIn, HalfAFenOfALineShowsAsTheSaveStoresIt)
{
    auto* form = addedStockIn(1, {{"G2", 3, 0.355}});
    // Gives the first line's cell and the column's total as cell/total, so one comparison covers
    // the rounding of both.
    const auto shown = [&](const char* field) {
        const int column = form->dbgDetail->columnOfField(QString::fromLatin1(field));
        return form->dbgDetail->model()->index(0, column).data().toString() + "/" + form->dbgDetail->footerText(column);
    };
    // The first pass checks the typed line and then saves it, which disables bSave; the second
    // pass checks the same cells again and finds nothing left to save.
    for (const char* when : {"typed", "saved"}) {
        SCOPED_TRACE(when);
        EXPECT_EQ(shown("BuyAmount"), QStringLiteral("1.07/1.07"));
        EXPECT_EQ(shown("Amount"), QStringLiteral("1.07/1.07"));
        // The stock value is read from the data set and already has to be rounded in the first
        // pass, before any save.
        EXPECT_EQ(form->dtsDetail->value(0, form->dtsDetail->fieldIndex("CKAmount")).toDouble(), 1.07);
        if (form->bSave->isEnabled())
            form->bSave->trigger();
    }
    EXPECT_EQ(number("Select BuyAmount From CKJHCheckDetail"), 1.07);
    EXPECT_EQ(number("Select CKAmount From CKJHCheckDetail"), 1.07);
    EXPECT_EQ(number("Select CKAmount From CKJHCheck"), 1.07);
}

// After each step the expected incoming quantity of S1, by store and by
// lot, is what the audited purchase orders still have to receive.
TEST_F(StockIn, ReservationsFollowTheOpenQuantitiesOfTheAuditedOrdersThroughAnySequence)
{
    // Works out the open quantity from the documents themselves: 10 ordered and 6 received leave
    // 4, and a line received beyond its order counts as 0 instead of a minus. Orders that aren't
    // audited or were reversed count for nothing.
    const auto expectOpen = [&] {
        const double open =
            number("Select IsNull(Sum(Case When d.Quantity>IsNull(d.InStoreQty,0) Then d.Quantity-IsNull(d.InStoreQty,0) "
                   "Else 0 End),0) From JHOrderDetail d Join JHOrder m On m.OrderNo=d.OrderNo Where m.CheckFlag=1 "
                   "And IsNull(m.HasRed,0)=0 And m.StoreNo='S1' And d.GoodsNo='G1'");
        EXPECT_EQ(number("Select IsNull(WillInQty,0) From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), open);
        EXPECT_EQ(number(u("Select IsNull(WillInQty,0) From CKCurrStoreDetail Where GoodsNo='G1' And StoreNo='S1' "
                           "And LotNo='无'")),
                  open)
            << "by lot";
    };
    // In both passes the open quantity goes 10 after the order's audit, 4 after receiving 6, 10
    // again once the receipt is undone, and 0 when the order is un-audited. That last step also
    // lets the second pass begin with nothing expected.
    for (const bool red : {true, false}) {
        SCOPED_TRACE(red ? "the stock-in reversed" : "the stock-in un-audited");
        auto* order = added<TfrmBuyOrder>(0, {{"G1", 10, 12}});
        order->bSave->trigger();
        order->bCheck->trigger();
        expectOpen();
        auto* receipt = addedStockIn(1, {});
        receipt->FillFromPurchaseOrder(order->CurrentOrderNo);
        receipt->dtsDetail->setRecNo(1);
        receipt->dtsDetail->fieldByName(QStringLiteral("Quantity")).setAsString(QStringLiteral("6"));
        receipt->dtsDetail->post();
        receipt->bSave->trigger();
        receipt->bCheck->trigger();
        EXPECT_EQ(number("Select IsNull(InStoreQty,0) From JHOrderDetail Where OrderNo='" + order->CurrentOrderNo + "'"), 6);
        expectOpen();
        if (red) {
            // Only the red reversal asks for confirmation, so an answer is put in the script for
            // this branch alone; one left over would fail the allUsed check at the end.
            script.answer(ui::Answer::Yes, u("确认要冲红该单吗"));
            receipt->bRed->trigger();
        } else {
            receipt->bUnCheck->trigger();
        }
        EXPECT_EQ(number("Select IsNull(InStoreQty,0) From JHOrderDetail Where OrderNo='" + order->CurrentOrderNo + "'"), 0);
        expectOpen();
        order->bUnCheck->trigger();
        EXPECT_EQ(number("Select CheckFlag From JHOrder Where OrderNo='" + order->CurrentOrderNo + "'"), 0);
        expectOpen();
    }
    EXPECT_TRUE(script.allUsed());
}

// An order's expected receipt is what it still lacks, in its store and its
// lot row of no lot, whatever lot the stock-in brings and however much: a
// stock-in of 7 in lot L1 against an order of 5 leaves no figure behind,
// and its un-audit gives the order its 5 back. A figure moved by hand is
// what the check reports.
TEST_F(StockIn, AStockInReleasesWhatItsOrderLackedWhateverLotAndQuantityItBrings)
{
    auto* order = added<TfrmBuyOrder>(0, {{"G1", 5, 12}});
    order->bSave->trigger();
    order->bCheck->trigger();
    auto* receipt = addedStockIn(1, {});
    receipt->FillFromPurchaseOrder(order->CurrentOrderNo);
    receipt->dtsDetail->setRecNo(1);
    // More than was ordered and in another lot: releasing the 7 received would leave -2 in the
    // store, and releasing them in L1 would leave the order's 5 standing in the row of no lot.
    receipt->dtsDetail->fieldByName(QStringLiteral("Quantity")).setAsString(QStringLiteral("7"));
    receipt->dtsDetail->fieldByName(QStringLiteral("LotNo")).setAsString(QStringLiteral("L1"));
    receipt->dtsDetail->post();
    receipt->bSave->trigger();
    receipt->bCheck->trigger();
    // Stops here if the audit didn't go through, as the figures below describe an audited receipt.
    ASSERT_EQ(number("Select CheckFlag From CKJHCheck Where OrderNo='" + receipt->CurrentOrderNo + "'"), 1);
    // The sum gives 0 for a lot without a row too, so a missing row and a released one pass alike.
    const auto expected = [&](const char* where) {
        return number(QStringLiteral("Select IsNull(Sum(WillInQty),0) From CKCurrStoreDetail Where GoodsNo='G1' And StoreNo='S1' "
                                     "And %1")
                          .arg(u(where)));
    };
    EXPECT_EQ(number("Select IsNull(WillInQty,0) From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 0);
    EXPECT_EQ(expected("LotNo='无'"), 0);
    EXPECT_EQ(expected("LotNo='L1'"), 0);
    EXPECT_EQ(stock::describe(stock::reservationDifferences(c())), QString());
    receipt->bUnCheck->trigger();
    // The order gets back the 5 it lacked, not the 7 that had come in, and lot L1 gets nothing.
    EXPECT_EQ(number("Select IsNull(WillInQty,0) From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 5);
    EXPECT_EQ(expected("LotNo='无'"), 5);
    EXPECT_EQ(expected("LotNo='L1'"), 0);

    // Only the store's figure is raised, so the check names that row with 6 against the 5 of the
    // documents and says nothing about the lots.
    c().execute(QStringLiteral("Update CKCurrStore Set WillInQty=WillInQty+1 Where GoodsNo='G1' And StoreNo='S1'"));
    EXPECT_EQ(stock::describe(stock::reservationDifferences(c())), QStringLiteral("CKCurrStore|G1,S1|WillInQty: 6.000, documents 5.000"));
    EXPECT_TRUE(script.allUsed());
}
