/*
 * Shows one month as 42 day cells and keeps each day's kind in the cell's tag, with the colour set
 * alongside. A change of year or month refills the cells through FillMonth, which asks dayKind
 * about each day, and then emits monthChanged. Toggled days live only in the cells, so a refill
 * drops them unless dayKind reports them. The constructor fills nothing: the owner sets dayKind
 * and calls FillMonth, or changes a selector.
 */
#include "payroll/attendance/MonthCalendar.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace attendance {

namespace {

const QColor SkyBlue(0xA6, 0xCA, 0xF0);
const QColor RestYellow(Qt::yellow);

QString cellStyle(const QColor& colour)
{
    return QStringLiteral("QLabel { background: %1; border: 1px solid #8094b0; font-size: 14pt; }").arg(colour.name());
}

QColor emptyColour()
{
    return QColor(0xF4, 0xF4, 0xF4);
}

} // namespace

// Qt counts Monday as 1 to Sunday as 7; this gives Sunday 1 to Saturday 7, matching the column
// order. Sunday is 7 % 7 + 1 = 1, Monday 1 % 7 + 1 = 2.
int WeekdayOf(const QDate& date)
{
    return date.dayOfWeek() % 7 + 1;
}

DayCell::DayCell(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setMinimumSize(56, 36);
}

void DayCell::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLabel::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

MonthCalendar::MonthCalendar(int firstYear, bool editable, QWidget* parent) : QWidget(parent), editable_(editable)
{
    // The selectors are a child of the calendar but are put in none of its layouts, so the owner
    // has to place them.
    selectors = new QWidget(this);
    edtYear = new QSpinBox(selectors);
    edtYear->setObjectName(QStringLiteral("edtYear"));
    edtYear->setRange(firstYear, 3000);
    edtYear->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    edtMonth = new QSpinBox(selectors);
    edtMonth->setObjectName(QStringLiteral("edtMonth"));
    edtMonth->setRange(1, 12);
    edtMonth->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    chkAll = new QCheckBox(QStringLiteral("全年设置"), selectors);
    chkAll->setObjectName(QStringLiteral("chkAll"));
    auto* top = new QHBoxLayout(selectors);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new QLabel(QStringLiteral("年份"), selectors));
    top->addWidget(edtYear);
    top->addWidget(new QLabel(QStringLiteral("月份"), selectors));
    top->addWidget(edtMonth);
    top->addSpacing(16);
    top->addWidget(chkAll);
    top->addStretch();

    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    const char* titles[] = {"星期天", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    for (int c = 0; c < 7; ++c) {
        auto* title = new QLabel(QString::fromUtf8(titles[c]), this);
        title->setAlignment(Qt::AlignCenter);
        grid->addWidget(title, 0, c);
    }
    // Six weeks are needed at worst: a month of 31 days starting on Saturday ends in cell 7 + 31 -
    // 1 = 37. Row 0 holds the titles, so cell 8 lands in row 2, column 0.
    for (int n = 1; n <= 42; ++n) {
        auto* c = new DayCell(this);
        c->setObjectName(QStringLiteral("pnl%1").arg(n));
        grid->addWidget(c, (n - 1) / 7 + 1, (n - 1) % 7);
        cells_.push_back(c);
        connect(c, &DayCell::doubleClicked, this, [this, n] {
            if (editable_)
                ToggleCell(n);
        });
    }

    auto legend = [this](const QString& text, const QColor& colour) {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("QLabel { background: %1; padding: 2px 10px; }").arg(colour.name()));
        return label;
    };
    lblNote = new QLabel(QStringLiteral("说明：双击切换休息日与工作日之间"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(legend(QStringLiteral("工作日"), SkyBlue));
    bottom->addWidget(legend(QStringLiteral("休息日"), RestYellow));
    bottom->addSpacing(16);
    bottom->addWidget(lblNote);
    bottom->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(grid);
    layout->addLayout(bottom);

    auto changed = [this] {
        FillMonth();
        emit monthChanged();
    };
    // Connected last, so the range settings above do not trigger a fill before the cells exist.
    // Changing both year and month refills and emits twice.
    connect(edtYear, &QSpinBox::valueChanged, this, changed);
    connect(edtMonth, &QSpinBox::valueChanged, this, changed);
}

int MonthCalendar::year() const
{
    return edtYear->value();
}

int MonthCalendar::month() const
{
    return edtMonth->value();
}

// Gives an invalid date for a cell outside the month.
QDate MonthCalendar::cellDate(int number) const
{
    const DayCell* c = cell(number);
    if (c->tag == Empty || c->text().isEmpty())
        return {};
    return QDate(year(), month(), c->text().toInt());
}

// Sets tag and colour together; writing the tag elsewhere would leave the cell with the wrong
// colour.
void MonthCalendar::setState(int number, State state)
{
    DayCell* c = cell(number);
    c->tag = state;
    c->setStyleSheet(cellStyle(state == Working ? SkyBlue : state == Rest ? RestYellow : emptyColour()));
}

void MonthCalendar::FillMonth()
{
    // All cells are emptied first, as the new month may start later or end earlier than the one
    // shown before.
    for (int n = 1; n <= 42; ++n) {
        setState(n, Empty);
        cell(n)->clear();
    }
    const QDate first(year(), month(), 1);
    if (!first.isValid())
        return;
    // For a month starting on Wednesday w is 4, so day 1 goes to cell 4 and day 31 to cell 34.
    const int w = WeekdayOf(first);
    for (int d = 1; d <= first.daysInMonth(); ++d) {
        const int n = w + d - 1;
        cell(n)->setText(QString::number(d));
        // Only the answer 1 makes a rest day; any other answer, or no dayKind function at all,
        // makes a working day.
        setState(n, dayKind && dayKind(QDate(year(), month(), d)) == 1 ? Rest : Working);
    }
}

// Cells outside the month do not react, and no signal is sent, so the owner has to read the states
// when it needs them.
void MonthCalendar::ToggleCell(int number)
{
    const DayCell* c = cell(number);
    if (c->tag == Working)
        setState(number, Rest);
    else if (c->tag == Rest)
        setState(number, Working);
}

// Reduces the month to one entry per weekday: 0 for working, the weekday's own number for rest, -1
// if its column holds no day. With only Sundays and Saturdays resting the result is 1,0,0,0,0,0,7.
// One Sunday switched to working makes the column mixed and returns false, and the array is then
// only partly filled and must not be used.
bool MonthCalendar::ReadWeekPattern(std::array<int, 7>& rest) const
{
    rest.fill(-1);
    for (int i = 1; i <= 7; ++i) {
        int& entry = rest[std::size_t(i - 1)];
        // Steps of 7 stay in one column, so each pass sees a single weekday; empty cells change
        // nothing.
        for (int n = i; n <= 42; n += 7) {
            const int tag = cell(n)->tag;
            if (tag == Rest) {
                if (entry != -1 && entry != i)
                    return false;
                entry = i;
            } else if (tag == Working) {
                if (entry != -1 && entry != 0)
                    return false;
                entry = 0;
            }
        }
    }
    return true;
}

} // namespace attendance
