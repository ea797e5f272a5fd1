// The whole-store stocktake 仓库盘点单（方法2） with its count sheets
// 盘点数录入单(方法2): 开始盘点 takes the store's goods and book quantities,
// the summary adds the approved sheets per goods and lists the goods
// possibly missed or counted in excess, an unapproved sheet blocks summary
// and audit, the audit posts the stored differences; the sheets' approval
// moves no stock.

#include "StocktakeFixture.h"

#include "framework/documents/DocumentController.h"
#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "support/Screenshots.h"
#include "warehouse/stocktake/CKAllCheck.h"
#include "warehouse/stocktake/CKInputCheck.h"
#include "warehouse/stocktake/StocktakeDialogs.h"
#include "warehouse/stocktake/StocktakePostings.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using stocktake::TfrmCKAllCheck;
using stocktake::TfrmCKInputCheck;
using stocktaketest::u;

namespace {

// Drives the stocktake windows through their buttons against a test account and checks both what
// they show and what the database stores. A test starts a stocktake of store S1, enters count
// sheets for it, sums them into its lines, then audits it and often reverses the audit. Expected
// message boxes and dialogs are queued in the script before the click that raises them, and the
// closing allUsed() check proves that each one appeared. The windows find the shared data through
// order numbers, so a sheet must be saved, and usually approved, before the stocktake can use it.
struct WholeStocktakeTest : stocktaketest::StocktakeFixture {
    void SetUp() override
    {
        StocktakeFixture::SetUp();
        // G4 has a cost of 5 but no stock in S1, so a started stocktake holds lines for G1, G2 and
        // G3 only. G4 enters one by being counted or by being added to it.
        account.exec(u("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,StopFlag) Values('G4','G04','弹簧','个',5,0)"));
    }

    // A saved stocktake of S1 started with its goods.
    template <class Form = TfrmCKAllCheck>
    Form* started()
    {
        // The form type is a parameter so that a subclass with another way of saving can go
        // through the same start.
        auto* form = open<Form>();
        form->bAdd->trigger();
        EXPECT_TRUE(form->suibtCreateGoods->isEnabled());
        // The store has to be chosen before the goods are created, because the button refuses to
        // work on an empty store. The save afterwards gives the count sheets a stored stocktake to
        // choose.
        chooseStore(form, QStringLiteral("S1"), u("成品库"));
        form->suibtCreateGoods->click();
        form->bSave->trigger();
        return form;
    }

    // A count sheet of the stocktake with these counts, saved (and approved).
    QString sheet(const QString& wholeNo, const std::vector<std::pair<const char*, double>>& counts, bool approved)
    {
        auto* form = open<TfrmCKInputCheck>();
        form->bAdd->trigger();
        // If the stocktake is not offered in the list, findText gives -1 and nothing is selected.
        // The check of StoreNo below then fails, as the store comes from the chosen stocktake.
        form->suidbCheckOrderNo->setCurrentIndex(form->suidbCheckOrderNo->findText(wholeNo));
        EXPECT_EQ(form->dtsMain->fieldByName("StoreNo").asString(), QStringLiteral("S1"));
        int row = 0;
        for (const auto& [code, quantity] : counts) {
            type(form, row, "GoodsCode", QString::fromLatin1(code));
            // The row advances only after the quantity is typed, so the code and quantity of one
            // count land on the same line.
            type(form, row++, "Quantity", QString::number(quantity));
        }
        shot(form, 900, 520, QStringLiteral("frmCKInputCheck"));
        form->bSave->trigger();
        EXPECT_FALSE(form->suidbCheckOrderNo->isEnabled()) << "the stocktake is chosen while editing only";
        if (approved)
            form->bCheck->trigger();
        // The order number is that of the count sheet, not of the stocktake, and lets a caller
        // open the same sheet again.
        return form->CurrentOrderNo;
    }

    // The check dialog: its lists and whether it asks for confirmation; the answer.
    void checkDialog(const QString& missed, const QString& excess, bool confirming, bool confirm)
    {
        // The handler runs later, when the window opens its dialog, so it captures the expected
        // texts by value. Capturing them by reference would leave it with arguments that no longer
        // exist.
        script.modal([=](QDialog& frame) {
            // A child widget reports itself visible only once its window is shown, so the frame is
            // shown and its events handled before the confirmation label is examined.
            frame.show();
            QApplication::processEvents();
            auto* check = frame.findChild<stocktake::TfrmAllCheckMsg*>();
            EXPECT_EQ(check->lblStoreName->text(), u("成品库"));
            EXPECT_EQ(check->memMissed->toPlainText(), missed);
            EXPECT_EQ(check->memExcess->toPlainText(), excess);
            EXPECT_EQ(check->lblConfirm1->isVisible(), confirming);
            if (confirming)
                testing_support::saveScreenshot(check, QStringLiteral("frmAllCheckMsg"));
            (confirm ? check->btOK : check->btCancel)->click();
            return confirm ? 1 : 0;
        });
    }

    // Gives a line as book quantity/counted quantity/difference/amount, or a null string when the
    // goods has no line. For example, 15 booked and 16 counted at a cost of 2 reads 15/16/1/2.
    QString line(TfrmCKAllCheck* form, const char* goods)
    {
        const int row = rowOf(form, QString::fromLatin1(goods));
        if (row < 0)
            return {};
        return QStringLiteral("%1/%2/%3/%4")
            .arg(number(form, row, "AccountQuantity"))
            .arg(number(form, row, "RealQuantity"))
            .arg(number(form, row, "Quantity"))
            .arg(number(form, row, "CKAmount"));
    }
};

TEST_F(WholeStocktakeTest, TwoApprovedSheetsAreSummedListedAndAudited)
{
    TfrmCKAllCheck* form = started();
    const QString number = form->CurrentOrderNo;
    EXPECT_EQ(line(form, "G1"), QStringLiteral("15/0/0/0")) << "the book quantity; nothing counted yet";
    EXPECT_EQ(line(form, "G3"), QStringLiteral("5/0/0/0"));
    // Both sheets count G1, while G3 is in neither and G4 is only in the second. This gives one
    // goods to add up, one missed and one in excess.
    sheet(number, {{"G01", 10}, {"G02", 5}}, true);
    const QString second = sheet(number, {{"G01", 6}, {"G04", 2}}, false);

    // An unapproved sheet blocks the summary and the audit.
    const QString unapproved = u("该单的盘点数据录入单(方法2)有单据未审核,请先审核！");
    // The answer is queued for each attempt separately, since the summary and the audit each raise
    // the message themselves.
    script.answer(ui::Answer::Ok, unapproved);
    form->suibtDistrCheck->click();
    script.answer(ui::Answer::Ok, unapproved);
    EXPECT_FALSE(form->document->auditAction());
    EXPECT_EQ(account.scalar("Select IsNull(CheckFlag,0) From CKWholeCheck").toInt(), 0);
    // The sheet is approved in a window of its own while the stocktake window stays open, so the
    // following summary has to look up the approval in the database.
    auto* sheetForm = open<TfrmCKInputCheck>(second);
    sheetForm->bCheck->trigger();

    // The summary, saved with the ordinary save.
    form->bEdit->trigger();
    EXPECT_FALSE(form->suibtCreateGoods->isEnabled());
    // The lists carry record numbers: G3 is the third line, and G4, which has no line yet, gets
    // the next number, 4. The summary only informs, so no confirmation is expected.
    checkDialog(u("     3     垫圈\n"), u("     4     弹簧\n"), false, true);
    form->suibtDistrCheck->click();
    // G1 is counted 10 + 6 = 16 against 15 booked, so the difference is 1, worth 2 at a cost of 2.
    EXPECT_EQ(line(form, "G1"), QStringLiteral("15/16/1/2")) << "the counts of both sheets added";
    // Counted 5 against 8 gives -3, and at a cost of 3 an amount of -9.
    EXPECT_EQ(line(form, "G2"), QStringLiteral("8/5/-3/-9"));
    // A goods without any count is taken as counted 0, so all 5 booked leave at a cost of 4,
    // giving -20.
    EXPECT_EQ(line(form, "G3"), QStringLiteral("5/0/-5/-20")) << "missed: its book stock goes out";
    EXPECT_EQ(line(form, "G4"), QStringLiteral("0/2/2/10")) << "counted in excess: a line of its own";
    // The earlier checks read field values. This one reads the displayed texts, with four decimals
    // for quantities and two for the amount.
    EXPECT_EQ(shownLine(form, rowOf(form, QStringLiteral("G2"))), QStringLiteral("8.0000/5.0000/-3.0000/-9.00"))
        << "at their columns' places";
    shot(form, 980, 640, QStringLiteral("frmCKAllCheck"));
    form->bSave->trigger();

    // The audit checks again; 取 消 stops it.
    const testing_support::Ledger before = testing_support::Ledger::snapshot(account.connection());
    // The excess list is empty this time because the saved summary gave G4 a line. G3 is still
    // listed, as no sheet counts it, and the audit asks for confirmation where the summary did
    // not.
    checkDialog(u("     3     垫圈\n"), {}, true, false);
    EXPECT_FALSE(form->document->auditAction());
    EXPECT_EQ(before.differencesTo(testing_support::Ledger::snapshot(account.connection())), QStringList());
    EXPECT_EQ(line(form, "G4"), QStringLiteral("0/2/2/10")) << "the stored lines shown again";

    testing_support::LedgerSteps steps;
    // The audit step queues its own dialog answer, because every audit of this stocktake asks
    // again and the step has to be repeatable in the round trip check below.
    steps.audit = [&] {
        checkDialog(u("     3     垫圈\n"), {}, true, true);
        form->bCheck->trigger();
        EXPECT_EQ(account.scalar("Select CheckFlag From CKWholeCheck").toInt(), 1);
    };
    steps.unaudit = [&] { form->bUnCheck->trigger(); };
    steps.audit();
    EXPECT_EQ(stock("S1", "G1"), 16);
    // The total of G1 is 16 but the default lot holds only 1: the difference was posted there and
    // the 15 pieces in other lots were left alone.
    EXPECT_EQ(stock("S1", "G1", u("无")), 1) << "goods are counted without lots: the default lot";
    EXPECT_EQ(stock("S1", "G2"), 5);
    EXPECT_EQ(stock("S1", "G3"), 0);
    EXPECT_EQ(stock("S1", "G4"), 2);
    // The audit fills in the end time, and reversing it must set the column back to NULL.
    EXPECT_FALSE(account.scalar("Select EndTime From CKWholeCheck").toString().isEmpty());
    EXPECT_FALSE(form->suibtDistrCheck->isEnabled()) << "no summary once audited";
    steps.unaudit();
    EXPECT_TRUE(account.scalar("Select EndTime From CKWholeCheck").isNull());
    testing_support::expectLedgerRoundTrips(account.connection(), steps);
    EXPECT_TRUE(script.allUsed());
}

// A whole-store count audited after a goods' cost moved: the audit values
// the difference at the cost of that moment, and the window's line, its
// footer and the header's total show what it stored. 螺母 G2: book 8 at 3,
// counted 6: -6.00 when summed up; 8 more at 6 into the other store move its
// cost to 4.5; the audit stores -2 at 4.5 = -9.00, the header -9.00.
TEST_F(WholeStocktakeTest, AnAuditAfterTheCostMovedShowsAndTotalsWhatItStores)
{
    TfrmCKAllCheck* form = started();
    const QString number = form->CurrentOrderNo;
    // Every goods of the stocktake is counted and none besides, so neither the summary nor the
    // audit opens a dialog. Only G2 differs from its book quantity.
    sheet(number, {{"G01", 15}, {"G02", 6}, {"G03", 5}}, true);
    form->bEdit->trigger();
    form->suibtDistrCheck->click();
    form->bSave->trigger();
    ASSERT_EQ(line(form, "G2"), QStringLiteral("8/6/-2/-6"));
    // Confirms the starting point before the cost moves: only G2 has a difference, so the header
    // total equals its -6.
    ASSERT_EQ(account.scalar("Select Amount From CKWholeCheck").toDouble(), -6);

    db::Connection& c = account.connection();
    posting::Line more;
    more.goodsNo = QStringLiteral("G2");
    more.quantity = 8;
    more.price = 6;
    c.beginTrans();
    // The receipt goes into S2, leaving the book quantity in S1 at 8, yet it moves the cost of the
    // goods: (8 × 3 + 8 × 6) / 16 = 4.5.
    posting::postStockMovement(c, {more}, posting::withAccountOptions(QStringLiteral("frmCKInitStore"), QStringLiteral("S2")),
                               posting::Receipt, true);
    c.commitTrans();
    // 垫圈 G3, counted as booked, moves nothing: its cost moving leaves its line as it is.
    account.exec(QStringLiteral("Update JBGoods Set CostPrice=5 Where GoodsNo='G3'"));

    form->bCheck->trigger();
    ASSERT_EQ(account.scalar("Select CheckFlag From CKWholeCheck").toInt(), 1);
    // With a difference of 0 the line keeps its price of 4 although the cost is now 5, which shows
    // that the audit revalues only lines that move stock.
    EXPECT_EQ(account.scalar("Select Convert(varchar(20),CKPrice)+' '+Convert(varchar(20),CKAmount) From CKWholeCheckDetail "
                             "Where GoodsNo='G3'")
                  .toString(),
              QStringLiteral("4.0000 0.00"));
    EXPECT_EQ(account.scalar("Select Convert(varchar(20),CKPrice)+' '+Convert(varchar(20),CKAmount) From CKWholeCheckDetail "
                             "Where GoodsNo='G2'")
                  .toString(),
              QStringLiteral("4.5000 -9.00"));
    EXPECT_EQ(account.scalar("Select Amount From CKWholeCheck").toDouble(), -9) << "the header sums its stored lines";
    EXPECT_EQ(line(form, "G2"), QStringLiteral("8/6/-2/-9"));
    // Row -1 is the footer, and the fourth part of its text is the amount total.
    EXPECT_EQ(shownLine(form, -1).section(QLatin1Char('/'), 3), QStringLiteral("-9.00"));
    // The header data held by the open window must follow the database too, without the document
    // being opened again.
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("Amount")).asFloat(), -9);
    EXPECT_TRUE(script.allUsed());
}

// The stocktake window whose edit-save deletes the stored rows and writes
// every row again.
struct StocktakeWrittenWhole : TfrmCKAllCheck {
    bool DeletesByStandardFrame() const override { return false; }
};

// Two stocktakes get identical edits, one through the ordinary save and one through the save that
// rewrites every row. After each round their stored rows must be equal, so the full rewrite serves
// as the reference result.
TEST_F(WholeStocktakeTest, AnEditedStocktakeStoresTheRowsOfARewriteOfEveryRow)
{
    TfrmCKAllCheck* changed = started();
    TfrmCKAllCheck* rewritten = started<StocktakeWrittenWhole>();
    // The second edit starts from what the first save left shown.
    const auto edit = [&](TfrmCKAllCheck* form, int round) {
        // The first round changes a line, deletes one, adds one and changes the header. The second
        // changes another line and deletes the one the first save added, which works only if that
        // save left the window knowing the row as stored.
        form->bEdit->trigger();
        db::DataSet& lines = *form->dtsDetail;
        if (round == 0) {
            type(form, rowOf(form, QStringLiteral("G2")), "RealQuantity", QStringLiteral("6"));
            // rowOf counts from 0 while record numbers start at 1, hence the added 1.
            lines.setRecNo(rowOf(form, QStringLiteral("G3")) + 1);
            lines.deleteRecord();
            lines.append();
            // G4 has no book quantity, so a count of 2 at a price of 5 must come out as 0/2/2/10.
            // The difference and the amount are not set here and have to follow from the count.
            lines.fieldByName(QStringLiteral("GoodsNo")).setAsString(QStringLiteral("G4"));
            lines.fieldByName(QStringLiteral("GoodsCode")).setAsString(QStringLiteral("G04"));
            lines.fieldByName(QStringLiteral("GoodsName")).setAsString(u("弹簧"));
            lines.fieldByName(QStringLiteral("CKPrice")).setAsFloat(5);
            lines.fieldByName(QStringLiteral("RealQuantity")).setAsFloat(2);
            lines.post();
            form->dtsMain->edit();
            form->dtsMain->fieldByName(QStringLiteral("Memo")).setAsString(u("复盘"));
            form->dtsMain->post();
        } else {
            // 14 counted against 15 booked gives -1, and -2 at a cost of 2. Until now this line
            // had no count, and its difference stayed 0.
            type(form, rowOf(form, QStringLiteral("G1")), "RealQuantity", QStringLiteral("14"));
            lines.setRecNo(rowOf(form, QStringLiteral("G4")) + 1);
            lines.deleteRecord();
        }
        form->bSave->trigger();
    };
    const QStringList shown[] = {{QStringLiteral("15/0/0/0"), QStringLiteral("8/6/-2/-6"), QString(), QStringLiteral("0/2/2/10")},
                                 {QStringLiteral("15/14/-1/-2"), QStringLiteral("8/6/-2/-6"), QString(), QString()}};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        edit(changed, round);
        edit(rewritten, round);
        EXPECT_EQ(storedRows(QStringLiteral("CKWholeCheckDetail"), changed->CurrentOrderNo),
                  storedRows(QStringLiteral("CKWholeCheckDetail"), rewritten->CurrentOrderNo));
        EXPECT_EQ(storedRows(QStringLiteral("CKWholeCheck"), changed->CurrentOrderNo),
                  storedRows(QStringLiteral("CKWholeCheck"), rewritten->CurrentOrderNo));
        // A newly opened window reads the stored document, so the comparison does not depend on
        // what the editing window still holds. The null strings stand for lines that must be gone.
        auto* stored = open<TfrmCKAllCheck>(changed->CurrentOrderNo);
        EXPECT_EQ((QStringList{line(stored, "G1"), line(stored, "G2"), line(stored, "G3"), line(stored, "G4")}), shown[round]);
        EXPECT_EQ(stored->dtsMain->fieldByName(QStringLiteral("Memo")).asString(), u("复盘"));
    }
    EXPECT_TRUE(script.allUsed());
}

// A save that fails after the changed rows were written rolls them back and
// leaves them to the next save.
TEST_F(WholeStocktakeTest, AnEditedStocktakeWhoseSaveFailedStoresEveryChangeWithTheNextSave)
{
    TfrmCKAllCheck* form = started();
    form->bEdit->trigger();
    // A changed line and a changed header are both pending when the save fails, so the test covers
    // the rollback of either table and their being written again later.
    type(form, rowOf(form, QStringLiteral("G2")), "RealQuantity", QStringLiteral("6"));
    form->dtsMain->edit();
    form->dtsMain->fieldByName(QStringLiteral("Memo")).setAsString(u("复盘"));
    form->dtsMain->post();
    db::DataSet& lines = *form->dtsDetail;
    {
        // With the handler of GoodsCode detached, the unknown code goes into the line as plain
        // data, and the goods is first rejected by the save. The handler returns at the end of the
        // block.
        framework::FieldHandlers::Detached quiet(*form->lineHandlers, {QStringLiteral("GoodsCode")});
        lines.append();
        lines.fieldByName(QStringLiteral("GoodsNo")).setAsString(QStringLiteral("G9"));
        lines.fieldByName(QStringLiteral("GoodsCode")).setAsString(QStringLiteral("G09"));
        lines.post();
    }
    script.answer(ui::Answer::Ok);   // goods G9 does not exist
    form->bSave->trigger();
    // The window must stay in edit mode, otherwise the user could not correct the line and save
    // again.
    EXPECT_EQ(form->EditMode, framework::EditingMode);
    // Three rows are those of G1, G2 and G3 from the first save; the line of G9 must not be among
    // them.
    EXPECT_EQ(storedRows(QStringLiteral("CKWholeCheckDetail"), form->CurrentOrderNo).size(), 3);
    EXPECT_TRUE(account.scalar("Select Memo From CKWholeCheck").toString().isEmpty()) << "nothing stored";

    lines.setRecNo(rowOf(form, QStringLiteral("G9")) + 1);
    lines.deleteRecord();
    // Only the bad line was removed. G2 and the memo are not touched again, so they reach the
    // database only if the failed save left them marked as changed.
    form->bSave->trigger();
    auto* stored = open<TfrmCKAllCheck>(form->CurrentOrderNo);
    EXPECT_EQ(line(stored, "G2"), QStringLiteral("8/6/-2/-6"));
    EXPECT_EQ(stored->dtsMain->fieldByName(QStringLiteral("Memo")).asString(), u("复盘"));
    EXPECT_TRUE(script.allUsed());
}

TEST_F(WholeStocktakeTest, WithoutApprovedSheetsNothingIsSummedNorAudited)
{
    // The stocktake itself is saved and complete here; what it lacks is a count sheet, and both
    // the summary and the audit must name that as the reason.
    TfrmCKAllCheck* form = started();
    script.answer(ui::Answer::Ok, u("没有找到该单的盘点数据录入单(方法2),请先录入盘点数据！"));
    form->suibtDistrCheck->click();
    script.answer(ui::Answer::Ok, u("没有找到该单的盘点数据录入单(方法2),请先录入盘点数据！"));
    EXPECT_FALSE(form->document->auditAction());
    // Opened without an order number, the window shows no document, and the summary has to refuse
    // before it looks for sheets.
    auto* none = open<TfrmCKAllCheck>();
    script.answer(ui::Answer::Ok, u("空单不能进行盘点数据的汇总！"));
    none->suibtDistrCheck->click();
    auto* fresh = open<TfrmCKAllCheck>();
    // A new document has no store yet, so the creation of its goods is stopped with a message.
    fresh->bAdd->trigger();
    script.answer(ui::Answer::Ok, u("盘点仓库不能为空！"));
    fresh->suibtCreateGoods->click();
    EXPECT_TRUE(script.allUsed());
}

TEST_F(WholeStocktakeTest, ACountSheetsApprovalMovesNoStockAndItsRedEntryChangesNothing)
{
    TfrmCKAllCheck* form = started();
    const QString number = sheet(form->CurrentOrderNo, {{"G02", 3}}, false);
    auto* sheetForm = open<TfrmCKInputCheck>(number);
    testing_support::LedgerSteps steps;
    steps.audit = [&] { sheetForm->bCheck->trigger(); };
    steps.unaudit = [&] { sheetForm->bUnCheck->trigger(); };
    // The snapshot is taken before the first approval and compared after two full rounds, a third
    // approval and the red entry, so a movement left by any of them would show.
    const testing_support::Ledger before = testing_support::Ledger::snapshot(account.connection());
    // The second round checks that a sheet whose approval was reversed can be approved again with
    // the same result.
    for (int round = 0; round < 2; ++round) {
        steps.audit();
        EXPECT_EQ(account.scalar("Select CheckFlag From CKSaveCheck").toInt(), 1);
        // With true as the last argument the counts come from approved sheets: G2 is found with 3
        // now, and the result is empty once the approval is reversed.
        const stocktake::SheetCounts counts = stocktake::sheetCounts(account.connection(), form->CurrentOrderNo, true);
        ASSERT_TRUE(counts.find(QStringLiteral("G2")));
        EXPECT_EQ(*counts.find(QStringLiteral("G2")), 3);
        steps.unaudit();
        EXPECT_TRUE(stocktake::sheetCounts(account.connection(), form->CurrentOrderNo, true).empty());
    }
    steps.audit();
    sheetForm->bRed->trigger();
    EXPECT_EQ(account.scalar("Select Count(*) From CKSaveCheck").toInt(), 1) << "no red copy";
    EXPECT_EQ(before.differencesTo(testing_support::Ledger::snapshot(account.connection())), QStringList());
    // Validation of a sheet without its stocktake.
    auto* empty = open<TfrmCKInputCheck>();
    empty->bAdd->trigger();
    // The sheet has a line, so it is refused for its missing stocktake number rather than for
    // having no content.
    type(empty, 0, "GoodsCode", QStringLiteral("G02"));
    script.answer(ui::Answer::Ok, u("盘点单号不能为空！"));
    EXPECT_FALSE(empty->document->saveAction());
    EXPECT_TRUE(script.allUsed());
}

TEST_F(WholeStocktakeTest, TheAuditListsGoodsCountedSinceTheSummaryAfterTheStoredLinesAndPostsOnlyThoseLines)
{
    TfrmCKAllCheck* form = started();
    // The counts give differences of 1, 0 and -1, so the audit has something to post in both
    // directions.
    sheet(form->CurrentOrderNo, {{"G01", 16}, {"G02", 8}, {"G03", 4}}, true);
    form->bEdit->trigger();
    form->suibtDistrCheck->click();   // nothing missed nor in excess: no dialog
    form->bSave->trigger();
    // This sheet is approved after the summary was saved, so G4 has a count but no stored line
    // when the audit runs.
    sheet(form->CurrentOrderNo, {{"G04", 2}}, true);

    testing_support::LedgerSteps steps;
    steps.audit = [&] {
        // G4 gets number 4 because it is listed after the three stored lines. Confirming accepts
        // the warning without including the goods in the posting.
        checkDialog({}, u("     4     弹簧\n"), true, true);
        form->bCheck->trigger();
    };
    steps.unaudit = [&] { form->bUnCheck->trigger(); };
    steps.audit();
    EXPECT_EQ(account.scalar("Select CheckFlag From CKWholeCheck").toInt(), 1);
    EXPECT_EQ(line(form, "G3"), QStringLiteral("5/4/-1/-4")) << "the stored lines shown";
    EXPECT_EQ(line(form, "G4"), QString()) << "the check adds no line to what is posted";
    EXPECT_EQ(stock("S1", "G1"), 16);
    EXPECT_EQ(stock("S1", "G2"), 8);
    EXPECT_EQ(stock("S1", "G3"), 4);
    // G3 lies in the default lot, so its difference of -1 reduces that lot from 5 to 4, unlike G1,
    // whose stock sits in other lots.
    EXPECT_EQ(stock("S1", "G3", u("无")), 4);
    EXPECT_EQ(stock("S1", "G4"), 0);
    steps.unaudit();
    testing_support::expectLedgerRoundTrips(account.connection(), steps);
    EXPECT_TRUE(script.allUsed());
}

// The audit posts the lines as stored: a summary left unsaved is dropped
// first, and lines another program wrote after the window showed them are
// read again and posted as they are stored.
TEST_F(WholeStocktakeTest, TheAuditPostsTheStoredLinesAsTheyAreStored)
{
    for (const bool otherProgram : {false, true}) {
        SCOPED_TRACE(otherProgram ? "a line written by another program" : "a summary left unsaved");
        // Each case gets its own stocktake and window. The audit is reversed at the end of a case,
        // so the next one starts from the same stock.
        TfrmCKAllCheck* form = started();
        sheet(form->CurrentOrderNo, {{"G01", 16}, {"G02", 8}, {"G03", 4}}, true);
        const auto stockOfG1 = [&] {
            return account.scalar(QStringLiteral("Select Sum(Quantity) From CKCurrStore Where GoodsNo='G1'")).toDouble();
        };
        const double stockBefore = stockOfG1();
        if (otherProgram) {
            // Only the count and the difference are changed, the stored amount is not. The amount
            // of 10 expected later must therefore come from the audit, as 5 × 2.
            account.exec(QStringLiteral("Update CKWholeCheckDetail Set RealQuantity=20,Quantity=5 Where GoodsNo='G1'"));
        } else {
            // The summary is run without entering edit mode or saving, so the difference of 1
            // exists in the window while the database still holds 0.
            form->suibtDistrCheck->click();
            ASSERT_EQ(line(form, "G1"), QStringLiteral("15/16/1/2")) << "summed in the window only";
        }
        form->bCheck->trigger();
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(account.scalar(QStringLiteral("Select CheckFlag From CKWholeCheck Where OrderNo='%1'").arg(form->CurrentOrderNo)).toInt(),
                  1);
        // The unsaved summary would have moved 1, so 0 proves that it was dropped, and 5 proves
        // that the changed row was read again.
        EXPECT_EQ(stockOfG1() - stockBefore, otherProgram ? 5.0 : 0.0) << "the stored difference posted";
        EXPECT_EQ(line(form, "G1"), otherProgram ? QStringLiteral("15/20/5/10") : QStringLiteral("15/0/0/0"))
            << "the stored line shown, valued by the audit at its cost of 2";
        form->bUnCheck->trigger();
        EXPECT_EQ(stockOfG1(), stockBefore);
        delete form;
    }
}

// A window that saved the summary holds what it wrote and posts it without
// reading it again; another program's save after it (its own save time,
// counts moved between lines with the same totals) is read and posted, and
// a change that bypasses the saves is refused, never posted unseen.
TEST_F(WholeStocktakeTest, TheAuditAfterTheWindowsSaveSeesAnotherProgramsChange)
{
    enum class Other { None, Saved, Unstamped };
    // None leaves the stored rows alone, Saved changes them together with the save time, and
    // Unstamped changes the rows but leaves the save time as it was.
    for (const Other other : {Other::None, Other::Saved, Other::Unstamped}) {
        SCOPED_TRACE(int(other));
        TfrmCKAllCheck* form = started();
        sheet(form->CurrentOrderNo, {{"G01", 16}, {"G02", 8}, {"G03", 5}}, true);
        form->bEdit->trigger();
        form->suibtDistrCheck->click();
        form->bSave->trigger();
        ASSERT_EQ(line(form, "G1"), QStringLiteral("15/16/1/2"));
        const auto stockOf = [&](const char* goods) {
            return account.scalar(QStringLiteral("Select Sum(Quantity) From CKCurrStore Where StoreNo='S1' And GoodsNo='%1'")
                                      .arg(QLatin1String(goods)))
                .toDouble();
        };
        const double g1 = stockOf("G1"), g2 = stockOf("G2");
        if (other != Other::None) {
            // G1 goes from 16 to 20 and G2 from 8 to 4, so the counts still add up to the same
            // total and the differences still sum to 1. Comparing totals alone would not reveal
            // the change.
            account.exec(QStringLiteral("Update CKWholeCheckDetail Set RealQuantity=20,Quantity=5 Where GoodsNo='G1'"));
            account.exec(QStringLiteral("Update CKWholeCheckDetail Set RealQuantity=4,Quantity=-4 Where GoodsNo='G2'"));
        }
        // The new time tells the window that the document was saved elsewhere, so it reads the
        // lines again instead of posting the ones it holds.
        if (other == Other::Saved)
            account.exec(QStringLiteral("Update CKWholeCheck Set BeginTime='2020-01-02 08:00:00'"));
        if (other == Other::Unstamped)
            script.answer(ui::Answer::Ok, u("该单据已被其他用户修改，请刷新后再操作。"));
        form->bCheck->trigger();
        EXPECT_TRUE(script.allUsed());
        const bool audited = other != Other::Unstamped;
        EXPECT_EQ(account.scalar(QStringLiteral("Select CheckFlag From CKWholeCheck Where OrderNo='%1'").arg(form->CurrentOrderNo)).toInt(),
                  audited ? 1 : 0);
        const bool moved = other != Other::None;
        // A refused audit moves nothing, a reread one posts the new difference of 5, and an
        // undisturbed one posts the window's own difference of 1.
        EXPECT_EQ(stockOf("G1") - g1, !audited ? 0.0 : moved ? 5.0 : 1.0);
        EXPECT_EQ(stockOf("G2") - g2, audited && moved ? -4.0 : 0.0);
        // After the refusal the window shows the changed row with its old amount of 2, because no
        // audit has valued it. After the reread the amount is 5 × 2 = 10.
        EXPECT_EQ(line(form, "G1"), !audited ? QStringLiteral("15/20/5/2") : moved ? QStringLiteral("15/20/5/10") : QStringLiteral("15/16/1/2"))
            << "the stored line shown, valued by its audit at its cost of 2";
        if (audited)
            form->bUnCheck->trigger();
        EXPECT_EQ(stockOf("G1"), g1);
        delete form;
    }
}

// The summary after 修改 keeps the lines shown only when they are the
// stored ones: a line another program added or changed since is read before
// the counts go in. A count stored under the goods number in other letters
// counts for that goods, in the summary and in the audit's check.
TEST_F(WholeStocktakeTest, TheSummaryAfterEditingSeesAnotherProgramsLineAndCountsAGoodsUnderAnyLetterCase)
{
    TfrmCKAllCheck* form = started();
    const QString number = form->CurrentOrderNo;
    const QString counts = sheet(number, {{"G01", 16}, {"G02", 8}, {"G03", 5}, {"G04", 2}}, true);
    // The row is written after the window loaded its lines, so the summary can find it only by
    // reading the database again. Without that, G4 would be reported as counted in excess.
    account.exec(QStringLiteral("Insert Into CKWholeCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,BaseUnit,"
                                "AccountQuantity,Quantity,CKPrice) Values('%1',99,'G4','G04','%2','个',0,0,5)")
                     .arg(number, u("弹簧")));
    // The count is added straight to the approved sheet under g2. Together with the 8 under G2 it
    // makes 9, so the difference is 1, worth 3.
    account.exec(QStringLiteral("Insert Into CKSaveCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('%1',99,'g2',1)").arg(counts));

    form->bEdit->trigger();
    form->suibtDistrCheck->click();   // nothing missed nor in excess: no dialog
    EXPECT_EQ(line(form, "G4"), QStringLiteral("0/2/2/10")) << "the other program's line, counted";
    EXPECT_EQ(line(form, "G2"), QStringLiteral("8/9/1/3")) << "both counts of G2";
    form->bSave->trigger();
    // Summed again, a line keeping its count gets the difference that follows it.
    account.exec(QStringLiteral("Update CKWholeCheckDetail Set Quantity=0,CKAmount=0 Where GoodsNo='G1'"));
    // The count of G1 is still 16, but its stored difference was set to 0. The summary must work
    // out the difference again even where the count did not change, giving 1 and an amount of 2.
    form->bEdit->trigger();
    form->suibtDistrCheck->click();
    EXPECT_EQ(line(form, "G1"), QStringLiteral("15/16/1/2"));
    form->bSave->trigger();
    form->bCheck->trigger();   // the check finds nothing missed nor in excess either
    EXPECT_EQ(account.scalar(QStringLiteral("Select CheckFlag From CKWholeCheck Where OrderNo='%1'").arg(number)).toInt(), 1);
    EXPECT_EQ(stock("S1", "G1"), 16);
    EXPECT_EQ(stock("S1", "G2"), 9);
    EXPECT_EQ(stock("S1", "G4"), 2);
    EXPECT_TRUE(script.allUsed());
}

TEST(CheckListEntry, PadsTheRecordNumberToSixCharacters)
{
    // The number is left-aligned in six characters after five spaces: 1 is followed by five
    // spaces, 99999 by one and 123456 by none, so the names line up.
    const struct {
        int recordNo;
        const char* expected;
    } cases[] = {{1, "     1     甲\n"}, {99999, "     99999 甲\n"}, {123456, "     123456甲\n"}};
    for (const auto& c : cases)
        EXPECT_EQ(stocktake::checkListEntry(c.recordNo, u("甲")), u(c.expected)) << c.recordNo;
}

TEST_F(WholeStocktakeTest, WithNothingMissedOrInExcessTheAuditAsksNothingAndAnUnsummedOnePostsNoDifference)
{
    TfrmCKAllCheck* form = started();
    // G2 is counted 7 against 8 booked. The check looks for goods without a count or without a
    // line, not for differing counts, so the audit asks nothing.
    sheet(form->CurrentOrderNo, {{"G01", 15}, {"G02", 7}, {"G03", 5}}, true);
    const testing_support::Ledger before = testing_support::Ledger::snapshot(account.connection());
    form->bCheck->trigger();
    EXPECT_EQ(account.scalar("Select CheckFlag From CKWholeCheck").toInt(), 1);
    EXPECT_EQ(before.differencesTo(testing_support::Ledger::snapshot(account.connection())), QStringList())
        << "the differences stored at 开始盘点 are 0";
    // After the reversal the same stocktake is summed and saved. The difference of -1 is then
    // stored, and the second audit brings G2 down to 7.
    form->bUnCheck->trigger();
    form->bEdit->trigger();
    form->suibtDistrCheck->click();
    form->bSave->trigger();
    form->bCheck->trigger();
    EXPECT_EQ(stock("S1", "G2"), 7);
    EXPECT_EQ(stock("S1", "G1"), 15);
    EXPECT_TRUE(script.allUsed());
}

} // namespace

// The sheets' counts summed per goods as the server compares goods numbers,
// over enough goods that the table of places grows several times.
TEST(SheetCountsTest, SumsPerGoodsAsTheServerComparesTheirNumbers)
{
    stocktake::SheetCounts counts;
    EXPECT_TRUE(counts.empty());
    EXPECT_EQ(counts.find(u("G1")), nullptr);
    // Letter case and trailing spaces do not separate goods: G1 adds up to 2 + 3 = 5, 螺钉A to 1 + 4
    // = 5, and the empty and blank numbers together to 8.
    const std::pair<const char*, double> added[] = {
        {"G1", 2}, {"g1  ", 3}, {"螺钉A", 1}, {"螺钉a ", 4}, {"", 7}, {"  ", 1}, {"G10", 5},
    };
    for (const auto& [goods, quantity] : added)
        counts.add(u(goods), quantity);
    for (int n = 0; n < 5000; ++n)
        counts.add(QStringLiteral("X%1").arg(n), n);
    // X0 was added with a count of 0 and must still be found. That is why find returns a pointer:
    // null means not counted, which differs from a count of zero.
    const std::pair<const char*, double> found[] = {
        {"G1", 5}, {"g1", 5}, {"G1 ", 5}, {"螺钉A", 5}, {"螺钉a", 5}, {"", 8}, {"G10", 5}, {"x4999", 4999}, {"X0", 0},
    };
    for (const auto& [goods, quantity] : found) {
        const double* count = counts.find(u(goods));
        ASSERT_NE(count, nullptr) << goods;
        EXPECT_EQ(*count, quantity) << goods;
    }
    // A shorter or longer number does not match, and a leading space counts as part of the number,
    // unlike a trailing one.
    for (const char* missing : {"G", "G100", " G1", "X5000", "螺钉"})
        EXPECT_EQ(counts.find(u(missing)), nullptr) << missing;
    // The 5003 are G1, 螺钉A, G10 and the 5000 X numbers. The blank number can be looked up but is
    // left out of this count.
    EXPECT_EQ(counts.goodsCount(), 5003u) << "the blank number names no goods";

    // Every goods counted found by a line, the blank one aside.
    stocktake::CountedGoods lines(counts);
    // G1 is asked for twice in different letters and the blank number once. Neither may count as a
    // further goods found, or the total would be reached while X4999 still has no line.
    for (const char* goods : {"G1", "g1", "螺钉A", "G10", ""})
        lines.ofLine(u(goods));
    for (int n = 0; n < 4999; ++n)
        lines.ofLine(QStringLiteral("x%1").arg(n));
    EXPECT_TRUE(lines.anyWithoutLine());
    // ofLine returns the count and also marks the goods as having a line, so this lookup of the
    // last one left turns the answer below to false.
    EXPECT_EQ(*lines.ofLine(u("X4999 ")), 4999);
    EXPECT_FALSE(lines.anyWithoutLine());
}
