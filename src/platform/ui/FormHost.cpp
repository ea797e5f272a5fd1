#include "platform/ui/FormHost.h"

#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionTitleBar>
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

// How many times a window was shown or brought to the front on purpose; a
// closing window gives the front back only while none was since.
unsigned broughtForward = 0;

// A sub-window that remembers where it last stood in normal state and goes
// back there when it is restored from maximised or minimised, whatever the
// area did to it meanwhile.
class MdiWindow : public QMdiSubWindow {
public:
    // Gives the window this normal geometry: at once when it is in normal
    // state, at its restore otherwise.
    void placeNormal(const QRect& geometry)
    {
        normal_ = geometry;
        if (isNormal())
            setGeometry(geometry);
    }
    QRect normalGeometry() const { return normal_; }

protected:
    // Closing brings back the window this one was opened from while it is
    // open, else the one used last before it; not over a window shown or
    // brought to the front after the close (the one opened in its place).
    void closeEvent(QCloseEvent* event) override
    {
        // Chosen before the area reacts to the close: it activates a window
        // of its own choice (the next one made), which then counts as the
        // one used last.
        QMdiArea* area = mdiArea();
        QPointer<QMdiSubWindow> next = subWindowOf(ownerOf(widget()));
        if (area && (!next || next == this || next->mdiArea() != area || !next->isVisible())) {
            next = nullptr;
            const QList<QMdiSubWindow*> used = area->subWindowList(QMdiArea::ActivationHistoryOrder);
            for (auto it = used.rbegin(); it != used.rend() && !next; ++it)
                if (*it != this && (*it)->isVisible())
                    next = *it;
        }
        QMdiSubWindow::closeEvent(event);
        if (!event->isAccepted() || !area || !next)
            return;
        // After the area has chosen a window of its own for the one closing.
        QPointer<QMdiArea> guard(area);
        const unsigned forwardAtClose = broughtForward;
        QMetaObject::invokeMethod(
            area,
            [guard, next, forwardAtClose] {
                if (guard && next && next->isVisible() && broughtForward == forwardAtClose)
                    guard->setActiveSubWindow(next);
            },
            Qt::QueuedConnection);
    }
    void changeEvent(QEvent* event) override
    {
        if (event->type() != QEvent::WindowStateChange) {
            QMdiSubWindow::changeEvent(event);
            return;
        }
        const bool restored = !stateIsNormal(static_cast<QWindowStateChangeEvent*>(event)->oldState()) && isNormal();
        changingState_ = true;
        QMdiSubWindow::changeEvent(event);
        changingState_ = false;
        if (restored && normal_.isValid())
            setGeometry(normal_);
    }
    void moveEvent(QMoveEvent* event) override
    {
        QMdiSubWindow::moveEvent(event);
        remember();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QMdiSubWindow::resizeEvent(event);
        remember();
    }

private:
    static bool stateIsNormal(Qt::WindowStates state)
    {
        return !(state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    }
    bool isNormal() const { return stateIsNormal(windowState()); }
    void remember()
    {
        if (!changingState_ && isNormal() && isVisible())
            normal_ = geometry();
    }

    QRect normal_;
    bool changingState_ = false;
};

// Where a new window cascades from: the normal place of the last one opened
// that is not minimised; invalid when there is none.
QRect lastNormalGeometry(QMdiArea& a)
{
    const QList<QMdiSubWindow*> windows = a.subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        QMdiSubWindow* sub = *it;
        if (!sub->isVisible() || sub->isMinimized())
            continue;
        if (auto* kept = dynamic_cast<MdiWindow*>(sub); kept && kept->normalGeometry().isValid())
            return kept->normalGeometry();
        if (!sub->isMaximized())
            return sub->geometry();
    }
    return QRect();
}

// How far each cascaded window stands from the one before: a title bar.
int cascadeStep(const QMdiSubWindow& sub)
{
    QStyleOptionTitleBar option;
    option.initFrom(&sub);
    return std::max(16, sub.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &sub));
}

// The least size an arrangement leaves a window: its form's size hint in
// the window's frame.
QSize hintedSize(const QMdiSubWindow& sub)
{
    const QWidget* form = sub.widget();
    if (!form)
        return sub.minimumSizeHint();
    const QSize frame = sub.size() - form->size();
    return form->sizeHint().expandedTo(form->minimumSizeHint()).expandedTo(form->minimumSize()) + frame;
}

// The windows cascade and tile arrange, back in normal state, in the order
// they are stacked.
QList<QMdiSubWindow*> arrangedWindows(QMdiArea& a)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : a.subWindowList(QMdiArea::StackingOrder)) {
        if (!sub->isVisible() || sub->isMinimized())
            continue;
        if (sub->isMaximized())
            sub->showNormal();
        windows << sub;
    }
    return windows;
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
    const QRect last = lastNormalGeometry(*a);
    ++broughtForward;
    auto* sub = new MdiWindow;
    sub->setWidget(form);
    a->addSubWindow(sub);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    form->show();
    // The frame around the form is known once the sub-window is laid out.
    const QSize frame = sub->size() - form->size();
    const QRect area = a->viewport()->rect();
    QRect placed(QPoint(), openingSize(*form, designed, DefaultMdiFormSize, area.size() - frame) + frame);
    if (last.isValid()) {
        // Down and to the right of the last window, or from the corner again
        // where that would leave the area.
        const int step = cascadeStep(*sub);
        placed.moveTopLeft(last.topLeft() + QPoint(step, step));
        if (!area.contains(placed))
            placed.moveTopLeft(QPoint());
    } else {
        placed.moveCenter(area.center());
        placed.moveTopLeft(QPoint(std::max(0, placed.x()), std::max(0, placed.y())));
    }
    sub->placeNormal(placed);
}

void cascadeMdi(QMdiArea& a)
{
    const QList<QMdiSubWindow*> windows = arrangedWindows(a);
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* sub = windows[i];
        const int step = i * cascadeStep(*sub);
        sub->setGeometry(QRect(QPoint(step, step), sub->size().expandedTo(hintedSize(*sub))));
    }
}

void tileMdi(QMdiArea& a, Qt::Orientation stacking)
{
    const QList<QMdiSubWindow*> windows = arrangedWindows(a);
    if (windows.isEmpty())
        return;
    const QSize room = a.viewport()->size();
    const int count = int(windows.size());
    int along = 0;
    for (QMdiSubWindow* sub : windows) {
        const QSize hint = hintedSize(*sub);
        if (stacking == Qt::Vertical) {
            const QSize size = QSize(room.width(), room.height() / count).expandedTo(hint);
            sub->setGeometry(QRect(QPoint(0, along), size));
            along += size.height();
        } else {
            const QSize size = QSize(room.width() / count, room.height()).expandedTo(hint);
            sub->setGeometry(QRect(QPoint(along, 0), size));
            along += size.width();
        }
    }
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
        ++broughtForward;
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

namespace {

// The keys go to the window that opens a modal form, where they are not in
// it already (the clerk reached it from another window, the navigation): the
// dialog seam gives them back there once the form has closed, also after the
// window manager activates the window again, and Esc then closes that window,
// never the program. Done once more after the form closed, for a control
// gone meanwhile.
void giveKeysTo(QWidget* opener)
{
    if (!opener || !opener->isVisible())
        return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != opener->window())
        return;   // another dialog is up over it
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == opener || opener->isAncestorOf(focus)))
        return;
    for (QWidget* w = opener; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            if (QMdiArea* mdi = sub->mdiArea(); mdi && mdi->activeSubWindow() != sub)
                mdi->setActiveSubWindow(sub);
            break;
        }
    // The control of the opener that had the keys last, else its first
    // that takes them, else the opener itself.
    QWidget* target = opener->focusWidget();
    const auto takesKeys = [opener](const QWidget* w) {
        return w && opener->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
    };
    if (!takesKeys(target)) {
        target = nullptr;
        for (QWidget* w : opener->findChildren<QWidget*>())
            if (takesKeys(w)) {
                target = w;
                break;
            }
    }
    (target ? target : opener)->setFocus(Qt::OtherFocusReason);
    if (!opener->window()->isActiveWindow())
        opener->window()->activateWindow();
}

} // namespace

int runFormModal(QWidget* form)
{
    QPointer<QWidget> guard(form);
    QWidget* formerParent = form->parentWidget();
    const QPointer<QWidget> opener(formerParent ? formerParent : ownerOf(form));
    const Qt::WindowFlags formerFlags = form->windowFlags();
    form->setProperty(ModalResultProperty, 0);
    const QSize designed = designedSize(*form);
    int result = 0;
    giveKeysTo(opener);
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
    giveKeysTo(opener);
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
        // deleted on close) must not name it any longer. The form closes once
        // the owner's destruction is over: closed from inside it, Qt took up
        // the owner's half-destroyed window again and a later style sheet
        // reached it after it was freed.
        owned->setProperty(OwnerProperty, QVariant());
        closeFormLater(owned);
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
