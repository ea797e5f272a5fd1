// The sales return: its audit by settlement type mirrors the sales order's
// with opposite signs and counts the returned quantities on the order lines;
// un-audit and red reversal keep the ledger; the refusals; the fill from an
// order's shipped lines.
#include "SalesFixture.h"

#include "trade/sales/SaleReturnOrder.h"

namespace salestest {
namespace {

// One settlement type and what its audit must change. Each entry of `audited` reads
// table|key|column: before -> after, with "-" where there was no figure. The list is compared as
// one joined text, so its order counts as much as its content.
struct ReturnCase {
    const char* name;
    int settle;
    QStringList audited;
};

class SaleReturnLedger : public SalesFixture, public ::testing::WithParamInterface<ReturnCase> {
protected:
    // A sales order XS1 of 3 G1 and 2 G2, shipped; the return XT1 of 1 G1 and 2 G2.
    void storeReturn(int settle)
    {
        // The order gets CheckFlag 1 as a stored value and its audit is never run. It therefore
        // reserves nothing, and WillOutQty still stands at "-" when the return's audit begins.
        store("XSOrder", "XS1", {{"G1", 3, 20}, {"G2", 2, 15}},
              {{"CheckFlag", "1"}, {"SettleTypeFlag", "1"}});
        // Marks both order lines as shipped in full, 3 and 2, on the order alone: the store keeps
        // its 100 and 50, from which the expected quantities count.
        account.exec("Update XSOrderDetail Set OutStoreQty=Quantity");
        // The last two values of a line tie it to its order line: G1 to serial 1 of XS1, G2 to
        // serial 2. The total is 1 × 20 + 2 × 15 = 50, while PreAmount is 10, so the cases can
        // tell which of the two amounts was moved.
        store("XSReOrder", "XT1", {{"G1", 1, 20, "XS1", 1}, {"G2", 2, 15, "XS1", 2}},
              {{"ReturnOrderNo", "'XS1'"}, {"SettleTypeFlag", QString::number(settle)}, {"PreAmount", "10"},
               {"RePayType", "'AC1'"}});
    }
};

// Audits once against the listed changes and un-audits, then hands the three operations to the
// shared round-trip check, which runs them again in its own order.
TEST_P(SaleReturnLedger, TheAuditMovesWhatItsSettlementSaysAndUnauditAndRedReversalTakeItBack)
{
    const ReturnCase& k = GetParam();
    storeReturn(k.settle);
    // Taken after the documents are stored, so that their own rows do not show up among the
    // audit's changes.
    const auto before = ledger();
    auto* form = openByName<sales::TfrmSaleReturnOrder>("TfrmSaleReturnOrder", "XT1");
    // Has to come before the first audit, which draws numbers for the stock-out and the receipt it
    // generates.
    keepNumbering();
    ASSERT_EQ(audit(form), "");
    // The whole text must match, so a figure that moves without being listed fails the case just
    // as a missing one does.
    EXPECT_EQ(changes(before), lines(k.audited));
    EXPECT_EQ(unaudit(form), "");

    testing_support::LedgerSteps steps;
    // Each audit starts from XT1 as it now stands in the database, not from what the window still
    // held after the step before. The numbering is put back just ahead of the audit; otherwise the
    // generated documents would take later numbers and the ledger would differ by these alone.
    steps.audit = [&] {
        form->CurrentOrderNo = "XT1";
        form->ReloadDocument();
        restoreNumbering();
        EXPECT_EQ(audit(form), "");
    };
    steps.unaudit = [&] { EXPECT_EQ(unaudit(form), ""); };
    steps.reverse = [&] { EXPECT_EQ(reverse(form), ""); };
    // These prefixes follow the form of the change lines. The closing bar matters: without it
    // "XSReOrder" would also cover the rows of XSReOrderDetail.
    testing_support::expectLedgerRoundTrips(c(), steps, {}, {"XSReOrder|", "XSReOrderDetail|", "CKXSCheck|"});
    EXPECT_TRUE(script.allUsed());
}

// The type works as two switches: 1 moves the goods, 2 the money, 3 both. Without goods the return
// lowers WillOutQty by 1 and 2; with them the stock rises instead. Goods alone take the total of
// 50 off the debt, 800 to 750. Money alone pays back PreAmount 10: the account goes to 990, the
// advance to 290. With both the whole 50 leaves the account, 1000 to 950, and no JBClient line is
// listed, since the client's figures end where they began. The name becomes the suffix of the
// test's name.
INSTANTIATE_TEST_SUITE_P(
    BySettlement, SaleReturnLedger,
    ::testing::Values(
        ReturnCase{"none", 0,
                   {"CKCurrStoreDetail|G1,S1,无,1999-01-01|WillOutQty: - -> -1.000",
                    "CKCurrStoreDetail|G2,S1,无,1999-01-01|WillOutQty: - -> -2.000",
                    "CKCurrStore|G1,S1|WillOutQty: - -> -1.000", "CKCurrStore|G2,S1|WillOutQty: - -> -2.000"}},
        ReturnCase{"goods", 1,
                   {"CKCurrStoreDetail|G1,S1,无,1999-01-01|Quantity: 100.000 -> 101.000",
                    "CKCurrStoreDetail|G2,S1,无,1999-01-01|Quantity: 50.000 -> 52.000",
                    "CKCurrStore|G1,S1|Quantity: 100.000 -> 101.000", "CKCurrStore|G2,S1|Quantity: 50.000 -> 52.000",
                    "JBClient|C1|NeedRecive: 800.000 -> 750.000", "XSOrderDetail|XS1,1|ReturnQty: - -> 1.000",
                    "XSOrderDetail|XS1,2|ReturnQty: - -> 2.000", "XSReOrderDetail|XT1,1|OutStoreQty: - -> 1.000",
                    "XSReOrderDetail|XT1,2|OutStoreQty: - -> 2.000",
                    "XSReOrder|XT1|CKXSCheckOrderNO: - -> CK20240305-0001", "XSReOrder|XT1|FinishFlag: - -> 1.000"}},
        ReturnCase{"money", 2,
                   {"CKCurrStoreDetail|G1,S1,无,1999-01-01|WillOutQty: - -> -1.000",
                    "CKCurrStoreDetail|G2,S1,无,1999-01-01|WillOutQty: - -> -2.000",
                    "CKCurrStore|G1,S1|WillOutQty: - -> -1.000", "CKCurrStore|G2,S1|WillOutQty: - -> -2.000",
                    "JBAccountDetail|AC1|Amount: 1000.000 -> 990.000", "JBClient|C1|AdvanceAmount: 300.000 -> 290.000",
                    "XSReOrder|XT1|XSReceiveOrderNO: - -> SK20240305-0001"}},
        // The generated stock-out is paid by the negative receipt: its paid
        // amount takes the receipt line's sign.
        ReturnCase{"goodsAndMoney", 3,
                   {"CKCurrStoreDetail|G1,S1,无,1999-01-01|Quantity: 100.000 -> 101.000",
                    "CKCurrStoreDetail|G2,S1,无,1999-01-01|Quantity: 50.000 -> 52.000",
                    "CKCurrStore|G1,S1|Quantity: 100.000 -> 101.000", "CKCurrStore|G2,S1|Quantity: 50.000 -> 52.000",
                    "CKXSCheck|CK20240305-0001|PayAmount: - -> -50.000",
                    "CKXSCheck|CK20240305-0001|XSReceiveOrderNO: - -> SK20240305-0001",
                    "JBAccountDetail|AC1|Amount: 1000.000 -> 950.000", "XSOrderDetail|XS1,1|ReturnQty: - -> 1.000",
                    "XSOrderDetail|XS1,2|ReturnQty: - -> 2.000", "XSReOrderDetail|XT1,1|OutStoreQty: - -> 1.000",
                    "XSReOrderDetail|XT1,2|OutStoreQty: - -> 2.000",
                    "XSReOrder|XT1|CKXSCheckOrderNO: - -> CK20240305-0001", "XSReOrder|XT1|FinishFlag: - -> 1.000",
                    "XSReOrder|XT1|XSReceiveOrderNO: - -> SK20240305-0001"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SalesFixture, AReturnsGeneratedDocumentsAreItsOwn)
{
    // A return of its own, with no source order: 1 × 20 = 20 is the amount its receipt must carry
    // with a minus.
    store("XSReOrder", "XT1", {{"G1", 1, 20}}, {{"SettleTypeFlag", "3"}, {"RePayType", "'AC1'"}});
    ASSERT_EQ(audit(openByName<framework::TfrmRootOrder>("TfrmSaleReturnOrder", "XT1")), "");
    // Joining the columns into one text per row checks them together, and a list of one entry also
    // proves that exactly one stock-out was generated. It is already audited and has type 2, where
    // a plain shipment has 1.
    EXPECT_EQ(account.column("Select Convert(varchar(9),InOutTypeNo)+'|'+BillOrderNo+'|'+Convert(varchar(9),CheckFlag)+'|'"
                             "+Memo From CKXSCheck"),
              QStringList{"2|XT1|1|由销售退回单《XT1》的<货款结清>方式生成"});
    EXPECT_EQ(account.column("Select Convert(varchar(9),PayType)+'|'+Convert(varchar(20),Amount) From XSReceive"),
              QStringList{"1|-20.00"});
    // The receipt's line carries the same negative amount as its header.
    EXPECT_EQ(account.column("Select Convert(varchar(9),TableType)+'|'+Convert(varchar(20),NowCollated) From XSReceiveDetail"),
              QStringList{"1|-20.00"});
    // The generated stock-out cannot be un-audited on its own window.
    auto* stockOut = openByName<framework::TfrmRootOrder>("TfrmCKXSOrder", text("Select OrderNo From CKXSCheck"));
    // Queued before the call because the refusal is shown while the un-audit runs. The text comes
    // back as the error too; allUsed then confirms that the message really appeared.
    script.answer(ui::Answer::Ok, "该单为订单自动生成");
    EXPECT_EQ(unaudit(stockOut), "该单为订单自动生成，不允许反审核，请反审核对应单据！");
    EXPECT_TRUE(script.allUsed());
}

// Fills a new return from an order with one line shipped in part, one not at all and one in full,
// then from an order with nothing shipped.
TEST_F(SalesFixture, AReturnFillsFromTheOrdersShippedLinesAndNumbersNewLinesAboveThem)
{
    store("XSOrder", "XS1", {{"G1", 10, 20}, {"G2", 2, 15}, {"G1", 4, 20}}, {{"CheckFlag", "1"}});
    account.exec("Update XSOrderDetail Set OutStoreQty=6, UnitRate=2 Where SerialNo=1");
    account.exec("Update XSOrderDetail Set OutStoreQty=4 Where SerialNo=3");
    auto* form = openByName<sales::TfrmSaleReturnOrder>("TfrmSaleReturnOrder", QString());
    form->bAdd->trigger();
    form->FillFromSalesOrder("XS1");
    db::DataSet& lines = *form->dtsDetail;
    QStringList filled;
    // The window also holds blank lines, told apart by their empty GoodsNo; they are left out here
    // and looked at below.
    for (int row = 0; row < lines.rowCount(); ++row)
        if (!lines.value(row, lines.fieldIndex("GoodsNo")).toString().isEmpty())
            filled << QStringLiteral("%1|%2|%3|%4|%5")
                          .arg(lines.value(row, lines.fieldIndex("SerialNo")).toString(),
                               lines.value(row, lines.fieldIndex("GoodsNo")).toString())
                          .arg(lines.value(row, lines.fieldIndex("Quantity")).toDouble())
                          .arg(lines.value(row, lines.fieldIndex("UnitQuantity")).toDouble())
                          .arg(lines.value(row, lines.fieldIndex("RelateOrderNo")).toString());
    EXPECT_EQ(filled, (QStringList{"1|G1|6|20|XS1", "3|G1|4|4|XS1"}))
        << "the shipped quantity, the whole ordered one in units, the order line's serial";
    EXPECT_EQ(form->dtsMain->findField("ReturnOrderNo").asString(), "XS1");
    EXPECT_EQ(form->dtsMain->findField("Memo").asString(), "由销售订单《XS1》生成");
    // The blank lines a hand-typed line goes into are numbered above the copied serials.
    QStringList serials;
    // Blank rows count here too. Had they been numbered by position, the third row would get 3 and
    // clash with the copied serial 3.
    for (int row = 0; row < lines.rowCount(); ++row)
        serials << lines.value(row, lines.fieldIndex("SerialNo")).toString();
    // Must be checked before the next line, since removeDuplicates shortens the list; its result
    // is the number of entries removed, so 0 means that all twenty differ.
    EXPECT_EQ(serials.size(), 20);
    EXPECT_EQ(serials.removeDuplicates(), 0) << serials.join(',').toStdString();
    form->bCancel->trigger();

    // An order of which nothing was shipped fills the header only.
    store("XSOrder", "XS2", {{"G1", 1, 20}}, {{"CheckFlag", "1"}});
    form->bAdd->trigger();
    script.answer(ui::Answer::Ok, "该销售订单商品未出库！");
    form->FillFromSalesOrder("XS2");
    EXPECT_EQ(form->dtsMain->findField("ClientNo").asString(), "C1");
    // The client is filled in above, yet the line stays blank: the message does not stop the
    // header from being filled.
    EXPECT_EQ(form->dtsDetail->findField("GoodsNo").asString(), "");
    form->bCancel->trigger();
    EXPECT_TRUE(script.allUsed());
}

} // namespace
} // namespace salestest
