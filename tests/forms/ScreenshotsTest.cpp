// Every window built so far, opened with the skin on the demo account in a
// 1280×800 screen and grabbed to PNG under the build tree (screenshots/), so
// the look can be judged by eye: a list window with its grid, the filter
// dialog, the column settings, the report-name dialog, the designer, the
// report preview and the message boxes. Each shot also checks what a user
// would otherwise see wrong: a window smaller than designed, English buttons.

#include "support/Text.h"
#include "forms/FilterCondition.h"
#include "forms/ReportTemplates.h"
#include "forms/RootMDI.h"
#include "forms/SetColumns.h"
#include "platform/db/DataSet.h"
#include "platform/print/Report.h"
#include "platform/print/ReportDataSource.h"
#include "platform/print/ReportDesigner.h"
#include "platform/print/ReportPreview.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"
#include "platform/ui/Skin.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPushButton>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QToolBar>
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPrintPreviewWidget>
#include <QVBoxLayout>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <gtest/gtest.h>

using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;

namespace {

using testing_support::u;

// Runs several rounds because handling one event can post another: a show may ask for a layout,
// and the layout may then ask for a repaint. A single round could leave a window half laid out
// when it is measured or grabbed.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Saves the window's look, once its layout has settled, as screenshots/<name>.png.
void shoot(QWidget& window, const QString& name)
{
    settle();
    // An empty result counts as a failed save. The check is an EXPECT, so one missing picture does
    // not stop the rest of the test.
    EXPECT_FALSE(testing_support::saveScreenshot(&window, name).isEmpty()) << name.toStdString();
}

// The goods list of the demo account as a list window shows it: two frozen
// columns, prices, a date-time, a check box column and footer sums.
class TfrmGoodsListShot : public forms::TfrmRootMDI {
public:
    // Builds the whole window in dependency order: the data set is opened first, the grid is bound
    // to it, then the columns are set, and the layout comes last. The window is given no size
    // here, which ListWindowWithItsGrid relies on.
    TfrmGoodsListShot() : TfrmRootMDI(QStringLiteral("frmGoodsListShot"))
    {
        setWindowTitle(u("商品资料"));
        ModuleNo = QStringLiteral("frmSupplierInfo");   // its filter fields
        // Created with the form as parent, on the connection the base class provides, so the rows
        // must not be deleted separately.
        rows = new db::DataSet(&connection(), this);
        // StockAmount is worked out by the server, so a reference price of 2.5 and a minimum
        // storage of 10 show as 25. BuildDate is a constant, which keeps the picture the same from
        // run to run, and the cast of StopFlag to bit gives that column a yes/no value. Order By
        // fixes the order of the rows.
        rows->setCommandText(u("Select GoodsCode,GoodsName,Model,BaseUnit,BRefPrice,SRefPrice,MinStorage,MaxStorage,"
                               "BRefPrice*MinStorage As StockAmount,Cast('2024-02-01 08:30:00' As datetime) As BuildDate,"
                               "Cast(StopFlag As bit) As StopFlag From JBGoods Order By GoodsCode"));
        rows->open();
        // The base class gets the very data set the grid shows, so both work on the same rows.
        frDBDataSet1 = rows;
        grid = new ui::DataGrid(this);
        grid->setDataSet(rows);
        // Field names are plain ASCII, while the titles are Chinese and go through u(). The sum
        // flag defaults to false, so a column without a fourth argument has no footer sum.
        auto column = [](const char* field, const char* title, int width, bool sum = false) {
            ui::GridColumn c;
            c.fieldName = QString::fromLatin1(field);
            c.title = u(title);
            c.width = width;
            c.footerSum = sum;
            return c;
        };
        // The order matters, since the first two columns become the frozen ones. BuildDate is
        // given width 0, yet ListWindowWithItsGrid expects it to show with a width above 0, so 0
        // does not mean hidden here.
        grid->setColumns({column("GoodsCode", "商品编号", 80), column("GoodsName", "商品名称", 120),
                          column("Model", "型号规格", 90), column("BaseUnit", "单位", 50),
                          column("BRefPrice", "参考进价", 80), column("SRefPrice", "参考售价", 80),
                          column("MinStorage", "最低库存", 80, true), column("MaxStorage", "最高库存", 80, true),
                          column("StockAmount", "库存金额", 90, true), column("BuildDate", "建档时间", 0),
                          column("StopFlag", "停用", 50)});
        // Counts from the left: GoodsCode and GoodsName, 80 + 120 = 200 wide as set above.
        grid->setFrozenColumns(2);
        grid->setFooterVisible(true);
        DrawRowNumber(grid);
        PaintGrids();
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(grid);
    }
    // Answers yes without looking at the user's rights, so the pictures do not depend on who is
    // logged in.
    bool CanPrint() override { return true; }

    // Both pointers refer to objects created with this form as parent; they are good only while
    // the window exists.
    db::DataSet* rows;
    ui::DataGrid* grid;
};

// GoogleTest builds a new fixture for each test, so what one test does to the account is not seen
// by the next. Members are destroyed in reverse order: the area goes before the account whose
// connection its windows use.
struct Screenshots : ::testing::Test {
    // Runs once, before the first test of the suite; the QApplication must already exist.
    static void SetUpTestSuite() { ui::applySkin(*qApp); }
    // The other tests of this program run without the style sheet.
    static void TearDownTestSuite() { qApp->setStyleSheet(QString()); }

    AccountFixture account{{.backup = QStringLiteral("Data/yszt.dat")}};
    QMdiArea area;

    // The area is sized, skinned and shown before it is registered, so a window opened by a test
    // meets an area in its final state.
    void SetUp() override
    {
        area.resize(1280, 760);
        ui::applySkin(area);
        area.show();
        // Registers a pointer to a fixture member with the UI layer, which is why TearDown has to
        // take it back before the fixture dies.
        ui::setMdiArea(&area);
    }
    // The order counts: the windows are closed first, the events of closing are handled while the
    // area is still registered, and only then is the pointer cleared.
    void TearDown() override
    {
        area.closeAllSubWindows();
        settle();
        ui::setMdiArea(nullptr);
    }

    // Opens the list in the registered area and returns it once laid out. The caller must not
    // delete it; the pointer is for use within the test, as TearDown closes the window.
    TfrmGoodsListShot* openList()
    {
        auto* list = new TfrmGoodsListShot;
        ui::showMdi(list);
        settle();
        return list;
    }
};

TEST_F(Screenshots, ListWindowWithItsGrid)
{
    TfrmGoodsListShot* list = openList();
    // Asks for the frame around the form; a null here would mean that the form was opened outside
    // the area, and the test stops.
    QMdiSubWindow* sub = ui::subWindowOf(list);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(list->size(), ui::DefaultMdiFormSize) << "a list window without a size of its own";
    // A hidden column reports width 0, so this catches columns lost beside the frozen part as well
    // as BuildDate, which was set up with width 0.
    for (int c = 0; c < list->grid->model()->columnCount(); ++c)
        EXPECT_GT(list->grid->columnWidth(c), 0) << "column " << c << " beside the frozen ones";
    // Grabs the area and not just the form, so the sub-window's frame and title are in the
    // picture.
    shoot(area, QStringLiteral("list-window"));
}

// Opens the filter dialog twice on one list, first with fields that take typed text and then with
// a date field, to see both kinds of value entry.
TEST_F(Screenshots, FilterDialog)
{
    TfrmGoodsListShot* list = openList();
    ScriptedDialogs script;
    // The callback stands in for the user and has to be registered before the call that opens the
    // dialog. Its return value becomes the dialog's result.
    script.modal([](QDialog& frame) {
        frame.show();
        auto* form = frame.findChild<forms::TfrmFilterCondition*>();
        // An ASSERT cannot be used in a lambda that returns a value, hence the EXPECT followed by
        // an if.
        EXPECT_NE(form, nullptr);
        if (form) {
            EXPECT_EQ(frame.size(), QSize(560, 380)) << "opens at its designed size";
            shoot(frame, QStringLiteral("filter-dialog"));
            // Adds one condition on the first field and then picks a third field without adding
            // it, so the second picture holds a finished row together with a fresh entry.
            form->cmbFieldName->setCurrentIndex(0);
            form->edtValue->setText(QStringLiteral("00001"));
            form->suitbAdd->click();
            form->cmbFieldName->setCurrentIndex(2);
            shoot(frame, QStringLiteral("filter-dialog-rows"));
        }
        // Rejecting leaves the list without a new filter, so the second half starts from the same
        // rows.
        return int(QDialog::Rejected);
    });
    list->AskFilterCondition();

    list->ModuleNo = QStringLiteral("frmAfficheInfo");   // a date field first
    script.modal([](QDialog& frame) {
        frame.show();
        // Taken before the field is chosen, as the reference for the comparison below.
        const QSize opened = frame.size();
        auto* form = frame.findChild<forms::TfrmFilterCondition*>();
        form->cmbFieldName->setCurrentIndex(0);
        EXPECT_EQ(form->valueEntry(), forms::TfrmFilterCondition::ValueEntry::DatePanel);
        // A change of size caused by swapping the value entry would only come with the layout
        // events, so these are handled before comparing.
        settle();
        EXPECT_EQ(frame.size(), opened) << "the dialog keeps its size as the value entry changes";
        shoot(frame, QStringLiteral("filter-dialog-dates"));
        return int(QDialog::Rejected);
    });
    list->AskFilterCondition();
}

TEST_F(Screenshots, ColumnSettings)
{
    forms::TfrmSetColumns dialog;
    // Names the template whose columns the dialog opens with; it has to be set before ShowModal.
    dialog.GivenDataNo = QStringLiteral("SQLSupplier");
    ScriptedDialogs script;
    script.modal([](QDialog& frame) {
        frame.show();
        EXPECT_EQ(frame.size(), QSize(800, 500)) << "opens at its designed size";
        auto* grid = frame.findChild<ui::DataGrid*>(QStringLiteral("grdColumns"));
        // length() adds up the widths of the header's sections, including any scrolled out of
        // sight. The row header's width stands on both sides of the comparison, so with columns of
        // 700 and a viewport of 760 the check holds, and with 800 it fails.
        const int columnsWidth = grid->horizontalHeader()->length() + grid->verticalHeader()->width();
        EXPECT_LE(columnsWidth, grid->viewport()->width() + grid->verticalHeader()->width())
            << "every column in sight, 是否可见 too";
        shoot(frame, QStringLiteral("column-settings"));
        return int(QDialog::Rejected);
    });
    dialog.ShowModal();
}

TEST_F(Screenshots, ReportPreviewOfTheList)
{
    TfrmGoodsListShot* list = openList();
    // The report is handed a pointer to this local, so it is declared before the report and
    // outlives it. It reads the rows of the open list, which stays open until TearDown.
    print::DataSetSource source(*list->rows);
    print::Report report;
    // The layout is worked out from the list window and its rows, so the preview shows the list
    // without a stored template.
    report.setLayout(forms::DefaultReportLayout(*list, list->rows));
    report.setDataSource(&source);
    report.setTitle(u("商品资料"));
    ScriptedDialogs script;
    script.modal([](QDialog& preview) {
        preview.resize(1100, 760);
        preview.show();
        // The pages are built now rather than on a later event, and factor 1.0 shows them at full
        // size so the text can be read in the picture.
        if (auto* widget = preview.findChild<QPrintPreviewWidget*>()) {
            widget->updatePreview();
            widget->setZoomFactor(1.0);
        }
        shoot(preview, QStringLiteral("report-preview"));
        // Two Latin letters in a row mark a tooltip left in English: "Print" fails, while "A4"
        // passes because a digit follows its only letter. Separators and actions without a tooltip
        // are skipped.
        for (const QAction* action : preview.findChild<QToolBar*>()->actions())
            if (!action->isSeparator() && !action->toolTip().isEmpty())
                EXPECT_FALSE(action->toolTip().contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}"))))
                    << action->toolTip().toStdString();
        return int(QDialog::Rejected);
    });
    report.showPreview();
}

TEST_F(Screenshots, ReportNameAndDesigner)
{
    TfrmGoodsListShot* list = openList();
    ScriptedDialogs script;
    // The callbacks are used in the order they are added: the name dialog comes first, and the
    // designer opens only after a name was accepted.
    script
        .modal([](QDialog& nameInput) {
            nameInput.show();
            nameInput.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(u("商品资料一览表（按类别）"));
            shoot(nameInput, QStringLiteral("report-name"));
            auto* edit = nameInput.findChild<QLineEdit*>(QStringLiteral("edtName"));
            // Compares the box with the text's width in pixels, as Chinese characters are wider
            // than Latin ones and a count of characters would say little.
            EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text())) << "the typed name shows whole";
            nameInput.findChild<QAbstractButton*>(QStringLiteral("btnOK"))->click();
            // Passes on what the click on OK has set, so a name the dialog refused would not be
            // reported as accepted.
            return nameInput.result();
        })
        .modal([](QDialog& designer) {
            designer.show();
            shoot(designer, QStringLiteral("report-designer"));
            const auto* fields = designer.findChild<QListWidget*>(QStringLiteral("lstFields"));
            // Item 1 is the second field, matching the list's second column: the user reads the
            // column's title, and the field name is kept in the tooltip.
            EXPECT_EQ(fields->item(1)->text(), u("商品名称"));
            EXPECT_EQ(fields->item(1)->toolTip(), QStringLiteral("GoodsName"));
            return int(QDialog::Rejected);
        });
    forms::DesignNewReportTemplate(*list, list->rows);
}

TEST_F(Screenshots, MessageBoxes)
{
    // makeMessageBox only builds the box. The test owns it and uses show(), which returns at once,
    // where exec() would wait for a click.
    const std::unique_ptr<QMessageBox> question = ui::makeMessageBox(
        {u("提示"), u("单据已修改，是否保存？"), ui::MessageIcon::Question, ui::MessageButtons::YesNoCancel, ui::Answer::Yes});
    question->show();
    shoot(*question, QStringLiteral("message-question"));
    const std::unique_ptr<QMessageBox> error = ui::makeMessageBox(
        {u("错误"), u("该商品已被单据使用，不能删除！"), ui::MessageIcon::Error, ui::MessageButtons::Ok, ui::Answer::Ok});
    error->show();
    shoot(*error, QStringLiteral("message-error"));
}

// The file dialog shows its columns whole: no header is cut, and the dates
// of the files listed fit their column.
TEST_F(Screenshots, FileDialogColumnsShowWhole)
{
    // Declared before the dialog, so the dialog is gone before the folder and its files are
    // removed.
    QTemporaryDir folder;
    // The long Chinese name tests the name column. The .bak file does not match the first filter
    // (*.xls *.xlsx), which leaves two rows to wait for, not three.
    for (const char* name : {"商品资料导入模板.xlsx", "2026年采购订单.xls", "backup.bak"}) {
        QFile file(folder.filePath(u(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'x'));
    }
    const std::unique_ptr<QFileDialog> dialog = ui::makeFileDialog(
        {ui::FileChoice::Open, u("打开"), folder.path(), u("Excel 文件 (*.xls *.xlsx);;所有文件 (*)")});
    dialog->show();
    auto* view = dialog->findChild<QTreeView*>();
    ASSERT_TRUE(view);
    // The folder is read in the background, so the rows arrive some time after show(). The loop
    // polls at most 200 times with 10 ms pauses, about 2 seconds, and ends as soon as two rows are
    // there.
    for (int i = 0; i < 200 && view->model()->rowCount(view->rootIndex()) < 2; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    ASSERT_GE(view->model()->rowCount(view->rootIndex()), 2);
    // Another round of events, so that widths adjusted after the rows arrived are in place before
    // they are measured.
    QApplication::processEvents();
    const QHeaderView* header = view->header();
    for (int section = 0; section < header->count(); ++section) {
        // A hidden section has size 0 and would fail the checks below.
        if (header->isSectionHidden(section))
            continue;
        SCOPED_TRACE(section);
        EXPECT_GE(header->sectionSize(section), header->sectionSizeHint(section)) << "the column's title shows whole";
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            const QString value = view->model()->index(row, section, view->rootIndex()).data().toString();
            // Measures the cell's plain text only, so a 120-pixel date needs a column of at least
            // 120.
            EXPECT_GE(header->sectionSize(section), view->fontMetrics().horizontalAdvance(value)) << value.toStdString();
        }
    }
    shoot(*dialog, QStringLiteral("file-dialog"));
}

} // namespace
