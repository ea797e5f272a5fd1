// The document base on the fixture document: opening, the modes and their
// actions, adding 30 lines, the save in one transaction with a JBBill number,
// the duplicate number, delete, closing with unsaved changes and sorting.

#include "DocumentTestFixture.h"
#include "common/AccountUpgrade.h"
#include "support/Screenshots.h"
#include "platform/ui/DataGrid.h"

#include <QHeaderView>
#include <QMdiSubWindow>

#include <QLineEdit>

using namespace documents_test;

namespace {

// Drives the fixture's document window through its actions and compares three places after each
// step: the window's datasets and controls, the rows stored in the account, and the user log.
// Stored documents come from store() and are shown with open(), while newDocument() gives a window
// in NewMode with some lines already typed. An action is triggered as the user would do it, and
// where a message box is expected a ScriptedDialogs is set up beforehand to answer it. The two
// lists here name the actions expected to be enabled while browsing and while editing.
const QStringList BrowseEmpty = {"bAdd", "bEdit", "bDeleteOrder", "bCheck", "bCopy", "bQuery", "bPrint", "bExcel",
                                  "bQuit", "bFirOrder", "bPreOrder", "bNextOrder", "bLastOrder"};
// Compared as a whole QStringList, so a missing name, an extra one or another order fails the
// test. bCopy, bExcel and bQuit stand in both lists, so they stay enabled through a change of
// mode.
const QStringList Editing = {"bDeleteLine", "bCancel", "bSave", "bCopy", "bExcel", "bQuit"};

struct DocumentBase : DocumentFixture {};

} // namespace

TEST_F(DocumentBase, OpensEmptyOrByNumberWithTheTemplatesColumns)
{
    store(QStringLiteral("TS001"), 3);
    // Three ways to open: without a number, with a number nothing is stored under, and with a
    // stored one. The unknown TS404 must look just like the empty window, with no master row and
    // no lines, instead of raising an error.
    struct Case {
        QString number;
        int masterRows;
        int lines;
    } cases[] = {{QString(), 0, 0}, {QStringLiteral("TS404"), 0, 0}, {QStringLiteral("TS001"), 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        TfrmTstOrder* form = open(c.number);
        EXPECT_EQ(form->EditMode, framework::BrowseMode);
        EXPECT_EQ(form->dtsMain->recordCount(), c.masterRows);
        EXPECT_GE(form->dtsMain->fieldIndex(QStringLiteral("HasRed")), 0) << "an empty master keeps the columns";
        EXPECT_EQ(form->dtsDetail->recordCount(), c.lines);
        EXPECT_EQ(form->MainKeyField, QStringLiteral("OrderNo"));
        // The box follows the master row and not the request: for TS404 it stays empty, although
        // request().orderNo still holds TS404 at the end of the loop.
        EXPECT_EQ(form->dbOrderNo->text(), c.masterRows ? c.number : QString());
        EXPECT_EQ(enabledActions(*form), BrowseEmpty);
        EXPECT_TRUE(form->dbgDetail->isReadOnly());
        EXPECT_TRUE(form->dbOrderNo->isReadOnly() || !form->dbOrderNo->isEnabled());
        // The grid shows the template's visible columns and sums its footer columns.
        const int amount = form->dbgDetail->columnOfField(QStringLiteral("Amount"));
        // Stops here when the column is missing, since the index is used for the footer text
        // below.
        ASSERT_GE(amount, 0);
        EXPECT_TRUE(form->dbgDetail->isFooterVisible());
        // A stored line has the Amount 10, so three lines give a footer of 30, and an empty
        // document gives 0.
        EXPECT_EQ(form->dbgDetail->footerText(amount).toDouble(), c.lines ? 30.0 : 0.0);
        EXPECT_EQ(form->request().orderNo, c.number) << "the window keeps what it was opened with";
    }
}

TEST_F(DocumentBase, AddGivesThirtyLinesAndSaveStoresTheTypedOnesUnderATakenNumber)
{
    TfrmTstOrder* form = newDocument(2);
    EXPECT_EQ(form->EditMode, framework::NewMode);
    EXPECT_EQ(form->dtsDetail->recordCount(), 30);
    EXPECT_EQ(enabledActions(*form), Editing);
    EXPECT_FALSE(form->dbgDetail->isReadOnly());
    // A braced list in a range-for needs one element type, so the two derived edits are cast to
    // QLineEdit* to match lbleStatus.
    for (const QLineEdit* audit : {form->lbleStatus, static_cast<QLineEdit*>(form->suidbCheckMan), static_cast<QLineEdit*>(form->dbCheckDate)})
        EXPECT_TRUE(audit->isReadOnly()) << audit->objectName().toStdString() << " is the document's, not typed";
    const QString preview = form->dbOrderNo->text();
    // The number is made of the prefix TS, the day 20240305 and a four-digit counter, which is the
    // JBBill BillLine plus one: BillLine is still 0, so the preview ends in 0001.
    EXPECT_EQ(preview, QStringLiteral("TS20240305-0001"));
    EXPECT_EQ(count("Select BillLine From JBBill Where BillName='TstOrder'"), 0) << "adding only previews";

    form->bSave->trigger();

    EXPECT_EQ(form->EditMode, framework::NewMode) << "kept until the next add, edit or cancel";
    EXPECT_EQ(form->CurrentOrderNo, preview);
    EXPECT_EQ(count("Select BillLine From JBBill Where BillName='TstOrder'"), 1);
    EXPECT_EQ(account.column("Select OrderNo From TstOrder"), QStringList{preview});
    EXPECT_EQ(account.scalar("Select Amount From TstOrder").toDouble(), 7.5) << "the lines' sum";
    // Two rows are stored although the window held 30 lines: the 28 blank ones are left out of the
    // save.
    EXPECT_EQ(account.column("Select GoodsNo From TstOrderDetail Where OrderNo='TS20240305-0001' Order By SerialNo"),
              (QStringList{"G1", "G2"}));
    EXPECT_EQ(form->dtsDetail->recordCount(), 30) << "padded again after the save";
    // EditMode is still NewMode here, yet the browse actions are enabled. The mode alone therefore
    // does not tell whether there is unsaved work.
    EXPECT_EQ(enabledActions(*form), BrowseEmpty);
    EXPECT_EQ(logLines(), QStringList{u("新增[测试单]完毕,单据编号为(TS20240305-0001)")});

    // Edit and save again: the stored rows are replaced, the number kept.
    form->bEdit->trigger();
    EXPECT_EQ(form->EditMode, framework::EditingMode);
    EXPECT_TRUE(form->dbOrderNo->isReadOnly());
    // typeLine counts from 0, so index 2 is the third line, the first blank one after G1 and G2.
    form->typeLine(2, QStringLiteral("G3"), u("商品3"), 4, 1);
    form->bSave->trigger();
    // The count runs over the whole table: 3 shows that the two old rows were replaced, where
    // adding the three lines to them would give 5.
    EXPECT_EQ(count("Select Count(*) From TstOrderDetail"), 3);
    EXPECT_EQ(count("Select Count(*) From TstOrder"), 1);
    EXPECT_EQ(count("Select BillLine From JBBill Where BillName='TstOrder'"), 1);
    EXPECT_EQ(logLines().last(), u("修改[测试单]完毕,单据编号为(TS20240305-0001)"));
}

// The save writes the columns the tables have now: a column dropped from
// the lines while the window holds it is left out of the next save.
TEST_F(DocumentBase, ASaveLeavesOutAColumnDroppedWhileTheWindowIsOpen)
{
    TfrmTstOrder* form = newDocument(1);
    form->bSave->trigger();
    // The window was opened before this and its datasets still hold Memo, so the next save has to
    // look at the table's present columns.
    account.exec("Alter Table TstOrderDetail Drop Column Memo");
    form->bAdd->trigger();
    form->typeLine(0, QStringLiteral("G2"), u("商品2"), 1, 2.5);
    form->bSave->trigger();
    EXPECT_EQ(form->EditMode, framework::NewMode);
    // Each of the two documents has one line. Ordered by number, the first save's G1 comes before
    // the G2 of the second.
    EXPECT_EQ(account.column("Select GoodsNo From TstOrderDetail Order By OrderNo"), (QStringList{"G1", "G2"}));
}

TEST_F(DocumentBase, AFailedSaveWritesNothingKeepsTheModeAndTheTypedLines)
{
    // Each case takes a new document with two typed lines, spoils the save through arrange, and
    // names the message, the logged reason and the counter expected afterwards. An empty logReason
    // means that the end of the log line is not compared.
    struct Case {
        const char* name;
        std::function<void(TfrmTstOrder&)> arrange;
        QString shown;     // the message box
        QString logReason; // the reason of the log line
        int counter;       // the JBBill counter afterwards
    } cases[] = {
        {"a failure after the rows were inserted rolls them back",
         [](TfrmTstOrder& f) { f.saveAdditions = [](const QString&) { throw std::runtime_error("marks can't be set"); }; },
         u("单据保存失败！失败原因：marks can't be set"), u("marks can't be set"), 1},
        {"the number someone else stored is a duplicate",
         [this](TfrmTstOrder&) { store(QStringLiteral("TS20240305-0001"), 1); },
         u("单据保存失败！失败原因：单号不允许重复，而您输入的单号已经存在。"), QString(), 1},
        {"validation stops before a number is taken",
         [](TfrmTstOrder& f) { f.validationError = u("请输入供应商！"); }, u("请输入供应商！"), u("请输入供应商！"), 0},
        {"a write naming a column an account not yet upgraded lacks says so, not the column",
         [this](TfrmTstOrder& f) {
             // Set inside arrange of the last case, so the cases before it save without it. With
             // it set, the failed write to StockMoved must be reported as an account waiting for
             // its upgrade.
             common::SetAccountAwaitsUpgrade(true);
             f.saveAdditions = [this](const QString& no) {
                 account.exec(QStringLiteral("Update TstOrder Set StockMoved=Null Where OrderNo='%1'").arg(no));
             };
         },
         u("单据保存失败！失败原因：本帐套尚未升级，请由系统管理员登录升级后再操作。"), QString(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        account.exec("Delete From TstOrder");
        account.exec("Delete From TstOrderDetail");
        // The cases share one account, so the counter goes back to 0 and each new document
        // previews TS20240305-0001. The duplicate case relies on this, because it stores that very
        // number by hand.
        account.exec("Update JBBill Set BillLine=0, BillDate=Null Where BillName='TstOrder'");
        account.exec("Delete From XTUserLog");
        TfrmTstOrder* form = newDocument(2);
        c.arrange(*form);
        // Counted after arrange: the duplicate case has already stored one document with one line,
        // the others none. The failed save must leave exactly these rows, hence the 1 or 0 detail
        // rows expected below.
        const int storedBefore = count("Select Count(*) From TstOrder");
        testing_support::ScriptedDialogs script;
        script.answer(ui::Answer::Ok, c.shown);
        form->bSave->trigger();
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(count("Select Count(*) From TstOrder"), storedBefore);
        EXPECT_EQ(count("Select Count(*) From TstOrderDetail"), storedBefore ? 1 : 0);
        // The counter stays at 1 even where the inserted rows were rolled back, so a failed save
        // leaves a gap in the numbers. Validation fails before the counter is touched and leaves
        // it at 0.
        EXPECT_EQ(count("Select BillLine From JBBill Where BillName='TstOrder'"), c.counter) << "a taken number is not given back";
        EXPECT_EQ(form->EditMode, framework::NewMode);
        EXPECT_TRUE(form->bSave->isEnabled());
        EXPECT_EQ(form->dtsDetail->recordCount(), 30);
        // fieldByName reads the current record, so the cursor is moved to the first typed line
        // before its name is compared.
        form->dtsDetail->first();
        EXPECT_EQ(form->dtsDetail->fieldByName("GoodsName").asString(), u("商品1"));
        // Stops the test when there is no log line, since element 0 is read next.
        ASSERT_EQ(logLines().size(), 1);
        EXPECT_TRUE(logLines()[0].startsWith(u("新增[测试单]发生错误,单据编号为(")));
        if (!c.logReason.isEmpty())
            EXPECT_TRUE(logLines()[0].endsWith(u("),原因:") + c.logReason)) << logLines()[0].toStdString();
        delete form;
    }
}

TEST_F(DocumentBase, ALineWithTypedContentButNoGoodsIsRefusedByItsNumberNotDropped)
{
    TfrmTstOrder* form = newDocument(1);
    form->typeLine(2, QString(), u("没选中的商品"), 3, 4);   // the goods text stayed, no goods key
    testing_support::ScriptedDialogs script;
    script.answer(ui::Answer::Ok, u("第3行"));
    form->bSave->trigger();
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(count("Select Count(*) From TstOrder"), 0);
    // A counter of 0 shows that the refusal comes before a number is taken.
    EXPECT_EQ(count("Select BillLine From JBBill Where BillName='TstOrder'"), 0);
    EXPECT_EQ(form->EditMode, framework::NewMode);
    // setRecNo counts from 1, so record 3 is the line typed at index 2.
    form->dtsDetail->setRecNo(3);
    EXPECT_EQ(form->dtsDetail->fieldByName("GoodsName").asString(), u("没选中的商品"));
    EXPECT_EQ(form->dtsDetail->recordCount(), 30);

    // Emptied, the line is a blank line again and the save goes through.
    form->dtsDetail->edit();
    // The goods key was never set, so clearing the name and the figures is enough to make the line
    // blank.
    for (const char* f : {"GoodsName", "Quantity", "Price", "Amount"})
        form->dtsDetail->fieldByName(f).clear();
    form->dtsDetail->post();
    form->bSave->trigger();
    EXPECT_EQ(count("Select Count(*) From TstOrderDetail"), 1);
}

TEST_F(DocumentBase, DeleteAsksThenRemovesTheDocumentInOneTransaction)
{
    store(QStringLiteral("TS001"), 2);
    TfrmTstOrder* form = open(QStringLiteral("TS001"));
    {
        // The script lives in its own block, so it is gone before the next one is created for the
        // second question.
        testing_support::ScriptedDialogs script;
        script.answer(ui::Answer::No, u("删除改但不能恢复，确认要删除该单吗？"));
        form->bDeleteOrder->trigger();
    }
    EXPECT_EQ(count("Select Count(*) From TstOrderDetail"), 2);
    {
        testing_support::ScriptedDialogs script;
        script.answer(ui::Answer::Yes);
        form->bDeleteOrder->trigger();
    }
    EXPECT_EQ(count("Select Count(*) From TstOrder"), 0);
    EXPECT_EQ(count("Select Count(*) From TstOrderDetail"), 0);
    EXPECT_TRUE(form->dtsMain->isEmpty()) << "the window shows an empty document";
    // The log holds this one line, so the deletion answered with No was not logged.
    EXPECT_EQ(logLines(), QStringList{u("删除[测试单]完毕,单据编号为(TS001)")});
}

TEST_F(DocumentBase, CancelReturnsToTheDocumentShownBefore)
{
    store(QStringLiteral("TS001"), 2);
    TfrmTstOrder* form = open(QStringLiteral("TS001"));
    form->bAdd->trigger();
    form->typeLine(0, "G9", u("新商品"), 1, 1);
    form->bCancel->trigger();
    EXPECT_EQ(form->EditMode, framework::BrowseMode);
    EXPECT_EQ(form->dbOrderNo->text(), QStringLiteral("TS001"));
    // Two lines, not 30: the blank lines that adding brought are gone together with the typed G9.
    EXPECT_EQ(form->dtsDetail->recordCount(), 2);
    EXPECT_EQ(count("Select Count(*) From TstOrder"), 1);
}

TEST_F(DocumentBase, ClosingUnsavedWorkAsksOnceAndNoKeepsEverything)
{
    TfrmTstOrder* form = newDocument(1);
    {
        testing_support::ScriptedDialogs script;
        script.answer(ui::Answer::No, u("数据没有保存，确实要退出吗？"));
        form->bQuit->trigger();
        settle();
        // Counted after settle(), so a second question raised while the close is being worked off
        // would show up here as well.
        EXPECT_EQ(script.shown().size(), 1u);
    }
    // form is a plain pointer and is used again below, so the test stops if the window has gone.
    // After the Yes further down, only forms.back() may be looked at.
    ASSERT_FALSE(forms.back().isNull());
    EXPECT_TRUE(form->isVisible());
    form->dtsDetail->first();
    EXPECT_EQ(form->dtsDetail->fieldByName("GoodsName").asString(), u("商品1"));
    {
        testing_support::ScriptedDialogs script;
        script.answer(ui::Answer::Yes);
        form->bQuit->trigger();
        settle();
    }
    EXPECT_TRUE(forms.back().isNull()) << "closed and freed";
    EXPECT_EQ(count("Select Count(*) From TstOrder"), 0);

    // A document in browse mode closes without a question.
    store(QStringLiteral("TS001"));
    TfrmTstOrder* browsing = open(QStringLiteral("TS001"));
    browsing->bQuit->trigger();
    settle();
    EXPECT_TRUE(forms.back().isNull());
}

TEST_F(DocumentBase, TitlesSortTheLinesOnlyInBrowseMode)
{
    store(QStringLiteral("TS001"), 3);
    TfrmTstOrder* form = open(QStringLiteral("TS001"));
    const int name = form->dbgDetail->columnOfField("GoodsName");
    // The first marking sorts ascending and the second turns it round, so the last of the three
    // names, 商品3, comes first.
    form->dbgDetail->markColumn(name, false);
    form->dbgDetail->markColumn(name, false);   // descending
    EXPECT_EQ(form->dtsDetail->sort(), QStringLiteral("GoodsName DESC"));
    form->dtsDetail->first();
    EXPECT_EQ(form->dtsDetail->fieldByName("GoodsName").asString(), u("商品3"));

    form->bEdit->trigger();
    EXPECT_EQ(form->dtsDetail->sort(), QStringLiteral("SerialNo")) << "editing shows the lines in their order";
    // Emits the header's own signal, as a real click on the title would, instead of calling
    // markColumn, so the way from the click to the sort is tested as well.
    emit form->dbgDetail->horizontalHeader()->sectionClicked(name);
    EXPECT_EQ(form->dtsDetail->sort(), QStringLiteral("SerialNo")) << "title clicks change nothing while editing";
}

TEST_F(DocumentBase, TheWindowLooksRight)
{
    store(QStringLiteral("TS20240301-0001"), 4, 1);
    // No Where is needed, as the document stored above is the only one in the table.
    account.exec("Update TstOrder Set CheckMan='管理员', CheckDate='2024-03-02'");
    area.resize(1000, 620);
    TfrmTstOrder* form = open(QStringLiteral("TS20240301-0001"));
    ui::subWindowOf(form)->showMaximized();
    EXPECT_EQ(stamps(*form), QStringLiteral("check"));
    EXPECT_EQ(form->suidbCheckMan->text(), u("管理员"));
    EXPECT_EQ(form->dbCheckDate->text(), QStringLiteral("2024-03-02"));
    testing_support::saveScreenshot(form, QStringLiteral("frmTstOrder-audited"));
    delete form;

    TfrmTstOrder* fresh = newDocument(2);
    ui::subWindowOf(fresh)->showMaximized();
    EXPECT_TRUE(fresh->dbgDetail->isFooterVisible());
    // The two typed lines have quantities that add up to 3, summed in the footer before anything
    // is saved.
    EXPECT_EQ(fresh->dbgDetail->footerText(fresh->dbgDetail->columnOfField("Quantity")).toDouble(), 3.0);
    testing_support::saveScreenshot(fresh, QStringLiteral("frmTstOrder-new"));
}
