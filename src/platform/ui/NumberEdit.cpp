#include "platform/ui/NumberEdit.h"

#include <QRegularExpressionValidator>

namespace ui {

NumberEdit::NumberEdit(QWidget* parent, bool integersOnly) : QLineEdit(parent)
{
    const QString pattern = integersOnly ? QStringLiteral("-?\\d*") : QStringLiteral("-?\\d*(\\.\\d*)?");
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

double NumberEdit::value() const
{
    return text().trimmed().toDouble();
}

void NumberEdit::setValue(double value)
{
    setText(QString::number(value, 'g', 15));
}

} // namespace ui
