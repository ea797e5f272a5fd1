// The preview window: paging, finding text, saving, and how it is shown.

#include "ReportFixture.h"
#include "platform/print/Report.h"
#include "platform/print/ReportDataSource.h"
#include "platform/print/ReportPreview.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace print;
using testing_support::ScriptedDialogs;

namespace {

// A report with everything it prints from, 120 lines so that it fills several pages. Member order
// matters: source is built from *lines, and report keeps a pointer to source, so both must be
// created before it and destroyed after it. That pointer is also why an object must stay where it
// was built and not be copied or moved.
struct PrintableLines {
    std::unique_ptr<db::DataSet> lines = report_test::goodsLines(120);
    DataSetSource source{*lines};
    Report report;
    PrintableLines()
    {
        report.setLayout(report_test::goodsTemplate());
        report.setDataSource(&source);
        report.variables().set(QStringLiteral("操作员"), QStringLiteral("'张三'"));
        report.setTitle(QStringLiteral("出库单"));
    }
};

} // namespace

// showPreview() runs the first callback on the preview. Its actFind opens the find dialog,
// answered by the second callback, and its actSave takes the scripted file name. Results are kept
// in locals and checked once the window has closed.
TEST(ReportPreview, PreviewShowsThePagesAndFindsAndSaves)
{
    PrintableLines p;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("预览"));
    int pages = 0, foundOn = 0, current = 0;
    dialogs
        .modal([&](QDialog& d) {
            auto& preview = dynamic_cast<ReportPreview&>(d);
            // Makes the preview widget paint its pages now, without waiting for the event loop.
            preview.findChild<QPrintPreviewWidget*>()->updatePreview();
            pages = preview.pageCount();
            preview.findChild<QAction*>(QStringLiteral("actFind"))->trigger();
            current = preview.currentPage();
            preview.findChild<QAction*>(QStringLiteral("actSave"))->trigger();
            // A text that occurs nowhere must give 0. Found pages count from 1, so 0 is free to
            // mean nothing found.
            foundOn = preview.findNext(QStringLiteral("没有这段文字"));
            return int(QDialog::Accepted);
        })
        .modal([](QDialog& find) {
            find.findChild<QLineEdit*>(QStringLiteral("edtFind"))->setText(QStringLiteral("商品100号"));
            return int(QDialog::Accepted);
        })
        .file(saved);
    p.report.showPreview();

    ASSERT_GT(pages, 3);
    const PreparedReport prepared = p.report.prepare();
    // 0 means not found yet and ends the loop at the first page holding the text. The later check
    // that it is above 1 makes sure the search really had to leave the first page.
    int expectedPage = 0;
    for (int i = 0; i < prepared.pageCount() && expectedPage == 0; ++i)
        if (prepared.pageText(i).contains(QStringLiteral("商品100号")))
            expectedPage = i + 1;
    EXPECT_GT(expectedPage, 1);
    EXPECT_EQ(current, expectedPage);
    EXPECT_EQ(foundOn, 0);
    // The scripted name has no extension, so the preview must have added .pdf.
    EXPECT_TRUE(QFileInfo::exists(saved + QStringLiteral(".pdf")));
    EXPECT_TRUE(dialogs.allUsed());
}

TEST(ReportPreview, PreviewPrinterCarriesTheTemplatePaper)
{
    PrintableLines p;
    // Changed through the reference that layout() returns, and before prepare(), so that the
    // prepared pages carry the new orientation.
    p.report.layout().page.landscape = true;
    ReportPreview preview(p.report.prepare(), p.report.title());
    auto* widget = preview.findChild<QPrintPreviewWidget*>();
    ASSERT_NE(widget, nullptr);
    widget->updatePreview();
    // The widget counts the pages it painted, the preview those that were prepared; a mismatch
    // would mean pages lost or added on the way to the printer.
    EXPECT_EQ(widget->pageCount(), preview.pageCount());
    EXPECT_EQ(widget->orientation(), QPageLayout::Landscape);
}
