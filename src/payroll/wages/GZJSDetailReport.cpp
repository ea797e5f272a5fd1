/*
 * Ties the footer totals to the data set's after-open event and makes the report creatable through
 * the form registry. Each opening runs ShowLineSums, which walks the opened rows and swaps the
 * grid's own footer sums for fixed texts. The registry gets one factory for each matching row of
 * the report table, holding its own copy of that row's setup.
 */
#include "payroll/wages/GZJSDetailReport.h"

#include "forms/registry/FormRegistry.h"
#include "framework/reports/ReportTable.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"

namespace wages {

TfrmQryGZJSOrderTotal::TfrmQryGZJSOrderTotal(framework::ReportSetup setup, QWidget* parent)
    : TfrmRootReport(std::move(setup), parent)
{
    dtsReport->setAfterOpen([this](db::DataSet&) { ShowLineSums(); });
}

QString TfrmQryGZJSOrderTotal::SumText(double sum)
{
    return QString::number(sum, 'g', 15);
}

void TfrmQryGZJSOrderTotal::ShowLineSums()
{
    db::DataSet& rows = *dtsReport;
    // A sheet's subtotal row (LineKind 1) repeats its lines.
    const int kind = rows.fieldIndex(QStringLiteral("LineKind"));
    std::vector<ui::GridColumn> columns = dbgReport->columnsInViewOrder();
    // The first entry of SumFields is passed over and gets no total.
    const QStringList summed = SumFields.mid(1);
    for (ui::GridColumn& c : columns) {
        c.footerFixed = QString();
        const int field = rows.fieldIndex(c.fieldName);
        if (!summed.contains(c.fieldName, Qt::CaseInsensitive) || field < 0)
            continue;
        c.footerSum = false;
        double sum = 0;   // an empty column sums to 0
        // Without a LineKind column every row counts. With it, lines of 100 and 50 and their
        // subtotal of 150 give 150, not 300.
        for (int r = 0; r < rows.rowCount(); ++r)
            if (kind < 0 || rows.value(r, kind).toInt() == 0)
                sum += rows.value(r, field).toDouble();
        c.footerFixed = SumText(sum);
    }
    const int frozen = dbgReport->frozenColumns();
    dbgReport->setColumns(std::move(columns));
    dbgReport->setFrozenColumns(frozen);
}

void registerGZJSDetailReport(const QString& reportTable)
{
    for (const framework::ReportRow& row : framework::readReportTable(reportTable))
        if (row.className == QLatin1String("TfrmQryGZJSOrderTotal"))
            forms::registerFormFactory(row.className, [setup = row.setup] { return new TfrmQryGZJSOrderTotal(setup); });
}

} // namespace wages
