#include "reports/financereports/FinanceReportsModule.h"

#include "framework/reports/ReportTable.h"
#include "framework/reports/RootReport.h"
#include "platform/db/DataSet.h"

QString financereportsReportTable();

namespace financereports {

void runBalance(db::DataSet& rows, const RunningBalance& b)
{
    if (rows.isEmpty())
        return;
    rows.disableControls();
    struct Enable {
        db::DataSet& rows;
        ~Enable() { rows.enableControls(); }
    } enable{rows};
    const auto sum = [&rows](const QStringList& columns) {
        double total = 0;
        for (const QString& column : columns)
            total += rows.fieldByName(column).asFloat();
        return total;
    };
    double balance = 0;
    rows.first();
    QString previous = rows.fieldByName(b.group).asString();
    for (; !rows.eof(); rows.next()) {
        const QString group = rows.fieldByName(b.group).asString();
        // A new group and an opening row start from the balance delivered.
        if (group != previous || rows.fieldByName(QStringLiteral("Type")).asString() == b.openingType) {
            balance = rows.fieldByName(b.balance).asFloat();
        } else {
            balance += sum(b.plus) - sum(b.minus);
            rows.edit();
            rows.fieldByName(b.balance).setAsFloat(balance);
            rows.post();
        }
        previous = group;
    }
    rows.first();
}

namespace {

// Amounts worked out by the templates carry no scale of their own: every
// column named ...Amount shows two places.
void showAmounts(db::DataSet& rows)
{
    for (const QString& name : rows.fieldNames())
        if (name.endsWith(QLatin1String("Amount"), Qt::CaseInsensitive))
            rows.fieldByName(name).setDisplayFormat(QStringLiteral("0.00"));
}

} // namespace

void registerModule()
{
    framework::registerReportTable(financereportsReportTable());
    framework::registerReportPostPass(QStringLiteral("amounts"), showAmounts);
    const auto pass = [](RunningBalance balance) {
        return [balance = std::move(balance)](db::DataSet& rows) {
            showAmounts(rows);
            runBalance(rows, balance);
        };
    };
    framework::registerReportPostPass(
        QStringLiteral("payables balance"),
        pass({QStringLiteral("SupplierNo"), QStringLiteral("EnAmount"), QStringLiteral("期初应付"),
              {QStringLiteral("HKAmount"), QStringLiteral("FYAmount")},
              {QStringLiteral("YFAmount"), QStringLiteral("FKAmount"), QStringLiteral("AdjustAmount")}}));
    framework::registerReportPostPass(
        QStringLiteral("receivables balance"),
        pass({QStringLiteral("ClientNo"), QStringLiteral("EnAmount"), QStringLiteral("期初应收"),
              {QStringLiteral("HKAmount"), QStringLiteral("FYAmount")},
              {QStringLiteral("YSAmount"), QStringLiteral("SKAmount"), QStringLiteral("AdjustAmount")}}));
    framework::registerReportPostPass(
        QStringLiteral("account balance"),
        pass({QStringLiteral("AccSubjectNo"), QStringLiteral("EndAmount"), QStringLiteral("期初结存"),
              {QStringLiteral("NowInAmount")}, {QStringLiteral("NowOutAmount")}}));
}

} // namespace financereports
