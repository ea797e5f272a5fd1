#pragma once
// The report component a window prints through: a template, the rows it
// prints, its variables and title; preview, direct printing and PDF output.
//
//   print::Report report;
//   report.load(bytesFromXTReport);
//   report.setDataSource(&source);
//   report.variables().set("操作员", "'张三'");
//   report.setTitle(reportName);
//   report.showPreview();   // or printDirect(), exportPdf(file)

#include "platform/print/PreparedReport.h"
#include "platform/print/ReportExpression.h"
#include "platform/print/ReportTemplate.h"

#include <QByteArray>
#include <QString>

class QPrinter;

namespace print {

class ReportDataSource;

class Report {
public:
    ReportTemplate& layout() { return layout_; }
    const ReportTemplate& layout() const { return layout_; }
    void setLayout(const ReportTemplate& layout) { layout_ = layout; }

    // Template bytes as kept in XTReport.Report and in ".frf" files. Empty
    // bytes give an empty template; anything else that is not a template
    // throws ReportError.
    void load(const QByteArray& bytes);
    QByteArray save() const;
    void loadFromFile(const QString& fileName);   // throws ReportError
    void saveToFile(const QString& fileName) const;

    // Not owned; null prints the bands without rows.
    void setDataSource(const ReportDataSource* source) { source_ = source; }
    const ReportDataSource* dataSource() const { return source_; }
    ReportVariables& variables() { return variables_; }
    const ReportVariables& variables() const { return variables_; }
    void setTitle(const QString& title) { title_ = title; }
    const QString& title() const { return title_; }

    // Lays the report out now; throws ReportError.
    PreparedReport prepare() const;

    // Prints every page on the printer, set up for the template's paper.
    void printTo(QPrinter& printer) const;
    // All pages, one copy, to the default printer without a dialog. False
    // when the machine has no printer (the caller reports it); a printer that
    // fails throws ReportError.
    [[nodiscard]] bool printDirect() const;
    // Writes the pages to a PDF file; throws ReportError when it cannot.
    void exportPdf(const QString& fileName) const;
    // The preview window (zoom, page through, print, save, find), modal.
    void showPreview() const;

    // Sets the printer's paper, orientation and margins from the template.
    static void setUpPrinter(QPrinter& printer, const PageSetup& page);
    // Paints a prepared report on a printer already set up.
    static void paint(const PreparedReport& prepared, QPrinter& printer);

private:
    ReportTemplate layout_;
    const ReportDataSource* source_ = nullptr;
    ReportVariables variables_;
    QString title_;
};

} // namespace print
