// Printing a document without its blank lines, exporting its lines and the
// grid's column commands.

#include "DocumentTestFixture.h"

#include "forms/PrintMenu.h"
#include "forms/SetColumns.h"
#include "platform/print/Report.h"
#include "platform/print/ReportFixture.h"
#include "support/Workbooks.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>
#include <QTemporaryDir>

using namespace documents_test;

namespace {

// Triggers printing, spreadsheet export and the column command from a document window and examines
// what comes out. The fixture swaps the direct print target for one that writes a PDF into a
// temporary folder, and the print test counts the text found in it. The export test reads its
// workbooks back from the same folder. Dialogs are answered by scripts, which must exist before
// the action that raises them is triggered.
struct DocumentOutput : DocumentFixture {
    QTemporaryDir dir;
    forms::DirectPrintTarget previous;
    int printedLines = -1;   // lines in the print data set while printing

    void SetUp() override
    {
        DocumentFixture::SetUp();
        previous = forms::SetDirectPrintTarget([this](const print::Report& report) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdfFile());
            report.printTo(printer);
        });
        common::PreviewBeforePrint = false;
    }
    void TearDown() override
    {
        // The installed target captures this fixture, so it has to be replaced before the fixture
        // is destroyed; a later print would otherwise call into a dead object.
        forms::SetDirectPrintTarget(previous);
        DocumentFixture::TearDown();
    }
    QString pdfFile() const { return dir.filePath(QStringLiteral("document.pdf")); }

    // A template printing "行:" and the goods name of every line; its item name.
    QString addTemplate()
    {
        print::ReportTemplate t;
        print::Band& data = t.ensureBand(print::BandType::MasterData);
        data.objects.push_back(report_test::text(u("行:[GoodsName]"), 0, 120));
        // Objects are named only after they have been added, and before toBytes() below stores the
        // template, so the stored bytes carry the names.
        for (print::Band& b : t.bands)
            for (print::TextObject& o : b.objects)
                o.name = t.newObjectName();
        db::Parameters params;
        params.set(QStringLiteral("Report"), t.toBytes());
        // The row goes in with a throwaway report text, and the update then binds the real bytes
        // as a parameter instead of spelling them in SQL. The update matches by module, so it
        // reaches every template row of frmTstOrder.
        account.connection().execute(QStringLiteral("Insert Into XTReport(ModuleNo,ReportName,Report,IsDefault) "
                                                    "Values('frmTstOrder','测试单','x',0)"));
        account.connection().execute(QStringLiteral("Update XTReport Set Report=:Report Where ModuleNo='frmTstOrder'"), &params);
        // The menu item's name is "Pm" followed by the report number, so number 7 gives "Pm7". The
        // highest number is taken to be the row just inserted.
        return QStringLiteral("Pm") + account.scalar(QStringLiteral("Select Max(ReportNo) From XTReport")).toString();
    }

    static QAction* menuItem(QMenu* menu, const QString& name)
    {
        for (QAction* a : menu->actions())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }
};

} // namespace

TEST_F(DocumentOutput, PrintsOnlyTheLinesWithContentAndPadsBackAfterwards)
{
    if (!report_test::pdfToTextAvailable())
        GTEST_SKIP() << "pdftotext is not installed";
    const QString item = addTemplate();
    store(QStringLiteral("TS001"), 3);
    TfrmTstOrder* form = open(QStringLiteral("TS001"));
    form->bAdd->trigger();
    form->bCancel->trigger();   // the stored document, padded to 30 lines in memory
    form->bAdd->trigger();
    for (int i = 0; i < 3; ++i)
        form->typeLine(i, QStringLiteral("G%1").arg(i), u("打印商品%1").arg(i + 1), 1, 1);
    form->bSave->trigger();
    ASSERT_EQ(form->dtsDetail->recordCount(), 30);

    QAction* print = menuItem(form->suiPrintMenu, item);
    ASSERT_NE(print, nullptr);
    print->trigger();

    const QString text = report_test::pdfText(pdfFile());
    // The template prints its "行:" label once for a line, so counting the label counts the printed
    // lines: 3 out of the 30 rows in the data set.
    EXPECT_EQ(text.count(u("行:")), 3) << text.toStdString();
    EXPECT_TRUE(text.contains(u("打印商品3")));
    EXPECT_EQ(form->dtsDetail->recordCount(), 30) << "the blank lines come back";

    // An empty window prints nothing.
    TfrmTstOrder* empty = open();
    testing_support::ScriptedDialogs script;
    script.answer(ui::Answer::Ok, u("没有可打印的数据！"));
    menuItem(empty->suiPrintMenu, item)->trigger();
    EXPECT_TRUE(script.allUsed());
}

// The export writes the document's lines (not the blank ones the grid keeps
// for typing) and its footer as shown, to the name chosen, ".xls" added only
// when the name has no extension.
TEST_F(DocumentOutput, ExportWritesTheLinesAndTheFooterToTheChosenName)
{
    // Two lines entered and saved: the grid keeps 30 rows for typing.
    TfrmTstOrder* form = open();
    form->bAdd->trigger();
    for (int i = 0; i < 2; ++i)
        form->typeLine(i, QStringLiteral("G%1").arg(i + 1), u("商品%1").arg(i + 1), 2, 5);
    form->bSave->trigger();
    ASSERT_EQ(form->dtsDetail->recordCount(), 30) << "padded for typing";
    struct Case {
        QString chosen;
        QString written;
    } cases[] = {{dir.filePath("lines"), dir.filePath("lines.xls")},
                 {dir.filePath("named.xls"), dir.filePath("named.xls")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        testing_support::ScriptedDialogs script;
        script.file(c.chosen);
        form->bExcel->trigger();
        ASSERT_FALSE(script.shown().empty());
        EXPECT_EQ(script.shown().back().text, QStringLiteral("Excel Files(*.xls)")) << "the one spreadsheet filter";
        ASSERT_TRUE(QFileInfo::exists(c.written)) << c.written.toStdString();
        const std::vector<QStringList> cells = testing_support::readExportedCells(c.written);
        ASSERT_FALSE(cells.empty());
        const QStringList& titles = cells.front();
        QStringList rows;
        // Row 0 holds the titles, so the data starts at 1. Cells are found by title, and a missing
        // title gives index -1, for which value() returns an empty string. The last row is the
        // footer: it has no goods code, and its quantity is 2 + 2, hence "/合计/4".
        for (std::size_t r = 1; r < cells.size(); ++r)
            rows << cells[r].value(titles.indexOf(u("商品编码"))) + QLatin1Char('/') + cells[r].value(titles.indexOf(u("商品名称")))
                        + QLatin1Char('/') + cells[r].value(titles.indexOf(u("数量")));
        EXPECT_EQ(rows, (QStringList{u("CG1/商品1/2"), u("CG2/商品2/2"), u("/合计/4")}));
    }
    testing_support::ScriptedDialogs cancelled;
    // An empty file name stands for a cancelled file dialog. The folder must still hold just
    // lines.xls and named.xls from the two cases above.
    cancelled.file(QString());
    form->bExcel->trigger();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(DocumentOutput, ColumnCommandsAreForAdministrators)
{
    account.exec("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) Values('002','op2','张三','',0,0)");
    TfrmTstOrder* admin = open();
    testing_support::ScriptedDialogs script;
    script.modal([](QDialog& frame) {
        frame.show();
        auto* columns = frame.findChild<forms::TfrmSetColumns*>();
        EXPECT_NE(columns, nullptr);
        // A plain check with an if is used because ASSERT_NE returns without a value and cannot be
        // used in a lambda that returns int.
        if (columns) {
            EXPECT_EQ(columns->GivenDataNo, QStringLiteral("SQLTstOrderDetail"));
            // Marks the columns as saved without editing them, which leads the command to the
            // "saved, reopen the window" message scripted below.
            columns->Saved = true;
        }
        return int(QDialog::Accepted);
    });
    script.answer(ui::Answer::Ok, u("模块列已保存，重新打开此窗体可改变列设置！"));
    admin->N15->trigger();
    EXPECT_TRUE(script.allUsed());

    // The window opened by the administrator is used again after the login, so the refusal shows
    // that the right is judged when the command runs and not when the window opens.
    account.login(QStringLiteral("op2"));
    testing_support::ScriptedDialogs refused;
    refused.answer(ui::Answer::Ok, u("对不起，只有系统管理才有该权限！"));
    admin->N15->trigger();
    EXPECT_TRUE(refused.allUsed());
}
