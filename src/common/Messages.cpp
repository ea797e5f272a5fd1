/*
 * The three calls differ in caption alone: one helper builds the box, so its icon and single OK
 * button are set in one place.
 */
#include "common/Messages.h"

#include "platform/ui/Dialogs.h"

namespace common {

namespace {
void show(const QString& caption, const QString& text)
{
    ui::dialogs().message({caption, text, ui::MessageIcon::Information, ui::MessageButtons::Ok, ui::Answer::Ok});
}
} // namespace

void ShowError(const QString& text) { show(QStringLiteral("错误！"), text); }
void ShowInfo(const QString& text) { show(QStringLiteral("提示！"), text); }
void ShowWarning(const QString& text) { show(QStringLiteral("警告！"), text); }

} // namespace common
