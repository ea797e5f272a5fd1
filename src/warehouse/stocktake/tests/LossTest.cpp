// The loss document 报损单: its ledger by hand and from an inspection (save
// reserves, audit writes off, un-audit and red reversal give back, the
// inspection lines stay written off after a red reversal), the lines taken
// from an inspection through the picker, and its refusals.

#include "StocktakeFixture.h"

#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "framework/documents/DocumentController.h"
#include "support/Screenshots.h"
#include "warehouse/stocktake/CKLose.h"
#include "warehouse/stocktake/StocktakePostings.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

using stocktake::TfrmCKLose;
using stocktaketest::u;

namespace {

// Each test starts from the fixture's stock, where S1 holds 8 of G2 at cost 3 in the lot 无, and
// most expected figures follow from that 8 and 3. The helpers that answer dialogs only queue an
// answer in script, so they have to run before the action that raises the dialog; script.allUsed()
// then shows that each expected dialog really came.
struct LossTest : stocktaketest::StocktakeFixture {
    // An audited stock inspection of today with one line of G2: 5 sent, 4
    // unqualified, 1 written off already.
    void storeInspection(const QString& table, const QString& orderNo, double loseQty = 1, int loseFlag = 0)
    {
        // The day comes from the database server's clock, so the inspection's date does not depend
        // on the clock of the machine running the test.
        const QString today = common::GetServerTime(account.connection()).date().toString(Qt::ISODate);
        // The three texts go in through one arg call, which fills %1 to %3 in a single pass; the
        // number needs a call of its own and takes the marker left over, %4.
        account.exec(QStringLiteral("Insert Into %1(OrderNo,OrderDate,CheckFlag,LoseFlag) Values('%2','%3',1,%4)")
                         .arg(table, orderNo, today)
                         .arg(loseFlag));
        // With the default loseQty the line has 4 - 1 = 3 left to write off; passing 5 makes
        // LoseQty equal to Quantity. SerialNo is 1, the number a loss line must carry in
        // SerialNoBill to point at this line.
        account.exec(QStringLiteral("Insert Into %1Detail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,BaseUnit,UnitRate,Quantity,"
                                    "UnQualifiedQty,LoseQty,CostPrice) Values('%2',1,'G2','G02','%3','个',1,5,4,%4,3)")
                         .arg(table, orderNo, u("螺母"))
                         .arg(loseQty));
    }

    // A new loss of S1 with the inspection kind chosen (none: by hand).
    template <class Form = TfrmCKLose>
    Form* added(const QString& kind = {})
    {
        // The window class is a parameter so that a subclass such as LossWrittenWhole goes through
        // exactly the same opening steps.
        auto* form = open<Form>();
        form->bAdd->trigger();
        chooseStore(form, QStringLiteral("S1"), u("成品库"));
        // Without a kind the combo box keeps whatever the add action put there.
        if (!kind.isEmpty())
            form->suiCmbInStoreType->setCurrentText(kind);
        return form;
    }

    // 选质检单, choosing the inspection in the picker.
    void pickInspection(TfrmCKLose* form, const QString& orderNo)
    {
        // Queued before the click at the end, because that click opens the picker and the lambda
        // has to be waiting for it.
        script.modal([orderNo](QDialog& frame) {
            frame.show();
            QApplication::processEvents();
            auto* picker = frame.findChild<stocktake::TfrmSelectZJOrder*>();
            // An EXPECT, since the ASSERT macros return void and cannot stand in a lambda that
            // returns int. If the order is not found the test fails here, but the selection still
            // goes on with the current row.
            EXPECT_TRUE(picker->dtsMain->locate(QStringLiteral("OrderNo"), orderNo));
            picker->btSelectClick();
            return 1;
        });
        form->btBB->click();
    }

    // The next message box: the refusal (empty: whatever it says).
    void refusal(const QString& text) { script.answer(ui::Answer::Ok, text); }

    QString stored(const QString& column, const QString& orderNo)
    {
        // The column is pasted in as text, so an expression such as Count(*) works as well as a
        // column name.
        return account.scalar(QStringLiteral("Select %1 From CKLose Where OrderNo='%2'").arg(column, orderNo)).toString();
    }
};

// All four kinds end up writing off 3 of G2, typed in by hand or worked out from the inspection as
// 4 - 1, so one set of stock checks serves them all. Each pass saves, audits and un-audits step by
// step, then hands the same steps to the round-trip check, which includes the red reversal.
TEST_F(LossTest, TheLedgerByHandAndFromEachInspectionKind)
{
    const struct {
        const char* kind;        // "" by hand
        const char* table;
        double expectedQuantity; // unqualified 4 less 1 written off
    } kinds[] = {{"", "", 3}, {"仓库质检单", "ZJCKCheck", 3}, {"采购质检单", "ZJJHCheck", 3}, {"委外质检单", "ZJWWCheck", 3}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const QString kind = u(k.kind), table = QString::fromLatin1(k.table);
        // The first four letters of the table make the number, for example ZJCKCheck gives
        // ZJCK001.
        const QString inspection = table.isEmpty() ? QString() : table.left(4) + QStringLiteral("001");
        if (!table.isEmpty())
            storeInspection(table, inspection);
        TfrmCKLose* form = added(kind);
        testing_support::LedgerSteps steps;
        // The steps capture the loop's locals by reference, so they may only run within the pass
        // that made them.
        steps.save = [&] {
            if (table.isEmpty()) {
                type(form, 0, "GoodsCode", QStringLiteral("G02"));
                type(form, 0, "Quantity", QStringLiteral("3"));
            } else {
                pickInspection(form, inspection);
                // Picking must fill the window only: no header row with a blank number may have
                // reached the table before the save.
                EXPECT_EQ(stored("Count(*)", QString()), QStringLiteral("0"));
                EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("ZJOrderBill")).asString(), inspection);
                EXPECT_EQ(number(form, 0, "Quantity"), k.expectedQuantity) << "the unqualified quantity not yet written off";
                // The inspection's number is held twice, in the header's ZJOrderBill and in each
                // picked line's OrderBill.
                EXPECT_EQ(form->dtsDetail->value(0, form->dtsDetail->fieldIndex(QStringLiteral("OrderBill"))).toString(),
                          inspection);
                EXPECT_EQ(form->dtsDetail->rowCount(), 20) << "the lines padded to 20";
                shot(form, 980, 640, QStringLiteral("frmCKLose"));
            }
            form->bSave->trigger();
            EXPECT_EQ(stock("S1", "G2", {}, "WillOutQty"), 3) << "the save reserves";
            EXPECT_EQ(stock("S1", "G2", QStringLiteral("无"), "WillOutQty"), 3) << "on its lot too";
        };
        steps.audit = [&] { form->bCheck->trigger(); };
        steps.unaudit = [&] { form->bUnCheck->trigger(); };
        steps.reverse = [&] {
            // The confirmation is queued inside the step, so every run of the step brings its own
            // answer.
            script.answer(ui::Answer::Yes);
            form->bRed->trigger();
        };
        // What may still differ from the saved state after a red reversal. The save had reserved
        // 3, the audit released them, and the reversal returns the stock without reserving it
        // again. The second entry names the lot's row by goods, store, lot and date.
        QStringList redKeeps = {QStringLiteral("CKCurrStore|G2,S1|WillOutQty"),
                                QStringLiteral("CKCurrStoreDetail|G2,S1,无,1999-01-01|WillOutQty")};
        // An inspection's header and line are left out of the comparison too, since they keep the
        // write-off after the reversal.
        if (!table.isEmpty())
            redKeeps << table + QStringLiteral("|") << table + QStringLiteral("Detail|");
        // From here on number is the loss's order number and hides the fixture's number(form, row,
        // field). The save step still reaches the method because it was written above this
        // declaration. The order number is read after the save and kept, as the window moves on to
        // the red copy later.
        const QString number = [&] {
            steps.save();
            return form->CurrentOrderNo;
        }();
        // Taken with the reservation of 3 in place, because un-auditing has to return to the saved
        // loss and not to the stock before it.
        const testing_support::Ledger saved = testing_support::Ledger::snapshot(account.connection());
        steps.audit();
        // 8 held less 3 written off.
        EXPECT_EQ(stock("S1", "G2"), 5);
        EXPECT_EQ(stock("S1", "G2", QStringLiteral("无")), 5) << "out of its lot";
        EXPECT_EQ(stock("S1", "G2", {}, "WillOutQty"), 0);
        EXPECT_EQ(stock("S1", "G2", QStringLiteral("无"), "WillOutQty"), 0) << "released on its lot";
        EXPECT_EQ(stock("S1", "G2", {}, "LoseQty"), 3);
        if (!table.isEmpty()) {
            // 1 written off before plus these 3 makes 4, the whole unqualified quantity, which is
            // why the flag below turns to 1. No Where is needed: each kind has its own table,
            // holding a single inspection.
            EXPECT_EQ(account.scalar("Select LoseQty From " + table + "Detail").toDouble(), 4);
            EXPECT_EQ(account.scalar("Select LoseFlag From " + table).toInt(), 1) << "nothing left to write off";
        }
        steps.unaudit();
        EXPECT_EQ(saved.differencesTo(testing_support::Ledger::snapshot(account.connection())), QStringList());
        // The loss is already stored, so the round trip has no save step to run and works on this
        // document.
        steps.save = {};
        testing_support::expectLedgerRoundTrips(account.connection(), steps, {}, redKeeps);
        // Asked of the original loss by its kept number, since the reversal leaves the window on
        // the red copy.
        EXPECT_EQ(stored("HasRed", number), QStringLiteral("1"));
        EXPECT_EQ(stock("S1", "G2", {}, "LoseQty"), 0) << "the red copy gives the written-off quantity back";
        if (!table.isEmpty())
            EXPECT_EQ(account.scalar("Select LoseQty From " + table + "Detail").toDouble(), 4)
                << "the inspection line stays written off";
        EXPECT_TRUE(script.allUsed());
        // The next kind starts from the same stock.
        account.exec("Update CKCurrStore Set Quantity=8,WillOutQty=0,LoseQty=0 Where StoreNo='S1' And GoodsNo='G2'");
        account.exec("Update CKCurrStoreDetail Set Quantity=8 Where StoreNo='S1' And GoodsNo='G2'");
    }
}

TEST_F(LossTest, AnEditedLossSavedTwiceHoldsOneReservationOfItsNewQuantities)
{
    TfrmCKLose* form = added();
    type(form, 0, "GoodsCode", QStringLiteral("G02"));
    type(form, 0, "Quantity", QStringLiteral("3"));
    form->bSave->trigger();
    // Once up and once down, so both a growing and a shrinking reservation are covered. If the old
    // one were not given back, the first pass would read 3 + 5 = 8 instead of 5.
    for (const char* quantity : {"5", "2"}) {
        form->bEdit->trigger();
        type(form, 0, "Quantity", QString::fromLatin1(quantity));
        form->bSave->trigger();
        EXPECT_EQ(stock("S1", "G2", {}, "WillOutQty"), QString::fromLatin1(quantity).toDouble());
    }
    // Moved to another store: the old store's reservation goes with the stored loss.
    form->bEdit->trigger();
    chooseStore(form, QStringLiteral("S2"), u("原料库"));
    form->bSave->trigger();
    EXPECT_EQ(stock("S1", "G2", {}, "WillOutQty"), 0);
    // S2 has no stock row for G2 in the fixture, yet the save reserves there all the same; a
    // shortage is refused at the audit, not at the save.
    EXPECT_EQ(stock("S2", "G2", {}, "WillOutQty"), 2);
    EXPECT_TRUE(script.allUsed());
}

// The loss window whose edit-save deletes the stored rows (giving back
// their reservation) and writes every row again.
struct LossWrittenWhole : TfrmCKLose {
    // The only difference from TfrmCKLose, so any mismatch in the next test comes from the way the
    // edited rows are saved.
    bool DeletesByStandardFrame() const override { return false; }
};

// Two losses with the same content go through the same edits, one in each window class. After
// every round their stored header and lines must read alike and the reservations must be the same
// for both.
TEST_F(LossTest, AnEditedLossStoresTheRowsAndReservationsOfARewriteOfEveryRow)
{
    TfrmCKLose* changed = added();
    TfrmCKLose* rewritten = added<LossWrittenWhole>();
    for (TfrmCKLose* form : {changed, rewritten}) {
        type(form, 0, "GoodsCode", QStringLiteral("G02"));
        type(form, 0, "Quantity", QStringLiteral("3"));
        form->bSave->trigger();
    }
    // The rounds build on each other: the second deletes a line from what the first one left.
    const struct {
        std::function<void(TfrmCKLose*)> edit;
        double g2, g3;   // each loss's reservation afterwards
    } rounds[] = {
        {[](TfrmCKLose* form) {
             type(form, 0, "Quantity", QStringLiteral("4"));
             type(form, 1, "GoodsCode", QStringLiteral("G03"));
             type(form, 1, "Quantity", QStringLiteral("2"));
         },
         4, 2},
        {[](TfrmCKLose* form) {
             // Record numbers count from 1 while type() counts rows from 0, so this is the G02
             // line that the first round edited as row 0.
             form->dtsDetail->setRecNo(1);
             form->dtsDetail->deleteRecord();
         },
         0, 2},
    };
    for (const auto& round : rounds) {
        for (TfrmCKLose* form : {changed, rewritten}) {
            form->bEdit->trigger();
            round.edit(form);
            form->bSave->trigger();
        }
        // storedRows leaves the order number out and sorts the rows, so the two documents can be
        // compared as text on all their other columns.
        EXPECT_EQ(storedRows(QStringLiteral("CKLoseDetail"), changed->CurrentOrderNo),
                  storedRows(QStringLiteral("CKLoseDetail"), rewritten->CurrentOrderNo));
        EXPECT_EQ(storedRows(QStringLiteral("CKLose"), changed->CurrentOrderNo),
                  storedRows(QStringLiteral("CKLose"), rewritten->CurrentOrderNo));
        // The stock row carries both losses together: 2 × 4 = 8 after the first round and 0 after
        // the second, when the G02 lines are gone.
        EXPECT_EQ(stock("S1", "G2", {}, "WillOutQty"), 2 * round.g2) << "both losses reserve alike";
        EXPECT_EQ(stock("S1", "G3", {}, "WillOutQty"), 2 * round.g3);
        EXPECT_EQ(stock("S1", "G3", QStringLiteral("无"), "WillOutQty"), 2 * round.g3) << "on its lot too";
    }
    EXPECT_EQ(storedRows(QStringLiteral("CKLoseDetail"), changed->CurrentOrderNo).size(), 1);
    EXPECT_TRUE(script.allUsed());
}

TEST_F(LossTest, AStoreAndGoodsWithoutAStockRowGetOneHoldingTheWrittenOffQuantity)
{
    // This switch is global and outlives the test, so it is set back at the end. The checks in
    // between are EXPECTs, which carry on after a failure, so a failed one does not skip the
    // reset.
    common::AllowNegativeStock = true;   // the store holds no G3
    TfrmCKLose* form = open<TfrmCKLose>();
    form->bAdd->trigger();
    chooseStore(form, QStringLiteral("S2"), u("原料库"));
    type(form, 0, "GoodsCode", QStringLiteral("G03"));
    type(form, 0, "Quantity", QStringLiteral("2"));
    form->bSave->trigger();
    form->bCheck->trigger();
    // stock() reads 0 where there is no row, so the 2 here and the -2 below show that the audit's
    // postings have a row to stand in.
    EXPECT_EQ(stock("S2", "G3", {}, "LoseQty"), 2);
    EXPECT_EQ(stock("S2", "G3"), -2);
    common::AllowNegativeStock = false;
}

TEST_F(LossTest, TheRefusals)
{
    storeInspection(QStringLiteral("ZJCKCheck"), QStringLiteral("ZJCK001"));
    // No case picks this one. It is the row that the typed number in the last case would hit if
    // its text were read as a condition.
    storeInspection(QStringLiteral("ZJCKCheck"), QStringLiteral("ZJCK002"), 1, 1);   // written off completely
    storeInspection(QStringLiteral("ZJCKCheck"), QStringLiteral("ZJCK003"), 5);      // its line's LoseQty reached Quantity
    const struct {
        const char* what;
        std::function<void(TfrmCKLose*)> act;   // on a new loss of S1
        // The loop only asks whether this is null, which marks the case whose audit succeeds; the
        // text a box must show is queued inside act.
        const char* message;                    // "" any (the stock procedure's)
        bool saved;                             // the loss stays stored
    } cases[] = {
        {"a loss without a store is not saved",
         [&](TfrmCKLose* form) {
             // Clears the store that the loop has just chosen.
             chooseStore(form, {}, {});
             type(form, 0, "GoodsCode", QStringLiteral("G02"));
             refusal(u("请选择报损仓库"));
             EXPECT_FALSE(form->document->saveAction());
         },
         "请选择报损仓库", false},
        {"more than the store holds",
         [&](TfrmCKLose* form) {
             type(form, 0, "GoodsCode", QStringLiteral("G02"));
             type(form, 0, "Quantity", QStringLiteral("9"));
             // Saving 9 of the 8 held goes through; the shortage only comes up when the audit
             // takes the stock out.
             form->bSave->trigger();
             refusal({});
             EXPECT_FALSE(form->document->auditAction());
         },
         "", true},
        {"an inspection written off completely",
         [&](TfrmCKLose* form) {
             form->suiCmbInStoreType->setCurrentText(u("仓库质检单"));
             // Written off since it was picked: the flag is read at the audit.
             pickInspection(form, QStringLiteral("ZJCK001"));
             form->bSave->trigger();
             account.exec("Update ZJCKCheck Set LoseFlag=1 Where OrderNo='ZJCK001'");
             refusal(stocktake::AlreadyLostText);
             EXPECT_FALSE(form->document->auditAction());
             // Put back so that the inspection is again as it was when the loop took its snapshot.
             account.exec("Update ZJCKCheck Set LoseFlag=0 Where OrderNo='ZJCK001'");
         },
         "该单引用了已报损的数据，不能再次报损", true},
        {"an inspection line whose written-off quantity reached its quantity",
         [&](TfrmCKLose* form) {
             form->suiCmbInStoreType->setCurrentText(u("仓库质检单"));
             type(form, 0, "GoodsCode", QStringLiteral("G02"));
             // The link to the inspection is written by hand, in the header and in the line,
             // instead of through the picker. ZJCK003 has LoseFlag 0, so the refusal has to come
             // from its line, where LoseQty 5 has reached Quantity 5.
             form->dtsMain->fieldByName(QStringLiteral("ZJOrderBill")).setAsString(QStringLiteral("ZJCK003"));
             form->dtsDetail->first();
             form->dtsDetail->edit();
             form->dtsDetail->fieldByName(QStringLiteral("OrderBill")).setAsString(QStringLiteral("ZJCK003"));
             form->dtsDetail->fieldByName(QStringLiteral("SerialNoBill")).setAsInteger(1);
             form->bSave->trigger();
             refusal(stocktake::AlreadyLostText);
             EXPECT_FALSE(form->document->auditAction());
         },
         "该单引用了已报损的数据，不能再次报损", true},
        {"a typed inspection number is a value, never SQL",
         [&](TfrmCKLose* form) {
             form->suiCmbInStoreType->setCurrentText(u("仓库质检单"));
             type(form, 0, "GoodsCode", QStringLiteral("G02"));
             // Pasted between quotes, this text would close the literal and add the condition
             // LoseFlag=1, which matches ZJCK002, and the audit would be refused as already
             // written off. Taken as a value it matches no inspection and the audit goes through.
             form->dtsMain->fieldByName(QStringLiteral("ZJOrderBill")).setAsString(QStringLiteral("X' Or LoseFlag=1 Or '1'='"));
             form->bSave->trigger();
             // This loss is audited and not taken back, so the case stays last: after each refused
             // case the loop expects 8 of G2 and nothing written off.
             EXPECT_TRUE(form->document->auditAction()) << "no inspection has that number";
         },
         nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* form = open<TfrmCKLose>();
        form->bAdd->trigger();
        chooseStore(form, QStringLiteral("S1"), u("成品库"));
        // Taken before act, so nothing of this case's loss is stored yet and the state can be
        // compared again once the loss is deleted.
        const testing_support::Ledger before = testing_support::Ledger::snapshot(account.connection());
        c.act(form);
        EXPECT_TRUE(script.allUsed());
        const QString number = form->document->masterOrderNo();
        EXPECT_EQ(account.scalar("Select Count(*) From CKLose Where OrderNo='" + number + "'").toInt(), c.saved ? 1 : 0);
        if (c.message) {
            EXPECT_EQ(account.scalar("Select IsNull(CheckFlag,0) From CKLose Where OrderNo='" + number + "'").toInt(), 0);
            EXPECT_EQ(stock("S1", "G2", {}, "LoseQty"), 0) << "nothing written off";
            EXPECT_EQ(stock("S1", "G2"), 8);
        }
        // Only a loss that was saved and then refused has something to delete; the one refused at
        // the save never reached the table.
        if (c.saved && c.message) {
            // Deleting the refused loss gives its reservation back.
            script.answer(ui::Answer::Yes);
            form->bDeleteOrder->trigger();
            EXPECT_EQ(before.differencesTo(testing_support::Ledger::snapshot(account.connection())), QStringList());
        }
        delete form;
    }
}

TEST_F(LossTest, ASecondRedReversalIsRefusedAndTheRedCopyIsAuditedAndNegative)
{
    TfrmCKLose* form = open<TfrmCKLose>();
    form->bAdd->trigger();
    chooseStore(form, QStringLiteral("S1"), u("成品库"));
    type(form, 0, "GoodsCode", QStringLiteral("G02"));
    type(form, 0, "Quantity", QStringLiteral("2"));
    form->bSave->trigger();
    const QString number = form->CurrentOrderNo;
    form->bCheck->trigger();
    EXPECT_EQ(form->toolButton(form->bRed)->isVisible(), false) << "reached through the document menu only";
    script.answer(ui::Answer::Yes);
    form->bRed->trigger();
    const QString red = form->CurrentOrderNo;
    // An ASSERT, because the checks below would read the original loss if the window had not moved
    // to the red copy.
    ASSERT_NE(red, number);
    // The red copy's amount is -2 at cost 3, so -6.00; it is stored as audited, and its memo names
    // the loss it reverses.
    EXPECT_EQ(account.column("Select Convert(varchar(20),CKAmount)+'|'+Convert(varchar(20),CheckFlag)+'|'+Memo From CKLose Where OrderNo='"
                             + red + "'"),
              QStringList{u("-6.00|1|冲红单据[") + number + "]"});
    EXPECT_EQ(account.scalar("Select Quantity From CKLoseDetail Where OrderNo='" + red + "'").toDouble(), -2);
    auto* again = open<TfrmCKLose>(number);
    EXPECT_FALSE(again->bRed->isEnabled());
    // A window opened before the reversal still offers it: the stored flag refuses.
    script.answer(ui::Answer::Yes).answer(ui::Answer::Ok, u("该单已冲红，不能再次冲红。"));
    // Called directly because the button is disabled in this window. The Yes answers the
    // confirmation and the Ok the refusal that follows it.
    EXPECT_FALSE(again->document->redAction());
    // 8 - 2 + 2 = 8; a second reversal going through would have made it 10.
    EXPECT_EQ(stock("S1", "G2"), 8);
    EXPECT_TRUE(script.allUsed());
}

} // namespace
