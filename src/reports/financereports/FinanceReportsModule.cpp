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
    // The balance runs over the rows in the order the template delivers them,
    // whatever the grid sorts them by; their sort is put back afterwards.
    const QString sorted = rows.sort();
    if (!sorted.isEmpty())
        rows.setSort(QString());
    const auto columns = [&rows](const QStringList& names) {
        std::vector<int> found;
        for (const QString& name : names)
            found.push_back(rows.fieldByName(name).index());
        return found;
    };
    const std::vector<int> plus = columns(b.plus), minus = columns(b.minus);
    const int group = rows.fieldByName(b.group).index();
    const int type = rows.fieldByName(QStringLiteral("Type")).index();
    const int balanceColumn = rows.fieldByName(b.balance).index();
    const auto sum = [&rows](int row, const std::vector<int>& summed) {
        double total = 0;
        for (const int column : summed)
            total += rows.number(row, column);
        return total;
    };
    // The balances are worked out over the rows read, not changes to write
    // back: each row takes its figure as if read so.
    double balance = 0;
    QString previous = rows.value(0, group).toString();
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QString current = rows.value(row, group).toString();
        // A new group and an opening row start from the balance delivered.
        if (current != previous || rows.value(row, type).toString() == b.openingType) {
            balance = rows.number(row, balanceColumn);
        } else {
            balance += sum(row, plus) - sum(row, minus);
            rows.setCalculatedValue(row, balanceColumn, db::Value(balance));
        }
        previous = current;
    }
    if (!sorted.isEmpty())
        rows.setSort(sorted);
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
