#include "platform/ui/NumberEdit.h"

#include "platform/db/DataSetDisplayFormat.h"

#include <QRegularExpression>
#include <QValidator>
#include <algorithm>

namespace ui {

namespace {

// Text that starts a number but holds no digit yet.
bool holdsNoDigit(const QString& text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// Refuses anything but a number. A lone sign or point is a number in the
// making (intermediate), not one; finishing the edit there empties it.
class NumberValidator : public QValidator {
public:
    NumberValidator(bool integersOnly, QObject* parent)
        : QValidator(parent),
          pattern_(QRegularExpression::anchoredPattern(integersOnly ? QStringLiteral("-?\\d*")
                                                                    : QStringLiteral("-?\\d*(\\.\\d*)?")))
    {
    }

    State validate(QString& input, int&) const override
    {
        const QString text = input.trimmed();
        if (!pattern_.match(text).hasMatch())
            return Invalid;
        return !text.isEmpty() && holdsNoDigit(text) ? Intermediate : Acceptable;
    }

    void fixup(QString& input) const override
    {
        if (holdsNoDigit(input))
            input.clear();
    }

private:
    QRegularExpression pattern_;
};

} // namespace

QValidator* newNumberValidator(bool integersOnly, QObject* parent)
{
    return new NumberValidator(integersOnly, parent);
}

NumberEdit::NumberEdit(QWidget* parent, bool integersOnly) : QLineEdit(parent)
{
    setValidator(newNumberValidator(integersOnly, this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

bool NumberEdit::isEmpty() const
{
    return holdsNoDigit(text());
}

double NumberEdit::value() const
{
    return isEmpty() ? 0.0 : text().trimmed().toDouble();
}

void NumberEdit::setValue(double value)
{
    setText(db::generalNumberText(value));
}

} // namespace ui
