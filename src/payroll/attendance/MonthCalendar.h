#pragma once
// A month of the work calendar as 42 day cells (pnl1 … pnl42, six rows of
// seven under "星期天" … "星期六"), each a working day (sky blue, tag 1), a
// rest day (yellow, tag 2) or no day of the month (tag 0), with the year and
// month selectors above it (edtYear from the server's year to 3000, edtMonth
// 1 to 12) and the legend beside it. The work calendar edits the cells by a
// double click; the special rosters only show them.

#include <QDate>
#include <QLabel>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QSpinBox;

namespace attendance {

class DayCell : public QLabel {
    Q_OBJECT
public:
    explicit DayCell(QWidget* parent = nullptr);
    int tag = 0;
signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class MonthCalendar : public QWidget {
    Q_OBJECT
public:
    // The cell states.
    enum State { Empty = 0, Working = 1, Rest = 2 };

    MonthCalendar(int firstYear, bool editable, QWidget* parent = nullptr);

    QSpinBox* edtYear;
    QSpinBox* edtMonth;
    QCheckBox* chkAll;        // 全年设置
    QWidget* selectors;       // the year, the month and chkAll, for the owner to place
    QLabel* lblNote;          // 说明：双击切换休息日与工作日之间

    // The kind of a date (1 rest, else working) the month is shown with.
    std::function<int(const QDate&)> dayKind;

    DayCell* cell(int number) const { return cells_[std::size_t(number - 1)]; }
    int year() const;
    int month() const;
    // The date of a cell, invalid for an empty one.
    QDate cellDate(int number) const;
    void setState(int number, State state);
    // Shows the month of the selectors again.
    void FillMonth();
    // Turns a working day into a rest day and back; empty cells stay.
    void ToggleCell(int number);

    // RestWeekdays of the shown month, by weekday 1 (Sunday) to 7: the
    // weekday's number when each of its days is a rest day, 0 when each is
    // a working day, -1 when none is shown; false when a weekday is mixed.
    bool ReadWeekPattern(std::array<int, 7>& restWeekdays) const;

signals:
    void monthChanged();

private:
    std::vector<DayCell*> cells_;
    bool editable_;
};

// Weekday 1 (Sunday) to 7 (Saturday) of a date.
int WeekdayOf(const QDate& date);

} // namespace attendance
