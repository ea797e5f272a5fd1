/*
 * Edits which dates are working days (0) and which are rest days (1). The calendar asks the
 * database for each day's kind through a callback, and saving writes the marks back and rebuilds
 * the rosters in a single transaction.
 */
#include "payroll/attendance/WorkDate.h"

#include "common/Messages.h"
#include "common/ServerAccess.h"
#include "payroll/attendance/Attendance.h"
#include "payroll/attendance/MonthCalendar.h"
#include "payroll/attendance/Transactions.h"
#include "platform/ui/ButtonRow.h"

#include <QPushButton>
#include <QSpinBox>
#include <QCheckBox>
#include <QVBoxLayout>
#include <algorithm>

namespace attendance {

TfrmWorkDate::TfrmWorkDate(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmWorkDate"), parent)
{
    setWindowTitle(QStringLiteral("工作日历"));
    const QDate today = common::GetServerTime(connection()).date();
    calendar = new MonthCalendar(today.year(), true, this);
    // A date without a stored kind counts as 0, a working day. The callback is set before
    // FillMonth is called below.
    calendar->dayKind = [this](const QDate& date) { return CalendarDay(connection(), date).value_or(0); };
    suiButton1 = makeButton("suiButton1", "确定");
    suiButton2 = makeButton("suiButton2", "取消");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(calendar->selectors);
    layout->addWidget(calendar);
    layout->addLayout(ui::buttonRow({suiButton1, suiButton2}));
    connect(suiButton1, &QPushButton::clicked, this, &TfrmWorkDate::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, &TfrmWorkDate::suiButton2Click);
    calendar->edtYear->setValue(today.year());
    calendar->edtMonth->setValue(today.month());
    calendar->FillMonth();
}

void TfrmWorkDate::FormShow()
{
    TfrmRootDialog::FormShow();
    calendar->FillMonth();
}

void TfrmWorkDate::suiButton1Click()
{
    db::Connection& c = connection();
    const bool saved = RunInTransaction(c, QStringLiteral("保存失败！原因："), [&] {
        const int year = calendar->year();
        std::array<int, 7> rest{};
        // The weekly pattern is read only when the whole-year box is ticked, and the year is
        // skipped if the month yields none.
        if (calendar->chkAll->isChecked() && calendar->ReadWeekPattern(rest)) {
            // The loop ends when the date leaves the year, so leap years need no special case.
            for (QDate day(year, 1, 1); day.year() == year; day = day.addDays(1)) {
                const int weekday = WeekdayOf(day);
                const bool restDay = std::find(rest.begin(), rest.end(), weekday) != rest.end();
                SetWorkDate(c, day, restDay ? 1 : 0);
            }
        }
        // Six weeks of seven cells; those without a date are skipped. This runs after the year so
        // that single days marked in the shown month override the weekly pattern.
        for (int n = 1; n <= 42; ++n) {
            const QDate date = calendar->cellDate(n);
            if (date.isValid())
                SetWorkDate(c, date, calendar->cell(n)->tag == MonthCalendar::Rest ? 1 : 0);
        }
        // The rebuild comes after the dates are written and shares their transaction, so a failure
        // here also undoes the calendar changes.
        RebuildRosters(c);
    });
    if (saved)
        common::ShowInfo(QStringLiteral("保存成功！"));
}

void TfrmWorkDate::suiButton2Click()
{
    Close();
}

} // namespace attendance
