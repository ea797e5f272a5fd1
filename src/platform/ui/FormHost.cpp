#include "platform/ui/FormHost.h"

#include "platform/ui/Dialogs.h"

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace ui {

namespace {

QPointer<QMdiArea>& area()
{
    static QPointer<QMdiArea> a;
    return a;
}

const char* const ModalResultProperty = "korvexModalResult";
const char* const OwnerProperty = "korvexFormOwner";

// The dialog a modal form runs in. Ending the run closes the form first, so
// that the form's own close handling runs and may refuse.
class ModalFrame : public QDialog {
public:
    ModalFrame(QWidget* form, QWidget* parent) : QDialog(parent), form_(form)
    {
        setObjectName(form->objectName());
        setWindowTitle(form->windowTitle());
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(form);
        form->show();
    }

    void done(int result) override
    {
        if (form_ && form_->isVisible() && !closing_) {
            closing_ = true;
            const bool closed = form_->close();
            closing_ = false;
            if (!closed)
                return;
        }
        QDialog::done(result);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        if (form_ && !form_->isVisible())
            form_->show();
        QDialog::showEvent(event);
    }

private:
    QPointer<QWidget> form_;
    bool closing_ = false;
};

// A modal form opens in the middle of the desktop, not over its opener.
void centreOnScreen(QWidget& window)
{
    QScreen* screen = window.parentWidget() ? window.parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect placed = window.frameGeometry();
    placed.moveCenter(screen->availableGeometry().center());
    window.move(placed.topLeft());
}

// The size a form was given before its host took it in: what its
// constructor (or an earlier opening) set, or nothing.
QSize designedSize(const QWidget& form)
{
    return form.testAttribute(Qt::WA_Resized) ? form.size() : QSize();
}

ModalFrame* frameOf(const QWidget* form)
{
    return form ? dynamic_cast<ModalFrame*>(form->parentWidget()) : nullptr;
}

} // namespace

QSize openingSize(const QWidget& form, QSize designed, QSize fallback, QSize room)
{
    if (!designed.isValid() || designed.isEmpty())
        designed = fallback;
    QSize size = designed.expandedTo(form.sizeHint()).expandedTo(form.minimumSizeHint());
    if (room.isValid() && !room.isEmpty())
        size = size.boundedTo(room);
    return size.expandedTo(form.minimumSize());
}

void setMdiArea(QMdiArea* a)
{
    area() = a;
}

QMdiArea* mdiArea()
{
    return area().data();
}

void showMdi(QWidget* form)
{
    QMdiArea* a = mdiArea();
    if (!a) {
        showWindow(form);
        return;
    }
    const QSize designed = designedSize(*form);
    QMdiSubWindow* sub = a->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    form->show();
    // The frame around the form is known once the sub-window is laid out.
    const QSize frame = sub->size() - form->size();
    const QRect area = a->viewport()->rect();
    sub->resize(openingSize(*form, designed, DefaultMdiFormSize, area.size() - frame) + frame);
    sub->move(std::max(0, (area.width() - sub->width()) / 2), std::max(0, (area.height() - sub->height()) / 2));
}

QMdiSubWindow* subWindowOf(const QWidget* form)
{
    return form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr;
}

QWidget* findMdiForm(const QMetaObject& formClass)
{
    if (QMdiArea* a = mdiArea()) {
        for (QMdiSubWindow* sub : a->subWindowList()) {
            QWidget* w = sub->widget();
            if (w && w->metaObject() == &formClass)
                return w;
        }
    }
    return nullptr;
}

QWidget* findMdiForm(const QString& objectName)
{
    if (QMdiArea* a = mdiArea()) {
        for (QMdiSubWindow* sub : a->subWindowList()) {
            QWidget* w = sub->widget();
            if (w && w->objectName().compare(objectName, Qt::CaseInsensitive) == 0)
                return w;
        }
    }
    return nullptr;
}

void activateForm(QWidget* form)
{
    if (!form)
        return;
    if (QMdiSubWindow* sub = subWindowOf(form)) {
        if (sub->isMinimized())
            sub->showNormal();
        if (sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
        return;
    }
    form->raise();
    form->activateWindow();
}

void showWindow(QWidget* form)
{
    const QSize designed = designedSize(*form);
    form->setWindowFlag(Qt::Window, true);
    form->setAttribute(Qt::WA_DeleteOnClose);
    QScreen* screen = QGuiApplication::primaryScreen();
    form->resize(openingSize(*form, designed, DefaultMdiFormSize, screen ? screen->availableGeometry().size() : QSize()));
    form->show();
}

int runFormModal(QWidget* form)
{
    QPointer<QWidget> guard(form);
    QWidget* formerParent = form->parentWidget();
    const Qt::WindowFlags formerFlags = form->windowFlags();
    form->setProperty(ModalResultProperty, 0);
    const QSize designed = designedSize(*form);
    int result = 0;
    {
        ModalFrame frame(form, formerParent ? formerParent->window() : nullptr);
        QScreen* screen = frame.parentWidget() ? frame.parentWidget()->screen() : QGuiApplication::primaryScreen();
        frame.resize(openingSize(*form, designed, QSize(), screen ? screen->availableGeometry().size() : QSize()));
        centreOnScreen(frame);
        result = runModal(frame);
        if (guard && frame.result() != 0)
            result = frame.result();
        if (guard) {
            if (form->isVisible())
                form->close();
            form->setParent(formerParent, formerFlags);
        }
    }
    if (guard && form->property(ModalResultProperty).toInt() != 0)
        result = form->property(ModalResultProperty).toInt();
    return result;
}

void setModalResult(QWidget* form, int result)
{
    if (!form)
        return;
    form->setProperty(ModalResultProperty, result);
    if (ModalFrame* frame = frameOf(form))
        frame->done(result);
}

int modalResult(const QWidget* form)
{
    return form ? form->property(ModalResultProperty).toInt() : 0;
}

void setOwner(QWidget* owned, QWidget* owner)
{
    if (!owned || !owner)
        return;
    owned->setProperty(OwnerProperty, QVariant::fromValue<QObject*>(owner));
    QObject::connect(owner, &QObject::destroyed, owned, [owned] {
        // The owner is gone: a form that stays open (its close refused, or not
        // deleted on close) must not name it any longer.
        owned->setProperty(OwnerProperty, QVariant());
        closeForm(owned);
    });
}

QWidget* ownerOf(const QWidget* owned)
{
    if (!owned)
        return nullptr;
    return qobject_cast<QWidget*>(owned->property(OwnerProperty).value<QObject*>());
}

bool closeForm(QWidget* form)
{
    if (!form)
        return true;
    if (QMdiSubWindow* sub = subWindowOf(form))
        return sub->close();
    if (ModalFrame* frame = frameOf(form)) {
        frame->done(modalResult(form));
        return !form->isVisible();
    }
    return form->close();
}

void closeFormLater(QWidget* form)
{
    QPointer<QWidget> guard(form);
    QMetaObject::invokeMethod(
        form, [guard] {
            if (guard)
                closeForm(guard);
        },
        Qt::QueuedConnection);
}

} // namespace ui
