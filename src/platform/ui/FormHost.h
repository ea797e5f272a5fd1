#pragma once
// Where forms live on screen. A form is a QWidget; its host decides how it is
// shown: a sub-window of the main window's MDI area (opened once per class or
// anew), a modal run through the dialog seam, or a window of its own. Forms
// close through their host, can be owned by another form (and then close
// with it) and can ask to be closed once the event in hand has finished.

#include <QSize>
#include <Qt>
#include <QString>
#include <utility>

class QMdiArea;
class QMdiSubWindow;
class QWidget;
struct QMetaObject;

namespace ui {

// A form opens at the size it was designed with (the size its constructor
// gave it) or the size its layout needs, whichever is larger, within the room
// there is; a form without a designed size gets the fallback. The hosts below
// open every form this way and leave its size alone afterwards.
QSize openingSize(const QWidget& form, QSize designed, QSize fallback, QSize room);
// The size of an MDI form whose constructor gave it none.
inline constexpr QSize DefaultMdiFormSize{960, 600};

// The main window registers its MDI area once it exists; null unregisters.
void setMdiArea(QMdiArea* area);
QMdiArea* mdiArea();

// Shows the form in a new sub-window of the MDI area: cascaded down and to
// the right of the last window opened (centred when it is the only one, back
// at the corner where it would leave the area). The sub-window keeps its last
// normal geometry and returns to it whenever it is restored from maximised or
// minimised. Closing the sub-window frees it and the form. Without an MDI area the form becomes
// a window of its own (showWindow).
void showMdi(QWidget* form);
// Cascades the area's windows from its corner and tiles them one above the
// other (Qt::Vertical) or side by side (Qt::Horizontal). No window ends up
// smaller than its size hint: where they do not fit, the area scrolls.
void cascadeMdi(QMdiArea& area);
void tileMdi(QMdiArea& area, Qt::Orientation stacking);
// The sub-window holding the form, or null.
QMdiSubWindow* subWindowOf(const QWidget* form);
// The open MDI form of exactly this class, or of this object name.
QWidget* findMdiForm(const QMetaObject& formClass);
QWidget* findMdiForm(const QString& objectName);
// Brings the form to the front (restoring a minimised sub-window).
void activateForm(QWidget* form);

// Opens a form of class F in the MDI area unless one is open already; then
// the open one comes to the front and is returned.
template <class F, class... Args>
F* openMdiOnce(Args&&... args)
{
    if (QWidget* open = findMdiForm(F::staticMetaObject)) {
        activateForm(open);
        return static_cast<F*>(open);
    }
    F* form = new F(std::forward<Args>(args)...);
    showMdi(form);
    return form;
}

// A new form of class F in the MDI area, whether or not one is open.
template <class F, class... Args>
F* openMdiNew(Args&&... args)
{
    F* form = new F(std::forward<Args>(args)...);
    showMdi(form);
    return form;
}

// Shows the form as a window of its own, freed when it closes.
void showWindow(QWidget* form);

// Runs the form modally through the dialog seam, in a dialog frame that
// carries its title and object name, centred on the desktop. Returns the
// result set with setModalResult, or 0 (rejected) when it closed otherwise.
// The form stays alive with its former parent: the opener releases it.
int runFormModal(QWidget* form);
// Ends the modal run of the form with this result.
void setModalResult(QWidget* form, int result);
int modalResult(const QWidget* form);

// The owned form closes through its host (so it may ask first, and stay)
// once its owner has been destroyed.
void setOwner(QWidget* owned, QWidget* owner);
QWidget* ownerOf(const QWidget* owned);

// Closes the form through its host. False when the form refused to close.
bool closeForm(QWidget* form);
// Closes the form after the event being handled (for example its show) has
// finished.
void closeFormLater(QWidget* form);

} // namespace ui
