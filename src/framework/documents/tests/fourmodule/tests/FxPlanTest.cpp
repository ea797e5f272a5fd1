// The document base and the line-editing base with two details on their
// tabs, on the four-detail window's settings: serial numbers counted per
// detail, goods and processes filling the detail they were typed or picked
// in, delete line, print, export and the column layout on the active tab,
// the save, audit, un-audit, red reversal and delete of every detail with
// what they move, the refusal to delete an audited plan and the close
// question while editing.

#include "support/Text.h"
#include "framework/documents/tests/fourmodule/FxPlan.h"

#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "forms/PrintMenu.h"
#include "platform/db/DataSet.h"
#include "platform/print/Report.h"
#include "platform/print/ReportFixture.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormMessages.h"
#include "support/FormFixture.h"
#include "support/LedgerCheck.h"
#include "support/Screenshots.h"
#include "support/SecondProgram.h"
#include "support/TemplateModule.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using TfrmFxPlan = framework::TfrmRootOrderBillSC;

namespace {

const QString ModuleFolder = QStringLiteral(KORVEX_SOURCE_DIR "/src/framework/documents/tests/fourmodule");
// otherProgram() hands its statements to the child under this name, and ChangesThePlan picks them
// up by it, so both sides must use the same one.
const char* StatementVariable = "KORVEX_FXPLAN_CHILD_SQL";

using testing_support::u;

// The other program: runs the statements (";"-separated) in one transaction
// on the account.
TEST(FxPlanChild, ChangesThePlan)
{
    // Started by name from otherProgram(), so renaming this test means changing the string there
    // as well.
    testing_support::changeAsSecondProgram(StatementVariable);
}

// Opens plan windows on an account with two goods and two processes, and gives the tests short
// ways to type, read and count. Details are addressed by index, 0 for the materials and 1 for the
// processes, and rows from 0.
struct FxPlanTest : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        testing_support::loadModule(account, ModuleFolder);
        // Only P01 has a work centre, so only its line can be filled with a work centre's name.
        // The goods' numbers are digits alone, as the picker's message carries them as integers.
        const char* statements[] = {
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,StopFlag) Values('1111000001','G01','钢板','2mm','张',0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,StopFlag) Values('1111000002','G02','螺栓','M8','个',0)",
            "Insert Into JBWCenter(WCenterNo,WCenterCode,WCenterName) Values('1111000001','C01','冲压车间')",
            "Insert Into JBProcess(ProcessNo,ProcessCode,ProcessName,WorkTime,WCenterNo,StopFlag) "
            "Values('1111000001','P01','冲压',1.5,'1111000001',0)",
            "Insert Into JBProcess(ProcessNo,ProcessCode,ProcessName,WorkTime,StopFlag) Values('1111000002','P02','装配',2,0)",
        };
        account.exec(statements);
    }

    // The registration comes first, because the window is then made by its name in the form
    // registry. Without a number no stored plan is loaded, and the tests go on to add one.
    TfrmFxPlan* open(const QString& orderNo = {})
    {
        fourmodule::registerModule();
        return openByName<TfrmFxPlan>(QStringLiteral("TfrmFxPlan"), orderNo);
    }

    // A stored plan: two materials and, in its processes, serial numbers up
    // to 7 (the second process uses material 1).
    void store(const QString& orderNo, int checkFlag = 0)
    {
        // The processes are numbered 3 and 7 on purpose of the count: with gaps, the number of
        // rows (2) cannot be mistaken for the highest serial number (7), nor the materials' 2 for
        // the processes' 7.
        account.exec(QStringLiteral("Insert Into FxPlan(OrderNo,OrderDate,CheckFlag) Values('%1','2024-03-01',%2)")
                         .arg(orderNo)
                         .arg(checkFlag));
        account.exec(QStringLiteral("Insert Into FxPlanGoods(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity) "
                                    "Values('%1',1,'1111000001','G01','钢板',4)")
                         .arg(orderNo));
        account.exec(QStringLiteral("Insert Into FxPlanGoods(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity) "
                                    "Values('%1',2,'1111000002','G02','螺栓',10)")
                         .arg(orderNo));
        account.exec(QStringLiteral("Insert Into FxPlanProcess(OrderNo,SerialNo,ProcessNo,ProcessCode,ProcessName,WorkTime) "
                                    "Values('%1',3,'1111000001','P01','冲压',1.5)")
                         .arg(orderNo));
        account.exec(QStringLiteral("Insert Into FxPlanProcess(OrderNo,SerialNo,ProcessNo,ProcessCode,ProcessName,WorkTime,"
                                    "MaterialSerialNo) Values('%1',7,'1111000002','P02','装配',2,1)")
                         .arg(orderNo));
    }

    static db::DataSet& detail(TfrmFxPlan* form, int index) { return form->document->detail(index); }

    // Types text into a cell of a detail's line (0-based), as the grid's editor writes it.
    static void type(TfrmFxPlan* form, int index, int row, const char* field, const QString& text)
    {
        // Record numbers count from 1, hence row + 1. The record stays current afterwards, so a
        // following edit() on the same detail works on the line last typed in. Setting the field
        // is also what starts the look-up of goods and processes.
        db::DataSet& lines = detail(form, index);
        lines.setRecNo(row + 1);
        lines.fieldByName(QString::fromLatin1(field)).setAsString(text);
    }

    // Gives the text as displayed and leaves the current record where it is, so a check does not
    // disturb the next step.
    static QString at(TfrmFxPlan* form, int index, int row, const char* field)
    {
        db::DataSet& lines = detail(form, index);
        return lines.displayText(row, lines.fieldIndex(QString::fromLatin1(field)));
    }

    // Includes the blank lines the window pads with, in row order.
    static QList<int> serials(TfrmFxPlan* form, int index)
    {
        db::DataSet& lines = detail(form, index);
        QList<int> out;
        for (int row = 0; row < lines.rowCount(); ++row)
            out << lines.value(row, lines.fieldIndex(QStringLiteral("SerialNo"))).toInt();
        return out;
    }

    int count(const QString& sql) { return account.scalar(sql).toInt(); }

    void otherProgram(const QString& statements)
    {
        // Waits for the child, at most 60000 ms, so its changes are in the account before the test
        // goes on. A failed ASSERT here leaves this helper only; the calling test continues.
        testing_support::SecondProgram child(account, "FxPlanChild.ChangesThePlan", {{StatementVariable, statements}});
        ASSERT_TRUE(child.finished(60000));
    }

    // The rows of the plan in its three tables, as "plan/materials/processes".
    QString rowsOf(const QString& orderNo)
    {
        // A plan fully deleted gives "0/0/0"; lines left behind without their plan would show as,
        // say, "0/2/0".
        return QStringLiteral("%1/%2/%3")
            .arg(count("Select Count(*) From FxPlan Where OrderNo='" + orderNo + "'"))
            .arg(count("Select Count(*) From FxPlanGoods Where OrderNo='" + orderNo + "'"))
            .arg(count("Select Count(*) From FxPlanProcess Where OrderNo='" + orderNo + "'"));
    }

    QStringList logLines()
    {
        QStringList lines;
        // Keeps only entries that name a document number, so other entries in the user log do not
        // affect the comparison.
        for (const QString& line : account.column(QStringLiteral("Select ActionContent From XTUserLog Order By LogID")))
            if (line.contains(u("单据编号")))
                lines << line;
        return lines;
    }
};

// Both ends are included: oneTo(1, 30) holds 30 numbers. If from is above to, the list is empty.
QList<int> oneTo(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out << i;
    return out;
}

} // namespace

// Compares the opened window with its settings in three parts: what is shown at first, how adding
// and cancelling switch the inputs, and what choosing a client writes.
TEST_F(FxPlanTest, TheFourDetailWindowsSettings)
{
    TfrmFxPlan* form = open();
    ASSERT_NE(form->suiPageControl1, nullptr);
    EXPECT_EQ(form->suiPageControl1->count(), 2);
    EXPECT_EQ(form->suiPageControl1->tabText(0), u("子件物料"));
    EXPECT_EQ(form->suiPageControl1->tabText(1), u("子件工序"));
    EXPECT_EQ(form->suiPageControl1->currentIndex(), 1) << "the second tab is shown first";
    EXPECT_EQ(form->document->activeDetail, 1);
    EXPECT_EQ(form->dbgDetail2->objectName(), QStringLiteral("dbgDetail2"));
    EXPECT_EQ(form->dbgDetail3, nullptr);
    EXPECT_FALSE(form->dbgDetail->rowNumbersVisible() || form->dbgDetail2->rowNumbersVisible()) << "no row numbers";
    EXPECT_EQ(form->bCancel->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_TRUE(form->NQGoods->shortcut().isEmpty()) << "查找商品 has no key";
    EXPECT_TRUE(form->pnlBottom->isVisibleTo(form)) << "the footer with the auditor stays";
    EXPECT_FALSE(form->btAA->isVisibleTo(form)) << "no import";

    // The header inputs sit in pnlMain2 and follow the modes; the date edit
    // of pnlMain is left as it is.
    ASSERT_NE(form->pnlMain2, nullptr);
    auto* client = form->pnlMain2->findChild<ui::DBEdit*>(QStringLiteral("dbHeaderClientName"));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->property("Tag").toInt(), 2);
    // Kept from before the add, so the later comparison shows that the mode change leaves the date
    // edit alone, whichever state it was in.
    const bool dateReadOnly = form->dbOrderDate->isReadOnly();
    EXPECT_TRUE(client->isReadOnly());
    form->bAdd->trigger();
    EXPECT_FALSE(client->isReadOnly());
    EXPECT_FALSE(form->dbgDetail2->isReadOnly()) << "every grid is writable while editing";
    EXPECT_EQ(form->dbOrderDate->isReadOnly(), dateReadOnly);
    EXPECT_FALSE(form->bCopy->isEnabled()) << "no copy";

    // The client picker writes the client alone.
    account.exec(u("Insert Into JBClient(ClientNo,ClientCode,ClientName,Address) Values('1111000001','K01','华东机械','上海')"));
    client->setText(QStringLiteral("K01"));
    // The look-up follows from the write to the field: the code K01 is replaced by the client's
    // name and ClientNo is filled. The client's address is on file, which makes the empty Address
    // below a real check.
    form->dtsMain->fieldByName(QStringLiteral("ClientName")).setAsString(QStringLiteral("K01"));
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("ClientNo")).asString(), QStringLiteral("1111000001"));
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("ClientName")).asString(), u("华东机械"));
    EXPECT_TRUE(form->dtsMain->fieldByName(QStringLiteral("Address")).asString().isEmpty());
    EXPECT_TRUE(form->dtsMain->fieldByName(QStringLiteral("OrderNo")).asString().startsWith(QStringLiteral("FP")));
    form->bCancel->trigger();
    EXPECT_TRUE(client->isReadOnly());
    EXPECT_TRUE(form->dbgDetail2->isReadOnly());
}

// Changes its own copy of the setup and so builds the window directly; opening it by name would go
// through the registry and the full setup.
TEST_F(FxPlanTest, ADetailWithoutItsTemplateStaysEmptyAndTakesNoPart)
{
    framework::BillSetup setup = fourmodule::fxPlanSetup();
    setup.document.moreDetails[0].dataNo.clear();
    setup.document.moreDetails[0].caption.clear();
    auto* form = new TfrmFxPlan(setup);
    // Made here rather than by openByName, the window is put into the fixture's list and opened by
    // hand.
    forms.emplace_back(form);
    form->Open();
    testing_support::settle();
    // The detail's own caption was cleared above, so this text comes from the four-detail form's
    // settings.
    EXPECT_EQ(form->suiPageControl1->tabText(1), u("子件工序"));
    form->bAdd->trigger();
    EXPECT_EQ(detail(form, 0).rowCount(), 30);
    EXPECT_FALSE(detail(form, 1).isOpen()) << "nothing padded";
    EXPECT_TRUE(form->dbgDetail2->columnsInViewOrder().empty());
    type(form, 0, 0, "GoodsCode", QStringLiteral("G01"));
    form->bSave->trigger();
    // One of the 30 material lines was filled in; the blank ones are not saved, and the unopened
    // detail adds nothing.
    EXPECT_EQ(rowsOf(form->CurrentOrderNo), QStringLiteral("1/1/0"));
    // The answer is queued before the action is triggered, because the question comes up while
    // trigger() is still running.
    script.answer(ui::Answer::Yes, u("删除改但不能恢复，确认要删除该单吗？"));
    form->bDeleteOrder->trigger();
    EXPECT_EQ(rowsOf(form->CurrentOrderNo), QStringLiteral("0/0/0"));
}

// Checks the count on a new plan, after an appended line, and on a stored plan whose two details
// end at different numbers.
TEST_F(FxPlanTest, SerialNumbersAreCountedPerDetail)
{
    TfrmFxPlan* form = open();
    form->bAdd->trigger();
    EXPECT_EQ(serials(form, 0), oneTo(1, 30));
    EXPECT_EQ(serials(form, 1), oneTo(1, 30)) << "detail 2 counts on its own";
    detail(form, 1).append();
    // The appended process takes 31, while the materials' own last number stays at 30.
    EXPECT_EQ(form->lastSerialNo(1), 31);
    EXPECT_EQ(form->LastSerialNo, 30);

    store(QStringLiteral("FP001"));
    TfrmFxPlan* stored = open(QStringLiteral("FP001"));
    EXPECT_EQ(serials(stored, 0), oneTo(1, 30)) << "materials 1 and 2, then 3 onwards";
    // The blank lines continue from the highest stored number, not from the row: two stored lines,
    // 3 and 7, then 28 blank ones from 8 to 35.
    EXPECT_EQ(serials(stored, 1).mid(0, 4), (QList<int>{3, 7, 8, 9})) << "the processes go on from their own 7";
    EXPECT_EQ(detail(stored, 1).rowCount(), 30);
}

// Types and picks goods and processes in both details in turn, checking each time that the other
// detail, or the rest of the line, stays as it was.
TEST_F(FxPlanTest, GoodsAndProcessesFillTheDetailTheyWereTypedOrPickedIn)
{
    TfrmFxPlan* form = open();
    form->bAdd->trigger();

    type(form, 1, 0, "ProcessCode", QStringLiteral("P01"));
    EXPECT_EQ(at(form, 1, 0, "ProcessName"), u("冲压"));
    EXPECT_EQ(at(form, 1, 0, "WCenterName"), u("冲压车间"));
    // The look-up works from the name as well as from the code.
    type(form, 1, 1, "ProcessName", u("装配"));
    EXPECT_EQ(at(form, 1, 1, "ProcessCode"), QStringLiteral("P02"));

    type(form, 1, 0, "GoodsCode", QStringLiteral("G01"));
    EXPECT_EQ(at(form, 1, 0, "GoodsName"), u("钢板"));
    // No quantity was typed: the goods bring a 1 with them. The raw value is compared, so the
    // display format has no influence.
    EXPECT_EQ(detail(form, 1).value(0, detail(form, 1).fieldIndex(QStringLiteral("Quantity"))).toDouble(), 1);
    EXPECT_EQ(at(form, 1, 0, "ProcessName"), u("冲压")) << "the process of the line stays";
    EXPECT_EQ(at(form, 0, 0, "GoodsName"), QString()) << "detail 1 is untouched";

    type(form, 0, 0, "GoodsName", u("螺栓"));
    EXPECT_EQ(at(form, 0, 0, "GoodsCode"), QStringLiteral("G02"));
    EXPECT_EQ(at(form, 0, 0, "Unit"), u("个"));
    // Made of the quantity 1 and the unit, which both came with the goods.
    EXPECT_EQ(at(form, 0, 0, "MixUnit"), u("1个"));

    // Goods chosen in the picker go into the active tab's detail, line after line.
    form->showDetail(0);
    // Record 2 is row 1. The first goods go there and the second to row 2, so each pick moves on
    // by a line.
    detail(form, 0).setRecNo(2);
    form->handleMessage(ui::GoodsPicked, 1111000001, 1);
    form->handleMessage(ui::GoodsPicked, 1111000002, 1);
    EXPECT_EQ(at(form, 0, 1, "GoodsCode"), QStringLiteral("G01"));
    EXPECT_EQ(at(form, 0, 2, "GoodsCode"), QStringLiteral("G02"));
    EXPECT_EQ(at(form, 1, 2, "GoodsCode"), QString());
    form->showDetail(1);
    // Record 30 is the last padded line. The pick fills it at row 29 and one more line follows,
    // giving 31 rows.
    detail(form, 1).setRecNo(30);
    form->handleMessage(ui::GoodsPicked, 1111000002, 1);
    EXPECT_EQ(at(form, 1, 29, "GoodsCode"), QStringLiteral("G02"));
    EXPECT_EQ(detail(form, 1).rowCount(), 31) << "a line appended after the last";
    EXPECT_EQ(detail(form, 0).rowCount(), 30);

    // Leaving grid 2 while its line is being edited posts detail 2.
    detail(form, 1).setRecNo(2);
    // Left in the editing state without a post(), so only the focus event below can bring the
    // detail back to Browse.
    detail(form, 1).edit();
    detail(form, 1).fieldByName(QStringLiteral("WorkTime")).setAsFloat(3);
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(form->dbgDetail2, &leave);
    EXPECT_EQ(detail(form, 1).state(), db::DataSetState::Browse);

    // Delete line works on the active tab.
    detail(form, 1).setRecNo(1);
    form->bDeleteLine->trigger();
    // P01's line is gone and P02 has moved up to row 0, while the materials still have G02 there.
    EXPECT_EQ(at(form, 1, 0, "ProcessCode"), QStringLiteral("P02"));
    EXPECT_EQ(at(form, 0, 0, "GoodsCode"), QStringLiteral("G02"));
}

// Takes one plan through its whole life and compares snapshots of the ledger at each stage, so a
// movement at the wrong moment shows where it happens.
TEST_F(FxPlanTest, SaveAuditUnauditRedReversalAndDeleteTakeEveryDetail)
{
    // Names the ledger's table, its key column and the quantity column to compare.
    const std::vector<testing_support::LedgerTable> ledgerTables = {
        {QStringLiteral("FxPlanLedger"), {QStringLiteral("GoodsNo")}, {QStringLiteral("Quantity")}}};
    db::Connection& connection = account.connection();
    const auto snapshot = [&] { return testing_support::Ledger::snapshot(connection, ledgerTables); };

    TfrmFxPlan* form = open();
    const auto before = snapshot();
    form->bAdd->trigger();
    type(form, 0, 0, "GoodsCode", QStringLiteral("G01"));
    type(form, 0, 0, "Quantity", QStringLiteral("4"));
    type(form, 0, 1, "GoodsCode", QStringLiteral("G02"));
    type(form, 0, 1, "Quantity", QStringLiteral("10"));
    type(form, 1, 0, "ProcessCode", QStringLiteral("P01"));
    type(form, 1, 1, "ProcessCode", QStringLiteral("P02"));
    // type() left the second process current, so the reference to material 1 goes into P02's line.
    detail(form, 1).edit();
    detail(form, 1).fieldByName(QStringLiteral("MaterialSerialNo")).setAsInteger(1);
    form->bSave->trigger();
    const QString number = form->CurrentOrderNo;
    ASSERT_TRUE(number.startsWith(QStringLiteral("FP")));
    EXPECT_EQ(rowsOf(number), QStringLiteral("1/2/2")) << "the plan and the lines of both details";
    EXPECT_EQ(account.column("Select ProcessCode From FxPlanProcess Where OrderNo='" + number + "' Order By SerialNo"),
              (QStringList{"P01", "P02"}));
    EXPECT_EQ(detail(form, 1).rowCount(), 30) << "padded back";
    // Compared with the snapshot from before the plan existed.
    EXPECT_EQ(before.differencesTo(snapshot()), QStringList()) << "a save moves nothing";

    form->bCheck->trigger();
    EXPECT_EQ(count("Select CheckFlag From FxPlan Where OrderNo='" + number + "'"), 1);
    const auto audited = snapshot();
    // The dash on the left stands for goods that had no ledger row before the audit.
    EXPECT_EQ(before.differencesTo(audited),
              (QStringList{"FxPlanLedger|1111000001|Quantity: - -> 4.000", "FxPlanLedger|1111000002|Quantity: - -> 10.000"}));
    EXPECT_TRUE(form->imgCheck->isVisibleTo(form));

    form->bUnCheck->trigger();
    // The posting leaves the rows at 0 instead of deleting them, so the comparison counts a row at
    // 0 like a missing one.
    EXPECT_EQ(before.differencesTo(snapshot()), QStringList()) << "the un-audit takes it back";
    form->bCheck->trigger();

    // Red reversal: the question, nothing moved, the log line and the stamp.
    account.exec("Delete From XTUserLog");
    script.answer(ui::Answer::Yes, u("冲红后红单将保存，确认要冲红该单吗？"));
    form->bRed->trigger();
    // Compared with the audited state, not with the start: the quantities of the audit stay in the
    // ledger after the reversal.
    EXPECT_EQ(audited.differencesTo(snapshot()), QStringList());
    EXPECT_EQ(count("Select Count(*) From FxPlan"), 1) << "no red copy";
    // The log was emptied just before, so the reversal's entry has to be the only one that names a
    // document.
    EXPECT_EQ(logLines(), QStringList{u("冲红[样板生产单 ]完毕,单据编号为(") + number + ")"});
    EXPECT_TRUE(form->imgCheck->isVisibleTo(form));

    // An audited plan is not deleted, whatever the window shows.
    form->bUnCheck->trigger();
    // The window has just un-audited the plan and does not know of this change, so the refusal has
    // to come from the flag in the database.
    otherProgram("Update FxPlan Set CheckFlag=1 Where OrderNo='" + number + "'");   // audited by another program
    script.answer(ui::Answer::Yes, u("删除改但不能恢复，确认要删除该单吗？"));
    // Two answers in the order they are needed: the first confirms the deletion, the second closes
    // the message that refuses it.
    script.answer(ui::Answer::Ok, u("删除单据失败！，原因：该单已审核，不允许操作！"));
    form->bDeleteOrder->trigger();
    EXPECT_EQ(rowsOf(number), QStringLiteral("1/2/2"));

    // Un-audited, it goes: processes, materials, plan (the references would
    // refuse any other order).
    account.exec("Update FxPlan Set CheckFlag=0 Where OrderNo='" + number + "'");
    // The flag was reset by SQL behind the window, so the plan is loaded again before the next
    // attempt.
    form->ReloadDocument();
    script.answer(ui::Answer::Yes, u("删除改但不能恢复，确认要删除该单吗？"));
    form->bDeleteOrder->trigger();
    EXPECT_EQ(rowsOf(number), QStringLiteral("0/0/0"));
    EXPECT_EQ(before.differencesTo(snapshot()), QStringList());
    EXPECT_TRUE(script.allUsed());
}

// The changed row lies in the second detail and has no bearing on the ledger's quantities, so a
// refusal shows that the processes are compared too, not just the plan and its materials.
TEST_F(FxPlanTest, AnAuditOfAPlanWhoseProcessesAnotherProgramChangedIsRefused)
{
    store(QStringLiteral("FP001"));
    TfrmFxPlan* form = open(QStringLiteral("FP001"));
    // Changed after the window was opened: it still holds the work time of 2 while the table has
    // 9.
    otherProgram(QStringLiteral("Update FxPlanProcess Set WorkTime=9 Where OrderNo='FP001' And SerialNo=7"));
    script.answer(ui::Answer::Ok, u("该单据已被其他用户修改，请刷新后再操作。"));
    form->bCheck->trigger();
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(count("Select CheckFlag From FxPlan Where OrderNo='FP001'"), 0);
    EXPECT_EQ(count("Select Count(*) From FxPlanLedger"), 0) << "nothing posted";
}

// Runs export, column layout and printing on a stored plan whose two tabs hold different codes, so
// the output itself tells which tab it came from.
TEST_F(FxPlanTest, PrintExportAndColumnLayoutWorkOnTheActiveTab)
{
    store(QStringLiteral("FP001"));
    TfrmFxPlan* form = open(QStringLiteral("FP001"));
    QTemporaryDir dir;

    // Export: the active tab's grid.
    for (int tab : {0, 1}) {
        form->showDetail(tab);
        const QString file = dir.filePath(QStringLiteral("tab%1").arg(tab));
        // Given without an extension; the export writes to this name with .xls added.
        script.file(file);
        form->bExcel->trigger();
        QFile written(file + QStringLiteral(".xls"));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        // P02 occurs only among the processes and G02 only among the materials, so each file must
        // hold one of them and lack the other.
        EXPECT_EQ(bytes.contains("P02"), tab == 1) << tab;
        EXPECT_EQ(bytes.contains("G02"), tab == 0) << tab;
    }

    // Column layout: 保存列界面 on tab 2 stores tab 2's columns only.
    const auto widths = [&](const char* dataNo) {
        // A null width becomes an empty string, since adding null to a string would turn the whole
        // entry into null and lose the field's name.
        return account.column(QStringLiteral("Select SqFieldName+':'+IsNull(Convert(varchar(10),ClientWidth),'') From XTSqlField "
                                             "Where DataNo='%1' Order By SerialNo")
                                  .arg(QLatin1String(dataNo)));
    };
    const QStringList materials = widths("SQLFxPlanGoods");
    const QStringList processes = widths("SQLFxPlanProcess");
    form->showDetail(1);
    form->dbgDetail2->setColumnWidth(form->dbgDetail2->columnOfField(QStringLiteral("ProcessName")), 211);
    // The hidden tab's grid is changed as well. Without this, the check that the materials' layout
    // stays the same would hold even if both grids were stored.
    form->dbgDetail->setColumnWidth(form->dbgDetail->columnOfField(QStringLiteral("GoodsName")), 199);
    form->btSaveDesk->trigger();
    EXPECT_EQ(widths("SQLFxPlanGoods"), materials);
    EXPECT_NE(widths("SQLFxPlanProcess"), processes);
    EXPECT_TRUE(widths("SQLFxPlanProcess").contains(QStringLiteral("ProcessName:211")));

    // Print: the active tab's lines without the blank ones, padded back after.
    if (!report_test::pdfToTextAvailable())
        GTEST_SKIP() << "pdftotext is not installed";
    const QString pdf = dir.filePath(QStringLiteral("plan.pdf"));
    // Sends direct prints to a PDF file whose text can be read back, and keeps the former target
    // to restore it. The function refers to the local pdf path, so it is only usable inside this
    // test.
    const forms::DirectPrintTarget previous = forms::SetDirectPrintTarget([&](const print::Report& report) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        report.printTo(printer);
    });
    // With the preview off, the menu item prints straight to the target set above.
    common::PreviewBeforePrint = false;
    print::ReportTemplate t;
    // This band is printed once for each line, so the number of times its label appears equals the
    // number of lines printed.
    print::Band& data = t.ensureBand(print::BandType::MasterData);
    data.objects.push_back(report_test::text(u("工序:[ProcessName]"), 0, 120));
    for (print::Band& b : t.bands)
        for (print::TextObject& o : b.objects)
            o.name = t.newObjectName();
    db::Parameters params;
    params.set(QStringLiteral("Report"), t.toBytes());
    account.connection().execute(QStringLiteral("Insert Into XTReport(ModuleNo,ReportName,Report,IsDefault) "
                                                "Values('frmFxPlan','工序单',:Report,0)"),
                                 &params);
    // The report was added after the window opened, so the menu is built again to include it.
    form->BuildPrintMenu();
    QAction* item = nullptr;
    for (QAction* a : form->suiPrintMenu->actions())
        if (a->text() == u("工序单"))
            item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    forms::SetDirectPrintTarget(previous);
    const QString text = report_test::pdfText(pdf);
    // Two stored processes give two labels; printing the padded lines too would give 30.
    EXPECT_EQ(text.count(u("工序:")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(u("装配")));
    EXPECT_EQ(detail(form, 1).rowCount(), 30) << "the blank lines come back";
    EXPECT_EQ(form->frDBDataSet1, &detail(form, 1));
}

// Asks the close question directly, without closing the window, so the same unsaved plan can be
// tried twice: No keeps it open, Yes lets it go.
TEST_F(FxPlanTest, ClosingWhileEditingAsksFirst)
{
    TfrmFxPlan* form = open();
    form->bAdd->trigger();
    script.answer(ui::Answer::No, u("数据没有保存，确实要退出吗？"));
    EXPECT_FALSE(form->FormCloseQuery());
    script.answer(ui::Answer::Yes, u("数据没有保存，确实要退出吗？"));
    EXPECT_TRUE(form->FormCloseQuery());
    EXPECT_TRUE(script.allUsed());
}

// Shows a plan with all its columns filled, checks the totals under each tab and saves a picture
// of both. The third material has a longer name and a fraction, so the footer has decimals to
// show.
TEST_F(FxPlanTest, TheWindowWithItsTwoTabsOfLines)
{
    store(QStringLiteral("FP001"));
    account.exec("Update FxPlan Set ClientName='华东机械', Memo='三月批次', Operator='管理员' Where OrderNo='FP001'");
    account.exec("Update FxPlanGoods Set Model=(Case GoodsNo When '1111000001' Then '2mm' Else 'M8' End),"
                 " Unit=(Case GoodsNo When '1111000001' Then '张' Else '个' End) Where OrderNo='FP001'");
    account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,StopFlag) "
                 "Values('1111000003','G03','不锈钢垫片','M8×16','个',0)");
    account.exec("Insert Into FxPlanGoods(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Model,Unit,Quantity) "
                 "Values('FP001',3,'1111000003','G03','不锈钢垫片','M8×16','个',1250.5)");
    TfrmFxPlan* form = open(QStringLiteral("FP001"));
    form->resize(1000, 600);
    form->showDetail(0);
    testing_support::settle();
    // The total covers the two materials from store() and the one added here: 4 + 10 + 1250.5 =
    // 1264.5.
    EXPECT_TRUE(form->dbgDetail->footerText(form->dbgDetail->columnOfField(QStringLiteral("Quantity"))).contains(QStringLiteral("1264.5")));
    testing_support::saveScreenshot(form, QStringLiteral("frmFxPlan-materials"));
    form->showDetail(1);
    testing_support::settle();
    // The work times of the two stored processes: 1.5 + 2 = 3.5. The blank lines add nothing.
    EXPECT_TRUE(form->dbgDetail2->footerText(form->dbgDetail2->columnOfField(QStringLiteral("WorkTime"))).contains(QStringLiteral("3.5")));
    testing_support::saveScreenshot(form, QStringLiteral("frmFxPlan-processes"));
}
