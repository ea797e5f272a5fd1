// The print-template manager on a real account: templates made from a model
// or from the window's default layout, designed, renamed, exported and
// imported byte for byte; shipped templates protected; the designer's save
// lands in the row it was opened for.

#include "admin/metadata/ReportDesign.h"
#include "admin/operators/UserInfo.h"
#include "common/ProcessValues.h"
#include "forms/PrintMenu.h"
#include "forms/ReportTemplates.h"
#include "forms/RootDialog.h"
#include "platform/db/DataSet.h"
#include "platform/print/ReportDesigner.h"
#include "platform/print/Report.h"
#include "platform/print/ReportFixture.h"
#include "platform/print/ReportTemplate.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using metadata::TfrmReportDesign;
using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;

namespace {

// A bare window to own the manager. It uses the key frmUserInfo, under which the fixture stores
// its templates, and always agrees to print, so the tests do not depend on a print right.
class PrintingForm : public forms::TfrmRootDialog {
public:
    PrintingForm() : TfrmRootDialog(QStringLiteral("frmUserInfo")) {}
    bool CanPrint() override { return true; }
};

// The smallest layout that can be recognised again: one text in the title band. design() reads
// that text back to show which layout the designer started from.
print::ReportTemplate layoutWithTitle(const QString& title)
{
    print::ReportTemplate layout;
    print::Band& band = layout.ensureBand(print::BandType::Title);
    print::TextObject object;
    object.name = QStringLiteral("Memo1");
    object.text = title;
    band.objects.push_back(object);
    return layout;
}

// Gives each test an account with two known templates for frmUserInfo. The order of the members
// matters: they are destroyed in reverse, so the dataset and the window go before the account
// whose connection they use.
struct ReportDesignFixture : ::testing::Test {
    AccountFixture account;
    ScriptedDialogs script;
    PrintingForm owner;
    std::unique_ptr<db::DataSet> rows;
    QByteArray shippedBytes = layoutWithTitle(QStringLiteral("操作员一览")).toBytes();

    void SetUp() override
    {
        rows = testing_support::openReadOnly(account.connection(), QStringLiteral("Select UserCode,UserName From JBUser"));
        // Removes whatever templates the account brought along, so the counts in the tests start
        // from exactly the two rows inserted below.
        account.exec(QStringLiteral("Delete From XTReport Where ModuleNo='frmUserInfo'"));
        db::Parameters params;
        // The layout is binary, so it goes in as a parameter and can later be compared byte for
        // byte.
        params.set(QStringLiteral("Report"), shippedBytes);
        account.connection().execute(QStringLiteral("Insert Into XTReport(ModuleNo,ReportName,Report,IsDefault) "
                                                    "Values('frmUserInfo','操作员',:Report,1)"),
                                     &params);
        // The ordinary template has no layout at all. Its length of 0 makes it easy to see if a
        // designer's save lands in it by mistake.
        account.exec(QStringLiteral("Insert Into XTReport(ModuleNo,ReportName,Report,IsDefault) "
                                    "Values('frmUserInfo','旧样式',Null,0)"));
    }

    // Runs the manager; body drives it while it is shown.
    void runManager(const std::function<void(TfrmReportDesign&)>& body)
    {
        TfrmReportDesign manager(&owner);
        manager.ReportModuleNo = QStringLiteral("frmUserInfo");
        manager.ReportOwner = &owner;
        manager.ReportRows = rows.get();
        // The script has to be queued before ShowModal, which does not return until the dialog is
        // done. The body runs inside that call, so the references it captures are still valid, and
        // the dialogs it opens need scripts of their own queued before the click.
        script.modal([&](QDialog& frame) {
            frame.show();
            QApplication::processEvents();
            body(manager);
            return 0;
        });
        manager.ShowModal();
    }
    static bool toName(TfrmReportDesign& manager, const QString& name)
    {
        // Makes the named template current, which is the row the manager's buttons act on; false
        // when there is none of that name.
        return manager.dtsRept->locate(QStringLiteral("ReportName"), db::Value(name));
    }
    QStringList templates()
    {
        // One text per template, as name, shipped flag and layout length: the second seeded row
        // reads 旧样式|0|0. Nulls count as 0, and the order by ReportNo puts added templates last.
        return account.column(QStringLiteral("Select ReportName+'|'+Cast(Cast(IsNull(IsDefault,0) As int) As varchar)+'|'+"
                                             "Cast(IsNull(DataLength(Report),0) As varchar) From XTReport "
                                             "Where ModuleNo='frmUserInfo' Order By ReportNo"));
    }
    QByteArray bytesOf(const QString& name)
    {
        // Reads from the table instead of the manager's dataset, so a match shows that the bytes
        // were really stored. The name is pasted into the statement and must not contain a quote.
        return account.scalar(QStringLiteral("Select Report From XTReport Where ModuleNo='frmUserInfo' And ReportName='%1'")
                                  .arg(name))
            .toBlob();
    }
    // Scripts the name dialog: types the name and confirms.
    void typeName(const QString& name)
    {
        // The text is captured by value because the script runs later, when the button under test
        // opens the dialog.
        script.modal([name](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(name);
            dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            return dialog.result();
        });
    }
    // Scripts the model dialog: takes the named template, or cancels.
    void chooseModel(const QString& name)
    {
        script.modal([name](QDialog& dialog) {
            // The cast to a reference throws if some other dialog comes up here, so a changed
            // order of dialogs shows up as a failed test.
            auto& model = dynamic_cast<metadata::TfrmReptModel&>(dialog);
            if (name.isEmpty()) {
                model.btnCancel->click();
            } else {
                EXPECT_TRUE(model.dtsModel->locate(QStringLiteral("ReportName"), db::Value(name)));
                model.btnOK->click();
            }
            return dialog.result();
        });
    }
    // Scripts the designer: adds a text and saves, under another name when given.
    void design(const QString& text, QString* startedFrom = nullptr)
    {
        // With startedFrom given, it receives the title text the designer opened with, taken
        // before anything is added. It is written while the button's click is running, so the
        // variable must live until then.
        script.modal([text, startedFrom](QDialog& dialog) {
            auto& designer = dynamic_cast<print::ReportDesigner&>(dialog);
            if (startedFrom) {
                const print::Band* title = designer.layout().band(print::BandType::Title);
                *startedFrom = title && !title->objects.empty() ? title->objects.front().text : QString();
            }
            designer.addTextObject(print::BandType::PageHeader, text);
            designer.save();
            return int(QDialog::Accepted);
        });
    }
};

} // namespace

// Follows one template through its whole life in a single session, so each step starts from what
// the one before left behind. The database is compared after the manager has closed.
TEST_F(ReportDesignFixture, TemplatesAreMadeFromAModelDesignedRenamedExportedAndImportedByteForByte)
{
    QTemporaryDir dir;
    const QString exported = dir.filePath(QStringLiteral("我的报表"));
    QByteArray designed;
    runManager([&](TfrmReportDesign& manager) {
        testing_support::saveScreenshot(&manager, QStringLiteral("frmReportDesign"));
        EXPECT_EQ(manager.dtsRept->recordCount(), 2);
        EXPECT_TRUE(toName(manager, QStringLiteral("操作员")));
        EXPECT_EQ(manager.dtsRept->fieldByName(QStringLiteral("SysDefault")).asString(), QStringLiteral("是"));

        // 新增 from the shipped template: the name is trimmed, the designer
        // starts from the model and its save fills the new row.
        QString startedFrom;
        // 新 增 asks for the name, then the model, then opens the designer. The three scripts are
        // queued in that order before the click, which returns after the last of them.
        typeName(QStringLiteral("  我的报表 "));
        chooseModel(QStringLiteral("操作员"));
        design(QStringLiteral("打印人"), &startedFrom);
        manager.btnAdd->click();
        EXPECT_EQ(startedFrom, QStringLiteral("操作员一览"));

        // A template made from a shipped one is an ordinary one: it is changed,
        ASSERT_TRUE(toName(manager, QStringLiteral("我的报表")));
        design(QStringLiteral("第二次"));
        manager.btnEdit->click();
        // These bytes, taken after the second design, are the yardstick for the renamed template
        // and the imported copy at the end.
        designed = manager.dtsRept->fieldByName(QStringLiteral("Report")).asBlob();

        // exported (the extension always appended) and imported back,
        script.file(exported).answer(ui::Answer::Ok, QStringLiteral("导出成功！"));
        manager.btnExport->click();
        // The upper-case extension checks that import accepts it and still takes 我的报表, without the
        // extension, as the name of the new template.
        QFile::rename(exported + QStringLiteral(".frf"), exported + QStringLiteral(".FRF"));
        script.file(exported + QStringLiteral(".FRF"));
        manager.btnImport->click();

        // and renamed, keeping the name as typed; an empty name changes nothing.
        ASSERT_TRUE(toName(manager, QStringLiteral("我的报表")));
        script.modal([](QDialog& dialog) {
            // The leading space is deliberate: renaming keeps it, whereas 新 增 above trimmed the
            // spaces around its name.
            dialog.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral(" 新名称"));
            return int(QDialog::Accepted);
        });
        manager.btnRename->click();
        script.modal([](QDialog&) { return int(QDialog::Accepted); });
        manager.btnRename->click();
        EXPECT_EQ(manager.dtsRept->fieldByName(QStringLiteral("ReportName")).asString(), QStringLiteral(" 新名称"));
        manager.btnQuit->click();
    });
    // A scripted dialog that did not open would otherwise go unnoticed.
    EXPECT_TRUE(script.allUsed());
    ASSERT_FALSE(designed.isEmpty());
    const print::ReportTemplate saved = print::ReportTemplate::fromBytes(designed);
    ASSERT_NE(saved.band(print::BandType::PageHeader), nullptr);
    // The model had nothing in its page header, so the two objects are 打印人 from the first design
    // and 第二次 from the second. One object would mean that the second session did not start from
    // the saved layout.
    EXPECT_EQ(saved.band(print::BandType::PageHeader)->objects.size(), 2u);
    EXPECT_EQ(bytesOf(QStringLiteral(" 新名称")), designed);
    EXPECT_EQ(bytesOf(QStringLiteral("我的报表")), designed);   // the imported copy, named after the file
    // Two seeded, one added and one imported; renaming adds none.
    EXPECT_EQ(templates().size(), 4);
}

TEST_F(ReportDesignFixture, ShippedTemplatesRefuseChangeRenameAndDelete)
{
    runManager([&](TfrmReportDesign& manager) {
        ASSERT_TRUE(toName(manager, QStringLiteral("操作员")));
        // The answers are used up in the order of the clicks below, and the expected texts include
        // their trailing space.
        script.answer(ui::Answer::Ok, QStringLiteral("系统默认样式不能修改，如需修改请新增一个样式再修改！ "))
            .answer(ui::Answer::Ok, QStringLiteral("系统默认样式不能改名！ "))
            .answer(ui::Answer::Ok, QStringLiteral("系统默认样式不能删除！ "));
        manager.btnEdit->click();
        manager.btnRename->click();
        manager.btnDelete->click();
        // An ordinary template is deleted after the question.
        ASSERT_TRUE(toName(manager, QStringLiteral("旧样式")));
        // The first click is answered with No and must leave the row in place, so that the second
        // click asks again and deletes it on Yes.
        script.answer(ui::Answer::No, QStringLiteral("您确实要删除该报表吗？ ")).answer(ui::Answer::Yes);
        manager.btnDelete->click();
        manager.btnDelete->click();
    });
    EXPECT_TRUE(script.allUsed());
    // Goes through all the messages shown, so the refusals and the delete question alike must
    // carry this caption.
    for (const auto& shown : script.shown())
        if (shown.kind == QLatin1String("message"))
            EXPECT_EQ(shown.caption, QStringLiteral("提示"));
    // One row is left, and its unchanged length and bytes show that the refused buttons wrote
    // nothing.
    EXPECT_EQ(templates(), QStringList{QStringLiteral("操作员|1|%1").arg(shippedBytes.size())});
    EXPECT_EQ(bytesOf(QStringLiteral("操作员")), shippedBytes);
}

TEST_F(ReportDesignFixture, ANewTemplateWithoutAModelNeverOverwritesTheCurrentRow)
{
    runManager([&](TfrmReportDesign& manager) {
        // The row without a layout is made current on purpose: a save into the current row instead
        // of the new one would give it a length above 0.
        ASSERT_TRUE(toName(manager, QStringLiteral("旧样式")));
        typeName(QStringLiteral("空白报表"));
        // Cancelling the model dialog does not cancel 新 增; the designer still opens.
        chooseModel({});
        // The designer starts from the window's default layout and saves under another name.
        script.modal([](QDialog& dialog) {
            auto& designer = dynamic_cast<print::ReportDesigner&>(dialog);
            // The fixture's own layouts have no master data band, so finding one shows that the
            // layout was made for the window.
            EXPECT_NE(designer.layout().band(print::BandType::MasterData), nullptr);
            designer.addTextObject(print::BandType::PageHeader, QStringLiteral("页眉"));
            designer.save();
            return int(QDialog::Accepted);
        });
        manager.btnAdd->click();
    });
    EXPECT_TRUE(script.allUsed());
    const QStringList rows = templates();
    ASSERT_EQ(rows.size(), 3);
    // Ordered by ReportNo, index 0 is the shipped template, 1 the one that was current and 2 the
    // new one. The middle one must still be empty, the last one must not.
    EXPECT_EQ(rows[1], QStringLiteral("旧样式|0|0"));
    EXPECT_TRUE(rows[2].startsWith(QStringLiteral("空白报表|0|"))) << rows[2].toStdString();
    EXPECT_FALSE(rows[2].endsWith(QStringLiteral("|0")));
}

TEST_F(ReportDesignFixture, ThePrintMenusDesignerItemOpensTheManagerForTheWindow)
{
    QMenu menu;
    forms::FillPrintMenu(owner.connection(), owner.ModuleNo, &menu);
    // The item is looked up by its object name, so the test does not depend on its caption or its
    // place in the menu.
    QAction* designer = menu.findChild<QAction*>(QStringLiteral("Designer"));
    ASSERT_NE(designer, nullptr);
    script.modal([](QDialog& frame) {
        frame.show();
        QApplication::processEvents();
        auto* manager = frame.findChild<TfrmReportDesign*>();
        EXPECT_NE(manager, nullptr);
        // EXPECT_NE lets the test run on, and ASSERT_NE cannot be used in a lambda that returns a
        // value, so the pointer is tested again before use.
        if (manager) {
            EXPECT_EQ(manager->ReportModuleNo, QStringLiteral("frmUserInfo"));
            // Both seeded templates are listed, so the menu handed over the right module key.
            EXPECT_EQ(manager->dtsRept->recordCount(), 2);
        }
        return 0;
    });
    forms::RunPrintMenuItem(owner, designer, rows.get());
    EXPECT_TRUE(script.allUsed());
}

// A list window hands its rows to the designer: the field list offers the
// list's columns under their Chinese captions, two fields dropped on the page
// make a template, and the template prints the list's rows.
TEST(ListTemplates, AListsDesignerOffersItsFieldsAndATemplateOfTwoDroppedFieldsPrintsTheRows)
{
    // The printed result is checked by extracting the text of a PDF, which needs this tool.
    if (!report_test::pdfToTextAvailable())
        GTEST_SKIP() << "pdftotext is not installed";
    AccountFixture account;
    ScriptedDialogs script;
    account.exec(QStringLiteral("Delete From XTReport Where ModuleNo='frmUserInfo'"));
    // A user with a name and code to look for, first in the open list and later on the printed
    // page.
    account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName) Values('901','ZS1','张三丰')"));
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    // The list opens inside this area, which is a local variable here, so the global pointer to it
    // has to be cleared before the test ends.
    ui::setMdiArea(&area);
    auto* list = new operators::TfrmUserInfo;
    list->Open();
    ASSERT_TRUE(list->dtsBaseData->isOpen());
    ASSERT_TRUE(list->dtsBaseData->locate(QStringLiteral("UserName"), db::Value(QStringLiteral("张三丰"))));
    EXPECT_EQ(list->dtsBaseData->fieldByName(QStringLiteral("UserCode")).asString(), QStringLiteral("ZS1"));
    EXPECT_EQ(list->dtsBaseData->fieldByName(QStringLiteral("UserCode")).displayText(), QStringLiteral("ZS1"));

    QMenu* menu = list->suiPrintMenu;
    ASSERT_FALSE(menu->actions().isEmpty());
    // Templates come before the separator in the menu. All of them were deleted above, so the
    // separator must be first.
    EXPECT_TRUE(menu->actions().front()->isSeparator()) << "a window without templates shows no blank item";
    EXPECT_TRUE(menu->separatorsCollapsible());

    QStringList offered;
    // The four scripts are queued in the order in which the dialogs open. The first one calls
    // bAddClick, and the other three run nested inside that call while the manager is still open.
    script.modal([&](QDialog& frame) {   // the manager: 新增
        frame.show();
        QApplication::processEvents();
        frame.findChild<TfrmReportDesign*>()->bAddClick();
        return 0;
    });
    script.modal([](QDialog& dialog) {   // the name
        dialog.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("操作员名单"));
        dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        return dialog.result();
    });
    script.modal([](QDialog& dialog) {   // no model
        dynamic_cast<metadata::TfrmReptModel&>(dialog).btnCancel->click();
        return dialog.result();
    });
    script.modal([&](QDialog& dialog) {  // the designer
        auto& designer = dynamic_cast<print::ReportDesigner&>(dialog);
        auto* fields = designer.findChild<QListWidget*>(QStringLiteral("lstFields"));
        // The field list is collected here and checked after the dialogs have closed.
        for (int i = 0; i < fields->count(); ++i)
            offered << fields->item(i)->text();
        const double top = 200;   // below every band of a new layout: the master data band takes it
        // Both fields are dropped at the same height, 50 units apart, so they land side by side in
        // the same band and print on one line for each row.
        designer.dropReference(QStringLiteral("UserCode"), QPointF(30, top));
        designer.dropReference(QStringLiteral("UserName"), QPointF(80, top));
        designer.show();
        QApplication::processEvents();
        testing_support::saveScreenshot(&designer, QStringLiteral("ReportDesignerFields"));
        designer.save();
        return int(QDialog::Accepted);
    });
    list->PrintMenuClick(menu->findChild<QAction*>(QStringLiteral("Designer")));
    EXPECT_TRUE(script.allUsed());
    // Several captions are accepted for each column, but not the bare column names UserCode and
    // UserName.
    EXPECT_TRUE(offered.contains(QStringLiteral("操作员编号")) || offered.contains(QStringLiteral("编号")))
        << offered.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("操作员名称")) || offered.contains(QStringLiteral("姓名"))
                || offered.contains(QStringLiteral("名称")))
        << offered.join(QLatin1Char(',')).toStdString();

    QAction* printed = nullptr;
    // The same menu object is searched again without reopening the window, so the new template
    // must have been added when the manager closed.
    for (QAction* item : menu->actions())
        if (item->text() == QStringLiteral("操作员名单"))
            printed = item;
    ASSERT_NE(printed, nullptr) << "the new template is in the print menu at once";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    // Sends direct printing into a PDF file. The lambda holds references to local variables, so
    // the previous target is put back as soon as the print is done.
    auto previous = forms::SetDirectPrintTarget([&](const print::Report& report) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        report.printTo(printer);
    });
    // With the preview on, printing would not go straight to the target set above.
    common::PreviewBeforePrint = false;
    list->PrintMenuClick(printed);
    forms::SetDirectPrintTarget(previous);
    const QString text = report_test::pdfText(pdf);
    // The row is printed by the list's own columns and again by the two dropped fields.
    EXPECT_GE(text.count(QStringLiteral("张三丰")), 2) << text.toStdString();
    EXPECT_GE(text.count(QStringLiteral("ZS")), 2) << text.toStdString();
    // The windows are closed and their events handled while the account and the area still exist;
    // after that the global pointer is cleared.
    area.closeAllSubWindows();
    QApplication::processEvents();
    ui::setMdiArea(nullptr);
}
