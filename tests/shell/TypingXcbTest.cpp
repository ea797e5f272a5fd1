// What a clerk types under a window manager, with real key events: a
// quantity typed into a purchase order's line and saved at once with Ctrl+S
// is stored; an employee picked for a wage entry's line after a double click
// stays on it while the next code typed goes to the next line; after a
// record editor saved and closed, Esc closes the list that opened it. Run
// only by scripts/xcb-checks (Xvfb, openbox, xdotool); skipped elsewhere.
#include "forms/RootSet.h"
#include "forms/Select.h"
#include "framework/documents/FieldHandlers.h"
#include "framework/documents/RootOrderBill.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "shell/mainwindow/FormOpening.h"
#include "support/FormFixture.h"
#include "support/ReportProbe.h"
#include "support/ScriptedDialogs.h"
#include "support/XcbDesk.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using testing_support::wait;

// Keys and clicks come from the external xdotool program, so they reach the windows through the X
// server and the window manager as a clerk's would. They land on whatever holds the focus, so each
// test puts the focus in place first and pauses before it checks a result.
struct TypingXcb : testing_support::XcbDesk {
    TypingXcb() : XcbDesk(Keys::Typed) {}

    // Blocks until xdotool has exited, so successive calls send their keys in order. The
    // application handles those events only when its event loop runs again.
    static void xdotool(const QStringList& arguments) { QProcess::execute(QStringLiteral("xdotool"), arguments); }
    static void type(const QString& text)
    {
        // The delay is in milliseconds per keystroke: "cangku", six letters, takes roughly 300 ms
        // to send.
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), text});
    }
    static void key(const QString& keys) { xdotool({QStringLiteral("key"), keys}); }

    // The document opened as the menu opens it, in front.
    template <class Form>
    Form* openDocument(const char* className)
    {
        // The cast gives null when the class name opens a window of another type. That is recorded
        // here without ending the test, so callers assert on the result before using it.
        auto* form = dynamic_cast<Form*>(shell::OpenForm(QString::fromLatin1(className), shell::OpenMode::NewEachClick, nullptr));
        EXPECT_NE(form, nullptr) << className;
        area.window()->activateWindow();
        wait(800);
        return form;
    }

    // The cell current and its grid holding the keys, as a click leaves it.
    static void onCell(ui::DataGrid* grid, int row, const char* field)
    {
        // The grid needs the focus as well as the current cell, since typed keys go to the focused
        // widget. The column is looked up by field name, so the tests do not depend on the column
        // order.
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, grid->columnOfField(QString::fromLatin1(field))));
        wait(200);
    }

    QString text(const QString& sql) { return account.scalar(sql).toString(); }
};

TEST_F(TypingXcb, CtrlSStoresTheQuantityStillBeingTyped)
{
    account.exec("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,StopFlag) Values('XS1','XS1','华东钢材',0)");
    account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,BRefPrice,IsBuy,StopFlag) "
                 "Values('XG1','XG1','螺钉','个',10,1,0)");
    auto* order = openDocument<framework::TfrmRootOrderBill>("TfrmBuyOrder");
    ASSERT_NE(order, nullptr);
    order->bAdd->trigger();
    {
        // The inner braces end the detaching before any line is typed, so it covers just these
        // header assignments. The supplier's number and name are therefore both set by hand.
        framework::FieldHandlers::Detached quiet(*order->masterHandlers, {QStringLiteral("SupplierName")});
        order->dtsMain->fieldByName(QStringLiteral("SupplierNo")).setAsString(QStringLiteral("XS1"));
        order->dtsMain->fieldByName(QStringLiteral("SupplierName")).setAsString(QStringLiteral("华东钢材"));
        order->dtsMain->fieldByName(QStringLiteral("DeliveryDate")).setValue(db::Value(QDateTime(QDate(2024, 3, 10), QTime(0, 0))));
    }
    ui::DataGrid* grid = order->dbgDetail;
    onCell(grid, 0, "GoodsCode");
    type(QStringLiteral("XG1"));
    // Tab leaves the cell, which ends the editing of the goods code before the quantity is begun.
    key(QStringLiteral("Tab"));
    wait(500);
    onCell(grid, 0, "Quantity");
    type(QStringLiteral("7"));
    wait(300);
    // No Tab follows the 7, so the value is still in the cell's editor. Were the editor already
    // closed, the save below would no longer test what it is meant to.
    EXPECT_TRUE(grid->hasOpenEditor()) << "the quantity still being typed";
    key(QStringLiteral("ctrl+s"));
    wait(1500);
    EXPECT_FALSE(order->bSave->isEnabled()) << "saved";
    const QString orderNo = order->CurrentOrderNo;
    // An empty number would make the query below look for a line of no order, so the test stops
    // here.
    ASSERT_FALSE(orderNo.isEmpty());
    // Compared as a number, so the stored scale does not matter: "7" and "7.0000" both pass.
    EXPECT_EQ(text("Select Cast(Quantity As varchar(20)) From JHOrderDetail Where OrderNo='" + orderNo + "' And GoodsNo='XG1'")
                  .toDouble(),
              7);
    testing_support::deleteWindows(area);
    wait(300);
}

TEST_F(TypingXcb, APickedEmployeeStaysAndTheNextCodeGoesToTheNextLine)
{
    // X21 is the employee picked in the dialog and X22 the one typed afterwards. Their numbers end
    // in 21 and 22, which tells the two lines apart in the checks.
    account.exec("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,Wage) Values('1000000021','X21','张三',1000)");
    account.exec("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,Wage) Values('1000000022','X22','李四',1000)");
    auto* wages = openDocument<framework::TfrmRootOrderBill>("TfrmGZInert");
    ASSERT_NE(wages, nullptr);
    wages->bAdd->trigger();
    wait(300);
    ui::DataGrid* grid = wages->dbgDetail;
    const QModelIndex cell = grid->model()->index(0, grid->columnOfField(QStringLiteral("EmployeeCode")));
    // The cell must be scrolled into view before its rectangle can serve as a mouse target.
    static_cast<QAbstractItemView*>(grid)->scrollTo(cell);
    wait(200);
    // visualRect is relative to the viewport while xdotool moves the pointer in screen
    // coordinates, hence the mapping.
    const QPoint at = grid->viewport()->mapToGlobal(grid->visualRect(cell).center());
    int pickers = 0;
    script.modal([&](QDialog& frame) {
        ++pickers;
        // exec below blocks, so the choice is scheduled beforehand and runs inside the dialog's
        // own event loop. With the frame as context object, the timer is dropped if the dialog
        // goes first.
        QTimer::singleShot(1000, &frame, [&frame] {
            auto* picker = frame.findChild<forms::TfrmSelect*>();
            if (picker && picker->dtsSelect->locate(QStringLiteral("EmployeeCode"), db::Value(QStringLiteral("X21")))) {
                // recNo counts from 1 and model rows from 0, so the third record is row 2.
                picker->dbgSelect->selectionModel()->select(
                    picker->dbgSelect->model()->index(picker->dtsSelect->recNo() - 1, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
                picker->btnSelect->click();
            } else if (picker) {
                // Leaving the picker when X21 is not found ends the modal loop, and the test fails
                // at its checks instead of hanging.
                picker->btnQuit->click();
            }
        });
        return frame.exec();
    });
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
             QStringLiteral("80"), QStringLiteral("1")});
    wait(2500);
    EXPECT_EQ(pickers, 1);
    // Nothing is clicked or focused before this, so the code goes wherever the grid put the
    // current cell after the pick.
    type(QStringLiteral("X22"));
    key(QStringLiteral("Tab"));
    wait(1000);
    db::DataSet& lines = *wages->dtsDetail;
    const int employee = lines.fieldIndex(QStringLiteral("EmployeeNo"));
    EXPECT_EQ(lines.value(0, employee).toString(), QStringLiteral("1000000021")) << "the picked line stays as picked";
    EXPECT_EQ(lines.value(1, employee).toString(), QStringLiteral("1000000022"));
    wages->bCancel->trigger();
    testing_support::deleteWindows(area);
    wait(300);
}

TEST_F(TypingXcb, EscAfterARecordEditorClosedClosesTheListThatOpenedIt)
{
    // QPointer turns null when its widget is deleted, so the checks at the end can still ask about
    // windows that closing may have destroyed.
    QPointer<QWidget> guide = shell::OpenForm(QStringLiteral("TfrmGuidForm"), shell::OpenMode::NewEachClick, nullptr);
    ASSERT_NE(guide, nullptr);
    wait(500);
    QPointer<QWidget> stores = shell::OpenForm(QStringLiteral("TfrmStoreInfo"), shell::OpenMode::NewEachClick, nullptr);
    ASSERT_NE(stores, nullptr);
    area.window()->activateWindow();
    wait(800);
    // The clerk's keys were in the navigation form when the list came up
    // from it.
    ui::activateForm(guide);
    wait(300);
    bool edited = false;
    script.modal([&](QDialog& frame) {
        auto* editor = frame.findChild<forms::TfrmRootSet*>();
        edited = editor != nullptr;
        QTimer::singleShot(1000, &frame, [this, editor] {
            if (!editor)
                return;
            if (auto* name = editor->findChild<QLineEdit*>(QStringLiteral("edtName")))
                name->setFocus();
            type(QStringLiteral("cangku"));
            // Queued before F5 is sent, because the message appears while the save runs. allUsed()
            // later confirms that it was shown.
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            key(QStringLiteral("F5"));
        });
        return frame.exec();
    });
    // Queued so that the editor opens from the event loop during the wait below, with the modal
    // handler already in place.
    QMetaObject::invokeMethod(stores, [stores] {
        if (auto* root = qobject_cast<forms::TfrmRoot*>(stores.data()))
            root->bAdd->trigger();
    }, Qt::QueuedConnection);
    wait(4000);
    EXPECT_TRUE(edited);
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(text("Select Count(*) From JBStore Where StoreName='cangku'").toInt(), 1);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && (focus == stores || stores->isAncestorOf(focus)))
        << "the keys back in the list: " << [focus] {
               // Built only when the check fails: the focused widget and its parents, innermost
               // first, as "class:name < class:name < ".
               std::string chain;
               for (QWidget* w = focus; w; w = w->parentWidget())
                   chain += std::string(w->metaObject()->className()) + ":" + w->objectName().toStdString() + " < ";
               return chain;
           }();
    // Sent without a click first, so it goes to whatever has the focus once the editor has closed.
    key(QStringLiteral("Escape"));
    wait(1500);
    EXPECT_TRUE(stores.isNull() || !stores->isVisible()) << "Esc closed the list";
    EXPECT_TRUE(guide && guide->isVisible()) << "and nothing else";
    testing_support::deleteWindows(area);
    wait(300);
}

} // namespace
