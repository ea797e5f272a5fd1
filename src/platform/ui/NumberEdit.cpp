/*
 * Decides whether typed text counts as a number and gives the number box its value. The box
 * installs no validator, so typing is never blocked; NumberValidator is run on demand through
 * isNumberText, and acceptTyped adds the message.
 */
#include "platform/ui/NumberEdit.h"

#include "platform/db/DataSetDisplayFormat.h"
#include "platform/ui/Dialogs.h"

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
    // The pattern is anchored, so the whole text must match: "1e5" and "1,000" are refused.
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
        // Each part of the pattern is optional, so empty text, "-" and "." all match; "12." and
        // ".5" hold a digit and are acceptable.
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

bool isNumberText(const QString& text, bool integersOnly)
{
    // validate takes a modifiable reference, hence the copy.
    QString typed = text;
    int position = 0;
    return NumberValidator(integersOnly, nullptr).validate(typed, position) != QValidator::Invalid;
}

bool acceptNumberText(const QString& text, bool integersOnly, const QString& caption)
{
    if (isNumberText(text, integersOnly))
        return true;
    const QString kind = integersOnly ? QStringLiteral("整数") : QStringLiteral("数字");
    // The three texts are filled in together, so a "%1" typed by the user appears as typed.
    dialogs().message({QStringLiteral("提示"),
                       QStringLiteral("“%1”只能输入%2，“%3”不是%2。").arg(caption, kind, text.trimmed()),
                       MessageIcon::Warning, MessageButtons::Ok, Answer::Ok});
    return false;
}

NumberEdit::NumberEdit(QWidget* parent, bool integersOnly) : QLineEdit(parent), integersOnly_(integersOnly)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

bool NumberEdit::isEmpty() const
{
    // Looks for digits only, so "abc" counts as empty too; setModelData has acceptTyped refuse
    // such text first.
    return holdsNoDigit(text());
}

bool NumberEdit::holdsNumber() const
{
    return isNumberText(text(), integersOnly_);
}

bool NumberEdit::acceptTyped() const
{
    return acceptNumberText(text(), integersOnly_, caption_.isEmpty() ? objectName() : caption_);
}

double NumberEdit::value() const
{
    // Text that does not convert, such as "1a2", also gives 0.
    return isEmpty() ? 0.0 : text().trimmed().toDouble();
}

void NumberEdit::setValue(double value)
{
    setText(db::generalNumberText(value));
}

} // namespace ui
