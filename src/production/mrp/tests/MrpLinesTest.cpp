// The purchase order's 选单: lines from the MRP purchase suggestions of an
// audited run, ticked in the picker, appended once each with the delivery
// date pulled forward, and marked taken by the order's audit.
#include "trade/purchase/tests/PurchaseFixture.h"

#include "platform/ui/DateEdit.h"
#include "production/mrp/SelectCGOrder.h"

#include <QApplication>

using namespace purchasetest;
using purchase::TfrmBuyOrder;
using mrp::TfrmSelectCGOrder;

namespace {

// Holds one run, MRP1, whose purchase suggestions are audited and not finished, with two lines: 6
// of G1 for 03-10 and 4 of G2 for 03-05. The later line has the earlier date, so a test can tell
// the earliest date from the first line's.
struct MrpLines : PurchaseFixture {
    void SetUp() override
    {
        PurchaseFixture::SetUp();
        account.exec("Insert Into SCMrp(OrderNo,OrderDate,MrpCGCheckFlag,CGFinishFlag) Values('MRP1','2024-03-01',1,0)");
        account.exec("Insert Into SCMrpBuy(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,UnitQuantity,Price,BuyAmount,"
                     "SuggestDate) Values('MRP1',1,'G1','G1','螺钉',6,6,11,66,'2024-03-10')");
        account.exec("Insert Into SCMrpBuy(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,UnitQuantity,Price,BuyAmount,"
                     "SuggestDate) Values('MRP1',2,'G2','G2','螺母',4,4,3,12,'2024-03-05')");
    }

    // 选单 with the picker on the run MRP1: the lines offered, then ticked
    // all (or none) and chosen.
    QStringList pull(TfrmBuyOrder* form, bool tick = true, bool choose = true, const QStringList& refusals = {})
    {
        QStringList offered;
        // The handler is queued now and runs while the button click further down holds the picker
        // open. It writes to `offered` by reference, so the list is complete when that click
        // returns.
        script.modal([&](QDialog& dialog) {
            dialog.show();
            QApplication::processEvents();
            auto& picker = *dialog.findChild<TfrmSelectCGOrder*>();
            EXPECT_TRUE(picker.suicmbStatus->isHidden());
            // The run is dated 2024-03-01, so the range must start before that for the query to
            // find it.
            picker.dbtBeginDate->setDateOrNull(QDate(2024, 1, 1));
            picker.btQueryClick();
            // The goods are collected before ticking and choosing, so the result is what the
            // picker offered and not what the order took.
            for (picker.dtsDetail->first(); !picker.dtsDetail->eof(); picker.dtsDetail->next())
                offered << picker.dtsDetail->fieldByName("GoodsCode").asString();
            if (tick)
                picker.suiButton1Click();
            if (choose)
                picker.btSelectClick();
            else
                picker.btQuitClick();
            return 1;
        });
        // Refusals appear after the picker's choice, so their answers are queued behind the modal
        // handler and in the order they are expected.
        for (const QString& refusal : refusals)
            script.answer(ui::Answer::Ok, refusal);
        form->btBBClick();
        return offered;
    }
    QStringList orderLines(TfrmBuyOrder* form)
    {
        // Rows are read by index, which leaves the data set's current row where it was. Padding
        // rows have no goods and are skipped. A line reads code:quantity:run/line, such as
        // G1:6:MRP1/1, with nothing around the slash when it came from no suggestion.
        QStringList out;
        db::DataSet& lines = *form->dtsDetail;
        for (int row = 0; row < lines.rowCount(); ++row)
            if (!lines.value(row, lines.fieldIndex("GoodsNo")).toString().isEmpty())
                out << lines.value(row, lines.fieldIndex("GoodsCode")).toString() + ":"
                           + lines.value(row, lines.fieldIndex("Quantity")).toString() + ":"
                           + lines.value(row, lines.fieldIndex("OrderBill")).toString() + "/"
                           + lines.value(row, lines.fieldIndex("SerialBill")).toString();
        return out;
    }
};

} // namespace

TEST_F(MrpLines, PickedLinesAreAppendedOnceAndMarkedByTheAudit)
{
    auto* form = added<TfrmBuyOrder>(0, {});
    // With a delivery date the picker would offer the lines of that date alone; clearing it brings
    // up both.
    setMaster(form, {{"DeliveryDate", db::Value()}});
    EXPECT_EQ(pull(form), (QStringList{"G1", "G2"}));
    EXPECT_EQ(orderLines(form), (QStringList{"G1:6:MRP1/1", "G2:4:MRP1/2"}));
    EXPECT_EQ(form->dtsMain->fieldByName("DeliveryDate").asDateTime().date(), QDate(2024, 3, 5)) << "the earliest";
    EXPECT_EQ(form->dtsMain->fieldByName("Memo").asString(), u("由MRP运算单[MRP1]生成！"));
    // Two lines were taken and the rest are empty rows, padded back to twenty.
    EXPECT_EQ(form->dtsDetail->rowCount(), 20);
    // The second pull (now on the delivery date 03-05) takes nothing again.
    EXPECT_EQ(pull(form, true, true, {u("(螺母)已经选择，不能再选")}), QStringList{"G2"});
    EXPECT_EQ(orderLines(form).size(), 2);

    // The order is saved first and audited after. The audit writes the taken quantities to the
    // suggestions; until then they stand in the order's lines.
    form->bSave->trigger();
    form->bCheck->trigger();
    EXPECT_EQ(account.column("Select Convert(varchar(10),Convert(int,OrderQty)) From SCMrpBuy Order By SerialNo"),
              (QStringList{"6", "4"}));
    // Both suggestions are now taken in full, 6 of 6 and 4 of 4, and the run counts as finished
    // for purchasing.
    EXPECT_EQ(number("Select CGFinishFlag From SCMrp"), 1);
    form->bUnCheck->trigger();
    // Undoing the audit takes both quantities back to 0 and reopens the run, so the order can be
    // audited again below.
    EXPECT_EQ(number("Select Sum(OrderQty) From SCMrpBuy"), 0);
    EXPECT_EQ(number("Select IsNull(CGFinishFlag,0) From SCMrp"), 0);
    form->bCheck->trigger();
    script.answer(ui::Answer::Yes);
    form->bRed->trigger();
    // 6 + 4 = 10, the same total as after the audit.
    EXPECT_EQ(number("Select Sum(OrderQty) From SCMrpBuy"), 10) << "the red reversal leaves them taken";
}

TEST_F(MrpLines, ADeliveryDateOffersOnlyTheLinesSuggestedForIt)
{
    auto* form = added<TfrmBuyOrder>(0, {});   // delivery 2024-03-10
    // The date must match: G2 is suggested for 03-05, earlier than the delivery on 03-10, and is
    // still not offered.
    EXPECT_EQ(pull(form), QStringList{"G1"});
    EXPECT_EQ(orderLines(form), QStringList{"G1:6:MRP1/1"});
}

TEST_F(MrpLines, NothingPickedLeavesTheOrderAsItWas)
{
    // The order starts with one line of its own, so the test can see that neither pull removes or
    // changes it.
    auto* form = added<TfrmBuyOrder>(0, {{"G2", 1, 4}});
    // Two ways to take nothing: first choose with no line ticked, then tick all and quit.
    pull(form, false, true);
    pull(form, true, false);
    EXPECT_EQ(orderLines(form), QStringList{"G2:1:/"});
    EXPECT_TRUE(form->dtsMain->fieldByName("Memo").asString().isEmpty());
    // In browse mode the button does nothing.
    form->bSave->trigger();
    // No modal handler is queued for this click, because no picker is expected to open.
    form->btBBClick();
    EXPECT_TRUE(script.allUsed());
}
