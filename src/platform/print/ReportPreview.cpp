/*
 * Shows a prepared report in Qt's print preview dialog and adds saving as PDF and text search to
 * its toolbar. The dialog asks for its pages through paintRequested, which paintPages answers from
 * prepared_; saveAsPdf paints the same pages to a printer of its own. The search reads the page
 * texts of prepared_ and moves the preview widget to the page it finds, while lastFind_ carries
 * the search text from one find dialog to the next.
 */
#include "platform/print/ReportPreview.h"

#include "platform/print/Report.h"
#include "platform/print/ReportExpression.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

namespace print {

namespace {

// Asks for the text to find.
class FindDialog : public QDialog {
public:
    FindDialog(const QString& text, QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("ReportFindDialog"));
        setWindowTitle(QStringLiteral("查找"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("查找内容："), this));
        // Starts with the previous search text, so confirming at once repeats the search from the
        // page now shown.
        edit = new QLineEdit(text, this);
        edit->setObjectName(QStringLiteral("edtFind"));
        layout->addWidget(edit);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    QLineEdit* edit = nullptr;
};

std::unique_ptr<QPrinter> makePrinter(const PageSetup& page, const QString& title)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    Report::setUpPrinter(*printer, page);
    // Without a title the printer keeps its default document name.
    if (!title.isEmpty())
        printer->setDocName(title);
    return printer;
}

} // namespace

ReportPreview::ReportPreview(PreparedReport prepared, const QString& title, QWidget* parent)
    : ReportPreview(makePrinter(prepared.pageSetup(), title).release(), std::move(prepared), title, parent)
{
}

// The dialog previews our printer, which carries the template's paper; the
// dialog does not own it.
ReportPreview::ReportPreview(QPrinter* printer, PreparedReport prepared, const QString& title, QWidget* parent)
    : QPrintPreviewDialog(printer, parent), prepared_(std::move(prepared)), printer_(printer)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(title.isEmpty() ? QStringLiteral("打印预览") : QStringLiteral("打印预览 - ") + title);
    // Qt emits this signal whenever it needs the pages, so painting may happen many times and must
    // not change prepared_.
    connect(this, &QPrintPreviewDialog::paintRequested, this, &ReportPreview::paintPages);

    // The toolbar is the one Qt's dialog builds for itself, found among the children. If there is
    // none, the window works without the two extra actions.
    if (auto* toolbar = findChild<QToolBar*>()) {
        toolbar->addSeparator();
        QAction* save = toolbar->addAction(QStringLiteral("保存"));
        save->setObjectName(QStringLiteral("actSave"));
        connect(save, &QAction::triggered, this, &ReportPreview::askAndSave);
        QAction* find = toolbar->addAction(QStringLiteral("查找"));
        find->setObjectName(QStringLiteral("actFind"));
        connect(find, &QAction::triggered, this, &ReportPreview::askAndFind);
    }
}

ReportPreview::~ReportPreview() = default;

QPrintPreviewWidget* ReportPreview::previewWidget() const
{
    // Null when the dialog has no such child; the callers check for that.
    return findChild<QPrintPreviewWidget*>();
}

void ReportPreview::paintPages(QPrinter* printer)
{
    Report::paint(prepared_, *printer);
}

int ReportPreview::currentPage() const
{
    const QPrintPreviewWidget* widget = previewWidget();
    return widget ? widget->currentPage() : 0;
}

int ReportPreview::findNext(const QString& text)
{
    // Stored before the checks, so a text that is not found is also offered again next time.
    lastFind_ = text;
    const int count = prepared_.pageCount();
    if (text.isEmpty() || count == 0)
        return 0;
    const int start = std::max(1, currentPage());
    for (int step = 1; step <= count; ++step) {
        // Turns a 1-based start into a 1-based page with wrap-around. With 5 pages and page 4
        // shown, the steps visit 5, 1, 2, 3 and last 4 itself, so a text found only on the current
        // page is still found.
        const int page = (start - 1 + step) % count + 1;
        // pageText() is called with a 0-based index, hence the minus one.
        if (prepared_.pageText(page - 1).contains(text, Qt::CaseInsensitive)) {
            if (QPrintPreviewWidget* widget = previewWidget())
                widget->setCurrentPage(page);
            return page;
        }
    }
    return 0;
}

void ReportPreview::saveAsPdf(const QString& fileName) const
{
    // A separate printer keeps the PDF format and file name away from the one the preview prints
    // to. Both are set before painting starts.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    Report::setUpPrinter(printer, prepared_.pageSetup());
    Report::paint(prepared_, printer);
    if (!QFileInfo::exists(fileName))
        throw ReportError(QStringLiteral("文件%1无法写入").arg(fileName));
}

void ReportPreview::askAndSave()
{
    QString fileName = ui::chooseSaveFile(QStringLiteral("保存"), QStringLiteral("PDF 文件 (*.pdf)"));
    if (fileName.isEmpty())
        return;
    // "report" becomes "report.pdf"; a name that already has a suffix stays as typed.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".pdf");
    saveAsPdf(fileName);
}

void ReportPreview::askAndFind()
{
    FindDialog dialog(lastFind_, this);
    if (ui::runModal(dialog) != QDialog::Accepted)
        return;
    const QString text = dialog.edit->text();
    // An empty text also gives 0, so confirming an empty field shows the not found message.
    if (findNext(text) == 0)
        ui::dialogs().message({QStringLiteral("查找"), QStringLiteral("找不到“%1”").arg(text),
                               ui::MessageIcon::Information});
}

} // namespace print
