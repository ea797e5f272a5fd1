// The print menu of a window: one item per stored template, the separator and
// the designer; a click previews or prints the window's rows, and does
// nothing while the window cannot print.

#include "support/Text.h"
#include "common/ProcessValues.h"
#include "forms/PrintMenu.h"
#include "forms/ReportTemplates.h"
#include "forms/RootForm.h"
#include "platform/db/DataSet.h"
#include "platform/print/Report.h"
#include "platform/print/ReportDesigner.h"
#include "platform/print/ReportPreview.h"
#include "platform/print/ReportTemplate.h"
#include "platform/print/ReportFixture.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QMenu>
#include <QPrinter>
#include <QPrinterInfo>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testing_support::u;

// Ties windows and templates together: the forms below carry it as their module number, and
// addTemplate stores it in ModuleNo, by which the menu picks its templates.
const QString Module = QStringLiteral("frmPrintDemo");

// A window that prints its goods lines through the shared print menu.
class PrintingForm : public forms::TfrmRoot {
public:
    // The three lines carry quantities 1, 2 and 3 and amounts 10.25, 20.5 and 30.75, so the totals
    // the tests look for are 6 and 61.5.
    PrintingForm() : TfrmRoot(Module) { lines = report_test::goodsLines(3); }

    // The overrides only forward to the shared menu functions. A click comes back through
    // PrintMenuClick with the action that was triggered, and the rows handed on are the window's
    // own lines.
    void BuildPrintMenu() override { forms::BuildFormPrintMenu(*this); }
    bool CanPrint() override { return printable; }
    void PrintMenuClick(QAction* sender) override { forms::RunPrintMenuItem(*this, sender, lines.get()); }

    // The answer of CanPrint; a test sets it to false to make the window refuse.
    bool printable = true;
    // Owned by the window. The grid of ListForm and the print run only borrow the pointer.
    std::unique_ptr<db::DataSet> lines;
};

// A list window: its grid shows the lines, 日期 hidden, 金额 moved before 数量.
class ListForm : public PrintingForm {
public:
    ListForm()
    {
        grid = new ui::DataGrid(this);
        grid->setDataSet(lines.get());
        std::vector<ui::GridColumn> columns(4);
        const char* const fields[][2] = {{"Goods", "商品名称"}, {"Quantity", "数量"}, {"Amount", "金额"}, {"BillDate", "日期"}};
        for (int i = 0; i < 4; ++i) {
            columns[i].fieldName = QString::fromUtf8(fields[i][0]);
            columns[i].title = QString::fromUtf8(fields[i][1]);
            // Only 数量 and 金额 are summed; they give the 6 and 61.5 of the printed 合计 line.
            columns[i].footerSum = i == 1 || i == 2;
        }
        // 日期 stays a defined column and is only hidden, so a print that walked all columns instead
        // of the visible ones would show it.
        columns[3].visible = false;
        grid->setColumns(columns);
        // moveSection works on visual positions: the section at 2 goes to 1, which gives 商品名称, 金额,
        // 数量 on screen while the column indexes stay as they were.
        grid->horizontalHeader()->moveSection(2, 1);
    }
    ui::DataGrid* grid;
};

// Gives each test an account with two templates for Module and one for another window, and turns
// direct printing into a counted PDF file. Tests create their windows as locals, so these are gone
// before TearDown and before the account member is destroyed.
class PrintMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order of the inserts matters: the menu is expected to list full before brief. The
        // foreign template sits between them, so a menu that ignored the module would show it in
        // the middle.
        full = addTemplate(Module, u("销售单"));
        addTemplate(QStringLiteral("frmOtherWindow"), u("别的窗口"));
        brief = addTemplate(Module, u("销售单（简）"));
        // The call returns the target that was set before, which TearDown puts back. The lambda
        // captures the fixture, so it must not stay registered once the fixture is gone.
        previousTarget = forms::SetDirectPrintTarget([this](const print::Report& report) {
            ++directPrints;
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            // Each print writes to the same file, so pdfFile() holds the latest report and
            // directPrints tells how many there were.
            printer.setOutputFileName(pdfFile());
            report.printTo(printer);
        });
    }

    void TearDown() override
    {
        // These settings are global to the process. Resetting them here also covers a test that
        // ended early through a skip or a failed assertion.
        forms::SetDirectPrintTarget(previousTarget);
        forms::SetReportDesignOpener({});
        common::PreviewBeforePrint = false;
    }

    // The item name of the new template ("Pm" + ReportNo).
    QString addTemplate(const QString& module, const QString& name,
                        const QByteArray& layout = report_test::goodsTemplate().toBytes())
    {
        // The values are bound as parameters, so the layout bytes and the names need no quoting,
        // and an empty layout can be stored for a template never designed.
        db::Parameters params;
        params.set(QStringLiteral("ModuleNo"), module);
        params.set(QStringLiteral("ReportName"), name);
        params.set(QStringLiteral("Report"), layout);
        account.connection().execute(QStringLiteral("Insert Into XTReport(ModuleNo,ReportName,Report,IsDefault) "
                                                    "Values(:ModuleNo,:ReportName,:Report,0)"),
                                     &params);
        // The insert gives no ReportNo, so the database assigns it and the highest number is taken
        // as the new row's. A ReportNo of 7 gives the item name "Pm7".
        return QStringLiteral("Pm") + account.scalar(QStringLiteral("Select Max(ReportNo) From XTReport")).toString();
    }

    QString pdfFile() const { return dir.filePath(QStringLiteral("printed.pdf")); }

    // Flattens a menu into strings that compare in one go: "-" for a separator, otherwise
    // objectName=text, as in Designer=报表设计器.
    static QStringList itemNames(QMenu* menu)
    {
        QStringList names;
        for (QAction* a : menu->actions())
            names << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + QLatin1Char('=') + a->text());
        return names;
    }

    // Finds an item by object name, not by its caption, and returns null when the menu has none.
    static QAction* item(QMenu* menu, const QString& name)
    {
        for (QAction* a : menu->actions())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }

    testing_support::AccountFixture account;
    QTemporaryDir dir;
    forms::DirectPrintTarget previousTarget;
    int directPrints = 0;
    QString full, brief;   // item names of the module's two templates
};

TEST_F(PrintMenu, ListsTheModulesTemplatesThenSeparatorAndDesigner)
{
    PrintingForm form;
    form.BuildPrintMenu();
    EXPECT_EQ(itemNames(form.suiPrintMenu),
              QStringList({full + u("=销售单"), brief + u("=销售单（简）"), QStringLiteral("-"), u("Designer=报表设计器")}));

    // Built again, the menu holds the same items once.
    form.BuildPrintMenu();
    // Two templates, the separator and the designer make 4; a second build that appended to the
    // first would give 8.
    EXPECT_EQ(itemNames(form.suiPrintMenu).size(), 4);

    // Filling the same menu for a module without templates must drop the earlier items and still
    // leave the separator and the designer.
    forms::FillPrintMenu(form.connection(), QStringLiteral("frmNoTemplates"), form.suiPrintMenu);
    EXPECT_EQ(itemNames(form.suiPrintMenu), QStringList({QStringLiteral("-"), u("Designer=报表设计器")}));
}

TEST_F(PrintMenu, WithoutPreviewTheReportGoesToThePrinterWithoutAnyDialog)
{
    if (!report_test::pdfToTextAvailable())
        GTEST_SKIP() << "pdftotext is not installed";
    PrintingForm form;
    form.BuildPrintMenu();
    // No answer is queued, so a dialog that opened during the click would show up in the script.
    testing_support::ScriptedDialogs script;
    // Choosing the second template makes the title check meaningful: printing the first would give
    // 销售单 without （简）.
    item(form.suiPrintMenu, brief)->trigger();

    EXPECT_EQ(directPrints, 1);
    EXPECT_TRUE(script.shown().empty()) << "no preview, no printer dialog";
    const QString printed = report_test::pdfText(pdfFile());
    EXPECT_TRUE(printed.contains(report_test::foldForComparison(u("销售单（简）")))) << "the template's name is the title";
    EXPECT_TRUE(printed.contains(common::CurrentUserName)) << printed.toStdString();
    for (const char* goods : {"商品1号", "商品2号", "商品3号"})
        EXPECT_TRUE(printed.contains(u(goods))) << goods;
    // 10.25 + 20.5 + 30.75 = 61.5, written out as sixty-one yuan and five jiao.
    EXPECT_TRUE(printed.contains(report_test::foldForComparison(u("陆拾壹元伍角")))) << "the total in capitals";
}

TEST_F(PrintMenu, ATemplateNeverDesignedPrintsTheGridAsShown)
{
    if (!report_test::pdfToTextAvailable())
        GTEST_SKIP() << "pdftotext is not installed";
    // The empty byte array replaces the default goods layout. The template has to be stored before
    // the window builds its menu, or there would be no item to trigger.
    const QString blank = addTemplate(Module, u("商品清单"), QByteArray());
    ListForm form;
    form.BuildPrintMenu();
    item(form.suiPrintMenu, blank)->trigger();

    ASSERT_EQ(directPrints, 1);
    const QString printed = report_test::pdfText(pdfFile());
    EXPECT_TRUE(printed.contains(u("商品清单"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QRegularExpression(u("商品名称\\s+金额\\s+数量")))) << "titles in screen order";
    EXPECT_FALSE(printed.contains(u("日期"))) << "hidden columns are not printed";
    // The amount stands before the quantity, as on screen: 10.25 then 1 for the first line, 61.5
    // then 6 in the total. The \s+ leaves the width of the gaps open.
    for (const char* line : {"商品1号\\s+10.25\\s+1", "商品3号\\s+30.75\\s+3", "合计\\s+61.5\\s+6"})
        EXPECT_TRUE(printed.contains(QRegularExpression(u(line)))) << line;
}

TEST_F(PrintMenu, TheDesignerItemMakesANewTemplateFromTheGrid)
{
    ListForm form;
    form.BuildPrintMenu();
    // Counted before the designer is used, as the later checks compare with it: unchanged after a
    // cancelled name, one more after a saved template.
    const int before = itemNames(form.suiPrintMenu).size();
    testing_support::ScriptedDialogs script;

    // No name, no template.
    script.modal([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), u("报表名称输入"));
        return int(QDialog::Rejected);
    });
    item(form.suiPrintMenu, QStringLiteral("Designer"))->trigger();
    // Qt holds back objects released with deleteLater until control returns to an event loop. The
    // test runs none at this level, so it delivers the pending deletions itself before reading the
    // menu again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(itemNames(form.suiPrintMenu).size(), before);

    // The step for the designer window. It is defined ahead of the name dialog's step because that
    // step queues it just before confirming the name.
    const auto design = [&](QDialog& dialog) {
        auto* designer = dynamic_cast<print::ReportDesigner*>(&dialog);
        EXPECT_NE(designer, nullptr);
        // EXPECT_NE does not stop the lambda, so the null case has to leave here before the
        // pointer is used.
        if (!designer)
            return 0;
        // The name was typed with a blank on either side and arrives trimmed.
        EXPECT_EQ(designer->name(), u("商品清单"));
        QStringList offered;
        auto* references = designer->findChild<QListWidget*>(QStringLiteral("lstFields"));
        for (int i = 0; i < references->count(); ++i)
            offered << references->item(i)->text();
        EXPECT_TRUE(offered.contains(u("商品名称"))) << "fields under their captions";
        EXPECT_TRUE(offered.contains(u("变量: 操作员")));
        // The default layout of the grid to start from.
        const print::Band* header = designer->layout().band(print::BandType::ColumnHeader);
        // Three header objects for the three visible columns; 日期 is hidden and gets none.
        EXPECT_TRUE(header && header->objects.size() == 3);
        // The first save stores the template and the second, after the title text is added, must
        // write to that same row. The count of 1 checked after the dialogs depends on it.
        designer->save();
        // The bracketed name is a variable filled in when the report prints; the PDF check at the
        // end expects the current user's name in its place.
        designer->addTextObject(print::BandType::Title, u("制单：[操作员]"));
        designer->save();   // the same template again, not a second one
        return int(QDialog::Rejected);
    };
    // Plays the name dialog twice over: a blank name is refused and the dialog stays usable, then
    // a real name leads on to the designer.
    script.modal([&](QDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("edtName"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnOK"));
        name->setText(QStringLiteral("   "));
        // The answer must be queued before the click, because the message box opens and closes
        // inside click().
        script.answer(ui::Answer::Ok, u("名称不能为空！"));
        ok->click();
        // Checked in between, so the warning is known to come from the blank name and not from the
        // second click.
        EXPECT_TRUE(script.allUsed());
        name->setText(u(" 商品清单 "));
        script.modal(design);   // the designer follows the name
        ok->click();
        return dialog.result();
    });
    item(form.suiPrintMenu, QStringLiteral("Designer"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(script.allUsed());

    EXPECT_EQ(account.scalar(u("Select Count(*) From XTReport Where ReportName='商品清单'")).toInt(), 1);
    EXPECT_EQ(account.scalar(u("Select ModuleNo From XTReport Where ReportName='商品清单'")).toString(), Module);
    const QString added = QStringLiteral("Pm")
                          + account.scalar(u("Select ReportNo From XTReport Where ReportName='商品清单'")).toString();
    // The menu was not rebuilt by the test, so the extra item proves that the designer run
    // refilled it.
    EXPECT_EQ(itemNames(form.suiPrintMenu).size(), before + 1) << "the menu shows it at once";
    ASSERT_NE(item(form.suiPrintMenu, added), nullptr);
    item(form.suiPrintMenu, added)->trigger();
    // Exactly one print in the whole test: naming, designing and saving sent nothing to the
    // printer.
    EXPECT_EQ(directPrints, 1);
    // Only this last check needs pdftotext, so it is left out without skipping the rest of the
    // test.
    if (report_test::pdfToTextAvailable())
        EXPECT_TRUE(report_test::pdfText(pdfFile()).contains(report_test::foldForComparison(u("制单："))
                                                             + common::CurrentUserName));
}

TEST_F(PrintMenu, WithPreviewTheReportOpensInThePreviewWindow)
{
    common::PreviewBeforePrint = true;
    PrintingForm form;
    form.BuildPrintMenu();
    testing_support::ScriptedDialogs script;
    script.modal([](QDialog& dialog) {
        auto* preview = dynamic_cast<print::ReportPreview*>(&dialog);
        EXPECT_NE(preview, nullptr);
        if (preview)
            EXPECT_GE(preview->pageCount(), 1);
        return 0;
    });
    item(form.suiPrintMenu, full)->trigger();
    EXPECT_TRUE(script.allUsed());
    // Opening and closing the preview must not print by itself.
    EXPECT_EQ(directPrints, 0);
}

TEST_F(PrintMenu, WindowThatCannotPrintIgnoresEveryItem)
{
    int designerRuns = 0;
    forms::SetReportDesignOpener([&](forms::TfrmRoot&, const db::DataSet*) { ++designerRuns; });
    common::PreviewBeforePrint = true;
    PrintingForm form;
    form.printable = false;
    form.BuildPrintMenu();
    testing_support::ScriptedDialogs script;   // any dialog would fail the test
    // Every action is triggered once with preview on and again with it off, since the two settings
    // lead to different destinations and both must be blocked.
    for (QAction* a : form.suiPrintMenu->actions())
        a->trigger();
    common::PreviewBeforePrint = false;
    for (QAction* a : form.suiPrintMenu->actions())
        a->trigger();
    EXPECT_EQ(designerRuns, 0);
    EXPECT_EQ(directPrints, 0);
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(PrintMenu, TemplateAddedInTheDesignerAppearsAtOnce)
{
    PrintingForm form;
    form.BuildPrintMenu();
    const db::DataSet* givenRows = nullptr;
    QString added;
    // Plays the part of the designer by inserting a template directly, which leaves refilling the
    // menu to the code that called the opener.
    forms::SetReportDesignOpener([&](forms::TfrmRoot& owner, const db::DataSet* rows) {
        EXPECT_EQ(owner.ModuleNo, Module);
        givenRows = rows;
        added = addTemplate(owner.ModuleNo, u("新模板"));
    });
    item(form.suiPrintMenu, QStringLiteral("Designer"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(givenRows, form.lines.get()) << "the designer sees the rows the window prints";
    // The new template was stored last, so it follows the two older ones but still comes before
    // the separator.
    EXPECT_EQ(itemNames(form.suiPrintMenu),
              QStringList({full + u("=销售单"), brief + u("=销售单（简）"), added + u("=新模板"), QStringLiteral("-"),
                           u("Designer=报表设计器")}));
    item(form.suiPrintMenu, added)->trigger();
    EXPECT_EQ(directPrints, 1);
}

TEST_F(PrintMenu, ADeletedTemplateIsReportedAndWithoutAPrinterTheReportPreviews)
{
    PrintingForm form;
    form.BuildPrintMenu();
    // The action is fetched before the row is deleted, and the menu is not refilled, so the item
    // outlives its template. brief.mid(2) below cuts off "Pm" and leaves the ReportNo.
    QAction* gone = item(form.suiPrintMenu, brief);
    ASSERT_NE(gone, nullptr);
    // Deleted by someone else since the menu was filled: no empty page.
    account.exec(QStringLiteral("Delete From XTReport Where ReportNo=") + brief.mid(2));
    // Called directly instead of through trigger(): Qt does not support exceptions passing through
    // a signal, and EXPECT_THROW has to catch this one.
    EXPECT_THROW(forms::RunPrintMenuItem(form, gone, form.lines.get()), print::ReportError);
    EXPECT_EQ(directPrints, 0);

    // What follows clears the direct print target and expects a preview instead, which holds only
    // where no printer is installed. The check for the deleted template has already run by then.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    // Without a printer the report previews, and the preview writes a PDF.
    forms::SetDirectPrintTarget({});
    testing_support::ScriptedDialogs script;
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("report.pdf"));
    script.modal([&](QDialog& dialog) {
        auto* preview = dynamic_cast<print::ReportPreview*>(&dialog);
        EXPECT_NE(preview, nullptr);
        if (preview)
            preview->saveAsPdf(pdf);
        return 0;
    });
    // full still has its row, so this run gets as far as the output step.
    forms::RunPrintMenuItem(form, item(form.suiPrintMenu, full), form.lines.get());
    EXPECT_TRUE(script.allUsed());
    EXPECT_TRUE(QFileInfo::exists(pdf));
}

} // namespace

// The designer's field list names a field the window's grid does not show by
// the caption the account's column descriptions give it most often.
TEST_F(PrintMenu, FieldsOutsideTheGridAreOfferedUnderTheAccountsCaptions)
{
    ListForm form;
    auto rows = std::make_unique<db::DataSet>();
    // One field the grid will show, six known to the account's column descriptions, and one known
    // to neither.
    const QStringList fields{"Goods", "BaseUnit", "BarCode", "SmallUnit", "SmallUnitQty", "BigUnit", "BigUnitQty", "NoSuchColumn"};
    for (const QString& name : fields)
        rows->addLocalField(name, db::FieldType::String, 20);
    rows->open();
    form.grid->setDataSet(rows.get());
    form.grid->setColumns({ui::GridColumn::fixed(QStringLiteral("Goods"), u("商品名称"), 90, true)});
    // The captions come back in the order of the names and in the same number. A name nobody
    // describes yields an empty string instead of being dropped, so a caller can pair both lists
    // by index.
    EXPECT_EQ(forms::FieldCaptionsOf(form, rows.get(), fields),
              (QStringList{u("商品名称"), u("单位"), u("条码"), u("小件单位"), u("小件内装数"), u("大件单位"), u("大件内装数"), QString()}));
}
