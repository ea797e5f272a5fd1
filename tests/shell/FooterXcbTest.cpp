// A ledger, a payroll document and a stocktake opened maximised at 1366×768
// on a real X server under a window manager, with the program's skin: the
// 合计 footer is shown below the rows on opening, under its columns, and
// stays so scrolled right; each window is pictured as the screen shows it
// (<build>/screenshots/xcb-footer-<window>.png) for a person to look at.
// Run only by scripts/xcb-checks (Xvfb and openbox); skipped elsewhere.
#include "forms/registry/FormRegistry.h"
#include "framework/reports/RootReport.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "shell/ModuleRegistry.h"
#include "shell/mainwindow/FormOpening.h"
#include "support/AccountFixture.h"
#include "support/FormFixture.h"
#include "support/ReportProbe.h"
#include "support/Screenshots.h"
#include "support/XcbDesk.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

using testing_support::wait;

// Both tests open the same two documents, GZ-X1 and PD-X1, by their order numbers, so a row
// changed here changes what each of them shows.
struct FooterXcb : testing_support::XcbDesk {
    // The figures agree with one another. Wage sheet: 3200 + 450.25 = 3650.25 and 3100 + 600.25 =
    // 3700.25, together the 7350.5 of its head. Stocktake: 118.5 counted against 120 gives -1.5,
    // which at 85 is -127.5.
    void SetUp() override
    {
        XcbDesk::SetUp();
        // A skip raised in the base's SetUp returns from that function only, so without this check
        // the rows below would still be written.
        if (IsSkipped())
            return;
        // Comes before any test body, as the tests ask for their windows by name.
        shell::registerModules();
        // The month (server date 2024-03-05): two receipts from a supplier, a
        // wage sheet of two employees, a stocktake of three goods.
        account.exec({
            "Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,StoreNo,InOutTypeNo,Amount,CheckFlag,Memo) "
            "Values('JR-X1','2024-03-02','1111000001','1111000001',1,12345.6,1,'三月备货')",
            "Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,StoreNo,InOutTypeNo,Amount,CheckFlag) "
            "Values('JR-X2','2024-03-04','1111000001','1111000001',1,850,1)",
            "Insert Into GZWageOrder(OrderNo,OrderDate,Operator,Amount,CheckFlag) Values('GZ-X1','2024-03-05','admin',7350.5,0)",
            "Insert Into GZWageOrderDetail(OrderNo,SerialNo,EmployeeNo,EmployeeCode,EmployeeName,TimeWage,OneWage,Baseamt,"
            "Payamt,Truepayamt) Values('GZ-X1',1,'1111000001','001','张采购',3200,450.25,3000,3650.25,3650.25)",
            "Insert Into GZWageOrderDetail(OrderNo,SerialNo,EmployeeNo,EmployeeCode,EmployeeName,TimeWage,OneWage,Baseamt,"
            "Payamt,Truepayamt) Values('GZ-X1',2,'1111000002','002','李销售',3100,600.25,3000,3700.25,3700.25)",
            "Insert Into CKCheck(OrderNo,OrderDate,StoreNo,StoreName,CheckFlag) Values('PD-X1','2024-03-05','1111000001','原料仓',0)",
            "Insert Into CKCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,LotNo,AccountQuantity,"
            "RealQuantity,Quantity,CKPrice,CKAmount) Values('PD-X1',1,'1111000001','00001','冷轧钢板','1.0mm','张','无',120,118.5,-1.5,85,-127.5)",
            "Insert Into CKCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,LotNo,AccountQuantity,"
            "RealQuantity,Quantity,CKPrice,CKAmount) Values('PD-X1',2,'1111000002','00002','螺丝M6','M6x20','个','无',800,812,12,0.1,1.2)",
        });
    }
};

// What the screen shows of the widget now, next to what it paints itself.
bool shownAsPainted(QWidget* widget)
{
    // Global coordinates, because the grab below is cut out of the whole screen and not out of
    // this widget's window.
    const QPoint at = widget->mapToGlobal(QPoint());
    // Window 0 is the entire screen, so anything lying over the widget is in the picture too and
    // makes the comparison fail.
    const QImage shown = widget->screen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage();
    // QImage counts images of different formats as unequal, so the painted one takes the format of
    // the screen's before the two are compared.
    const QImage painted = widget->grab().toImage().convertToFormat(shown.format());
    return shown == painted;
}

} // namespace

TEST_F(FooterXcb, AMaximisedLedgerPayrollDocumentAndStocktakeShowTheirFootersUnderTheirColumns)
{
    const testing_support::ProgramSkin skin;
    const struct {
        const char* form;
        const char* orderNo;   // the document opened, or none
        // Also picks the grid to check: the one that is visible and has this column.
        const char* summed;    // a column the footer sums
    } windows[] = {
        {"TfrmQryPayDetail", "", "FKAmount"},
        {"TfrmGZInert", "GZ-X1", "Truepayamt"},
        {"TfrmCKCheck", "PD-X1", "AccountQuantity"},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.form);
        QWidget* form = forms::createForm(QString::fromLatin1(w.form), {.orderNo = QString::fromLatin1(w.orderNo)});
        // A failed ASSERT ends the whole test, so the windows later in the list are then not
        // looked at.
        ASSERT_NE(form, nullptr);
        ui::showMdi(form);
        ui::subWindowOf(form)->showMaximized();
        // The new size passes through the X server and the event loop, so layout and painting are
        // not finished when showMaximized returns.
        wait(800);
        // A ledger runs on the month.
        if (auto* report = qobject_cast<framework::TfrmRootReport*>(form)) {
            for (QWidget* control : report->filterControls()) {
                // A control without a Tag property reads as 0 and is passed over.
                const int tag = control->property("Tag").toInt();
                // Tag 31 takes the first day of the month and 32 the last; the query is clicked
                // only after both are filled in.
                if (auto* edit = qobject_cast<QLineEdit*>(control); edit && (tag == 31 || tag == 32))
                    edit->setText(QString::fromLatin1(tag == 31 ? "2024-03-01" : "2024-03-31"));
            }
            report->suiBtQuery->click();
            wait(500);
        }
        // Drops the leading T: TfrmGZInert is saved as xcb-footer-frmGZInert.png.
        const QString name = QString::fromLatin1(w.form).mid(1);
        const QDir folder(QStringLiteral(KORVEX_SCREENSHOT_DIR));
        // Saving a pixmap does not create missing folders.
        QDir().mkpath(folder.path());
        const QString picture = folder.filePath(QStringLiteral("xcb-footer-%1.png").arg(name));
        // Taken ahead of the footer checks, so a run that fails them still leaves its picture.
        EXPECT_TRUE(area.screen()->grabWindow(0, 0, 0, 1366, 768).save(picture)) << picture.toStdString();
        ui::DataGrid* grid = nullptr;
        // With several matching grids the last one found is used.
        for (ui::DataGrid* g : form->findChildren<ui::DataGrid*>()) {
            if (g->isVisible() && g->columnOfField(QString::fromLatin1(w.summed)) >= 0)
                grid = g;
        }
        ASSERT_NE(grid, nullptr) << "a grid showing " << w.summed;
        auto* footer = grid->findChild<QWidget*>(QStringLiteral("gridFooter"));
        ASSERT_NE(footer, nullptr);
        const int column = grid->columnOfField(QString::fromLatin1(w.summed));
        // Run once on opening and again after scrolling; the text given names the moment in the
        // failure message.
        const auto footerUnderColumns = [&](const char* after) {
            wait(300);
            EXPECT_TRUE(footer->isVisible()) << after;
            // QRect::bottom() is top + height - 1, so the row just below needs the + 1: a viewport
            // at top 30 and 500 high has bottom 529, and the footer must start at 530.
            EXPECT_EQ(footer->geometry().top(), grid->viewport()->geometry().bottom() + 1) << after;
            EXPECT_LE(footer->geometry().bottom(), grid->rect().bottom()) << after;
            EXPECT_FALSE(grid->footerText(column).isEmpty()) << after;
            EXPECT_TRUE(shownAsPainted(footer)) << "the footer on screen is the footer as it paints itself, " << after;
        };
        footerUnderColumns("opened maximised");
        // A grid whose columns all fit has a maximum of 0 and nothing to scroll.
        if (grid->horizontalScrollBar()->maximum() > 0) {
            grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
            footerUnderColumns("scrolled right");
            area.screen()->grabWindow(0, 0, 0, 1366, 768).save(folder.filePath(QStringLiteral("xcb-footer-%1-right.png").arg(name)));
        }
        // Clears the area so the next form is opened and pictured without this one.
        testing_support::deleteWindows(area);
    }
}

// The clerk's way: the first window maximised, the others opened from the
// menu after it (so they open maximised before their first layout), lines
// read in: each footer stands below the rows.
TEST_F(FooterXcb, WindowsOpenedFromTheMenuAfterAMaximisedOneShowTheirFooters)
{
    const testing_support::ProgramSkin skin;
    QWidget* first = shell::OpenForm(QStringLiteral("TfrmQryPayDetail"), shell::OpenMode::Once, nullptr);
    ASSERT_NE(first, nullptr);
    // While the active subwindow is maximised, QMdiArea by default maximises the next one
    // activated; the windows below rely on it and are never maximised here.
    ui::subWindowOf(first)->showMaximized();
    wait(500);
    const struct {
        const char* form;
        const char* orderNo;
        const char* summed;
    } windows[] = {{"TfrmGZInert", "GZ-X1", "Truepayamt"}, {"TfrmCKCheck", "PD-X1", "AccountQuantity"}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.form);
        QWidget* form = shell::OpenForm(QString::fromLatin1(w.form), shell::OpenMode::NewEachClick, nullptr, false,
                                        {.orderNo = QString::fromLatin1(w.orderNo)});
        ASSERT_NE(form, nullptr);
        wait(800);
        // Guards the premise of the test: a window opened at normal size would not exercise this
        // case.
        EXPECT_TRUE(ui::subWindowOf(form)->isMaximized());
        ui::DataGrid* grid = nullptr;
        for (ui::DataGrid* g : form->findChildren<ui::DataGrid*>())
            if (g->isVisible() && g->columnOfField(QString::fromLatin1(w.summed)) >= 0)
                grid = g;
        ASSERT_NE(grid, nullptr);
        auto* footer = grid->findChild<QWidget*>(QStringLiteral("gridFooter"));
        ASSERT_NE(footer, nullptr);
        const QString name = QString::fromLatin1(w.form).mid(1);
        const QDir folder(QStringLiteral(KORVEX_SCREENSHOT_DIR));
        QDir().mkpath(folder.path());
        // The "menu" in the name keeps these pictures from overwriting those of the first test.
        area.screen()->grabWindow(0, 0, 0, 1366, 768).save(folder.filePath(QStringLiteral("xcb-footer-menu-%1.png").arg(name)));
        EXPECT_TRUE(footer->isVisible());
        EXPECT_EQ(footer->geometry().top(), grid->viewport()->geometry().bottom() + 1);
        // A footer of no height could still pass the visibility and position checks.
        EXPECT_GT(footer->height(), 0);
        EXPECT_LE(footer->geometry().bottom(), grid->rect().bottom());
        EXPECT_TRUE(shownAsPainted(footer));
    }
}
