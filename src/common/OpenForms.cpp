/*
 * Lookups walk a list of forms gathered anew on each call and stop at the first match, so no
 * pointer to a form is kept between calls.
 */
#include "common/OpenForms.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace common {

namespace {

// Top-level windows (shown or hidden), then the forms hosted in MDI sub-windows.
QList<QWidget*> openForms()
{
    QList<QWidget*> forms;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        forms.append(window);
        // findChildren searches at every depth, so an area nested in other widgets is found too; a
        // sub-window without a widget adds nothing.
        for (QMdiArea* area : window->findChildren<QMdiArea*>())
            for (QMdiSubWindow* sub : area->subWindowList())
                if (sub->widget())
                    forms.append(sub->widget());
    }
    return forms;
}

} // namespace

bool FormExists(const QString& formName)
{
    return FormByName(formName) != nullptr;
}

QWidget* FormByName(const QString& formName)
{
    for (QWidget* form : openForms())
        if (form->objectName() == formName)
            return form;
    return nullptr;
}

QWidget* FormHandleByHint(const QString& hint)
{
    for (QWidget* form : openForms())
        if (form->toolTip() == hint)
            return form;
    return nullptr;
}

} // namespace common
