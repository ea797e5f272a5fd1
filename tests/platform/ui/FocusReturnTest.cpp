// A message box or a picker closed over a window of the MDI area gives the
// focus back to the window and the control that opened it, whichever window
// the toolkit would have chosen: three windows, each with a line grid, the
// last one typing into a cell.
#include "GridTestData.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NumberEdit.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

using grid_test::makeDataSet;

// Closes whatever modal window comes up, as a user's Esc would, once it is shown.
void closeNextModal()
{
    QTimer::singleShot(20, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            closeNextModal();
            return;
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
}

// Runs events until the window is active, as a window manager makes it
// some time after it was asked (at once offscreen).
void waitActive(QWidget& window)
{
    QElapsedTimer waited;
    waited.start();
    while (!window.isActiveWindow() && waited.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
}

struct ThreeWindows : ::testing::Test {
    QWidget frame;
    QMdiArea* area = new QMdiArea(&frame);
    std::vector<std::unique_ptr<db::DataSet>> data;
    std::vector<ui::DataGrid*> grids;
    std::vector<QMdiSubWindow*> windows;
    ui::QtDialogProvider shown;
    ui::DialogProvider* previous = nullptr;

    void SetUp() override
    {
        (new QVBoxLayout(&frame))->addWidget(area);
        frame.resize(1000, 700);
        for (int i = 0; i < 3; ++i) {
            data.push_back(makeDataSet({{"A01", QStringLiteral("螺钉"), 1, 2.5}}));
            auto* form = new QWidget;
            auto* edit = new QLineEdit(form);   // a header input before the lines
            auto* grid = new ui::DataGrid(form);
            auto* layout = new QVBoxLayout(form);
            layout->addWidget(edit);
            layout->addWidget(grid);
            grid->setDataSet(data.back().get());
            grids.push_back(grid);
            windows.push_back(area->addSubWindow(form));
            windows.back()->resize(500, 300);
            windows.back()->show();
        }
        frame.show();
        frame.activateWindow();
        waitActive(frame);
        area->setActiveSubWindow(windows[2]);
        previous = ui::setDialogProvider(&shown);
    }
    void TearDown() override { ui::setDialogProvider(previous); }

    // The last window's grid with an editor open in its quantity cell.
    QWidget* typingInTheLastWindow()
    {
        ui::DataGrid* grid = grids[2];
        const QModelIndex cell = grid->model()->index(0, grid->columnOfField(QStringLiteral("Qty")));
        grid->setFocus();
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        QApplication::processEvents();
        return QApplication::focusWidget();
    }

    // While the dialog is up the cell editor closes (the answer was written
    // into the cell) and the first window, the one opened first, comes to the
    // front, as the window system brought it there.
    void meanwhile()
    {
        grids[2]->setCurrentIndex(grids[2]->model()->index(0, 0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        area->setActiveSubWindow(windows[0]);
    }

    void expectTheLastWindowHasTheFocus(const char* after)
    {
        // The window manager makes the frame active again.
        frame.activateWindow();
        waitActive(frame);
        EXPECT_EQ(area->activeSubWindow(), windows[2]) << after;
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << after;
        EXPECT_TRUE(focus == grids[2] || grids[2]->isAncestorOf(focus)) << after << ": " << focus->metaObject()->className();
    }
};

TEST_F(ThreeWindows, AMessageOverACellEditorGivesTheFocusBackToItsGrid)
{
    QWidget* editor = typingInTheLastWindow();
    ASSERT_TRUE(grids[2]->isAncestorOf(editor));
    // The editor closes while the box is up, as a refused value closes it.
    closeNextModal();
    QTimer::singleShot(0, [&] { meanwhile(); });
    ui::ask(QStringLiteral("提示"), QStringLiteral("超出字段长度"), ui::MessageIcon::Warning, ui::MessageButtons::Ok,
            ui::Answer::Ok);
    expectTheLastWindowHasTheFocus("the message");
    // The next key goes to the grid: Enter moves to its next cell.
    const int column = grids[2]->currentIndex().column();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QApplication::sendEvent(QApplication::focusWidget(), &enter);
    EXPECT_NE(grids[2]->currentIndex().column(), column);
}

TEST_F(ThreeWindows, APickerOverAGridGivesTheFocusBackToIt)
{
    typingInTheLastWindow();
    QDialog picker(&frame);
    (new QVBoxLayout(&picker))->addWidget(new QLineEdit(&picker));
    closeNextModal();
    QTimer::singleShot(0, [&] { meanwhile(); });
    ui::runModal(picker);
    expectTheLastWindowHasTheFocus("the picker");
}

} // namespace
