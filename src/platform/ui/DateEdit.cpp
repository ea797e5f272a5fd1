#include "platform/ui/DateEdit.h"

#include "platform/ui/Formats.h"

#include <QCalendarWidget>
#include <QKeyEvent>

namespace ui {

namespace {
// "No date" is the editor's minimum, shown with an empty text. Real dates
// start the day after.
const QDate NoDate(1752, 9, 14);
} // namespace

DateEdit::DateEdit(QWidget* parent) : QDateEdit(parent)
{
    setDisplayFormat(QString::fromLatin1(DateFormat));
    setCalendarPopup(true);
    setMinimumDate(NoDate);
    // The special text must not be empty for Qt to use it; a blank shows as empty.
    setSpecialValueText(QStringLiteral(" "));
}

bool DateEdit::isNull() const
{
    return date() == NoDate;
}

void DateEdit::setNull()
{
    setDate(NoDate);
}

QDate DateEdit::dateOrNull() const
{
    return isNull() ? QDate() : date();
}

void DateEdit::setDateOrNull(const QDate& value)
{
    if (value.isValid() && value > NoDate)
        setDate(value);
    else
        setNull();
}

QValidator::State DateEdit::validate(QString& input, int& pos) const
{
    if (input.trimmed().isEmpty())
        return QValidator::Acceptable;
    return QDateEdit::validate(input, pos);
}

QDateTime DateEdit::dateTimeFromText(const QString& text) const
{
    if (text.trimmed().isEmpty())
        return NoDate.startOfDay();
    return QDateEdit::dateTimeFromText(text);
}

void DateEdit::keyPressEvent(QKeyEvent* event)
{
    if (isNull() && !event->text().isEmpty() && event->text().at(0).isDigit()) {
        setDate(QDate::currentDate());
        setCurrentSectionIndex(0);
        setSelectedSection(sectionAt(0));
    }
    QDateEdit::keyPressEvent(event);
}

void DateEdit::mousePressEvent(QMouseEvent* event)
{
    const bool wasNull = isNull();
    QDateEdit::mousePressEvent(event);
    // The calendar of an editor without a date opens on the current month.
    if (wasNull && calendarWidget() && calendarWidget()->isVisible())
        calendarWidget()->setCurrentPage(QDate::currentDate().year(), QDate::currentDate().month());
}

} // namespace ui
