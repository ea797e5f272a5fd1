/*
 * Carries a report from template bytes to paper, PDF or preview. Each output first calls
 * prepare(), which lays out the current template, data and variables, and then works on the
 * finished pages. Printing and PDF export share printTo, which sets up the paper before paint
 * draws the pages.
 */
#include "platform/print/Report.h"

#include "platform/print/ReportPreview.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace print {

// Bytes of nothing but white space count as empty. When reading fails the exception leaves before
// the assignment, so the previous template stays.
void Report::load(const QByteArray& bytes)
{
    if (bytes.trimmed().isEmpty()) {
        layout_ = ReportTemplate();
        return;
    }
    try {
        layout_ = ReportTemplate::fromBytes(bytes);
    } catch (const std::runtime_error& e) {
        throw ReportError(QStringLiteral("打印模板无法读取: %1").arg(QString::fromStdString(e.what())));
    }
}

QByteArray Report::save() const
{
    return layout_.toBytes();
}

void Report::loadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("文件%1无法打开").arg(fileName));
    load(file.readAll());
}

void Report::saveToFile(const QString& fileName) const
{
    QFile file(fileName);
    // Worked out before the file is opened, because opening truncates it.
    const QByteArray bytes = save();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw ReportError(QStringLiteral("文件%1无法写入").arg(fileName));
}

PreparedReport Report::prepare() const
{
    return PreparedReport::prepare(layout_, source_, variables_, title_);
}

void Report::setUpPrinter(QPrinter& printer, const PageSetup& page)
{
    // Full page puts the origin at the paper's corner, from which the prepared texts are measured;
    // the template's margins are already in their positions, hence the zero margins below.
    printer.setFullPage(true);
    // ExactMatch keeps a size such as 241×140 as given instead of taking a standard size close to
    // it.
    const QPageSize size(QSizeF(page.width, page.height), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    printer.setPageLayout(QPageLayout(size, page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

void Report::paint(const PreparedReport& prepared, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("打印机无法开始打印"));
    // Dots per millimetre: 600 dpi gives about 23.6.
    const double dotsX = printer.logicalDpiX() / 25.4;
    const double dotsY = printer.logicalDpiY() / 25.4;
    std::vector<DrawnText> drawn;
    for (int i = 0; i < prepared.pageCount(); ++i) {
        // The printer starts on its first page by itself, so a new one is asked for only between
        // pages.
        if (i > 0)
            printer.newPage();
        prepared.paintPage(painter, i, dotsX, dotsY, &drawn);
    }
    // Must come before nameDrawnText: the PDF is complete on disk only after the painter has
    // ended.
    painter.end();
    // A PDF's text is what was drawn, not the radical a CJK font's map
    // lists first for a glyph the two share.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        nameDrawnText(printer.outputFileName(), drawn);
}

void Report::printTo(QPrinter& printer) const
{
    // Prepared first, so an expression error is thrown before the printer is touched.
    const PreparedReport prepared = prepare();
    setUpPrinter(printer, layout_.page);
    if (!title_.isEmpty())
        printer.setDocName(title_);
    paint(prepared, printer);
}

bool Report::printDirect() const
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return false;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setCopyCount(1);
    printer.setPrintRange(QPrinter::AllPages);
    printTo(printer);
    return true;
}

void Report::exportPdf(const QString& fileName) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setCreator(QStringLiteral("korvex"));
    printTo(printer);
    if (!QFileInfo::exists(fileName))
        throw ReportError(QStringLiteral("文件%1无法写入").arg(fileName));
}

void Report::showPreview() const
{
    // The pages are laid out before the window exists, so a ReportError goes straight to the
    // caller.
    ReportPreview preview(prepare(), title_);
    ui::runModal(preview);
}

} // namespace print
