#include "framework/reports/tests/fixturereport/FxReports.h"

#include "framework/reports/RootQryChart.h"
#include "framework/reports/RootReport.h"

namespace fixturereport {

namespace {

using framework::FilterControl;

// The panel both reports share; the summary hands its values to the detail by object name.
std::vector<FilterControl> salePanel()
{
    std::vector<FilterControl> panel = {
        FilterControl::dateBox(QStringLiteral("开始日期"), QStringLiteral("a.OrderDate"), QStringLiteral("日期"), 31),
        FilterControl::dateBox(QStringLiteral("结束日期"), QStringLiteral("a.OrderDate"), QStringLiteral("日期"), 32),
        FilterControl::edit(QStringLiteral("客户"), QStringLiteral("a.ClientName"), QStringLiteral("客户"), 23, 2),
        FilterControl::edit(QStringLiteral("商品名称"), QStringLiteral("a.GoodsName"), QStringLiteral("商品名称"), 23),
    };
    const char* const names[] = {"edtBeginDate", "edtEndDate", "edtClient", "edtGoods"};
    for (std::size_t i = 0; i < panel.size(); ++i)
        panel[i].objectName = QString::fromLatin1(names[i]);
    return panel;
}

} // namespace

framework::ReportSetup fxSaleTotalSetup()
{
    return {.formName = QStringLiteral("frmFxQrySaleTotal"),
            .caption = QStringLiteral("样板销售汇总表"),
            .dataNo = QStringLiteral("SQLQryFxSaleTotal"),
            .drillMode = 1,
            .sumFields = {QStringLiteral("GoodsName"), QStringLiteral("Quantity"), QStringLiteral("Amount")},
            .fixedCondition = QStringLiteral(" a.Hidden=0 "),
            .filters = salePanel(),
            .detailReport = QStringLiteral("TfrmFxQrySaleDetail"),
            .drillKeyField = QStringLiteral("a.GoodsNo"),
            .drillKeyColumn = QStringLiteral("GoodsNo")};
}

framework::ReportSetup fxSaleDetailSetup()
{
    return {.formName = QStringLiteral("frmFxQrySaleDetail"),
            .caption = QStringLiteral("样板销售明细表"),
            .dataNo = QStringLiteral("SQLQryFxSaleDetail"),
            .drillMode = 2,
            .sumFields = {QStringLiteral("OrderNo"), QStringLiteral("Quantity"), QStringLiteral("Amount")},
            .fixedCondition = QStringLiteral(" a.Hidden=0 And a.Quantity>=5 "),
            .filters = salePanel(),
            .orderNoColumn = QStringLiteral("OrderNo"),
            .documentTypeColumn = QStringLiteral("OrderType")};
}

framework::ReportSetup fxSaleChartSetup()
{
    framework::ReportSetup setup = fxSaleTotalSetup();
    setup.formName = QStringLiteral("frmFxQrySaleChart");
    setup.caption = QStringLiteral("样板销售图表");
    setup.drillMode = 0;
    setup.sumFields.clear();
    setup.labelField = QStringLiteral("GoodsName");
    setup.valueField = QStringLiteral("Amount");
    return setup;
}

void registerModule()
{
    framework::registerReport(QStringLiteral("TfrmFxQrySaleTotal"), &fxSaleTotalSetup);
    framework::registerReport(QStringLiteral("TfrmFxQrySaleDetail"), &fxSaleDetailSetup);
    framework::registerChartReport(QStringLiteral("TfrmFxQrySaleChart"), &fxSaleChartSetup);
}

} // namespace fixturereport
