// The payroll documents' windows as a clerk uses them: a piece-rate sheet's
// line arithmetic, an attendance sheet's fines from the attendance
// parameters and its import, and the wage entry fetching the sheets'
// unpaid amounts, evaluating its formulas, saving, auditing from the
// settlement account and un-auditing, with the sheets linked and paid.
#include "payroll/wages/tests/WagesFixture.h"

#include "common/ServerAccess.h"
#include "payroll/wages/PayrollDocuments.h"
#include "payroll/wages/WageEntry.h"
#include "payroll/wages/WagePostings.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/Screenshots.h"
#include "support/Workbooks.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>

using namespace wages;
using wages_test::WagesFixture;

namespace {

struct PayrollWindowsTest : WagesFixture {
    // Puts the employee on line row (1-based) as the picker would.
    void employeeOn(framework::TfrmRootOrderBill* form, int row, const QString& employeeNo)
    {
        form->dtsDetail->setRecNo(row);
        // In a helper this assertion leaves the helper alone: the test goes on with the line
        // unposted, and its later expectations fail too.
        ASSERT_TRUE(form->FillEmployeeLine(employeeNo));
        form->dtsDetail->post();
    }
    // Types a value into the current line's column.
    void type(framework::TfrmRootOrderBill* form, const char* field, double value)
    {
        // Edit, set and post make one complete entry, so the amounts that depend on the field have
        // been worked out when this returns and the tests read them straight away.
        db::DataSet& lines = *form->dtsDetail;
        lines.edit();
        lines.fieldByName(QString::fromLatin1(field)).setAsFloat(value);
        lines.post();
    }
    // Reads the current line, so a test that has moved on must call setRecNo first.
    double line(framework::TfrmRootOrderBill* form, const char* field)
    {
        return form->dtsDetail->fieldByName(QString::fromLatin1(field)).value().toDouble();
    }
    void setHeader(framework::TfrmRootOrderBill* form, const char* field, const QString& value)
    {
        // Holds off the handlers of this one header field until the function ends; the object
        // needs its name, as an unnamed one would be gone before the next statement. Whatever a
        // handler would fill in has to be set separately, which is why the tests write RePayType
        // and RePayName one after the other.
        framework::FieldHandlers::Detached quiet(*form->masterHandlers, {QString::fromLatin1(field)});
        form->dtsMain->edit();
        form->dtsMain->fieldByName(QString::fromLatin1(field)).setAsString(value);
        form->dtsMain->post();
    }
};

} // namespace

// Follows one sheet from entry through save and audit to the refused un-audit. Time wage is hours
// × rate, 8 × 12.5 = 100, piece wage is quantity × price, 100 × 0.3 = 30, and the total is their
// sum.
TEST_F(PayrollWindowsTest, APieceRateSheetWorksOutItsWagesAndCannotBeUnauditedWhilePaid)
{
    auto* form = openByName<TfrmGZJSJJOrder>(QStringLiteral("TfrmGZJSJJOrder"));
    ASSERT_NE(form, nullptr);
    form->bAdd->trigger();
    employeeOn(form, 1, QStringLiteral("E1"));
    type(form, "WorkTime", 8);
    type(form, "LabourRate", 12.5);
    type(form, "Quantity", 100);
    type(form, "OnePrice", 0.3);
    EXPECT_EQ(line(form, "TimeWage"), 100);
    EXPECT_EQ(line(form, "OneWage"), 30);
    EXPECT_EQ(line(form, "TotalWage"), 130);
    // 50 × 0.3 = 15, and the total follows: 100 + 15 = 115.
    type(form, "Quantity", 50);
    EXPECT_EQ(line(form, "OneWage"), 15) << "only the piece wage follows the quantity";
    EXPECT_EQ(line(form, "TimeWage"), 100);
    EXPECT_EQ(line(form, "TotalWage"), 115);
    // Back to 100, as the stored header is checked against it below.
    type(form, "Quantity", 100);
    employeeOn(form, 2, QStringLiteral("E2"));
    type(form, "WorkTime", 2);
    type(form, "LabourRate", 10);

    form->bSave->trigger();
    ASSERT_TRUE(form->CurrentOrderNo.startsWith(QStringLiteral("JJ"))) << form->CurrentOrderNo.toStdString();
    // The save wrote the sums of both lines into the header: quantity 100, hours 8 + 2, and amount
    // 130 + 20. Converting to int first keeps decimals out of the text.
    EXPECT_EQ(text("Select Convert(varchar(20),Convert(int,Quantity))+'/'+Convert(varchar(20),Convert(int,WorkTime))+'/'+Convert(varchar(20),Convert(int,Amount)) From GZJSJJOrder"),
              QStringLiteral("100/10/150"));
    form->bCheck->trigger();
    EXPECT_EQ(number("Select CheckFlag From GZJSJJOrder"), 1);

    // Paid by an audited wage document: the un-audit is refused.
    wageDocument(QStringLiteral("GZ1"), {{"E1", 100, 30, 0, 130}});
    // Saving links E1's line to GZ1; the update that follows finds the line by that link and marks
    // it paid, in place of a full audit.
    WageOrderPostings().saved(c(), QStringLiteral("GZ1"));
    account.exec(QStringLiteral("Update GZJSJJOrderDetail Set IsPay=1 Where RelatedOrder='GZ1'"));
    // The text is matched with its leading blank. That the answer was used, checked at the end,
    // proves the refusal was shown and the un-audit did not just fail silently.
    script.answer(ui::Answer::Ok, QStringLiteral(" 该单已经被工资支付单引用，不能反审核"));
    form->bUnCheck->trigger();
    EXPECT_EQ(number("Select CheckFlag From GZJSJJOrder"), 1);
    EXPECT_TRUE(script.allUsed());
}

TEST_F(PayrollWindowsTest, AnAttendanceSheetFinesFromTheParametersAndImportsAWorkbook)
{
    {
        // Without a parameter row there are no rates to fine by: the window reports it on opening
        // and closes itself.
        account.exec(QStringLiteral("Delete From JBHRSysSet"));
        script.answer(ui::Answer::Ok, QStringLiteral("请先设置考勤参数！"));
        // A window that closes may also be deleted, so it is held by a QPointer, which turns null
        // then, where a plain pointer would dangle.
        QPointer<TfrmKQWage> closing = openByName<TfrmKQWage>(QStringLiteral("TfrmKQWage"));
        testing_support::settle();
        EXPECT_TRUE(closing.isNull() || !closing->isVisible()) << "the window closes";
    }
    // The rates for each time late, early, absent and on leave, which the lines typed below are
    // multiplied by.
    account.exec(QStringLiteral("Insert Into JBHRSysSet(SysID,LaterAmerce,AheadAmerce,AwayAmerce,LeaveAmerce) Values(1,10,5,50,20)"));
    auto* form = openByName<TfrmKQWage>(QStringLiteral("TfrmKQWage"));
    ASSERT_NE(form, nullptr);
    // The import replaces lines, so it is refused while the sheet is only being browsed.
    script.answer(ui::Answer::Ok, QStringLiteral("非编辑状态，不能导入！"));
    form->btAA->click();
    form->bAdd->trigger();
    employeeOn(form, 1, QStringLiteral("E1"));
    // 3 × 10 = 30 for lateness; the absence typed next adds 1 × 50 and makes 80.
    type(form, "LaterTime", 3);
    EXPECT_EQ(line(form, "LaterAmerce"), 30);
    EXPECT_EQ(line(form, "TotalAmount"), 30);
    type(form, "Awaytime", 1);
    EXPECT_EQ(line(form, "TotalAmount"), 80);
    // Overwriting the worked-out 30 changes the total alone, 25 + 50 = 75; the fine is not
    // calculated back from the count.
    type(form, "LaterAmerce", 25);
    EXPECT_EQ(line(form, "TotalAmount"), 75) << "a typed fine is kept";
    form->bSave->trigger();
    EXPECT_EQ(number("Select Amount From GZKQOrder"), 75);

    // The import replaces the lines: the total row and rows without a code
    // are left out, an unknown code is reported and skipped.
    form->bEdit->trigger();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kq.xls"));
    // The codes carry a leading apostrophe that marks them as text, and the import has to drop it
    // to find the employee. The total of 003 is 12 although its fines make 10, so a total worked
    // out anew instead of taken over would be noticed.
    ASSERT_TRUE(testing_support::makeWorkbook(file, {{"员工编号", "员工姓名", "迟到次数", "迟到扣款", "早退次数", "早退扣款", "扣款总额"},
                                                     {"'002", "李四", "2", "20", "1", "5", "25"},
                                                     {"", "", "1", "1", "1", "1", "2"},
                                                     {"'099", "无名", "1", "10", "0", "0", "10"},
                                                     {"'003", "王五", "0", "0", "2", "10", "12"},
                                                     {"合计", "", "3", "30", "3", "15", "49"}}));
    // One answer for one message: the row without a code and the 合计 row are passed over silently.
    script.answer(ui::Answer::Ok, QStringLiteral("099 不存在"));
    form->ImportFile(file);
    form->bSave->trigger();
    EXPECT_EQ(account.column("Select b.EmployeeCode+':'+Convert(varchar(20),Convert(int,a.TotalAmount))+':'+Convert(varchar(20),Convert(int,a.AheadAmerce)) From GZKQOrderDetail a "
                             "Join JBEmployee b On a.EmployeeNo=b.EmployeeNo Order By a.SerialNo"),
              (QStringList{"002:25:5", "003:12:10"})) << "the workbook's figures as they stand";
    // 25 + 12 = 37; the 75 typed earlier went with the line the import replaced.
    EXPECT_EQ(number("Select Amount From GZKQOrder"), 37);
    EXPECT_TRUE(script.allUsed());
}

// Takes one wage document through its whole life and checks after each step the settlement account
// and the links on the sheets' lines. The steps build on each other, as audit needs the saved
// document and the deletion an un-audited one.
TEST_F(PayrollWindowsTest, TheWageEntryFetchesEvaluatesSavesPaysAndUnaudits)
{
    // A typed adding, B typed deducting, C = 2×A calculated.
    addItem(100, QStringLiteral("User1"), QStringLiteral("甲项"), 0);
    addItem(101, QStringLiteral("User2"), QStringLiteral("乙项"), 1);
    addItem(102, QStringLiteral("User3"), QStringLiteral("丙项"), 0, QStringLiteral("User3=User1*2"), 1);
    pieceSheet(QStringLiteral("JJ1"), {{"E1", 100, 30}, {"E1", 50, 0}});
    pieceSheet(QStringLiteral("JJ2"), {{"E1", 70, 0}}, 0);   // unaudited
    attendanceSheet(QStringLiteral("KQ1"), {{"E1", 20}});
    // With no basic wage, E1's pay consists of what the sheets bring in.
    account.exec(QStringLiteral("Update JBEmployee Set Wage=0 Where EmployeeNo='E1'"));

    auto* form = openByName<TfrmGZInert>(QStringLiteral("TfrmGZInert"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->bRed->text(), QStringLiteral("计算"));
    QStringList captions;
    for (const ui::GridColumn& column : form->dbgDetail->columnsInViewOrder())
        if (column.visible)
            captions << column.title;
    EXPECT_TRUE(captions.contains(QStringLiteral("丙项"))) << captions.join(',').toStdString();
    EXPECT_EQ(form->WageSumFields.first(), QStringLiteral("EmployeeCode"));

    form->bAdd->trigger();
    employeeOn(form, 1, QStringLiteral("E3"));
    type(form, "User1", 100);
    type(form, "User2", 30);
    // User3 is 2 × 100. The adding items make 100 + 200 = 300, the deducting one takes 30, and 270
    // is left.
    EXPECT_EQ(line(form, "User3"), 200);
    EXPECT_EQ(line(form, "Payamt"), 300);
    EXPECT_EQ(line(form, "Minusamt"), 30);
    EXPECT_EQ(line(form, "Truepayamt"), 270);

    employeeOn(form, 2, QStringLiteral("E1"));
    // 100 + 50 from the two lines of JJ1; the 70 of the unaudited JJ2 stays out. With 30 piece
    // wage and 20 fines the line pays 150 + 30 - 20 = 160.
    EXPECT_EQ(line(form, "TimeWage"), 150) << "audited, unpaid, unlinked lines only";
    EXPECT_EQ(line(form, "OneWage"), 30);
    EXPECT_EQ(line(form, "Checkamt"), 20);
    EXPECT_EQ(line(form, "Truepayamt"), 160);

    // 计算 over all lines after a formula changed.
    account.exec(QStringLiteral("Update GZWageItem Set EXPR='User3=User1*3' Where WageItemId=102"));
    form->dtsDetail->setRecNo(1);
    ASSERT_TRUE(form->bRed->isEnabled()) << "计算 works while the document is new";
    form->bRed->trigger();
    // Goes back to the first line, since the run passes over all of them. The new formula gives 3
    // × 100 there, so 100 + 300 - 30 = 370.
    form->dtsDetail->setRecNo(1);
    EXPECT_EQ(line(form, "User3"), 300);
    EXPECT_EQ(line(form, "Truepayamt"), 370);
    account.exec(QStringLiteral("Update GZWageItem Set EXPR='User3=User1*2' Where WageItemId=102"));
    form->bRed->trigger();

    // A document without a settlement account is refused before anything is stored, hence the
    // count of 0.
    script.answer(ui::Answer::Ok, QStringLiteral("结算帐户不能为空"));
    form->bSave->trigger();
    EXPECT_EQ(number("Select Count(*) From GZWageOrder"), 0);
    setHeader(form, "RePayType", QStringLiteral("A1"));
    setHeader(form, "RePayName", QStringLiteral("现金"));
    form->bSave->trigger();
    // This local hides the fixture's number(), so the queries below have to call it as
    // this->number.
    const QString number = form->CurrentOrderNo;
    ASSERT_TRUE(number.startsWith(QStringLiteral("GZ"))) << number.toStdString();
    EXPECT_EQ(this->number("Select Amount From GZWageOrder"), 430);
    EXPECT_EQ(pieceLinks(), (QStringList{"JJ1/1:" + number + "/2:0", "JJ1/2:" + number + "/2:0", "JJ2/1:/0:0"}));
    EXPECT_EQ(attendanceLinks(), (QStringList{"KQ1/1:" + number + "/2:0"}));
    ui::subWindowOf(form)->resize(1000, 520);
    testing_support::saveScreenshot(form, QStringLiteral("frmGZInert"));

    form->bCheck->trigger();
    EXPECT_EQ(this->number("Select CheckFlag From GZWageOrder"), 1);
    // The audit is what moves the money and sets the paid marks; the save before it did neither.
    EXPECT_EQ(balance(), 5000 - 430);
    EXPECT_EQ(pieceLinks(), (QStringList{"JJ1/1:" + number + "/2:1", "JJ1/2:" + number + "/2:1", "JJ2/1:/0:0"}));
    EXPECT_EQ(attendanceLinks(), (QStringList{"KQ1/1:" + number + "/2:1"}));

    // Un-auditing returns the 430 and clears the paid marks but keeps the links, as the document
    // still claims these lines.
    form->bUnCheck->trigger();
    EXPECT_EQ(balance(), 5000);
    EXPECT_EQ(pieceLinks(), (QStringList{"JJ1/1:" + number + "/2:0", "JJ1/2:" + number + "/2:0", "JJ2/1:/0:0"}));

    script.answer(ui::Answer::Yes);
    form->bDeleteOrder->trigger();
    EXPECT_EQ(this->number("Select Count(*) From GZWageOrder"), 0);
    // Deleting frees the lines, so that a later document can fetch them. The balance stays at
    // 5000, the money having come back with the un-audit.
    EXPECT_EQ(pieceLinks(), (QStringList{"JJ1/1:/0:0", "JJ1/2:/0:0", "JJ2/1:/0:0"}));
    EXPECT_EQ(balance(), 5000);
    EXPECT_TRUE(script.allUsed());
}

// An employee code typed before the employee existed finds nobody; typed
// again as it stands once the employee is on file, it fills the line.
TEST_F(PayrollWindowsTest, AnEmployeeCodeTypedAgainIsLookedUpAgainWhileItsLineHoldsNobody)
{
    auto* form = openByName<TfrmGZInert>(QStringLiteral("TfrmGZInert"));
    ASSERT_NE(form, nullptr);
    form->bAdd->trigger();
    testing_support::settle();
    ui::DataGrid* grid = form->dbgDetail;
    int pickers = 0;
    // Stands in for the picker that opens when a typed code finds nobody. It is set once and
    // counts its calls, so the later checks on pickers show that no second one opened.
    script.modal([&](QDialog& frame) {
        ++pickers;
        frame.show();
        QApplication::processEvents();
        return int(QDialog::Rejected);   // 退出: nobody to choose
    });
    // The grid counts rows from 0 and the data set from 1, so row 0 here is record 1 below.
    testing_support::typeIntoCell(grid, 0, QStringLiteral("EmployeeCode"), QStringLiteral("009"));
    EXPECT_EQ(pickers, 1);
    form->dtsDetail->setRecNo(1);
    EXPECT_TRUE(form->dtsDetail->fieldByName(QStringLiteral("EmployeeNo")).asString().isEmpty());

    account.exec("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,Wage) Values('E9','009','赵六',1500)");
    // The cell already holds 009, so the text does not change; the lookup must run all the same
    // because the line has no employee.
    testing_support::typeIntoCell(grid, 0, QStringLiteral("EmployeeCode"), QStringLiteral("009"));
    form->dtsDetail->setRecNo(1);
    EXPECT_EQ(form->dtsDetail->fieldByName(QStringLiteral("EmployeeNo")).asString(), QStringLiteral("E9"));
    EXPECT_EQ(form->dtsDetail->fieldByName(QStringLiteral("EmployeeName")).asString(), QStringLiteral("赵六"));
    EXPECT_EQ(line(form, "Baseamt"), 1500);
    EXPECT_EQ(pickers, 1) << "found at once";

    // The same code once more on the line holding that employee: nothing
    // is looked up, nor refused as chosen twice.
    type(form, "Baseamt", 1600);
    testing_support::typeIntoCell(grid, 0, QStringLiteral("EmployeeCode"), QStringLiteral("009"));
    form->dtsDetail->setRecNo(1);
    // A fresh lookup would have put the employee's 1500 back over the typed 1600.
    EXPECT_EQ(line(form, "Baseamt"), 1600);
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(pickers, 1);
}

// Checks that amounts with decimals stay the same from the screen to the table to the account: a
// figure rounded differently on the way would show up in the stored lines or in the balance.
TEST_F(PayrollWindowsTest, TheWageEntryStoresAuditsAndPaysWhatItShows)
{
    // 餐补 = 基本工资×0.1; 考勤扣款 typed on lines without attendance sheets.
    addItem(100, QStringLiteral("User1"), QStringLiteral("餐补"), 0, QStringLiteral("User1=Baseamt*0.1"), 1);
    account.exec({"Update JBEmployee Set Wage=3500.5 Where EmployeeNo='E1'", "Update JBEmployee Set Wage=2000 Where EmployeeNo='E2'"});
    auto* form = openByName<TfrmGZInert>(QStringLiteral("TfrmGZInert"));
    ASSERT_NE(form, nullptr);
    form->bAdd->trigger();
    employeeOn(form, 1, QStringLiteral("E1"));
    type(form, "Checkamt", 50);
    // 3500.5 × 0.1 = 350.05, and 3500.5 + 350.05 - 50 = 3800.55. Decimals such as these have no
    // exact binary form, hence the small tolerance.
    EXPECT_NEAR(line(form, "User1"), 350.05, 1e-9);
    EXPECT_NEAR(line(form, "Truepayamt"), 3800.55, 1e-9);
    employeeOn(form, 2, QStringLiteral("E2"));
    type(form, "Checkamt", 30);
    // 2000 + 200 - 30.
    EXPECT_NEAR(line(form, "Truepayamt"), 2170, 1e-9);
    setHeader(form, "RePayType", QStringLiteral("A1"));
    setHeader(form, "RePayName", QStringLiteral("现金"));
    form->bSave->trigger();
    ASSERT_FALSE(form->CurrentOrderNo.isEmpty());

    // Reads the lines back from the table, passing over those without an employee. arg() writes
    // six significant digits, just enough for 3800.55; a longer amount would come out rounded
    // here.
    const auto stored = [&] {
        QStringList lines;
        db::forEachRow(c(), QStringLiteral("Select Checkamt, Truepayamt From GZWageOrderDetail Where IsNull(EmployeeNo,'')<>'' Order By SerialNo"),
                       [&](const db::Row& row) { lines << QStringLiteral("%1/%2").arg(row.value(0).toDouble()).arg(row.value(1).toDouble()); });
        return lines;
    };
    EXPECT_EQ(stored(), (QStringList{"50/3800.55", "30/2170"}));
    EXPECT_NEAR(number("Select Amount From GZWageOrder"), 5970.55, 1e-6);
    form->dtsDetail->setRecNo(1);
    EXPECT_NEAR(line(form, "Truepayamt"), 3800.55, 1e-9) << "shown after the save as stored";

    form->bCheck->trigger();
    EXPECT_EQ(number("Select CheckFlag From GZWageOrder"), 1) << "audited at the first try";
    // The document pays more than the account holds, and the audit still goes through, leaving
    // -970.55.
    EXPECT_NEAR(balance(), 5000 - 5970.55, 1e-6);
    EXPECT_EQ(stored(), (QStringList{"50/3800.55", "30/2170"}));
    EXPECT_TRUE(script.allUsed());
}

TEST_F(PayrollWindowsTest, CalculateWorksWhileTheDocumentIsEditedWhateverOpenedIt)
{
    // Looks at the action and at its tool button, as the two could differ and the clerk sees the
    // button.
    const auto recalc = [](TfrmGZInert* form) {
        QPushButton* button = form->toolButton(form->bRed);
        return form->bRed->isEnabled() && button && button->isEnabled();
    };
    // From the menu: a document entered, saved, audited.
    auto* entered = openByName<TfrmGZInert>(QStringLiteral("TfrmGZInert"));
    ASSERT_NE(entered, nullptr);
    EXPECT_FALSE(recalc(entered)) << "nothing shown";
    entered->bAdd->trigger();
    EXPECT_TRUE(recalc(entered)) << "new";
    employeeOn(entered, 1, QStringLiteral("E3"));
    setHeader(entered, "RePayType", QStringLiteral("A1"));
    setHeader(entered, "RePayName", QStringLiteral("现金"));
    entered->bSave->trigger();
    // Kept to open the same document in a second window below, while this one stays open.
    const QString number = entered->CurrentOrderNo;
    ASSERT_FALSE(number.isEmpty());
    EXPECT_FALSE(recalc(entered)) << "saved";
    entered->bCheck->trigger();
    ASSERT_EQ(this->number("Select CheckFlag From GZWageOrder"), 1);
    EXPECT_FALSE(recalc(entered)) << "audited";

    // From a drill-down: the same audited document; then, un-audited, edited.
    auto* drilled = openByName<TfrmGZInert>(QStringLiteral("TfrmGZInert"), number);
    ASSERT_NE(drilled, nullptr);
    auto* footer = drilled->dbgDetail->findChild<QWidget*>(QStringLiteral("gridFooter"));
    ASSERT_NE(footer, nullptr) << "opened on its number, the document shows its wages' footer";
    EXPECT_TRUE(footer->isVisible());
    // The first window still shows the document, so its footer serves as the expected text.
    EXPECT_EQ(drilled->dbgDetail->footerText(drilled->dbgDetail->columnOfField(QStringLiteral("Truepayamt"))),
              entered->dbgDetail->footerText(entered->dbgDetail->columnOfField(QStringLiteral("Truepayamt"))));
    EXPECT_FALSE(recalc(drilled)) << "audited";
    // Un-auditing alone leaves the document in browsing; 计算 becomes available with 编辑 and goes
    // again on cancelling.
    drilled->bUnCheck->trigger();
    EXPECT_FALSE(recalc(drilled)) << "browsed";
    drilled->bEdit->trigger();
    EXPECT_TRUE(recalc(drilled)) << "edited";
    drilled->bCancel->trigger();
    EXPECT_FALSE(recalc(drilled)) << "cancelled";
}

TEST_F(PayrollWindowsTest, EachDocumentsFinderOpensAStoredOne)
{
    // The date comes from the database server, whose clock may differ from the test machine's.
    // Nothing is typed into the finder, so the document has to be among what it lists on opening.
    const QString today = common::GetServerTime(account.connection()).date().toString(Qt::ISODate);
    pieceSheet(QStringLiteral("JJ1"), {{"E1", 100, 30}});
    attendanceSheet(QStringLiteral("KQ1"), {{"E1", 20}});
    wageDocument(QStringLiteral("GZ1"), {{"E1", 100, 30, 20, 110}});
    // The attendance window closes itself when there are no parameters, so a row is put in unless
    // one is there.
    account.exec(QStringLiteral("Insert Into JBHRSysSet(SysID,LaterAmerce) Select 1,10 Where Not Exists (Select 1 From JBHRSysSet)"));
    const struct {
        const char* className;
        const char* table;
        const char* number;
    } documents[] = {{"TfrmGZJSJJOrder", "GZJSJJOrder", "JJ1"}, {"TfrmKQWage", "GZKQOrder", "KQ1"}, {"TfrmGZInert", "GZWageOrder", "GZ1"}};
    for (const auto& d : documents) {
        SCOPED_TRACE(d.className);
        account.exec(QStringLiteral("Update %1 Set OrderDate='%2', CheckFlag=0").arg(QLatin1String(d.table), today));
        auto* form = openByName<framework::TfrmRootOrderBill>(QString::fromLatin1(d.className));
        ASSERT_NE(form, nullptr);
        script.modal([&](QDialog& frame) {
            frame.show();
            QApplication::processEvents();
            // Clicks the finder's select button while the dialog is up, taking the row it stands
            // on. If the button were missing, nothing would be chosen and the check on
            // CurrentOrderNo would fail.
            if (auto* select = frame.findChild<QPushButton*>(QStringLiteral("btSelect")))
                select->click();
            return 0;
        });
        form->bQuery->trigger();
        EXPECT_EQ(form->CurrentOrderNo, QString::fromLatin1(d.number));
        EXPECT_EQ(form->dtsDetail->fieldByName(QStringLiteral("EmployeeCode")).asString(), QStringLiteral("001"));
        ui::subWindowOf(form)->resize(1000, 420);
        // Drops the leading T of the class name, so the picture is called frmKQWage, for example.
        testing_support::saveScreenshot(form, QString::fromLatin1(d.className).mid(1));
    }
    EXPECT_TRUE(script.allUsed());
}

TEST_F(PayrollWindowsTest, AnAttendanceSheetsSaveLeavesThePeriodsAndItsDeletesGiveThemBack)
{
    // Three summarised lines; E2's period has no KQtotal row.
    attendanceSheet(QStringLiteral("KQ1"), {{"E1", 20}, {"E2", 10}, {"E3", 5}}, 0);
    // All three lines get the same period, but KQtotal rows are added for E1 and E3 alone.
    // Deleting the sheet later must cope with E2's line, which has nothing to give back.
    account.exec({"Update GZKQOrderDetail Set StartDate='2024-02-01', OverDate='2024-02-29'",
                  "Insert Into KQtotal(EmployeeNo,StartDate,OverDate) Values('E1','2024-02-01','2024-02-29')",
                  "Insert Into KQtotal(EmployeeNo,StartDate,OverDate) Values('E3','2024-02-01','2024-02-29')",
                  "Insert Into JBHRSysSet(SysID,LaterAmerce) Select 1,10 Where Not Exists (Select 1 From JBHRSysSet)"});
    // Queried anew at each call, so every check sees the table as it stands then.
    const auto periods = [&] { return account.column(QStringLiteral("Select EmployeeNo From KQtotal Order By EmployeeNo")); };
    auto* form = openByName<TfrmKQWage>(QStringLiteral("TfrmKQWage"), QStringLiteral("KQ1"));
    ASSERT_NE(form, nullptr);

    // A line deleted gives its period back at once; a cancelled edit does not restore it.
    form->bEdit->trigger();
    ASSERT_TRUE(form->dtsDetail->locate(QStringLiteral("EmployeeNo"), db::Value(QStringLiteral("E1"))));
    form->bDeleteLine->trigger();
    EXPECT_EQ(periods(), QStringList{"E3"});
    form->bCancel->trigger();
    // The KQtotal row was deleted at once and not with the save, so cancelling brings the line
    // back but not its period.
    EXPECT_EQ(periods(), QStringList{"E3"});

    // A save writes no period and deletes none.
    form->bEdit->trigger();
    ASSERT_TRUE(form->dtsDetail->locate(QStringLiteral("EmployeeNo"), db::Value(QStringLiteral("E3"))));
    type(form, "LaterAmerce", 30);
    form->bSave->trigger();
    // 20 + 10 + 30: E1's line is still stored, as its deletion was cancelled, and E3's fine went
    // from 5 to 30.
    EXPECT_EQ(number("Select Sum(TotalAmount) From GZKQOrderDetail"), 60) << "saved";
    EXPECT_EQ(periods(), QStringList{"E3"});

    // The deletion asks first; this round proves that the periods are touched after the answer and
    // not before it.
    script.answer(ui::Answer::No, QStringLiteral("确认要删除该单吗"));
    form->bDeleteOrder->trigger();
    EXPECT_EQ(periods(), QStringList{"E3"}) << "No keeps the periods";
    script.answer(ui::Answer::Yes, QStringLiteral("确认要删除该单吗"));
    form->bDeleteOrder->trigger();
    EXPECT_EQ(number("Select Count(*) From GZKQOrder"), 0);
    EXPECT_EQ(periods(), QStringList()) << "the periods go with the sheet";
    EXPECT_TRUE(script.allUsed());
}
