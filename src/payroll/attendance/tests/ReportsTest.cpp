// The attendance reports on the week: the summary completes and counts and
// drills into the detail, whose cells carry the tints of the counting rule;
// the rosters and the requests are rows of the module's table of reports,
// the request's lines drilling into the request.

#include "payroll/attendance/tests/AttendanceWeek.h"

#include "payroll/attendance/HRAdjust.h"
#include "payroll/attendance/QryHRDetail.h"
#include "payroll/attendance/QryKQWage.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/FormHost.h"
#include "support/Screenshots.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace attendance_test;

namespace {

// The tinted fields of each day of the detail, "day: field=colour ...".
QStringList tints(attendance::TfrmQryHRDetail* report)
{
    // The result has one entry per row of the report, in row order. A day without a tint still
    // gives its date and colon, so a missing tint shows as a difference and does not drop the day.
    QStringList days;
    const db::DataSet& rows = *report->dtsReport;
    // The fields come in the order of the grid's columns, and the expected strings must name them
    // in that order.
    const auto& columns = report->dbgReport->dataModel()->columns();
    for (int row = 0; row < rows.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < int(columns.size()); ++column) {
            // An invalid colour means the cell has no tint; name() gives a valid one as #rrggbb.
            const QColor tint = report->tintAt(row, column);
            if (tint.isValid())
                cells << columns[std::size_t(column)].fieldName + QLatin1Char('=') + tint.name();
        }
        days << rows.value(row, rows.fieldIndex(QStringLiteral("NowDate"))).toString().left(10) + QStringLiteral(": ")
                    + cells.join(QLatin1Char(' '));
    }
    return days;
}

} // namespace

// The order matters: the summary's query completes the week, so the Wednesday row of the detail
// exists only because the summary ran first.
TEST_F(WeekFixture, TheSummaryCompletesCountsAndDrillsIntoTheTintedDetail)
{
    punchTheWeek();
    // Thursday's leave is set straight in the punch record, which has the effect of an audited
    // request without opening one.
    account.exec(QStringLiteral("Update HRMarkCard Set OnIsLeave=1 Where NowDate='2024-03-07'"));
    account.setClock(QDateTime(Fri, QTime(18, 0)));
    const testing_support::ProgramSkin skin;
    auto* summary = openByName<attendance::TfrmQryAttendanceCounts>(QStringLiteral("TfrmQryHRTotal"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->windowTitle(), QStringLiteral("员工考勤情况汇总表"));
    EXPECT_FALSE(summary->bQuery->isVisible()) << "the counts run on the period, no advanced filter";
    // The answer is queued before the click, because the message comes up during the click. Here
    // both date boxes are still empty.
    script.answer(ui::Answer::Ok, QStringLiteral("请选择开始日期与结束日期！"));
    summary->suiBtQuery->click();
    summary->dtBeginDate->setText(QStringLiteral("2024-03-04"));
    summary->dtEndDate->setText(QStringLiteral("2024-03-08"));
    summary->suiBtQuery->click();
    // The reference is taken once and read again after the later query, which fills the same data
    // set.
    db::DataSet& rows = *summary->dtsReport;
    ASSERT_EQ(rows.recordCount(), 1);
    // CD is Monday's 08:10 and ZT is Tuesday's 16:30. QJ is Thursday morning. KG is 3: two half
    // days on Wednesday and Friday morning.
    EXPECT_EQ((std::vector<double>{rows.fieldByName(QStringLiteral("CD")).asFloat(), rows.fieldByName(QStringLiteral("ZT")).asFloat(),
                                   rows.fieldByName(QStringLiteral("QJ")).asFloat(), rows.fieldByName(QStringLiteral("KG")).asFloat()}),
              (std::vector<double>{1, 1, 1, 3}))
        << "Wednesday completed and counted absent";
    // The boxes take dates typed as the document date editors take them.
    summary->dtBeginDate->setText(QStringLiteral("20240304"));
    summary->dtEndDate->setText(QStringLiteral("2024/3/8"));
    summary->suiBtQuery->click();
    ASSERT_EQ(rows.recordCount(), 1);
    EXPECT_EQ(rows.fieldByName(QStringLiteral("KG")).asFloat(), 3);

    // The drill-down returns no form, so the detail is looked up by its form name once the events
    // have settled.
    summary->DrillDown(summary->DrillMode);
    testing_support::settle();
    auto* detail = qobject_cast<attendance::TfrmQryHRDetail*>(ui::findMdiForm(QStringLiteral("frmQryHRDetail")));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->lblExplain->text(), QString()) << "the summary's explanation, empty";
    // The summary's row passes its employee on to the detail's filter box.
    EXPECT_EQ(qobject_cast<QLineEdit*>(detail->suiEdtEmployee)->text(), QStringLiteral("张三"));
    EXPECT_EQ(detail->dbgReport->frozenColumns(), 2);
    // Monday's tint marks the late arrival, Tuesday's the early leave and Thursday's the leave.
    // Absence is split over two columns: Friday, absent in the morning only, tints EmployeeCode,
    // and Wednesday, absent both halves, tints EmployeeName as well.
    EXPECT_EQ(tints(detail), (QStringList{
                                 "2024-03-04: MarkOnTime=#00ff00",
                                 "2024-03-05: MarkOffTime=#008080",
                                 "2024-03-06: EmployeeCode=#ff0000 EmployeeName=#ff0000",
                                 "2024-03-07: OnLeave=#ffff00",
                                 "2024-03-08: EmployeeCode=#ff0000",
                             }));
    detail->resize(1000, 360);
    testing_support::saveScreenshot(detail, QStringLiteral("attendance-detail"));
    EXPECT_TRUE(script.allUsed());
}

TEST_F(WeekFixture, TheDetailOpensOnTheMonthToToday)
{
    // The clock decides what today is for the report, so it must be set before the form opens.
    account.setClock(QDateTime(Wed, QTime(9, 0)));
    // The completion makes five records, Monday to Friday; Thursday and Friday lie after the
    // clock's today, and the report should show the other three.
    attendance::FillMissingPunches(c(), Mon, Fri, {});
    auto* detail = open<attendance::TfrmQryHRDetail>();
    EXPECT_EQ(detail->lblExplain->text(), QStringLiteral("【 时间段:本月 】"));
    EXPECT_EQ(detail->dtsReport->recordCount(), 3) << "the 1st of March to Wednesday";
}

TEST_F(WeekFixture, WithoutParametersTheSummariesClose)
{
    // SetUp has saved the parameters, so they are removed before either summary opens.
    account.exec(QStringLiteral("Delete From JBHRSysSet"));
    for (const char* className : {"TfrmQryHRTotal", "TfrmQryKQWage"}) {
        script.answer(ui::Answer::Ok, QStringLiteral("请先设置考勤参数！"));
        // The returned pointer is left unused, since the form closes itself. The check goes
        // through forms.back(), which turns null when the form is deleted.
        openByName<framework::TfrmRootReport>(QString::fromLatin1(className));   // gone once shown
        testing_support::settle();
        EXPECT_TRUE(forms.back().isNull()) << className;
    }
    EXPECT_TRUE(script.allUsed());
}

// The path runs over two drill-downs: from the list of requests to the lines of one request, and
// from a line to the request document itself.
TEST_F(WeekFixture, TheRequestReportsDrillIntoTheRequest)
{
    // Besides making the records, this leaves the account's clock at Friday 8 March, which makes
    // March 2024 the current month for the reports below.
    punchTheWeek();
    account.exec(QStringLiteral("Insert Into HRAdjust(OrderNo,OrderDate,EmployeeNo,EmployeeName,Memo) "
                                "Values('TX1','2024-03-05','E1','张三','病假')"));
    // The request has a single line, so each step of the drill-down has one row to stand on and no
    // row needs to be chosen.
    account.exec(QStringLiteral("Insert Into HRAdjustDetail(OrderNo,SerialNo,NowDate,OnIsLeave) Values('TX1',1,'2024-03-07',1)"));
    auto* rosters = openByName<framework::TfrmRootReport>(QStringLiteral("TfrmQryPBDetail"));
    ASSERT_NE(rosters, nullptr);
    EXPECT_EQ(rosters->dtsReport->recordCount(), 7) << "the current month: the week";
    rosters->dtsReport->first();
    // The roster stores the time as a date and time on 1900-01-01; the report gives the hour and
    // minute alone.
    EXPECT_EQ(rosters->dtsReport->fieldByName(QStringLiteral("OnDutyTime")).asString(), QStringLiteral("08:00"));
    // Every cell of the rosters stands centred, the text and the numbers alike.
    const ui::DataSetModel& model = *rosters->dbgReport->dataModel();
    // The headings are taken from the model itself, so a column added to the report is checked
    // too, and a failure names its field.
    for (int column = 0; column < model.columnCount(); ++column)
        EXPECT_EQ(model.index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter)
            << model.columns()[std::size_t(column)].fieldName.toStdString();

    auto* requests = openByName<framework::TfrmRootReport>(QStringLiteral("TfrmQryHRAdjust"));
    ASSERT_NE(requests, nullptr);
    ASSERT_EQ(requests->dtsReport->recordCount(), 1);
    requests->DrillDown(requests->DrillMode);
    testing_support::settle();
    // The lines open as a generic report, so the cast is to the root class and the form name tells
    // which report it is.
    auto* lines = qobject_cast<framework::TfrmRootReport*>(ui::findMdiForm(QStringLiteral("frmQryHRAdjustDetail")));
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->dtsReport->recordCount(), 1);
    lines->DrillDown(lines->DrillMode);
    testing_support::settle();
    auto* request = qobject_cast<attendance::TfrmHRAdjust*>(ui::findMdiForm(QStringLiteral("frmHRAdjust")));
    ASSERT_NE(request, nullptr);
    // The document opens on the request of the line, not on an empty or new one.
    EXPECT_EQ(request->CurrentOrderNo, QStringLiteral("TX1"));
    EXPECT_EQ(request->dtsDetail->recordCount(), 1) << "no blank rows";
}
