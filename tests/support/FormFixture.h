#pragma once
// What the form tests share: an account, an MDI area the forms open in, the
// dialog script, and small helpers that act as the user would.

#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"
#include "forms/RootDialog.h"
#include "forms/registry/FormRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QPointer>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

class QKeySequence;
class QLineEdit;
class QWidget;
class QTreeWidgetItem;
namespace db { class Connection; }
namespace ui { class DataGrid; }

namespace testing_support {

// Runs pending events and deletes the widgets closed meanwhile.
void settle();
// Runs the event loop for a while: a window manager answers in its time.
void wait(int ms);

// Types text into the box as the user would: focus, text, and the edit signal.
void typeInto(QLineEdit* box, const QString& text);
// Types the text key by key into the widget, focused first, as a user does:
// validators and key handlers see every key.
void typeKeys(QWidget* widget, const QString& text);
// Types the text into the grid's cell (row 0-based, the column of the field)
// through the grid's own editor, as the user does: F2, the keys, then the
// key that leaves it (Enter, Tab, an arrow); an editor the key opens in the
// next cell is closed untouched.
void typeIntoCell(ui::DataGrid* grid, int row, const QString& field, const QString& text, int leaveKey = Qt::Key_Return);
// The same without leaving the cell: its editor stays open holding the text,
// as the clerk leaves it who reaches for a button or a key next; the editor,
// or null with a failure.
QLineEdit* typeIntoOpenCell(ui::DataGrid* grid, int row, const QString& field, const QString& text);
// Double-clicks the cell as the mouse does (the grid made current first).
void doubleClickCell(ui::DataGrid* grid, int row, const QString& field);
// A scripted modal run of a picker (forms::TfrmSelect) that chooses the row
// whose field holds value (none: the picker is left with 退出); counts the
// pickers shown.
std::function<int(QDialog&)> pickRow(const QString& field, const QString& value, int* shown = nullptr);
// Presses the keys (Ctrl+S) on the focused control of the active window, as
// the window system hands them over: a shortcut answers them.
void pressShortcut(const QKeySequence& keys);

// The form a scripted modal frame runs (the frame holds it, or is it), once
// the frame is on screen with its events handled; null, with a failure,
// when the frame runs another.
template <class Form>
Form* shownForm(QDialog& frame)
{
    frame.show();
    QApplication::processEvents();
    Form* form = frame.findChild<Form*>();
    if (!form)
        form = dynamic_cast<Form*>(&frame);
    EXPECT_NE(form, nullptr) << "the frame shown runs " << frame.metaObject()->className();
    return form;
}

// The category-tree node under node (itself included) whose record id is id.
QTreeWidgetItem* findNode(QTreeWidgetItem* node, const QString& id);

// Opens the dialog modally, runs body on it once it is on screen, and closes it.
void runModal(ScriptedDialogs& script, forms::TfrmRootDialog& dialog, const std::function<void()>& body);

// Opens a Form modally, runs body on it once it is on screen, and closes it.
template <class Form>
void runModalForm(ScriptedDialogs& script, const std::function<void(Form&)>& body)
{
    Form form;
    runModal(script, form, [&] { body(form); });
}

// The same for the dialog the form registry makes for className, for a test
// whose module does not reach the dialog's: body finds its controls by their
// object names. A class that is no dialog of its own fails the test.
void runModalFormByName(ScriptedDialogs& script, const QString& className,
                        const std::function<void(forms::TfrmRootDialog&)>& body);

// A fresh account and a shown 1000x700 MDI area set as the forms' host; on
// tear-down every window in it is closed and the host is cleared.
struct FormFixture : ::testing::Test {
    AccountFixture account;
    QMdiArea area;
    ScriptedDialogs script;

    void SetUp() override;
    void TearDown() override;
};

// A FormFixture whose windows the test opens by their class or through the
// form registry by their class name, on a request for a document number
// (empty: none), and which are deleted on tear-down without their close
// question; with queries on the account's connection.
struct WindowFixture : FormFixture {
    std::vector<QPointer<QWidget>> forms;

    void TearDown() override;

    template <class Form>
    Form* open(const QString& orderNo = {})
    {
        auto* form = new Form;
        form->setRequest({.orderNo = orderNo});
        return show(form);
    }

    // The window the form registry makes for className (a document registered
    // from its setup has no class of its own), as a Form; null, and a
    // failure, when it is none.
    template <class Form>
    Form* openByName(const QString& className, const QString& orderNo = {})
    {
        QWidget* widget = forms::createForm(className, {.orderNo = orderNo});
        auto* form = dynamic_cast<Form*>(widget);
        EXPECT_NE(form, nullptr) << className.toStdString() << " opens its own window";
        if (!form) {
            delete widget;
            return nullptr;
        }
        return show(form);
    }

    // A window the test made itself, opened and deleted on tear-down.
    template <class Form>
    Form* show(Form* form)
    {
        forms.emplace_back(form);
        form->Open();
        settle();
        return form;
    }

    db::Connection& c() { return account.connection(); }
    // The first column of the first row of a query, as a number or as text.
    double number(const QString& sql);
    QString text(const QString& sql);
};

} // namespace testing_support
