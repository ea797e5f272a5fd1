/*
 * Flips the visibility of the NDesign menu item, and does nothing when the lookup returns null.
 */
#include "masterdata/basefamily/MainMenuItems.h"

#include "forms/RootBaseInfo.h"

#include <QAction>

namespace basefamily {

void ToggleDevelopmentMenu()
{
    if (QAction* menu = forms::MainMenuItem(QStringLiteral("NDesign")))
        menu->setVisible(!menu->isVisible());
}

} // namespace basefamily
