#include "masterdata/basefamily/MainMenuItems.h"

#include "forms/RootBaseInfo.h"
#include "platform/ui/FormHost.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>

namespace basefamily {

QAction* MainMenuItem(const QString& name)
{
    QMdiArea* area = ui::mdiArea();
    if (!area)
        return nullptr;
    return area->window()->findChild<QAction*>(name);
}

void AddReportItems(forms::TfrmRootBaseInfo& list, const QStringList& itemNames)
{
    bool any = false;
    for (const QString& name : itemNames) {
        if (name == QLatin1String("-")) {
            if (any)
                list.suipopReport->addSeparator();
            continue;
        }
        if (QAction* item = MainMenuItem(name)) {
            list.AddPopupItem(list.suipopReport, item);
            any = true;
        }
    }
    list.bReport->setVisible(any);
}

void ToggleDevelopmentMenu()
{
    if (QAction* menu = MainMenuItem(QStringLiteral("NDesign")))
        menu->setVisible(!menu->isVisible());
}

} // namespace basefamily
