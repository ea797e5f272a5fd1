/*
 * A time editor whose constructor sets the shared display format.
 */
#include "platform/ui/TimeEdit.h"

#include "platform/ui/Formats.h"

namespace ui {

TimeEdit::TimeEdit(QWidget* parent) : QTimeEdit(parent)
{
    setDisplayFormat(QString::fromLatin1(TimeFormat));
}

} // namespace ui
