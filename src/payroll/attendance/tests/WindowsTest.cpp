// The attendance dialogs on a real account, answered through the dialog
// seam: the punch window's refusals in their order and its record, the
// parameters dialog, the work calendar's whole-year pattern and the special
// rosters' refusals, ranges and repeated saves; pictures of the calendar and
// the punch window.

#include "payroll/attendance/tests/AttendanceWeek.h"

#include "payroll/attendance/HRSysSet.h"
#include "payroll/attendance/MarkDuty.h"
#include "payroll/attendance/MonthCalendar.h"
#include "payroll/attendance/PBSet.h"
#include "payroll/attendance/ParameterEditors.h"
#include "payroll/attendance/WorkDate.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "support/Screenshots.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace attendance_test;

namespace {

// sendEvent runs the key through its handlers before it returns and doesn't take ownership, so the
// event can live on the stack. Dialogs opened by the key are answered inside this call, which is
// why the callers queue their answers first.
void pressEnter(QWidget* widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Packs one attendance record into a string: punch on, punch off, standard start, absence limit. A
// missing punch reads "-", so a record with only an evening punch gives "- 17:01:00 08:00:00
// 2024-03-06 09:00:00". With several records for the day only the first is returned, so a test
// that cares must count them itself; with none the result is an empty string.
QString punchRecord(WeekFixture& f, const QString& employeeNo, const QDate& day)
{
    return f.account.column(QStringLiteral("Select IsNull(Convert(varchar(8),MarkOnTime,108),'-')+' '+IsNull(Convert(varchar(8),"
                                           "MarkOffTime,108),'-')+' '+Convert(varchar(8),OnDutyTime,108)+' '+"
                                           "Convert(varchar(19),AbsentAfTime,120) From HRMarkCard Where EmployeeNo='%1' And NowDate='%2'")
                                .arg(employeeNo, day.toString(QStringLiteral("yyyy-MM-dd"))))
        .value(0);
}

} // namespace

// Walks one open window through every case, so later steps build on earlier ones: a refusal or a
// No must leave no record, or the accepted punch after it would be turned away as a second one.
TEST_F(WeekFixture, ThePunchWindowRefusesInItsOrderAndRecordsTheServersTime)
{
    account.exec(QStringLiteral("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,IsKq) Values('E2','002','李四',0)"));
    account.exec(QStringLiteral("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,IsKq,StopFlag) "
                                "Values('E3','003','王五',1,1)"));
    attendance::RebuildRosters(c());
    // E3 gets a rest day by a special roster row, while E2, whose IsKq is 0, ends up with no
    // roster. That gives the two different refusals for codes 002 and 003.
    attendance::WriteSpecialRoster(c(), {QStringLiteral("E3")}, Tue, true, weekParameters());
    // E1 has no absence limit on this day, so the punch has to supply one; the record at the end
    // shows 23:59:59.
    account.exec(QStringLiteral("Update JBPBSet Set AbsentAfter=Null Where EmployeeNo='E1' And WorkDate='2024-03-05'"));
    account.setClock(QDateTime(Tue, QTime(8, 3, 20)));
    const testing_support::ProgramSkin skin;
    testing_support::runModalForm<attendance::TfrmMarkDuty>(script, [&](attendance::TfrmMarkDuty& form) {
        EXPECT_EQ(form.PunchDate, Tue);
        EXPECT_EQ(form.lblTime->text(), QStringLiteral("2024-03-05 08:03:20"));
        EXPECT_EQ(QApplication::focusWidget(), form.suiEdtCode) << "the keys go to the code box";
        // The code box is emptied once the question was answered Yes, even when the punch is then
        // refused as a second one. After an earlier refusal or a No the code stays, so codeAfter
        // repeats it.
        struct Case {
            const char* kind;   // "on", "off" or ""
            const char* code;
            std::vector<std::pair<ui::Answer, const char*>> dialogs;
            const char* codeAfter;
        };
        // The order of the rows matters. The No row comes before the Yes row to show that it wrote
        // nothing, and the last row finds the punch made just before it. The quote in "0'1" must
        // reach the search as part of the code and end as an unknown employee, not as broken SQL.
        const Case cases[] = {
            {"", "001", {{ui::Answer::Ok, "请选择是上班还是下班！"}}, "001"},
            {"on", "0'1", {{ui::Answer::Ok, "对不起，没有找到该员工！"}}, "0'1"},
            {"on", "002", {{ui::Answer::Ok, "没对该员工进行排班设置！"}}, "002"},
            {"on", "003", {{ui::Answer::Ok, "今天是该员工的休息日,不能打卡！"}}, "003"},
            {"on", "001", {{ui::Answer::No, "是否为 [张三]  [上班] 打卡？"}}, "001"},
            {"on", "001", {{ui::Answer::Yes, "是否为 [张三]  [上班] 打卡？"}, {ui::Answer::Ok, "打卡完毕！"}}, ""},
            {"on", "001", {{ui::Answer::Yes, "是否为 [张三]  [上班] 打卡？"}, {ui::Answer::Ok, "您已经打过卡了，不能再次打卡！"}}, ""},
        };
        for (const Case& k : cases) {
            // Both boxes are set for each case, so the kind "" really leaves neither ticked,
            // whatever the case before it left.
            form.chkOn->setChecked(QLatin1String(k.kind) == QLatin1String("on"));
            form.chkOff->setChecked(QLatin1String(k.kind) == QLatin1String("off"));
            form.suiEdtCode->setText(QString::fromUtf8(k.code));
            for (const auto& [answer, text] : k.dialogs)
                script.answer(answer, QString::fromUtf8(text));
            pressEnter(form.suiEdtCode);
            EXPECT_EQ(form.suiEdtCode->text(), QString::fromUtf8(k.codeAfter)) << k.code;
            // Checked per case, so a dialog that never came up is reported under its own code and
            // can't answer a later case.
            EXPECT_TRUE(script.allUsed()) << k.code;
        }
        // Ticking one kind unticks the other.
        form.chkOff->setChecked(true);
        EXPECT_FALSE(form.chkOn->isChecked());
        form.suiEdtCode->setText(QStringLiteral("001"));
        testing_support::saveScreenshot(&form, QStringLiteral("attendance-punch"));
        // Past midnight the window still punches the day it was opened on.
        account.setClock(QDateTime(Wed, QTime(0, 10)));
        // The clock now reads Wednesday 00:10, while E1's open record is Tuesday's. The off punch
        // has to land in that record.
        script.answer(ui::Answer::Yes, QStringLiteral("是否为 [张三]  [下班] 打卡？")).answer(ui::Answer::Ok, QStringLiteral("打卡完毕！"));
        pressEnter(form.suiEdtCode);
    });
    // The day is fixed when the window opens, but each punch time is read when the punch is made:
    // 08:03:20 from Tuesday's clock and 00:10:00 from Wednesday's, both under Tuesday.
    EXPECT_EQ(punchRecord(*this, QStringLiteral("E1"), Tue), QStringLiteral("08:03:20 00:10:00 08:00:00 2024-03-05 23:59:59"))
        << "one record, the roster's times, an empty absence limit as the day's last second";
    // The refused cases and the No added no row, and the off punch filled the row of the on punch.
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From HRMarkCard")).toInt(), 1);
    EXPECT_TRUE(script.allUsed());
}

// Changes the roster after the record exists. If the punch copied the standard times again, the
// record would show 07:00:00 in place of 08:00:00.
TEST_F(WeekFixture, APunchOnARecordTheCompletionMadeOnlySetsThePunch)
{
    attendance::FillMissingPunchesForEmployee(c(), QStringLiteral("E1"), Wed, Wed);
    account.exec(QStringLiteral("Update JBPBSet Set OnDutyTime='1900-01-01 07:00:00' Where WorkDate='2024-03-06'"));
    punch(Wed, 17, 1, false);
    EXPECT_EQ(punchRecord(*this, QStringLiteral("E1"), Wed), QStringLiteral("- 17:01:00 08:00:00 2024-03-06 09:00:00"))
        << "the record's standard times stay as made";
    // The roster row gone between the check and the record.
    account.exec(QStringLiteral("Delete From JBPBSet Where WorkDate='2024-03-07'"));
    // Without a roster row there are no standard times to copy, so the punch throws and doesn't
    // make a record lacking them.
    EXPECT_THROW(punch(Thu, 8, 0, true), std::runtime_error);
}

TEST_F(WeekFixture, TheParametersDialogWritesOneRowAndTheCalendarRosters)
{
    // A special working day made with the old times. It must come through the parameters' save
    // unchanged, while the ordinary rosters take the new times.
    attendance::WriteSpecialRoster(c(), {QStringLiteral("E1")}, Mon, false, weekParameters());
    // The table starts empty so that the first save has to insert its row.
    account.exec(QStringLiteral("Delete From JBHRSysSet"));
    const auto fill = [](attendance::TfrmHRSysSet& form) {
        form.editors->dtOnDutyTime->setText(QStringLiteral("08:30"));
        form.editors->dtAbsentAfter->clear();
        form.editors->suiDBEdit1->setText(QStringLiteral("12.5"));
    };
    // 取消 writes nothing.
    testing_support::runModalForm<attendance::TfrmHRSysSet>(script, [&](attendance::TfrmHRSysSet& form) {
        fill(form);
        form.suibtCancel->click();
    });
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From JBHRSysSet")).toInt(), 0);
    // Both saves enter the same values. The comparison below expects exactly one entry, so a
    // second insert would fail it.
    for (int save = 0; save < 2; ++save)
        testing_support::runModalForm<attendance::TfrmHRSysSet>(script, [&](attendance::TfrmHRSysSet& form) {
            fill(form);
            form.suibtSave->click();
        });
    EXPECT_EQ(account.column(QStringLiteral("Select Convert(varchar(5),OnDutyTime,108)+'|'+IsNull(Convert(varchar(5),AbsentAfter,108),'-')"
                                            "+'|'+Convert(varchar(20),LaterAmerce) From JBHRSysSet")),
              QStringList{"08:30|-|12.50"})
        << "the first save makes the row, the second changes it";
    // Distinct folds all rosters into the combinations that occur. Ordinary rows have 08:30 and no
    // absence limit; the special Monday keeps 08:00 and 09:00.
    EXPECT_EQ(account.column(QStringLiteral("Select Distinct Convert(varchar(5),OnDutyTime,108)+'|'+IsNull(Convert(varchar(5),"
                                            "AbsentAfter,108),'-')+'|'+Convert(varchar(10),IsNull(IsPbSet,0)) From JBPBSet Order By 1")),
              (QStringList{"08:00|09:00|1", "08:30|-|0"}));
    // A time that is none is refused.
    testing_support::runModalForm<attendance::TfrmHRSysSet>(script, [&](attendance::TfrmHRSysSet& form) {
        // Both parts are out of range, the hour above 23 and the minute above 59. The refusal
        // leaves the dialog open, so 取消 has to close it.
        form.editors->dtOffDutyTime->setText(QStringLiteral("25:70"));
        script.answer(ui::Answer::Ok, QStringLiteral("请输入正确的时间"));
        form.suibtSave->click();
        form.suibtCancel->click();
    });
    EXPECT_TRUE(script.allUsed());
}

// Saves the calendar twice, once from a month whose weekdays follow a pattern and once from a
// month that breaks it, and counts the dates written each time.
TEST_F(WeekFixture, TheCalendarWritesTheYearByTheMonthsWeeklyPattern)
{
    account.exec(QStringLiteral("Delete From JBWorkDate"));
    account.setClock(QDateTime(QDate(2025, 6, 10), QTime(9, 0)));
    // June 2nd 2025 is a Monday, a working day in the pattern set below. A rest day found there
    // afterwards can only be this special row.
    attendance::WriteSpecialRoster(c(), {QStringLiteral("E1")}, QDate(2025, 6, 2), true, weekParameters());
    const testing_support::ProgramSkin skin;
    // IsWork=1 marks a rest day, the opposite of what the column name suggests, so the counts
    // below with that condition count days off.
    const auto rows = [this](const QString& condition) {
        return account.scalar(QStringLiteral("Select Count(*) From JBWorkDate Where ") + condition).toInt();
    };
    testing_support::runModalForm<attendance::TfrmWorkDate>(script, [&](attendance::TfrmWorkDate& form) {
        attendance::MonthCalendar& cal = *form.calendar;
        EXPECT_EQ(cal.year(), 2025);
        EXPECT_EQ(cal.month(), 6);
        EXPECT_EQ(cal.edtYear->minimum(), 2025) << "the server's year";
        // June 2025 begins on a Sunday: cell 1 is the 1st. Saturdays and Sundays to rest days.
        for (int n = 1; n <= 42; ++n)
            if (cal.cellDate(n).isValid() && (attendance::WeekdayOf(cal.cellDate(n)) == 1 || attendance::WeekdayOf(cal.cellDate(n)) == 7))
                cal.cell(n)->doubleClicked();
        cal.cell(40)->doubleClicked();   // no day of June: nothing changes
        // June 30th is in cell 30, so cell 40 is a blank after the month's end and its mark must
        // stay 0.
        EXPECT_EQ(cal.cell(40)->tag, 0);
        // The box asks for the whole year, which works only when the same weekdays of the month
        // are all marked alike. It stays ticked for the July save, where one Wednesday out of five
        // breaks the pattern.
        cal.chkAll->setChecked(true);
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功！"));
        form.suiButton1->click();
        EXPECT_EQ(rows(QStringLiteral("1=1")), 365) << "the whole year";
        // 2025 has 52 Saturdays and 52 Sundays, 104 together; its 365th day is one more Wednesday.
        EXPECT_EQ(rows(QStringLiteral("IsWork=1")), 104) << "its Saturdays and Sundays";
        testing_support::saveScreenshot(&form, QStringLiteral("attendance-calendar"));

        // One Wednesday of July a rest day: no weekly pattern, only the month is written.
        account.exec(QStringLiteral("Delete From JBWorkDate"));
        // Changing the month lays the cells out anew. Columns run from Sunday, so Tuesday the 1st
        // is cell 3 and Wednesday the 2nd is cell 4.
        cal.edtMonth->setValue(7);
        EXPECT_EQ(cal.cell(3)->text(), QStringLiteral("1")) << "July 1st 2025 is a Tuesday";
        cal.cell(4)->doubleClicked();
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功！"));
        form.suiButton1->click();
        EXPECT_EQ(rows(QStringLiteral("1=1")), 31);
        EXPECT_EQ(rows(QStringLiteral("IsWork=1")), 1);
        form.suiButton2->click();
    });
    // The rosters of the calendar's dates; the special row of June 2nd stays.
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From JBPBSet Where EmployeeNo='E1' And WorkDate>='2025-07-01' And WorkDate<'2025-08-01'")).toInt(), 31);
    // The calendar alone would have made this Monday an ordinary working day. One entry "1/1",
    // rest day and special, shows that the row was neither overwritten nor joined by a second one.
    EXPECT_EQ(account.column(QStringLiteral("Select Convert(varchar(10),IsWork)+'/'+Convert(varchar(10),IsPbSet) From JBPBSet "
                                            "Where WorkDate='2025-06-02'")),
              QStringList{"1/1"});
    EXPECT_TRUE(script.allUsed());
}

// Tries the save button's checks one at a time, clearing each obstacle before the next, then saves
// the same dates twice and looks at what is left in the tables.
TEST_F(WeekFixture, SpecialRostersRefuseInOrderAndReplaceEachOther)
{
    account.exec(QStringLiteral("Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName,ParentNo,AutoCode) "
                                "Values('D1','01','生产部','0','D1')"));
    account.exec(QStringLiteral("Update JBEmployee Set DepartmentNo='D1' Where EmployeeNo='E1'"));
    // Late December lets the chosen range cross into the next year.
    account.setClock(QDateTime(QDate(2024, 12, 20), QTime(9, 0)));
    const testing_support::ProgramSkin skin;
    testing_support::runModalForm<attendance::TfrmPBSet>(script, [&](attendance::TfrmPBSet& form) {
        EXPECT_EQ(form.dtsPBSet->recordCount(), 31) << "the shown month's dates";
        script.answer(ui::Answer::Ok, QStringLiteral("请选择员工！"));
        form.suiButton1->click();
        QTreeWidgetItem* root = form.suiTreeSelect->topLevelItem(0);
        // A failed ASSERT leaves only this lambda, but that is enough to keep child(0) from being
        // used when there is no department.
        ASSERT_EQ(root->childCount(), 1);
        form.suiTreeSelectClick(root->child(0));
        ASSERT_EQ(form.dtsSelect->recordCount(), 1);
        // Choosing all twice must not list the employee twice.
        form.spbtSelectAllClick();
        form.spbtSelectAllClick();
        EXPECT_EQ(form.dtsEmployee->recordCount(), 1) << "chosen once";
        // F5: the employee's rosters of the month shown.
        script.modal([&](QDialog& frame) {
            frame.show();
            QApplication::processEvents();
            auto* view = frame.findChild<attendance::TfrmQryBPSet*>();
            // This lambda returns a value, and an ASSERT would need a void function, so the
            // pointer is expected here and tested again before use.
            EXPECT_NE(view, nullptr);
            if (view) {
                EXPECT_EQ(view->windowTitle(), QStringLiteral("员工<张三>排班情况"));
                EXPECT_EQ(view->dtsRoster->recordCount(), 0) << "no roster in December";
            }
            return 0;
        });
        QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        QApplication::sendEvent(form.dbgSelect, &f5);

        // December to January, the year shown being December's: accepted.
        form.dtBeginDate->setDateOrNull(QDate(2024, 12, 30));
        form.dtEndDate->setDateOrNull(QDate(2025, 1, 2));
        // December 30th and 31st, January 1st and 2nd.
        EXPECT_EQ(form.dtsPBSet->recordCount(), 4);
        // A range wholly in another year leaves the list as it was.
        form.dtBeginDate->setDateOrNull(QDate(2026, 1, 1));
        EXPECT_EQ(form.dtsPBSet->recordCount(), 4);
        form.dtBeginDate->setDateOrNull(QDate(2024, 12, 30));

        // One answer is queued per press, so each refusal must be the only dialog that comes up.
        const auto refuse = [&](const QString& message) {
            script.answer(ui::Answer::Ok, message);
            form.suiButton1->click();
        };
        // An empty absence limit is refused like one that is too early: 07:30 lies before the
        // 08:00 start, while 09:00 passes and lets the next check speak.
        form.editors->dtAbsentAfter->clear();
        refuse(QStringLiteral("上班旷工时间不能小于上班时间，请重新设置！"));
        form.editors->dtAbsentAfter->setText(QStringLiteral("07:30"));
        refuse(QStringLiteral("上班旷工时间不能小于上班时间，请重新设置！"));
        form.editors->dtAbsentAfter->setText(QStringLiteral("09:00"));
        form.editors->dtAbsentBefore->setText(QStringLiteral("17:30"));
        refuse(QStringLiteral("下班旷工时间不能大于上班时间,请重新设置！"));
        // Unlike the limit after the start, this one may be empty. The save then gets as far as
        // noticing that no date is ticked.
        form.editors->dtAbsentBefore->clear();
        refuse(QStringLiteral("请选择考勤时间！"));

        // Two dates ticked, the second a rest day; saved twice.
        form.SpeedButton1Click();
        db::DataSet& dates = *form.dtsPBSet;
        // Record numbers count from 1, so rows 3 and 4 are January 1st and 2nd. Unticking them
        // leaves the two December dates.
        for (int row : {3, 4}) {
            dates.setRecNo(row);
            dates.edit();
            dates.fieldByName(QStringLiteral("btSelect")).setAsBoolean(false);
            dates.post();
        }
        dates.setRecNo(2);
        dates.edit();
        // True makes December 31st a rest day.
        dates.fieldByName(QStringLiteral("ISWork")).setAsBoolean(true);
        dates.post();
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功！"));
        form.suiButton1->click();
        // The second save differs only in this value, so the table shows which save's rows remain.
        form.editors->suidbLateOnDuty->setText(QStringLiteral("15"));
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功！"));
        form.suiButton1->click();
        // The cursor was left on row 2 for the edit; after saving it is back on the first row.
        EXPECT_EQ(dates.recNo(), 1);
        form.pages->setCurrentIndex(1);
        testing_support::saveScreenshot(&form, QStringLiteral("attendance-special-roster-times"));
        form.pages->setCurrentIndex(0);
        testing_support::saveScreenshot(&form, QStringLiteral("attendance-special-roster"));
    });
    // The unticked January dates have no row, and the emptied limit is stored as null, read here
    // as "-".
    EXPECT_EQ(account.column(QStringLiteral("Select Convert(varchar(10),WorkDate,120)+'|'+Convert(varchar(10),IsWork)+'|'+"
                                            "Convert(varchar(10),LateOnDuty)+'|'+IsNull(Convert(varchar(5),AbsentBefore,108),'-') "
                                            "From JBPBSet Where IsPbSet=1 Order By WorkDate")),
              (QStringList{"2024-12-30|0|15|-", "2024-12-31|1|15|-"}))
        << "one row per date, the later save's";
    // The editors serve both dialogs, but here their values go into the rosters alone: the emptied
    // limit is still 16:00 in the parameters.
    EXPECT_EQ(account.scalar(QStringLiteral("Select Convert(varchar(5),AbsentBefore,108) From JBHRSysSet")).toString(),
              QStringLiteral("16:00"))
        << "the parameters stay as they were";
    // The punch window refuses the special rest day.
    account.setClock(QDateTime(QDate(2024, 12, 31), QTime(8, 0)));
    // Takes the rest day from the dialog's save to the punch window, which must read the same row.
    testing_support::runModalForm<attendance::TfrmMarkDuty>(script, [&](attendance::TfrmMarkDuty& form) {
        form.chkOn->setChecked(true);
        form.suiEdtCode->setText(QStringLiteral("001"));
        script.answer(ui::Answer::Ok, QStringLiteral("今天是该员工的休息日,不能打卡！"));
        pressEnter(form.suiEdtCode);
    });
    EXPECT_TRUE(script.allUsed());
}
