#include "platform/ui/FormKeys.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

namespace ui {

namespace {

// Gives access to QWidget's protected tab-order walk.
struct FocusChain : QWidget {
    using QWidget::focusNextPrevChild;
};

bool isMemo(const QWidget* w)
{
    return qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

// The control that owns the focus: the outermost item view around the focus
// widget (its cell editors belong to it), else the nearest memo, tree, combo
// box or view, else the focus widget itself.
QWidget* controlOf(QWidget* focus, QWidget* form)
{
    QWidget* view = nullptr;
    for (QWidget* w = focus; w && w != form; w = w->parentWidget())
        if (qobject_cast<QAbstractItemView*>(w))
            view = w;
    if (view)
        return view;
    for (QWidget* w = focus; w && w != form; w = w->parentWidget())
        if (isMemo(w) || qobject_cast<QComboBox*>(w))
            return w;
    return focus;
}

bool gridUsesArrow(DataGrid* grid, bool up)
{
    db::DataSet* ds = grid->dataSet();
    if (!ds || !ds->isOpen())
        return false;
    if (up && (ds->isEmpty() || ds->recNo() <= 1))
        return false;
    return true;
}

bool controlUsesArrow(QWidget* control, const QKeyEvent* key)
{
    const bool up = key->key() == Qt::Key_Up;
    if (control->property(KeepsArrowKeysProperty).toBool())
        return true;
    if (isMemo(control) || qobject_cast<QTreeView*>(control))
        return true;
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return (combo->view() && combo->view()->isVisible()) || (key->modifiers() & Qt::AltModifier);
    if (auto* grid = qobject_cast<DataGrid*>(control))
        return gridUsesArrow(grid, up);
    if (auto* table = qobject_cast<QTableView*>(control)) {
        const int rows = table->model() ? table->model()->rowCount() : 0;
        const int row = table->currentIndex().row();
        if (up)
            return row > 0;
        return row >= 0 && row < rows - 1;
    }
    if (auto* list = qobject_cast<QListView*>(control)) {
        const int rows = list->model() ? list->model()->rowCount() : 0;
        const int row = list->currentIndex().row();
        if (up)
            return row > 0;
        return row >= 0 && row < rows - 1;
    }
    return false;
}

} // namespace

void finishTyping(QWidget* form)
{
    if (!form)
        return;
    // A commit may open a picker whose handling closes windows: each
    // control is asked while it is still there.
    QList<QPointer<DataGrid>> grids;
    for (DataGrid* grid : form->findChildren<DataGrid*>())
        grids << grid;
    QList<QPointer<DBEdit>> boxes;
    for (DBEdit* box : form->findChildren<DBEdit*>())
        boxes << box;
    for (const QPointer<DataGrid>& grid : grids)
        if (grid && grid->hasOpenEditor())
            grid->commitOpenEditor();
    for (const QPointer<DBEdit>& box : boxes)
        if (box)
            box->finishTyping();
}

void discardTyping(QWidget* form)
{
    if (!form)
        return;
    for (DataGrid* grid : form->findChildren<DataGrid*>())
        grid->discardOpenEditor();
    for (DBEdit* box : form->findChildren<DBEdit*>())
        box->discardTyping();
}

FormKeys::FormKeys(QWidget* form) : QObject(form), form_(form)
{
    escape_ = [this] { closeForm(form_); };
    qApp->installEventFilter(this);
}

FormKeys::~FormKeys()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void FormKeys::moveFocus(QWidget* form, bool forward)
{
    // Asked of the form, not of the focused control: item views would move
    // their current cell instead.
    if (!form)
        return;
    (form->*(&FocusChain::focusNextPrevChild))(forward);
}

bool FormKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (!enabled_ || event->type() != QEvent::KeyPress)
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || watched != focus)
        return false;
    if (focus != form_ && !form_->isAncestorOf(focus))
        return false;
    return handleKey(focus, static_cast<QKeyEvent*>(event));
}

bool FormKeys::handleKey(QWidget* focus, QKeyEvent* key)
{
    QWidget* control = controlOf(focus, form_);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (qobject_cast<DataGrid*>(control) || qobject_cast<QTreeView*>(control) || isMemo(control))
            return false;
        // Enter on a button presses it; Enter that brings the focus to the
        // window's default button (确定 after the last box) presses that.
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            button->click();
            return true;
        }
        moveFocus(form_, true);
        if (auto* next = qobject_cast<QPushButton*>(QApplication::focusWidget()); next && next->isDefault())
            next->click();
        return true;
    case Qt::Key_Escape:
        discardTyping(form_);
        if (escape_)
            escape_();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (controlUsesArrow(control, key))
            return false;
        moveFocus(form_, key->key() == Qt::Key_Down);
        return true;
    default:
        return false;
    }
}

} // namespace ui
