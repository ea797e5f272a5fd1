#pragma once
// The preview window of a prepared report: zoom, page through and print
// (from the print preview), plus saving as PDF and finding a text.

#include "platform/print/PreparedReport.h"

#include <QPrintPreviewDialog>
#include <memory>

class QPrinter;
class QPrintPreviewWidget;

namespace print {

class ReportPreview : public QPrintPreviewDialog {
    Q_OBJECT
public:
    ReportPreview(PreparedReport prepared, const QString& title, QWidget* parent = nullptr);
    ~ReportPreview() override;

    int pageCount() const { return prepared_.pageCount(); }
    int currentPage() const;   // 1-based, as the preview shows it
    // Finds the text (letter case ignored) on the pages after the current one,
    // then from the first page; shows that page and returns its number, or 0.
    int findNext(const QString& text);
    // Writes the pages to a PDF file; throws ReportError.
    void saveAsPdf(const QString& fileName) const;

private slots:
    void paintPages(QPrinter* printer);
    void askAndSave();
    void askAndFind();

private:
    ReportPreview(QPrinter* printer, PreparedReport prepared, const QString& title, QWidget* parent);
    QPrintPreviewWidget* previewWidget() const;

    PreparedReport prepared_;
    std::unique_ptr<QPrinter> printer_;
    QString lastFind_;
};

} // namespace print
