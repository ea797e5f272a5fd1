#include "common/DocumentNumbers.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "platform/db/DataSet.h"

namespace common {

namespace {

constexpr int TakeNumber = 1;
constexpr int DatedSerialWidth = 4;
// A dated number keeps this length once the daily serial outgrows four digits.
constexpr int DatedNumberLength = 17;

// Opens the type's JBBill row for editing; false (after the message) when none.
bool openBill(db::Connection& connection, db::DataSet& bill, const QString& billName)
{
    bill.setConnection(&connection);
    bill.setLockType(db::LockType::Optimistic);
    bill.setCommandText(QStringLiteral("Select* From JBBill where BillName=:BillName"));
    bill.parameters().set(QStringLiteral("BillName"), billName);
    bill.open();
    if (bill.isEmpty()) {
        ShowError(QStringLiteral("未找到该表相关单类型名"));
        return false;
    }
    return true;
}

} // namespace

QString NextDocumentNumber(db::Connection& connection, const QString& billName, int commit)
{
    return NumberingMode != 0 ? NextSequentialNumber(connection, billName, commit)
                              : NextDatedNumber(connection, billName, commit);
}

QString NextSequentialNumber(db::Connection& connection, const QString& billName, int commit)
{
    db::DataSet bill;
    if (!openBill(connection, bill, billName))
        return {};
    const std::int64_t counter = bill.fieldByName(QStringLiteral("OrderNo")).asInteger() + 1;
    const QString padded = QString::number(counter).rightJustified(qBound(1, SerialNoLength, 12), QLatin1Char('0'));
    const QString number = OrganisationMark + bill.fieldByName(QStringLiteral("PreNo")).asString() + padded;
    if (commit == TakeNumber) {
        bill.edit();
        bill.fieldByName(QStringLiteral("OrderNo")).setAsInteger(counter);
        bill.post();
    }
    return number;
}

QString NextDatedNumber(db::Connection& connection, const QString& billName, int commit)
{
    db::DataSet bill;
    if (!openBill(connection, bill, billName))
        return {};
    const QDate today = GetServerTime(connection).date();
    const QDate billDate = bill.fieldByName(QStringLiteral("BillDate")).asDateTime().date();
    QDate numberDate = today;
    std::int64_t serial = 1;
    if (billDate.isValid() && billDate >= today) {
        numberDate = billDate;
        serial = bill.fieldByName(QStringLiteral("BillLine")).asInteger() + 1;
    }
    const QString serialText = QString::number(serial).rightJustified(DatedSerialWidth, QLatin1Char('0'));
    QString head = bill.fieldByName(QStringLiteral("PreNo")).asString() + numberDate.toString(QStringLiteral("yyyyMMdd"))
        + QLatin1Char('-');
    // From the 10,000th number of a day on, the prefix gives way so that the
    // number stays 17 characters long; date, "-" and serial are kept whole.
    if (serialText.size() > DatedSerialWidth && head.size() + serialText.size() > DatedNumberLength)
        head = head.right(qMax(0, DatedNumberLength - int(serialText.size())));
    const QString number = head + serialText;
    if (commit == TakeNumber) {
        bill.edit();
        bill.fieldByName(QStringLiteral("BillLine")).setAsInteger(serial);
        bill.fieldByName(QStringLiteral("BillDate")).setValue(db::Value(numberDate));
        bill.post();
    }
    return number;
}

} // namespace common
