/*
 * Reads the fine rates and writes one attendance wage sheet from summarised counts.
 * CreateWageSheet takes a document number, inserts the sheet's head, then adds a detail line and a
 * KQtotal row for each employee, all under that number and period. It starts no transaction
 * itself, so the caller must wrap it in one; otherwise a failure halfway would leave a partial
 * sheet.
 */
#include "payroll/attendance/WageSummary.h"

#include "common/DocumentNumbers.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <stdexcept>

namespace attendance {

std::optional<FineRates> ReadFineRates(db::Connection& connection)
{
    std::optional<FineRates> rates;
    db::forEachRow(connection,
                   QStringLiteral("Select Top 1 LaterAmerce,AheadAmerce,AwayAmerce,LeaveAmerce From JBHRSysSet"),
                   [&](const db::Row& row) {
                       // The column order late, early, absence, leave must match FineRates. With
                       // no parameter row this never runs and the result stays empty, which
                       // callers can tell apart from rates of zero.
                       rates = FineRates{row.toDouble(0), row.toDouble(1), row.toDouble(2), row.toDouble(3)};
                   });
    return rates;
}

QString WageSheetMemo()
{
    return QStringLiteral("由工序汇报单汇总生成");
}

QString CreateWageSheet(db::Connection& connection, const std::vector<SummaryRow>& rows, const QDate& begin,
                        const QDate& end, const FineRates& rates)
{
    const QString orderNo = common::NextDocumentNumber(connection, QStringLiteral("GZKQOrder"), 1);
    // Thrown before the first insert. The text is UTF-8, which RunInTransaction decodes again for
    // its message box.
    if (orderNo.isEmpty())
        throw std::runtime_error(QStringLiteral("存取单号时失败！").toStdString());
    db::Parameters master;
    master.set(QStringLiteral("OrderNo"), orderNo);
    master.set(QStringLiteral("OrderDate"), common::GetServerTime(connection));
    master.set(QStringLiteral("Operator"), common::CurrentUserName);
    master.set(QStringLiteral("Memo"), WageSheetMemo());
    connection.execute(QStringLiteral("Insert Into GZKQOrder(OrderNo,OrderDate,Operator,Memo) "
                                      "Values(:OrderNo,:OrderDate,:Operator,:Memo)"),
                       &master);
    int serialNo = 0;
    for (const SummaryRow& row : rows) {
        // Each fine is count times rate. With counts CD 3, ZT 1, QJ 2, KG 1 and rates late 5,
        // early 5, leave 10, absence 50, the fines are 15, 5, 20 and 50, and TotalAmount is 90.
        const double late = row.CD * rates.late;
        const double early = row.ZT * rates.early;
        const double leave = row.QJ * rates.leave;
        const double absence = row.KG * rates.absence;
        db::Parameters line;
        line.set(QStringLiteral("OrderNo"), orderNo);
        // Lines are numbered from 1 in the order of the rows passed in, which is the grid's order.
        line.set(QStringLiteral("SerialNo"), ++serialNo);
        line.set(QStringLiteral("EmployeeNo"), row.employeeNo);
        line.set(QStringLiteral("StartDate"), begin);
        line.set(QStringLiteral("OverDate"), end);
        line.set(QStringLiteral("LaterAmerce"), late);
        line.set(QStringLiteral("AheadAmerce"), early);
        // AwayAmerce holds the absence fine and LeaveAmerce the leave fine; the matching counts go
        // to Awaytime and leaveTime.
        line.set(QStringLiteral("AwayAmerce"), absence);
        line.set(QStringLiteral("LeaveAmerce"), leave);
        line.set(QStringLiteral("LaterTime"), row.CD);
        line.set(QStringLiteral("AheadTime"), row.ZT);
        line.set(QStringLiteral("leaveTime"), row.QJ);
        line.set(QStringLiteral("Awaytime"), row.KG);
        line.set(QStringLiteral("IsPay"), 0);
        line.set(QStringLiteral("TotalAmount"), ((late + early) + leave) + absence);
        connection.execute(
            QStringLiteral("Insert into GZKQOrderDetail(OrderNo,SerialNo,EmployeeNo,StartDate,OverDate, LaterAmerce,"
                           "AheadAmerce,AwayAmerce,LeaveAmerce,LaterTime,AheadTime,leaveTime,Awaytime,IsPay,TotalAmount) "
                           "values(:OrderNo,:SerialNo,:EmployeeNo,:StartDate,:OverDate, :LaterAmerce,:AheadAmerce,"
                           ":AwayAmerce,:LeaveAmerce,:LaterTime,:AheadTime,:leaveTime,:Awaytime,:IsPay,:TotalAmount)"),
            &line);
        db::Parameters period;
        period.set(QStringLiteral("EmployeeNo"), row.employeeNo);
        period.set(QStringLiteral("StartDate"), begin);
        period.set(QStringLiteral("OverDate"), end);
        connection.execute(QStringLiteral("Insert into KQtotal(EmployeeNo,StartDate,OverDate) "
                                          "values(:EmployeeNo,:StartDate,:OverDate)"),
                           &period);
    }
    return orderNo;
}

} // namespace attendance
