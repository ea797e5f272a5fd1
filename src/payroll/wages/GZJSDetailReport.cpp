#include "payroll/wages/GZJSDetailReport.h"

#include "forms/registry/FormRegistry.h"
#include "framework/reports/ReportTable.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"

namespace wages {

TfrmQryGZJSOrderTotal::TfrmQryGZJSOrderTotal(framework::ReportSetup setup, QWidget* parent)
    : TfrmRootReport(std::move(setup), parent)
{
}

void TfrmQryGZJSOrderTotal::RunParameterQuery()
{
    // The base refuses a query whose dates are not both given.
    const db::Parameters values = ParameterValues();
    bool dated = true;
    for (const framework::ReportParameter& p : setup().parameters)
        if (p.kind == framework::ReportParameter::BeginDate || p.kind == framework::ReportParameter::EndDate)
            dated = dated && !values.find(p.name)->value.isNull();
    TfrmRootReport::RunParameterQuery();
    if (dated && !SqlTemplate.isEmpty() && dtsReport->isOpen())
        ShowHalvedSums();
}

QString TfrmQryGZJSOrderTotal::HalfText(double sum)
{
    return QString::number(sum / 2, 'g', 15);
}

void TfrmQryGZJSOrderTotal::ShowHalvedSums()
{
    std::vector<ui::GridColumn> columns = dbgReport->columnsInViewOrder();
    const QStringList summed = SumFields.mid(1);
    for (ui::GridColumn& c : columns) {
        c.footerFixed = QString();
        c.footerSum = false;
        const int field = dtsReport->fieldIndex(c.fieldName);
        if (!summed.contains(c.fieldName, Qt::CaseInsensitive) || field < 0)
            continue;
        // An empty column sums to 0.
        c.footerFixed = HalfText(dtsReport->sums({field}).at(0));
    }
    const int frozen = dbgReport->frozenColumns();
    dbgReport->setColumns(std::move(columns));
    dbgReport->setFrozenColumns(frozen);
    dbgReport->setFooterVisible(true);
}

void registerGZJSDetailReport(const QString& reportTable)
{
    for (const framework::ReportRow& row : framework::readReportTable(reportTable))
        if (row.className == QLatin1String("TfrmQryGZJSOrderTotal"))
            forms::registerFormFactory(row.className, [setup = row.setup] { return new TfrmQryGZJSOrderTotal(setup); });
}

} // namespace wages
