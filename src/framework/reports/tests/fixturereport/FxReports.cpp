/*
 * Reads the module's report table for two uses: fxSetup() looks up one class's setup and gives an
 * empty one for an unknown name, while registerModule() registers the table and the named pass
 * that writes running balances into a query's rows.
 */
#include "framework/reports/tests/fixturereport/FxReports.h"

#include "framework/reports/ReportTable.h"
#include "framework/reports/RootReport.h"
#include "platform/db/DataSet.h"

#include <QHash>

QString fixturereportReportTable();

namespace fixturereport {

framework::ReportSetup fxSetup(const QString& className)
{
    for (const framework::ReportRow& row : framework::readReportTable(fixturereportReportTable()))
        if (row.className == className)
            return row.setup;
    return {};
}

void registerModule()
{
    framework::registerReportTable(fixturereportReportTable());
    // The ledger's balance: the amounts summed down the rows, per goods.
    framework::registerReportPostPass(QStringLiteral("running balance"), [](db::DataSet& rows) {
        QHash<QString, double> balances;
        for (rows.first(); !rows.eof(); rows.next()) {
            // An unseen GoodsNo starts at 0, so amounts of 100 and 20 for one goods leave 100 and
            // 120.
            double& balance = balances[rows.fieldByName(QStringLiteral("GoodsNo")).asString()];
            balance += rows.fieldByName(QStringLiteral("Amount")).asFloat();
            rows.edit();
            rows.fieldByName(QStringLiteral("Balance")).setAsFloat(balance);
            rows.post();
        }
        rows.first();
    });
}

} // namespace fixturereport
