#include "platform/ui/DateEdit.h"

#include "platform/ui/Formats.h"

namespace ui {

DateEdit::DateEdit(QWidget* parent) : QDateEdit(parent)
{
    setDisplayFormat(QString::fromLatin1(DateFormat));
    setCalendarPopup(true);
}

} // namespace ui
