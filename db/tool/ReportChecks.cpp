/*
 * Holds the modules' report rows against the templates and columns of the meta rows and the
 * windows of the form catalogue. One function gathers the rows; the other indexes the report
 * setups by class name and the template columns by upper-case key, then walks the rows once. The
 * first mismatch leaves by an exception, so the order of the checks decides which message a row
 * with several mistakes gives.
 */
#include "ReportChecks.h"

#include "SourceError.h"

#include <QHash>
#include <algorithm>
#include <QSet>

namespace dbbuild {

namespace {

// The windows of the form catalogue: the class names that begin its lines.
QSet<QString> catalogueClasses(const QString& root)
{
    QSet<QString> classes;
    const QString text = readSourceFile(root + QStringLiteral("/src/forms/registry/FormCatalogue.table"));
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Tfrm")))
            classes << line.section(QLatin1Char(' '), 0, 0);
    return classes;
}

using TableRow = ReportTableRow;

} // namespace

std::vector<ReportTableRow> readReportTables(const AccountSource& source)
{
    std::vector<TableRow> rows;
    for (const ModuleManifest& m : source.modules) {
        if (m.reports.isEmpty())
            continue;
        try {
            for (framework::ReportRow& row : framework::readReportTable(readSourceFile(m.reports))) {
                rows.push_back({m.reports, std::move(row)});
            }
        } catch (const framework::ReportTableError& e) {
            // The reader's own error knows no file, so it is turned into a SourceError here; the
            // report's name goes in front when the reader had got as far as one.
            throw SourceError(m.reports, e.line,
                              e.report.isEmpty() ? e.message : QStringLiteral("%1: %2").arg(e.report, e.message));
        }
    }
    return rows;
}

void checkReports(const AccountSource& source, const QString& root)
{
    const std::vector<TableRow> rows = readReportTables(source);
    // Without reports the catalogue is not read, so its file need not exist then.
    if (rows.empty())
        return;
    // The pointers lead into rows, which is const and outlives the map; copying or growing rows in
    // between would leave them dangling.
    QHash<QString, const framework::ReportSetup*> setups;
    for (const TableRow& t : rows)
        setups.insert(t.row.className, &t.row.setup);

    // Every template's columns, by the template's key in upper case.
    QHash<QString, QStringList> columns;
    // Each template gets an empty list before the column rows are added, so that one without
    // columns is still found; inserting later would wipe the columns gathered.
    for (const Template& t : source.meta.templates)
        columns.insert(t.dataNo.toUpper(), {});
    for (const Row& r : source.meta.rows) {
        if (r.table.compare(QLatin1String("XTSqlField"), Qt::CaseInsensitive) != 0)
            continue;
        QString dataNo, field;
        for (const RowField& f : r.fields) {
            if (f.name == QLatin1String("DataNo"))
                dataNo = f.value.value_or(QString());
            else if (f.name == QLatin1String("SqFieldName"))
                field = f.value.value_or(QString());
        }
        columns[dataNo.toUpper()] << field;
    }
    const QSet<QString> catalogue = catalogueClasses(root);

    for (const TableRow& t : rows) {
        const framework::ReportRow& row = t.row;
        const framework::ReportSetup& s = row.setup;
        auto fail = [&](const QString& message) {
            throw SourceError(t.file, row.line, QStringLiteral("%1: %2").arg(row.className, message));
        };
        // fail throws, so found can be used freely by the checks below.
        const auto found = columns.constFind(s.dataNo.toUpper());
        if (found == columns.constEnd())
            fail(QStringLiteral("no template %1").arg(s.dataNo));
        // An empty name passes, which is why the callers hand over optional settings without
        // testing them first.
        auto needColumn = [&](const QString& name, const char* what) {
            if (!name.isEmpty() && !found->contains(name, Qt::CaseInsensitive))
                fail(QStringLiteral("%1 %2 is no column of template %3").arg(QLatin1String(what), name, s.dataNo));
        };
        for (const QString& name : s.sumFields)
            needColumn(name, "footer column");
        using Drill = framework::ReportSetup::Drill;
        // The detail report counts only for that kind of drill, while the document windows are
        // checked whatever the drill is.
        QStringList targets = {s.drill == Drill::DetailReport ? s.detailReport : s.documentForm.form,
                               s.documentForm.otherForm};
        for (const auto* table : {&s.documentsByType, &s.documentsByPrefix})
            for (const framework::DocumentChoice& choice : *table)
                targets << choice.form << choice.otherForm;
        // Class names must match in case here, unlike the column names.
        for (const QString& target : targets)
            if (!target.isEmpty() && !setups.contains(target) && !catalogue.contains(target))
                fail(QStringLiteral("drill target %1 is neither a report nor a catalogued window").arg(target));
        if (s.drill == Drill::DetailReport) {
            for (const framework::DrillKey& key : s.drillKeys)
                needColumn(key.column, "drill key");
            for (const framework::DrillFill& fill : s.drillFills) {
                needColumn(fill.column, "filled column");
                const auto detail = setups.constFind(s.detailReport);
                // A target that is only a catalogued window has no setup to look into, so its
                // edits go unchecked.
                if (detail != setups.constEnd()
                    && std::none_of((*detail)->filters.begin(), (*detail)->filters.end(), [&](const auto& control) {
                           return control.field.compare(fill.field, Qt::CaseInsensitive) == 0;
                       }))
                    fail(QStringLiteral("the detail report %1 has no panel edit on %2").arg(s.detailReport, fill.field));
            }
        }
        if (s.drill == Drill::Document) {
            needColumn(s.orderNoColumn, "document number column");
            // The type column matters only when neither a fixed window nor a fixed type settles
            // which document opens.
            if (s.documentForm.form.isEmpty() && s.documentType.isEmpty())
                needColumn(s.documentTypeColumn, "document type column");
        }
        for (const QString& name : s.costColumns)
            needColumn(name, "cost column");
        // "*" is allowed in this list without being a column's name.
        for (const QString& name : s.centredColumns)
            if (name != QLatin1String("*"))
                needColumn(name, "centred column");
        needColumn(s.labelField, "chart label column");
        needColumn(s.valueField, "chart value column");
    }
}

} // namespace dbbuild
