// The bill of materials in its window: the parent picker, the component
// checks, the step numbers, the validation in its order, save, approval,
// un-approval and delete with the rows and flags each leaves, the copy for
// another parent, the tree of bills and the explosion search.

#include "production/bom/BOM.h"
#include "production/bom/tests/BomFixture.h"

#include "common/GoodsQueries.h"
#include "common/ProcessValues.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "support/FormFixture.h"
#include "support/LedgerCheck.h"
#include "support/Screenshots.h"
#include "support/Text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using bom::TfrmBOM;

namespace {

using testing_support::u;

// The goods are there from the start but no bills: each test stores its own, approved or not,
// since a goods that has a bill can no longer be picked as the parent of a new one.
struct BomWindowTest : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        bomfixture::addGoods(account);
    }

    // Without a number the window opens with no bill shown.
    TfrmBOM* open(const QString& orderNo = {}) { return openByName<TfrmBOM>(QStringLiteral("TfrmBOM"), orderNo); }

    // Detail 0 holds the components, detail 1 the routing.
    static db::DataSet& detail(TfrmBOM* form, int index) { return form->document->detail(index); }

    // Types into a cell of a detail's line (0-based), as the grid's editor writes it.
    static void type(TfrmBOM* form, int index, int row, const char* field, const QString& text)
    {
        // Setting the field runs the form's change handlers, which fill in names or show messages.
        // The row is not posted here; a test that needs it stored calls post itself.
        db::DataSet& lines = detail(form, index);
        lines.setRecNo(row + 1);
        lines.fieldByName(QString::fromLatin1(field)).setAsString(text);
    }

    static QString at(TfrmBOM* form, int index, int row, const char* field)
    {
        // Reads by row index and so leaves the current row, and any edit in it, where it was.
        db::DataSet& lines = detail(form, index);
        return lines.value(row, lines.fieldIndex(QString::fromLatin1(field))).toString();
    }

    static QString master(TfrmBOM* form, const char* field)
    {
        return form->dtsMain->fieldByName(QString::fromLatin1(field)).asString();
    }

    // A click on a routing row.
    static void clickStep(TfrmBOM* form, int row)
    {
        // ProcessRowClick takes no row and works on the current one, so the row has to be made
        // current first.
        detail(form, 1).setRecNo(row + 1);
        form->ProcessRowClick();
    }

    // A new bill for the parent typed by its code (found at once: no picker).
    TfrmBOM* newBill(const QString& parentCode)
    {
        // Add comes first, since the code can only be entered in a bill being edited. Setting it
        // looks up the goods and fills GoodsNo, GoodsName and Model.
        TfrmBOM* form = open();
        form->bAdd->trigger();
        form->dtsMain->fieldByName(QStringLiteral("GoodsCode")).setAsString(parentCode);
        return form;
    }

    // The bill's rows in its three tables, as "header/components/steps".
    QString rowsOf(const QString& orderNo)
    {
        // Counts straight from the tables, not from the window, so 1/2/2 means one header, two
        // components and two steps really stored, and 0/0/0 a bill wholly gone.
        const auto n = [&](const char* table) {
            return account.scalar(QStringLiteral("Select Count(*) From %1 Where OrderNo='%2'").arg(QLatin1String(table), orderNo)).toInt();
        };
        return QStringLiteral("%1/%2/%3").arg(n("JBBOM")).arg(n("JBBOMGoods")).arg(n("JBBOMProcess"));
    }

    QString flagsOf(const QString& orderNo)
    {
        // Nulls become empty text, so an unapproved bill reads 0||, and an approved one for
        // example 1|Admin|2024-03-02. A bill that does not exist gives no row and thus an empty
        // string.
        return account
            .column(QStringLiteral("Select Cast(IsNull(CheckFlag,0) As varchar(1))+'|'+IsNull(CheckMan,'')+'|'+"
                                   "IsNull(Convert(varchar(10),CheckDate,120),'') From JBBOM Where OrderNo='%1'")
                        .arg(orderNo))
            .value(0);
    }

    static QStringList nodeTexts(QTreeWidget* tree)
    {
        // Two blanks for each ancestor, so that one flat list shows both the order and the depth
        // of the nodes.
        QStringList out;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            int depth = 0;
            for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent())
                ++depth;
            out << QString(depth * 2, QLatin1Char(' ')) + (*it)->text(0);
        }
        return out;
    }

    static QTreeWidgetItem* node(QTreeWidget* tree, const QString& text, int nth = 0)
    {
        // nth counts from 0 and goes down only at a node whose text matches, because the second
        // test is not reached otherwise. With nth 1 the first match is passed over and the second
        // returned.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text && nth-- == 0)
                return *it;
        return nullptr;
    }
};

} // namespace

// Checks what the window sets up by itself: the two tabs, the captions, the finder and the header
// boxes. The boxes are looked at in a new bill, where the code is open for typing while name and
// model only follow it.
TEST_F(BomWindowTest, TheWindowsSettings)
{
    TfrmBOM* form = open();
    ASSERT_NE(form->suiPageControl1, nullptr);
    EXPECT_EQ(form->suiPageControl1->count(), 2) << "no third or fourth tab";
    EXPECT_EQ(form->suiPageControl1->tabText(0), u("子件物料"));
    EXPECT_EQ(form->suiPageControl1->tabText(1), u("工艺路线"));
    EXPECT_EQ(form->suiPageControl1->currentIndex(), 0);
    EXPECT_EQ(form->btBB->text(), u("BOM复制"));
    EXPECT_TRUE(form->btBB->isVisibleTo(form));
    EXPECT_EQ(form->findChild<QPushButton*>(QStringLiteral("btHeaderGoodsCode"))->text(), QStringLiteral("......."));
    EXPECT_EQ(form->setup().finder, QStringLiteral("frmSelectBOM"));
    EXPECT_EQ(form->setup().finderCondition, QStringLiteral(" 1=1 "));
    form->bAdd->trigger();
    EXPECT_TRUE(master(form, "OrderNo").startsWith(QStringLiteral("BM")));
    EXPECT_TRUE(form->headerInput(QStringLiteral("GoodsName"))->isReadOnly());
    EXPECT_TRUE(form->headerInput(QStringLiteral("Model"))->isReadOnly());
    EXPECT_FALSE(form->headerInput(QStringLiteral("GoodsCode"))->isReadOnly());
}

// Follows one bill from typing to approval: the typed codes fill the other fields, the save stamps
// the parent on every row, and only the approval makes the bill visible to GetBomGoods.
TEST_F(BomWindowTest, AParentWithTwoComponentsAndTwoStepsIsSavedApprovedAndReadByProduction)
{
    TfrmBOM* form = newBill(QStringLiteral("CP02"));
    EXPECT_EQ(master(form, "GoodsNo"), bomfixture::Tricycle);
    EXPECT_EQ(master(form, "GoodsName"), u("童车"));
    EXPECT_EQ(master(form, "Model"), u("CP02型"));
    type(form, 0, 0, "GoodsCode", QStringLiteral("BJ02"));
    type(form, 0, 0, "Quantity", QStringLiteral("3"));
    // No quantity is typed for this line; the 1.0000 expected below is what the window gives a new
    // component.
    type(form, 0, 1, "GoodsCode", QStringLiteral("YL04"));
    type(form, 0, 1, "LoseRate", QStringLiteral("5"));
    EXPECT_EQ(at(form, 0, 1, "GoodsName"), u("螺栓"));
    type(form, 1, 0, "ProcessCode", QStringLiteral("P02"));
    type(form, 1, 1, "ProcessCode", QStringLiteral("P03"));
    EXPECT_EQ(at(form, 1, 1, "ProcessName"), u("装配"));
    // The work centre comes from the process, which addGoods stored with 总装车间.
    EXPECT_EQ(at(form, 1, 1, "WCenterNo"), QStringLiteral("1111000001"));
    // Clicked from the top down, so P02 becomes step 1 and P03 step 2.
    clickStep(form, 0);
    clickStep(form, 1);
    form->bSave->trigger();
    const QString number = form->CurrentOrderNo;
    ASSERT_FALSE(number.isEmpty());
    // The blank rows the grid offers for typing are not stored.
    EXPECT_EQ(rowsOf(number), QStringLiteral("1/2/2"));
    // Goods, parent, quantity: both lines carry 童车 as FGoodsNo, although the parent was entered in
    // the header only.
    EXPECT_EQ(account.column(QStringLiteral("Select GoodsNo+':'+FGoodsNo+':'+Cast(Quantity As varchar(20)) From JBBOMGoods "
                                            "Where OrderNo='%1' Order By SerialNo").arg(number)),
              (QStringList{QStringLiteral("1111000003:1111000008:3.0000"), QStringLiteral("1111000007:1111000008:1.0000")}));
    EXPECT_EQ(account.column(QStringLiteral("Select ProcessNo+':'+FGoodsNo+':'+Cast(PrcessSerial As varchar(5))+':'+WCenterNo "
                                            "From JBBOMProcess Where OrderNo='%1' Order By PrcessSerial").arg(number)),
              (QStringList{QStringLiteral("1111000002:1111000008:1:1111000001"),
                           QStringLiteral("1111000003:1111000008:2:1111000001")}));
    // Saving does not approve.
    EXPECT_EQ(flagsOf(number), QStringLiteral("0||"));

    db::DataSet lines;
    // Asked before the approval and again after it, so that the two lines found later can only be
    // due to the approval.
    common::GetBomGoods(c(), lines, bomfixture::Tricycle, {});
    EXPECT_TRUE(lines.isEmpty()) << "an unapproved bill does not count";
    form->bCheck->trigger();
    EXPECT_EQ(flagsOf(number), QStringLiteral("1|") + common::CurrentUserName + QStringLiteral("|2024-03-05"));
    common::GetBomGoods(c(), lines, bomfixture::Tricycle, {});
    EXPECT_EQ(lines.recordCount(), 2);
    common::GetBomProcess(c(), lines, bomfixture::Tricycle, {});
    EXPECT_EQ(lines.recordCount(), 2);
    EXPECT_FALSE(form->bRed->isEnabled()) << "a bill is never reversed";
    EXPECT_TRUE(script.allUsed());
}

// Takes a snapshot of the three bill tables around every action and compares it with the one
// before. Any row or watched column that an action changes beyond the expected ones shows up as an
// extra difference, in the other two bills as well.
TEST_F(BomWindowTest, EachActionLeavesTheBillsRowsAndFlagsAndMovesNothingElse)
{
    bomfixture::storeBicycle(account, false);
    // For each table the columns that identify a row, then the columns watched. A column not
    // listed here can change without the test noticing.
    const std::vector<testing_support::LedgerTable> bills{
        {QStringLiteral("JBBOM"), {QStringLiteral("OrderNo")},
         {QStringLiteral("GoodsNo"), QStringLiteral("CheckFlag"), QStringLiteral("CheckMan"), QStringLiteral("CheckDate")}},
        {QStringLiteral("JBBOMGoods"), {QStringLiteral("OrderNo"), QStringLiteral("SerialNo")},
         {QStringLiteral("FGoodsNo"), QStringLiteral("GoodsNo"), QStringLiteral("Quantity")}},
        {QStringLiteral("JBBOMProcess"), {QStringLiteral("OrderNo"), QStringLiteral("SerialNo")},
         {QStringLiteral("FGoodsNo"), QStringLiteral("ProcessNo"), QStringLiteral("PrcessSerial")}}};
    // Called anew after each action; start and saved keep the states to compare with.
    const auto snapshot = [&] { return testing_support::Ledger::snapshot(c(), bills); };
    const testing_support::Ledger start = snapshot();

    // Edited: a component more, stamped with the parent; the number stays.
    TfrmBOM* form = open(QStringLiteral("BM-0002"));
    form->bEdit->trigger();
    // Row 2 is the first blank line, as BM-0002 has two components.
    type(form, 0, 2, "GoodsCode", QStringLiteral("YL03"));
    form->bSave->trigger();
    EXPECT_EQ(rowsOf(QStringLiteral("BM-0002")), QStringLiteral("1/3/2"));
    // A new row shows as one difference for each watched column, here three, with - for the value
    // before. The header and the steps do not appear, so saving an edit leaves them as they were.
    EXPECT_EQ(start.differencesTo(snapshot()),
              (QStringList{QStringLiteral("JBBOMGoods|BM-0002,3|FGoodsNo: - -> 1111000002"),
                           QStringLiteral("JBBOMGoods|BM-0002,3|GoodsNo: - -> 1111000006"),
                           QStringLiteral("JBBOMGoods|BM-0002,3|Quantity: - -> 1.000")}));
    const testing_support::Ledger saved = snapshot();

    form->bCheck->trigger();
    // The flag was stored as 0 and still shows as - before the approval: the comparison writes
    // zero and nothing alike.
    EXPECT_EQ(saved.differencesTo(snapshot()),
              (QStringList{QStringLiteral("JBBOM|BM-0002|CheckDate: - -> 2024-03-05"),
                           QStringLiteral("JBBOM|BM-0002|CheckFlag: - -> 1.000"),
                           QStringLiteral("JBBOM|BM-0002|CheckMan: - -> ") + common::CurrentUserName}));
    EXPECT_FALSE(form->bDeleteOrder->isEnabled()) << "an approved bill is un-approved before it goes";

    form->bUnCheck->trigger();
    // Compared with the state after the save, not with the start, since the added component stays.
    // No difference means that flag, man and date are all taken back.
    EXPECT_TRUE(saved.differencesTo(snapshot()).isEmpty()) << saved.differencesTo(snapshot()).join(QLatin1Char('\n')).toStdString();

    // Deleted: routing, components and header; the other bills stay.
    script.answer(ui::Answer::Yes, u("删除改但不能恢复，确认要删除该单吗？"));
    // The answer has to be scripted before the click, because the question appears while the
    // action runs.
    form->bDeleteOrder->trigger();
    EXPECT_EQ(rowsOf(QStringLiteral("BM-0002")), QStringLiteral("0/0/0"));
    EXPECT_EQ(rowsOf(QStringLiteral("BM-0001")), QStringLiteral("1/2/1"));
    // For the header only GoodsNo counts, its flags being empty again; each component and each
    // step counts with three columns, which makes 1 + 9 + 6 = 16.
    EXPECT_EQ(saved.differencesTo(snapshot()).size(), 1 + 3 * 3 + 2 * 3) << "the header, 3 components, 2 steps";
    EXPECT_TRUE(script.allUsed());
}

// Each case is a new bill for 童车 that breaks one rule of the save. The first two cases have no
// components either, so their messages also show that date and parent are checked before the
// components.
TEST_F(BomWindowTest, TheValidationRefusesInItsOrder)
{
    // 童车 would contain itself through 轮胎, whose bill holds it.
    bomfixture::storeBicycle(account, true);
    bomfixture::storeBill(account, QStringLiteral("BM-T"), bomfixture::Tyre, {{bomfixture::Tricycle, 1}});
    // Writes key and name directly instead of typing the code. A duplicate typed by code is taken
    // off at once and would never reach the check at the save.
    const auto setGoods = [](TfrmBOM* form, int row, const QString& goodsNo, const QString& name) {
        db::DataSet& lines = detail(form, 0);
        framework::FieldHandlers::Detached quiet(*form->handlersOf(lines), {QStringLiteral("GoodsName")});
        lines.setRecNo(row + 1);
        lines.fieldByName(QStringLiteral("GoodsNo")).setAsString(goodsNo);
        lines.fieldByName(QStringLiteral("GoodsName")).setAsString(name);
        lines.post();
    };
    // Leaves the row unposted, unlike setGoods, so the last step is still being edited when Save
    // is pressed. A serial of 0 leaves the number empty, as the case of the missing step number
    // needs it.
    const auto setStep = [](TfrmBOM* form, int row, const QString& processNo, const QString& name, int serial) {
        db::DataSet& steps = detail(form, 1);
        framework::FieldHandlers::Detached quiet(*form->handlersOf(steps), {QStringLiteral("ProcessName")});
        steps.setRecNo(row + 1);
        steps.fieldByName(QStringLiteral("ProcessNo")).setAsString(processNo);
        steps.fieldByName(QStringLiteral("ProcessName")).setAsString(name);
        if (serial)
            steps.fieldByName(QStringLiteral("PrcessSerial")).setAsInteger(serial);
    };
    struct Case {
        // The message expected last, which is the refusal of the save.
        const char* message;
        std::function<void(TfrmBOM*)> prepare;
        const char* notice = nullptr;   // shown when a step row is posted
    };
    // The lambdas take the form as a parameter because each case gets a form of its own. Only the
    // two that use setGoods or setStep need to capture.
    const Case cases[] = {
        {"开单日期不能为空！", [](TfrmBOM* f) { f->dtsMain->fieldByName(QStringLiteral("OrderDate")).clear(); }},
        {"父件不能为空！", [](TfrmBOM* f) { f->dtsMain->fieldByName(QStringLiteral("GoodsCode")).setAsString(QStringLiteral("CP02")); f->dtsMain->fieldByName(QStringLiteral("GoodsNo")).clear(); }},
        {"子件物料明细不能为空！", [](TfrmBOM*) {}},
        {"子件物料：[钢管]存在重复！",
         [&](TfrmBOM* f) {
             setGoods(f, 0, bomfixture::Tube, u("钢管"));
             setGoods(f, 1, bomfixture::Tube, u("钢管"));
         }},
        {"工序顺序：[10]存在重复！",
         [&](TfrmBOM* f) {
             // A valid component is needed here, or the refusal for empty components would come
             // first.
             setGoods(f, 0, bomfixture::Tube, u("钢管"));
             setStep(f, 0, bomfixture::Cutting, u("下料"), 10);
             setStep(f, 1, bomfixture::Welding, u("焊接"), 10);
         },
         "工序顺序：[10]存在重复！"},
        {"工序[焊接] 的工序顺序号不能为空！",
         [&](TfrmBOM* f) {
             setGoods(f, 0, bomfixture::Tube, u("钢管"));
             setStep(f, 0, bomfixture::Cutting, u("下料"), 10);
             setStep(f, 1, bomfixture::Welding, u("焊接"), 0);
         }},
        {"物料[车轮] 与父件存在循环引用，请检查！",
         [&](TfrmBOM* f) {
             setGoods(f, 0, bomfixture::Tube, u("钢管"));
             // 钢管 passes and 车轮 is refused: going up from 童车 the test finds 轮胎 through BM-T, then
             // 车轮 through BM-0003. The message names the component on the line, not the 轮胎 that
             // closes the cycle.
             setGoods(f, 1, bomfixture::Wheel, u("车轮"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TfrmBOM* form = newBill(QStringLiteral("CP02"));
        c.prepare(form);
        // The duplicate step brings up two boxes with the same text: the notice when the edited
        // row is posted, then the refusal of the save. The answers are scripted in that order.
        if (c.notice)
            script.answer(ui::Answer::Ok, u(c.notice));
        script.answer(ui::Answer::Ok, u(c.message));
        form->bSave->trigger();
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(script.messageTexts().last(), u(c.message));
        EXPECT_TRUE(form->bSave->isEnabled()) << "the bill stays in editing";
        // Counted by parent, since a refused bill has no stored number to look for.
        EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From JBBOM Where GoodsNo='1111000008'")).toInt(), 0);
        // Ends the editing, so that the next case begins with a bill of its own.
        form->bCancel->trigger();
    }
}

// Both rules act while the code is typed, not at the save: the message appears and the line is
// deleted. The first component, 钢管, has to survive in either case.
TEST_F(BomWindowTest, ADuplicateOrTheParentAsAComponentIsTakenOffAgain)
{
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {{"YL01", "子件物料：[钢管]存在重复！"}, {"CP02", "子件物料不能与父件物料相同！"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TfrmBOM* form = newBill(QStringLiteral("CP02"));
        type(form, 0, 0, "GoodsCode", QStringLiteral("YL01"));
        // Taken before the second code is typed. The blank line it goes into is already counted,
        // so deleting that line leaves one row fewer.
        const int rows = detail(form, 0).rowCount();
        script.answer(ui::Answer::Ok, u(c.message));
        // The message appears during this assignment, so its answer is scripted just before.
        type(form, 0, 1, "GoodsCode", QString::fromLatin1(c.code));
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(detail(form, 0).rowCount(), rows - 1) << "the line goes";
        EXPECT_EQ(at(form, 0, 0, "GoodsNo"), bomfixture::Tube);
        // Row 1 is now the blank line that stood below the deleted one.
        EXPECT_TRUE(at(form, 0, 1, "GoodsNo").isEmpty());
        form->bCancel->trigger();
    }
}

// Covers a new bill, a stored one and a number typed by hand. Numbers are given in the order of
// the clicks, not of the rows, and go on from the highest number in the bill.
TEST_F(BomWindowTest, StepNumbersFollowTheClicksFromTheHighestStepShown)
{
    // A new bill: 1, 2, 3 in click order; a numbered row keeps its number.
    TfrmBOM* form = newBill(QStringLiteral("CP02"));
    clickStep(form, 2);
    clickStep(form, 0);
    clickStep(form, 1);
    // The second click on row 0 must neither change its 2 nor use up a number.
    clickStep(form, 0);
    EXPECT_EQ(at(form, 1, 2, "PrcessSerial"), QStringLiteral("1"));
    EXPECT_EQ(at(form, 1, 0, "PrcessSerial"), QStringLiteral("2"));
    EXPECT_EQ(at(form, 1, 1, "PrcessSerial"), QStringLiteral("3"));
    form->bCancel->trigger();

    // A stored bill with steps 10 and 20: the next click gives 21; none while browsing.
    bomfixture::storeBicycle(account, false);
    TfrmBOM* stored = open(QStringLiteral("BM-0002"));
    // Read when the bill is opened: 20 is the higher of the steps 10 and 20.
    EXPECT_EQ(stored->LastProcessSerial, 20);
    // Clicked once before Edit and once after, on the same blank row, so only the editing makes
    // the difference.
    clickStep(stored, 2);
    EXPECT_TRUE(at(stored, 1, 2, "PrcessSerial").isEmpty()) << "a bill being browsed is not numbered";
    stored->bEdit->trigger();
    clickStep(stored, 2);
    // One more than the highest, 20 + 1, and not the next multiple of ten.
    EXPECT_EQ(at(stored, 1, 2, "PrcessSerial"), QStringLiteral("21"));

    // A typed number another row has is pointed out once the row is posted; it stays.
    {
        // Takes over the dialogs from the test's own script until the block ends, and notes the
        // state of the routing when the box appears.
        bomfixture::PostedAtMessage notices(detail(stored, 1));
        notices.answer(ui::Answer::Ok, u("工序顺序：[10]存在重复！"));
        // Row 0 already has the 10 of 下料.
        type(stored, 1, 3, "PrcessSerial", QStringLiteral("10"));
        // Posting brings up the notice; typing the number alone does not.
        detail(stored, 1).post();
        EXPECT_TRUE(notices.allUsed());
        // One message, and the routing was browsing by then: the notice comes after the row is
        // posted and does not hold it back.
        EXPECT_EQ(notices.posted, std::vector<bool>{true});
    }
    EXPECT_EQ(at(stored, 1, 3, "PrcessSerial"), QStringLiteral("10"));
}

// A bill added in the window that showed another numbers its steps from 1
// again; a component's 参考金额 follows its 参考单价 and quantity; the tree
// of bills shows the bill once it is saved.
TEST_F(BomWindowTest, ABillAddedAfterAnotherNumbersItsStepsFromOneAndJoinsTheTreeOnceSaved)
{
    // Stored unapproved, so 童车 is the only composite goods without a bill.
    bomfixture::storeBicycle(account, false);
    TfrmBOM* form = open(QStringLiteral("BM-0002"));
    // The precondition of this test: if Add did not set the count back, the clicks below would
    // give 21 and 22.
    ASSERT_EQ(form->LastProcessSerial, 20);
    form->bAdd->trigger();
    form->dtsMain->fieldByName(QStringLiteral("GoodsCode")).setAsString(QStringLiteral("CP02"));
    type(form, 1, 0, "ProcessCode", QStringLiteral("P02"));
    type(form, 1, 1, "ProcessCode", QStringLiteral("P03"));
    clickStep(form, 0);
    clickStep(form, 1);
    EXPECT_EQ(at(form, 1, 0, "PrcessSerial"), QStringLiteral("1"));
    EXPECT_EQ(at(form, 1, 1, "PrcessSerial"), QStringLiteral("2"));

    type(form, 0, 0, "GoodsCode", QStringLiteral("BJ02"));
    type(form, 0, 0, "Quantity", QStringLiteral("3"));
    type(form, 0, 0, "CKPrice", QStringLiteral("2.5"));
    // 3 x 2.5 = 7.5 once the price is typed, then 4 x 2.5 = 10 when only the quantity changes:
    // either field has to bring the amount up to date.
    EXPECT_DOUBLE_EQ(at(form, 0, 0, "CKAmount").toDouble(), 7.5);
    type(form, 0, 0, "Quantity", QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(at(form, 0, 0, "CKAmount").toDouble(), 10);

    // Looked for before the save as well, so that finding it afterwards means something.
    EXPECT_FALSE(nodeTexts(form->suitreeBase).contains(u("童车(CP02)")));
    form->bSave->trigger();
    ASSERT_FALSE(form->CurrentOrderNo.isEmpty());
    EXPECT_TRUE(nodeTexts(form->suitreeBase).contains(u("童车(CP02)")));
    form->bCheck->trigger();
    // The approval must not lose the node again.
    EXPECT_TRUE(nodeTexts(form->suitreeBase).contains(u("童车(CP02)")));
    testing_support::saveScreenshot(form, QStringLiteral("frmBOM-added"));
    EXPECT_TRUE(script.allUsed());
}

// The refusals of approval and un-approval, one for each state that forbids them. Each must return
// false, show its message and leave the stored flags alone.
TEST_F(BomWindowTest, ApprovalRefusesAnEmptyAnApprovedOrACyclicBill)
{
    bomfixture::storeBicycle(account, true);
    // Stored unapproved beside them: a bill whose component leads back to its parent.
    bomfixture::storeBill(account, QStringLiteral("BM-X"), bomfixture::Bolt, {{bomfixture::Tyre, 1}, {bomfixture::Bicycle, 1}});
    struct Case {
        const char* what;
        QString orderNo;
        // True approves, false un-approves.
        bool audit;
        const char* message;
    };
    const Case cases[] = {
        {"no bill shown", {}, true, "空单不能审核！"},
        {"approved", QStringLiteral("BM-0002"), true, "该单已审核，不能再次审核。"},
        {"cyclic", QStringLiteral("BM-X"), true, "物料[自行车] 与父件存在循环引用，请检查！"},
        {"un-approving an unapproved bill", QStringLiteral("BM-X"), false, "该单未审核，不能反审核。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmBOM* form = open(c.orderNo);
        script.answer(ui::Answer::Ok, u(c.message));
        // Calls the actions of the document directly, so the refusal itself is tested whatever the
        // buttons allow in that state.
        EXPECT_FALSE(c.audit ? form->document->auditAction() : form->document->unauditAction());
        EXPECT_TRUE(script.allUsed());
    }
    EXPECT_EQ(flagsOf(QStringLiteral("BM-X")), QStringLiteral("0||"));
    // Still the man and date stored by the fixture: the refused second approval has not written
    // its own.
    EXPECT_EQ(flagsOf(QStringLiteral("BM-0002")), QStringLiteral("1|Admin|2024-03-02"));
}

// The save alone cannot keep cycles out, since lines can reach the tables by another way, so the
// approval tests them again.
TEST_F(BomWindowTest, ACycleIsRefusedAtSaveAndAtApproval)
{
    bomfixture::storeBicycle(account, false);
    // The frame made of a bicycle: saving the edit is refused.
    TfrmBOM* form = open(QStringLiteral("BM-0002"));
    form->bEdit->trigger();
    // Typing 自行车 as a component of 车架 is accepted; the cycle, 自行车 holding 车架 in BM-0001, is only
    // looked for at the save.
    type(form, 0, 2, "GoodsCode", QStringLiteral("CP01"));
    script.answer(ui::Answer::Ok, u("物料[自行车] 与父件存在循环引用，请检查！"));
    form->bSave->trigger();
    EXPECT_TRUE(script.allUsed());
    // The refused line was not stored.
    EXPECT_EQ(rowsOf(QStringLiteral("BM-0002")), QStringLiteral("1/2/2"));
    form->bCancel->trigger();

    // Stored by another way all the same, the approval refuses it.
    account.exec("Insert Into JBBOMGoods(OrderNo,SerialNo,FGoodsNo,GoodsNo,Quantity) Values('BM-0002',9,'1111000002','1111000001',1)");
    // The line went straight into the table, so the window has to read the bill again before it
    // can be approved as stored.
    form->ReloadDocument();
    script.answer(ui::Answer::Ok, u("物料[自行车] 与父件存在循环引用，请检查！"));
    form->bCheck->trigger();
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(flagsOf(QStringLiteral("BM-0002")), QStringLiteral("0||"));
}

// The copy is a new bill with the old lines but neither parent nor approval. It cannot be saved
// until a parent is chosen, and the save then stamps that parent on the copied rows.
TEST_F(BomWindowTest, ACopyKeepsTheLinesAndMustChooseANewParent)
{
    bomfixture::storeBicycle(account, true);
    // A made goods without a bill is needed as the new parent; the three of the bicycle have
    // theirs already.
    bomfixture::addGoods(account, QStringLiteral("1111000009"), QStringLiteral("CP03"), u("三轮车"), true);
    TfrmBOM* form = open(QStringLiteral("BM-0003"));
    form->btBBClick();
    EXPECT_EQ(form->EditMode, framework::NewMode);
    EXPECT_NE(master(form, "OrderNo"), QStringLiteral("BM-0003"));
    EXPECT_TRUE(master(form, "OrderNo").startsWith(QStringLiteral("BM")));
    EXPECT_EQ(master(form, "OrderDate").left(10), QStringLiteral("2024-03-05"));
    EXPECT_EQ(master(form, "Operator"), common::CurrentUserName);
    // What ties the header to the old parent or to its approval has to be empty.
    for (const char* field : {"GoodsNo", "GoodsCode", "GoodsName", "Model", "CheckMan", "CheckDate"})
        EXPECT_TRUE(master(form, field).isEmpty()) << field;
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("CheckFlag")).asInteger(), 0);
    EXPECT_FALSE(form->imgCheck->isVisible());
    // The third line of BM-0003, reached without a reload.
    EXPECT_EQ(at(form, 0, 2, "GoodsNo"), bomfixture::Bolt) << "the lines stay";

    // Without a new parent the copy is refused, not a second bill of 车轮.
    script.answer(ui::Answer::Ok, u("父件不能为空！"));
    form->bSave->trigger();
    EXPECT_TRUE(script.allUsed());
    // Only BM-0003 itself: the refused copy stored nothing.
    EXPECT_EQ(account.scalar("Select Count(*) From JBBOM Where GoodsNo='1111000003'").toInt(), 1);

    // Chosen with ".......": the picker, since the code box is empty.
    script.modal([](QDialog& picker) {
        // Shows the picker, lets it load and closes it with 0, that is without a choice.
        picker.show();
        QApplication::processEvents();
        return 0;
    });
    form->findChild<QPushButton*>(QStringLiteral("btHeaderGoodsCode"))->click();
    EXPECT_TRUE(script.allUsed());
    EXPECT_TRUE(master(form, "GoodsNo").isEmpty()) << "nothing chosen: no parent";
    form->dtsMain->fieldByName(QStringLiteral("GoodsCode")).setAsString(QStringLiteral("CP03"));
    // Typing the code fills GoodsNo only through its handler, so a key here shows that the handler
    // works again after the copying.
    EXPECT_EQ(master(form, "GoodsNo"), QStringLiteral("1111000009")) << "the code's change handler is bound again";
    form->bSave->trigger();
    const QString copy = form->CurrentOrderNo;
    // Three components and one step, as in BM-0003.
    EXPECT_EQ(rowsOf(copy), QStringLiteral("1/3/1"));
    // A single value for all lines: none of them kept 车轮 as its parent.
    EXPECT_EQ(account.column(QStringLiteral("Select Distinct FGoodsNo From JBBOMGoods Where OrderNo='%1'").arg(copy)),
              QStringList{QStringLiteral("1111000009")});
    form->bCheck->trigger();
    EXPECT_EQ(flagsOf(copy).left(2), QStringLiteral("1|"));
    EXPECT_EQ(rowsOf(QStringLiteral("BM-0003")), QStringLiteral("1/3/1")) << "the original stays";
    EXPECT_TRUE(script.allUsed());
}

// Tries the three ways to the picker: the button, a typed code that is not found, and Esc in the
// code box.
TEST_F(BomWindowTest, TheParentPickerOffersOnlyMadeGoodsWithoutABill)
{
    bomfixture::storeBicycle(account, false);
    TfrmBOM* form = open();
    // Browsing: the picker does not open.
    form->findChild<QPushButton*>(QStringLiteral("btHeaderGoodsCode"))->click();
    // The click before this had no dialog scripted, as none may open while browsing.
    form->bAdd->trigger();
    QStringList offered;
    // Runs when the picker opens and gathers the codes it lists. The events are processed first,
    // so that the grid is filled before it is read.
    script.modal([&](QDialog& picker) {
        picker.show();
        QApplication::processEvents();
        auto* grid = picker.findChild<ui::DataGrid*>();
        if (grid && grid->dataSet())
            for (int row = 0; row < grid->dataSet()->rowCount(); ++row)
                offered << grid->dataSet()->value(row, grid->dataSet()->fieldIndex(QStringLiteral("GoodsCode"))).toString();
        return 0;
    });
    // 自行车 has a bill: typed, it is not found, and the picker lists the others.
    form->dtsMain->fieldByName(QStringLiteral("GoodsCode")).setAsString(QStringLiteral("CP01"));
    EXPECT_TRUE(script.allUsed());
    // Closing the picker without a choice also clears the code that was typed.
    EXPECT_TRUE(master(form, "GoodsCode").isEmpty());
    EXPECT_TRUE(master(form, "GoodsNo").isEmpty());
    EXPECT_FALSE(offered.contains(QStringLiteral("CP01")));
    EXPECT_FALSE(offered.contains(QStringLiteral("YL01"))) << "a bought goods";

    // Esc in the code box opens it too.
    script.modal([](QDialog&) { return 0; });
    // Sent to the code box itself, where Esc opens the picker instead of closing the window.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form->headerInput(QStringLiteral("GoodsCode")), &esc);
    EXPECT_TRUE(script.allUsed());
    EXPECT_TRUE(form->isVisible()) << "Esc there does not close the window";
}

// The tree first lists the goods that have bills. A click fills a node and opens a bill, and a
// search replaces the whole tree with one explosion.
TEST_F(BomWindowTest, TheTreeOpensBillsAndTheSearchShowsAnExplosion)
{
    bomfixture::storeBicycle(account, false);
    TfrmBOM* form = open();
    QTreeWidget* tree = form->suitreeBase;
    // Only top nodes as yet, sorted by code and not by bill number; the components are filled in
    // at the first click.
    EXPECT_EQ(nodeTexts(tree), (QStringList{u("车架(BJ01)"), u("车轮(BJ02)"), u("自行车(CP01)")}));

    // A click fills the node to its full depth and opens its bill.
    tree->itemClicked(node(tree, u("自行车(CP01)")), 0);
    EXPECT_EQ(form->CurrentOrderNo, QStringLiteral("BM-0001"));
    EXPECT_EQ(master(form, "GoodsName"), u("自行车"));
    // The second 螺栓 in tree order: the first stands under 车架, this one under 车轮. That decides
    // which bill the click below opens, BM-0003 and not BM-0002.
    QTreeWidgetItem* bolt = node(tree, u("螺栓(YL04)"), 1);
    ASSERT_NE(bolt, nullptr);
    EXPECT_TRUE(bolt->parent()->isExpanded());
    // A component opens the bill it is a component of.
    tree->itemClicked(bolt, 0);
    EXPECT_EQ(form->CurrentOrderNo, QStringLiteral("BM-0003"));

    // While a bill is edited the tree is not followed.
    form->bEdit->trigger();
    tree->itemClicked(node(tree, u("车架(BJ01)")), 0);
    // Still the bill being edited: following the click would have replaced it.
    EXPECT_EQ(form->CurrentOrderNo, QStringLiteral("BM-0003"));
    form->bCancel->trigger();

    // A bill saved meanwhile shows when the window is opened again.
    bomfixture::storeBill(account, QStringLiteral("BM-0004"), bomfixture::Tricycle, {{bomfixture::Wheel, 3}});
    // Stored behind the window's back, so the tree shows the same three as before.
    EXPECT_EQ(tree->topLevelItemCount(), 3);

    // The search rebuilds the tree at once with the explosion of the code.
    form->edtGoodsCode->setText(QStringLiteral("CP02"));
    form->SpeedButton1->click();
    // The bill just stored is found, since the search reads the tables anew. 车轮 brings its own
    // components, two levels below 童车.
    EXPECT_EQ(nodeTexts(tree), (QStringList{u("童车(CP02)"), u("  车轮(BJ02)"), u("    辐条(YL02)"), u("    轮胎(YL03)"),
                                            u("    螺栓(YL04)")}));
    tree->itemClicked(node(tree, u("辐条(YL02)")), 0);
    // 辐条 opens the bill of 车轮, on which it stands, and not that of 童车 at the top.
    EXPECT_EQ(form->CurrentOrderNo, QStringLiteral("BM-0003"));
    form->edtGoodsCode->setText(QStringLiteral("' Or 1=1 --"));
    form->SpeedButton1->click();
    // No goods has this text as its code, and the tree of the last search must not stay.
    EXPECT_EQ(tree->topLevelItemCount(), 0) << "the typed code is a value, matched as it stands";
}

// Takes the pictures of the window's three views, each after the window has settled, and checks
// the total of the quantities on the way.
TEST_F(BomWindowTest, TheBillWithItsTreeAndTheExplosion)
{
    // Kept as a variable so that the skin lasts for the whole test.
    testing_support::ProgramSkin skin;
    bomfixture::storeBicycle(account, true);
    // Fills the memo and the names, which the fixture leaves empty or sets to Admin.
    account.exec("Update JBBOM Set Memo='标准配置', Operator='管理员', CheckMan='管理员' Where OrderNo='BM-0003'");
    TfrmBOM* form = open(QStringLiteral("BM-0003"));
    form->resize(1100, 640);
    testing_support::settle();
    // 36 辐条, 1 轮胎 and 2 螺栓 add up to 39.
    EXPECT_TRUE(form->dbgDetail->footerText(form->dbgDetail->columnOfField(QStringLiteral("Quantity"))).contains(QStringLiteral("39")));
    testing_support::saveScreenshot(form, QStringLiteral("frmBOM-components"));
    // The routing, detail 1.
    form->showDetail(1);
    testing_support::settle();
    testing_support::saveScreenshot(form, QStringLiteral("frmBOM-routing"));
    form->edtGoodsCode->setText(QStringLiteral("CP01"));
    form->SpeedButton1->click();
    // Back to the components, so that the picture shows them beside the explosion of 自行车.
    form->showDetail(0);
    testing_support::settle();
    testing_support::saveScreenshot(form, QStringLiteral("frmBOM-explosion"));
}
