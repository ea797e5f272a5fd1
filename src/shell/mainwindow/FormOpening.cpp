/*
 * Shows a form by class name, either inside the MDI area or as a modal run. The Once mode first
 * looks for an open form and falls back to a new one; the modal modes create, run and delete the
 * form before returning, so their callers get null.
 */
#include "shell/mainwindow/FormOpening.h"

#include "common/OpenForms.h"
#include "forms/registry/FormRegistry.h"
#include "platform/ui/FormHost.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

namespace shell {

namespace {

// Back to normal state, unless the window is in an MDI area whose active
// window is maximised: then it comes to the front maximised, as the others.
void showNormal(QWidget* form)
{
    if (QMdiSubWindow* sub = ui::subWindowOf(form)) {
        // An area without an active window counts as not maximised, so the form is then set to
        // normal.
        const QMdiSubWindow* active = sub->mdiArea() ? sub->mdiArea()->activeSubWindow() : nullptr;
        if (!active || !active->isMaximized())
            sub->showNormal();
    } else if (form->isWindow()) {
        form->showNormal();
    }
}

QWidget* showNew(const QString& className, QWidget* owner, const forms::FormRequest& request)
{
    QWidget* form = forms::createForm(className, request);
    ui::setOwner(form, owner);
    ui::showMdi(form);
    showNormal(form);
    ui::activateForm(form);
    return form;
}

void runModal(const QString& className, QWidget* owner, const forms::FormRequest& request)
{
    // Guarded, since the form may be deleted during its modal run; the delete below then acts on
    // null and does nothing.
    QPointer<QWidget> form = forms::createForm(className, request);
    // Qt::Window keeps the form a window of its own; setParent with an owner alone would embed it
    // in the owner.
    if (owner)
        form->setParent(owner, form->windowFlags() | Qt::Window);
    ui::runFormModal(form);
    delete form.data();
}

} // namespace

QWidget* OpenForm(const QString& className, OpenMode mode, QWidget* owner, bool keepWindowState,
                  const forms::FormRequest& request)
{
    switch (mode) {
    case OpenMode::Once:
        // keepWindowState matters only for a form found open: it is brought to the front with its
        // state untouched. A new form goes through showNew, which ignores the flag.
        if (QWidget* open = common::FormByName(forms::formNameOf(className))) {
            open->show();
            if (!keepWindowState) {
                showNormal(open);
                ui::activateForm(open);
            } else if (QMdiSubWindow* sub = ui::subWindowOf(open); sub && sub->mdiArea()) {
                sub->mdiArea()->setActiveSubWindow(sub);
            }
            return open;
        }
        return showNew(className, owner, request);
    case OpenMode::NewEachClick:
        return showNew(className, owner, request);
    case OpenMode::Modal:
        runModal(className, owner, request);
        return nullptr;
    case OpenMode::ModalOwnedByApplication:
        runModal(className, nullptr, request);
        return nullptr;
    }
    return nullptr;
}

QWidget* OpenForm(const QString& className, QWidget* owner, const forms::FormRequest& request)
{
    return OpenForm(className, forms::opensModallyByDefault(className) ? OpenMode::Modal : OpenMode::Once, owner,
                    false, request);
}

} // namespace shell
