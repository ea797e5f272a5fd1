/*
 * Drives real Qt forms from a test by sending them the key, mouse and text events a user's actions
 * would cause. Events are delivered synchronously, and settle then lets queued work and deferred
 * deletions finish, so that a test can check the result at once. A modal dialog needs its handler
 * queued in ScriptedDialogs before it opens. The fixtures hold the MDI area for the forms and take
 * the forms down before withdrawing it.
 */
#include "support/FormFixture.h"

#include "forms/CategoryTree.h"
#include "forms/Select.h"
#include "platform/db/DataSet.h"
#include "platform/db/Value.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QKeySequence>
#include <QTest>
#include <QLineEdit>
#include <QTreeWidgetItem>
#include <memory>

namespace testing_support {

void settle()
{
    // Twice: a form freed in the first round may leave a form it owned to
    // close in the second.
    for (int round = 0; round < 2; ++round) {
        QApplication::processEvents();
        // processEvents does not carry out deleteLater requests here, so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Events go on being handled while the time passes, in slices of up to 20 ms, so timers fire; a
// handler that runs long can stretch the wait.
void wait(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->setText(text);
    // setText does not emit textEdited, which handlers listening for a user's typing depend on.
    emit box->textEdited(text);
}

void typeKeys(QWidget* widget, const QString& text)
{
    widget->setFocus();
    for (const QChar c : text) {
        // The key code is 0 because a line edit inserts the event's text, which lets characters
        // without a key of their own, such as Chinese ones, be typed.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

namespace {

void pressKey(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

} // namespace

void typeIntoCell(ui::DataGrid* grid, int row, const QString& field, const QString& text, int leaveKey)
{
    const int column = grid->columnOfField(field);
    ASSERT_GE(column, 0) << field.toStdString();
    QApplication::setActiveWindow(grid->window());
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
    pressKey(grid, Qt::Key_F2, {});
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "no cell editor opened";
    editor->selectAll();
    typeKeys(editor, text);
    pressKey(editor, leaveKey,
             leaveKey == Qt::Key_Tab                                   ? QStringLiteral("\t")
             : leaveKey == Qt::Key_Return || leaveKey == Qt::Key_Enter ? QStringLiteral("\r")
                                                                       : QString());
    settle();
    // Leaving a cell can open an editor in the next one, which is closed with its content
    // reverted. closeEditor is a protected slot and is therefore invoked by name. The old editor
    // may be gone by now, so its pointer is only compared.
    if (auto* next = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        next && next != editor && grid->viewport()->isAncestorOf(next))
        QMetaObject::invokeMethod(grid, "closeEditor", Q_ARG(QWidget*, next),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
    settle();
}

// Stops before the cell is left, so the text is still uncommitted in the returned editor. The grid
// owns that editor; null comes back when the column or the editor is missing.
QLineEdit* typeIntoOpenCell(ui::DataGrid* grid, int row, const QString& field, const QString& text)
{
    const int column = grid->columnOfField(field);
    EXPECT_GE(column, 0) << field.toStdString();
    if (column < 0)
        return nullptr;
    QApplication::setActiveWindow(grid->window());
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
    pressKey(grid, Qt::Key_F2, {});
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    EXPECT_NE(editor, nullptr) << "no cell editor opened";
    if (!editor)
        return nullptr;
    editor->selectAll();
    typeKeys(editor, text);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    return editor;
}

void doubleClickCell(ui::DataGrid* grid, int row, const QString& field)
{
    const int column = grid->columnOfField(field);
    ASSERT_GE(column, 0) << field.toStdString();
    QApplication::setActiveWindow(grid->window());
    grid->setFocus();
    const QModelIndex cell = grid->model()->index(row, column);
    grid->setCurrentIndex(cell);
    // A click lands only on what the viewport shows, so the cell is scrolled into view before its
    // centre is taken.
    static_cast<QAbstractItemView*>(grid)->scrollTo(cell);
    const QPoint at = grid->visualRect(cell).center();
    // As the window system sends a double click: a click, then the second
    // press as a double click, then its release.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(at), grid->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &second);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
    settle();
}

// Returns a handler that picks the row whose field equals value, or quits when value is empty. It
// copies both strings because it runs later; shown, if given, must live until then and counts each
// dialog, even one without a picker.
std::function<int(QDialog&)> pickRow(const QString& field, const QString& value, int* shown)
{
    return [field, value, shown](QDialog& frame) {
        if (shown)
            ++*shown;
        frame.show();
        QApplication::processEvents();
        auto* picker = frame.findChild<forms::TfrmSelect*>();
        EXPECT_NE(picker, nullptr) << "a picker came up";
        if (!picker)
            return 0;
        if (!value.isEmpty() && picker->dtsSelect->locate(field, db::Value(value))) {
            // recNo counts from 1 and model rows from 0: record 3 is row 2.
            picker->dbgSelect->selectionModel()->select(picker->dbgSelect->model()->index(picker->dtsSelect->recNo() - 1, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
            picker->btnSelect->click();
        } else {
            EXPECT_TRUE(value.isEmpty()) << "no row of " << value.toStdString() << " to pick";
            picker->btnQuit->click();
        }
        return frame.result();
    };
}

void pressShortcut(const QKeySequence& keys)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no control has the keys";
    const QKeyCombination combination = keys[0];
    QTest::keyClick(focus, combination.key(), combination.keyboardModifiers());
    settle();
}

// The handler is queued before ShowModal, which blocks until the dialog ends, so capturing body by
// reference holds.
void runModal(ScriptedDialogs& script, forms::TfrmRootDialog& dialog, const std::function<void()>& body)
{
    script.modal([&](QDialog& frame) {
        frame.show();
        QApplication::processEvents();
        body();
        return 0;
    });
    dialog.ShowModal();
}

void runModalFormByName(ScriptedDialogs& script, const QString& className,
                        const std::function<void(forms::TfrmRootDialog&)>& body)
{
    std::unique_ptr<QWidget> widget(forms::createForm(className));
    auto* dialog = dynamic_cast<forms::TfrmRootDialog*>(widget.get());
    ASSERT_NE(dialog, nullptr) << className.toStdString() << " opens its own dialog";
    runModal(script, *dialog, [&] { body(*dialog); });
}

// Searches depth first, the node before its children; a node without data is passed over but its
// children are still searched. Null means that no node has the id.
QTreeWidgetItem* findNode(QTreeWidgetItem* node, const QString& id)
{
    if (forms::hasNodeData(node) && forms::nodeData(node).id == id)
        return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QTreeWidgetItem* found = findNode(node->child(i), id))
            return found;
    return nullptr;
}

void FormFixture::SetUp()
{
    area.resize(1000, 700);
    area.show();
    ui::setMdiArea(&area);
}

// Windows are closed and their deletions carried out while the area is still registered, as forms
// may need it until they are gone.
void FormFixture::TearDown()
{
    area.closeAllSubWindows();
    settle();
    ui::setMdiArea(nullptr);
}

// A QPointer turns null once its form is deleted, so deleting it again does nothing. The forms go
// before the base class closes what is left in the area.
void WindowFixture::TearDown()
{
    for (const QPointer<QWidget>& form : forms)
        delete form.data();
    settle();
    FormFixture::TearDown();
}

double WindowFixture::number(const QString& sql)
{
    return account.scalar(sql).toDouble();
}

QString WindowFixture::text(const QString& sql)
{
    return account.scalar(sql).toString();
}

} // namespace testing_support
