/*
 * Shows the MRP run log as a report window built from its row in the report table, and lets a
 * caller open it already filtered to one run and goods.
 */
#include "production/mrp/QryMrpAccount.h"

#include "forms/registry/FormRegistry.h"
#include "framework/reports/ReportTable.h"

#include <QLineEdit>

QString mrpReportTable();

namespace mrp {

TfrmQryMrpAccount::TfrmQryMrpAccount(framework::ReportSetup setup, QWidget* parent)
    : TfrmRootReport(std::move(setup), parent)
{
}

void TfrmQryMrpAccount::ShowRunGoods(const QString& runNo, const QString& goodsCode)
{
    if (auto* edit = qobject_cast<QLineEdit*>(filterControl(QStringLiteral("edtOrderNo"))))
        edit->setText(runNo);
    if (auto* edit = qobject_cast<QLineEdit*>(filterControl(QStringLiteral("edtGoodsCode"))))
        edit->setText(goodsCode);
    suiBtQueryClick();
}

void registerQryMrpAccount()
{
    framework::registerReportTable(mrpReportTable());
    // The setup is copied into the factory, because the row is gone once the loop ends.
    for (const framework::ReportRow& row : framework::readReportTable(mrpReportTable()))
        if (row.className == QLatin1String("TfrmQryMrpAccount"))
            forms::registerFormFactory(row.className, [setup = row.setup] { return new TfrmQryMrpAccount(setup); });
}

} // namespace mrp
