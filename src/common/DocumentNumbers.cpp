#include "common/DocumentNumbers.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <QDate>
#include <optional>

namespace common {

namespace {

constexpr int TakeNumber = 1;
constexpr int DatedSerialWidth = 4;
// A dated number keeps this length once the daily serial outgrows four digits.
constexpr int DatedNumberLength = 17;

struct Bill {
    QString preNo;
    std::int64_t orderNo = 0;
    std::int64_t billLine = 0;
    QDate billDate;
};

// The type's JBBill row; nullopt (after the message) when none.
std::optional<Bill> readBill(db::Connection& connection, const QString& billName)
{
    db::Parameters params;
    params.set(QStringLiteral("BillName"), billName);
    std::optional<Bill> bill;
    db::forEachRow(
        connection, QStringLiteral("Select PreNo,OrderNo,BillLine,BillDate From JBBill where BillName=:BillName"),
        [&](const db::Row& row) {
            bill = Bill{row.toString(0), row.toInt(1), row.toInt(2),
                        row.isNull(3) ? QDate() : row.value(3).toDateTime().date()};
        },
        &params);
    if (!bill)
        ShowError(QStringLiteral("未找到该表相关单类型名"));
    return bill;
}

// Takes a number: one update moves the type's counters on under the write
// lock and the row is read back before the lock goes, so two programs never
// draw the same number. Outside a transaction the two run in one of their own.
std::optional<Bill> takeBill(db::Connection& connection, const QString& billName, const QString& update,
                             db::Parameters params)
{
    params.set(QStringLiteral("BillName"), billName);
    const bool own = !connection.inTransaction();
    if (own)
        connection.beginTrans();
    try {
        // The read finds the row the update moved on, or none (its message
        // then); on a networked server the two go out together.
        connection.executeWrite(update, &params);
        std::optional<Bill> bill = readBill(connection, billName);
        if (own)
            connection.commitTrans();
        return bill;
    } catch (...) {
        if (own && connection.inTransaction())
            connection.rollbackTrans();
        throw;
    }
}

} // namespace

QString NextDocumentNumber(db::Connection& connection, const QString& billName, int commit)
{
    return NumberingMode != 0 ? NextSequentialNumber(connection, billName, commit)
                              : NextDatedNumber(connection, billName, commit);
}

QString NextSequentialNumber(db::Connection& connection, const QString& billName, int commit)
{
    std::optional<Bill> bill;
    if (commit == TakeNumber) {
        bill = takeBill(connection, billName,
                        QStringLiteral("Update JBBill Set OrderNo=IsNull(OrderNo,0)+1 where BillName=:BillName"), {});
    } else if ((bill = readBill(connection, billName))) {
        ++bill->orderNo;
    }
    if (!bill)
        return {};
    const QString padded =
        QString::number(bill->orderNo).rightJustified(qBound(1, SerialNoLength, 12), QLatin1Char('0'));
    return OrganisationMark + bill->preNo + padded;
}

QString NextDatedNumber(db::Connection& connection, const QString& billName, int commit)
{
    const QDate today = GetServerTime(connection).date();
    std::optional<Bill> bill;
    if (commit == TakeNumber) {
        // A stored date before today restarts the serial at today; a later
        // one (a clock put back) keeps counting on it.
        db::Parameters params;
        params.set(QStringLiteral("Today"), db::Value(today));
        bill = takeBill(connection, billName,
                        QStringLiteral("Update JBBill Set "
                                       "BillLine=Case When BillDate>=:Today Then IsNull(BillLine,0)+1 Else 1 End, "
                                       "BillDate=Case When BillDate>=:Today Then BillDate Else :Today End "
                                       "where BillName=:BillName"),
                        params);
    } else if ((bill = readBill(connection, billName))) {
        if (bill->billDate.isValid() && bill->billDate >= today) {
            ++bill->billLine;
        } else {
            bill->billDate = today;
            bill->billLine = 1;
        }
    }
    if (!bill)
        return {};
    const QString serialText = QString::number(bill->billLine).rightJustified(DatedSerialWidth, QLatin1Char('0'));
    QString head = bill->preNo + bill->billDate.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-');
    // From the 10,000th number of a day on, the prefix gives way so that the
    // number stays 17 characters long; date, "-" and serial are kept whole.
    if (serialText.size() > DatedSerialWidth && head.size() + serialText.size() > DatedNumberLength)
        head = head.right(qMax(0, DatedNumberLength - int(serialText.size())));
    return head + serialText;
}

} // namespace common
