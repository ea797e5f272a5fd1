/*
 * Casts across from QObject to the handler interface at run time, so receivers need no common
 * widget base.
 */
#include "platform/ui/FormMessages.h"

#include <QObject>

namespace ui {

bool sendFormMessage(QObject* target, int message, qint64 wParam, qint64 lParam)
{
    auto* handler = dynamic_cast<FormMessageHandler*>(target);
    if (!handler)
        return false;
    return handler->handleMessage(message, wParam, lParam);
}

} // namespace ui
