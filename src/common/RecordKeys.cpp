/*
 * Works out the key of a new record from the highest one stored, and settles the organisation mark
 * that such keys begin with. NextCode chains HighestCode and NextCodeAfter; the latter reads the
 * shared OrganisationMark, so the mark must be in place before keys are made. Both mark methods
 * find the registry row by CurrentAccountNo, so the account must be chosen first. Reading a key
 * reserves nothing: until a record is inserted with it, the same call gives the same key.
 */
#include "common/RecordKeys.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "platform/db/DataSet.h"

namespace common {

namespace {

const QString DefaultMark = QStringLiteral("1111");

// Gives the first column of the first row, or null without a row. Max over an empty table returns
// one row holding null, so callers see null either way.
db::Value firstValue(db::Connection& connection, const QString& sql, const db::Parameters* params = nullptr)
{
    db::DataSet query(&connection);
    query.setLockType(db::LockType::ReadOnly);
    query.setCommandText(sql);
    if (params)
        query.parameters() = *params;
    query.open();
    if (query.isEmpty() || query.fieldCount() == 0)
        return {};
    return query.field(0).value();
}

} // namespace

QString NextCode(db::Connection& connection, const QString& tableName, const QString& fieldName, int width)
{
    if (width > 6) {
        ShowError(QStringLiteral("表序号超过6位"));
        return {};
    }
    return NextCodeAfter(HighestCode(connection, tableName, fieldName), width);
}

db::Value HighestCode(db::Connection& connection, const QString& tableName, const QString& fieldName)
{
    // The cast ranks keys as numbers; as text, "9" would come above "10".
    return firstValue(connection, QStringLiteral("Select Max(Cast(%1 As Int))As MField From %2").arg(fieldName, tableName));
}

QString NextCodeAfter(const db::Value& highest, int width)
{
    const int length = int(OrganisationMark.size()) + width;
    if (!highest.isNull()) {
        const std::int64_t value = highest.toInt();
        const int digits = int(QString::number(value).size());
        // The cast drops the leading zeros of a mark such as "0001": the keys
        // under it read as numbers of fewer digits, and the next key gets the
        // zeros back. A mark of zeros only leaves the running number alone.
        int zeros = 0;
        while (zeros < OrganisationMark.size() && OrganisationMark[zeros] == QLatin1Char('0'))
            ++zeros;
        // With mark "0001" and width 6, length is 10 and zeros 3, so 7 to 10 digits count as a
        // key: 1000005 becomes 1000006, padded to "0001000006". A highest of 42 is too short and
        // the series starts at "0001000001".
        const int shortest = zeros == OrganisationMark.size() ? 1 : length - zeros;
        if (value > 0 && digits >= shortest && digits <= length)
            return QString::number(value + 1).rightJustified(length, QLatin1Char('0'));
    }
    return OrganisationMark + QStringLiteral("000001").right(width);
}

QString NextNumericCode(db::Connection& connection, const QString& tableName, const QString& fieldName, int width)
{
    // Among digit strings of one length, text order and numeric order agree, so Max needs no cast
    // here.
    const db::Value highest = firstValue(connection, QStringLiteral("select Max(%1) from %2 where len(%1)=%3 and IsNumeric(%1)=1")
                                             .arg(fieldName, tableName, QString::number(width)));
    const QString text = highest.toString().trimmed();
    if (highest.isNull() || text.isEmpty())
        return QString(qMax(width - 1, 0), QLatin1Char('0')) + QLatin1Char('1');
    // With width 3, "041" gives 42, padded to "042".
    return QString::number(text.toLongLong() + 1).rightJustified(width, QLatin1Char('0'));
}

std::int64_t MaxOfField(db::Connection& connection, const QString& tableName, const QString& fieldName)
{
    return firstValue(connection, QStringLiteral("Select Max(") + fieldName + QStringLiteral(") As MField From ") + tableName)
        .toInt();
}

void EnsureOrganisationMark(db::Connection& connection)
{
    if (!OrganisationMark.isEmpty())
        return;
    const QString code = firstValue(connection, QStringLiteral("Select OrganCode From JBOrgan")).toString();
    if (!code.isEmpty()) {
        OrganisationMark = code;
    } else {
        OrganisationMark = DefaultMark;
        db::Parameters params;
        params.set(QStringLiteral("Mark"), OrganisationMark);
        connection.execute(
            QStringLiteral("Insert Into JBOrgan(OrganNO,OrganCode,OrganName )Values('001',:Mark,'Korva')"), &params);
    }
    // Both branches end here, so the registry copy gets the mark whether it was found or newly
    // made.
    db::Parameters params;
    params.set(QStringLiteral("Mark"), OrganisationMark);
    params.set(QStringLiteral("AccountNo"), CurrentAccountNo);
    connection.execute(QStringLiteral("Update  MSDB.dbo.AccountInfo Set OrgDptNo=:Mark Where AccountNo=:AccountNo"),
                       &params);
}

void FollowAccountOrganisationMark(db::Connection& connection)
{
    const QString code = firstValue(connection, QStringLiteral("Select OrganCode From JBOrgan")).toString();
    if (code.isEmpty())
        return;   // EnsureOrganisationMark gives the account one
    // Set before the registry is touched, so a failed update below still leaves the account's own
    // mark in force.
    OrganisationMark = code;
    db::Parameters params;
    params.set(QStringLiteral("AccountNo"), CurrentAccountNo);
    const QString registered =
        firstValue(connection, QStringLiteral("Select IsNull(OrgDptNo,'') From MSDB.dbo.AccountInfo Where AccountNo=:AccountNo"),
                   &params)
            .toString();
    if (registered == code)
        return;
    params.set(QStringLiteral("Mark"), code);
    try {
        connection.execute(QStringLiteral("Update  MSDB.dbo.AccountInfo Set OrgDptNo=:Mark Where AccountNo=:AccountNo"),
                           &params);
    } catch (const db::Error&) {
        // The registry is busy: it follows at the next choice; the mark in
        // force is the account's already.
    }
}

} // namespace common
