#include "platform/ui/DateEdit.h"

#include "platform/db/Value.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Formats.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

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
    // A date typed whole is the box's own business until it is taken.
    if (typing_)
        return QValidator::Intermediate;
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

QDate DateEdit::parseTyped(const QString& text)
{
    // The layer's reading of a date, its parts also apart by blanks; a date
    // box takes no time of day.
    QString t = text.trimmed();
    if (t.contains(QLatin1Char(':')) || t.contains(QLatin1Char('T')))
        return {};
    t.replace(QLatin1Char(' '), QLatin1Char('-'));
    const QDate date = db::parseDateTime(t).date();
    return date.isValid() && date > NoDate ? date : QDate();
}

void DateEdit::showTyped()
{
    lineEdit()->setText(typed_);
    lineEdit()->setCursorPosition(int(typed_.size()));
}

bool DateEdit::takeTyped()
{
    if (!typing_)
        return true;
    typing_ = false;
    const QString text = typed_;
    typed_.clear();
    if (text.trimmed().isEmpty()) {
        setNull();
        lineEdit()->setText(QString());
        return true;
    }
    const QDate typed = parseTyped(text);
    // The box shows its date again, the typed one or the one it kept.
    if (typed.isValid())
        setDate(typed);
    else
        setDateOrNull(dateOrNull());
    if (!isNull())
        lineEdit()->setText(date().toString(QString::fromLatin1(DateFormat)));
    if (typed.isValid())
        return true;
    dialogs().message({QStringLiteral("提示"), QStringLiteral("“%1”不是日期，请按“年-月-日”输入，例如 2026-12-14。").arg(text),
                       MessageIcon::Information, MessageButtons::Ok, Answer::Ok});
    return false;
}

void DateEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool digit = text.size() == 1 && text.at(0).isDigit();
    const bool separator = text.size() == 1 && QStringLiteral("-/. ").contains(text.at(0));
    if (isReadOnly())
        return QDateEdit::keyPressEvent(event);
    if (typing_) {
        if (digit || separator) {
            typed_ += text;
            showTyped();
            // Complete: eight digits, or a year, a month and a day of two digits.
            static const QRegularExpression complete(QStringLiteral("^\\d{8}$|^\\d{4}[-/. ]\\d{1,2}[-/. ]\\d{2}$"));
            if (complete.match(typed_).hasMatch())
                takeTyped();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Backspace) {
            typed_.chop(1);
            showTyped();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            typing_ = false;
            typed_.clear();
            setDateOrNull(dateOrNull());
            lineEdit()->setText(isNull() ? QString() : date().toString(QString::fromLatin1(DateFormat)));
            event->accept();
            return;
        }
        if (!takeTyped()) {
            event->accept();
            return;
        }
        return QDateEdit::keyPressEvent(event);
    }
    const QString selected = lineEdit()->selectedText();
    const bool wholeSelected = !selected.isEmpty() && selected == lineEdit()->text();
    if (digit && (isNull() || wholeSelected)) {
        typing_ = true;
        typed_ = text;
        showTyped();
        event->accept();
        return;
    }
    // A digit at the start of the year, the month or the day types the
    // section over.
    if (digit && selected.isEmpty()) {
        const QString shown = lineEdit()->text();
        const int at = lineEdit()->cursorPosition();
        int section = 0;
        for (int p = 0; p < shown.size() && section < sectionCount(); ++p) {
            if (p == at && (p == 0 || !shown.at(p - 1).isDigit())) {
                setSelectedSection(sectionAt(section));
                break;
            }
            if (!shown.at(p).isDigit())
                ++section;
        }
    }
    QDateEdit::keyPressEvent(event);
}

void DateEdit::focusOutEvent(QFocusEvent* event)
{
    takeTyped();
    QDateEdit::focusOutEvent(event);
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
