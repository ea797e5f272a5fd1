/*
 * Composes small one-table statements in which table and field names are joined in as text, while
 * looked-up values are bound as parameters.
 */
#include "common/SingleValues.h"

#include "platform/db/DataSet.h"

namespace common {

QString LookupValue(db::Connection& connection, const QString& tableName, const QString& keyField,
                    const QString& resultField, const QString& keyValue)
{
    db::DataSet query(&connection);
    query.setLockType(db::LockType::ReadOnly);
    query.setCommandText(
        QStringLiteral("select %1 from %2 where %3=:ParaValue").arg(resultField, tableName, keyField));
    query.parameters().set(QStringLiteral("ParaValue"), keyValue);
    query.open();
    // An empty result can also mean that the row exists with an empty value; RecordExists tells
    // the two apart.
    return query.isEmpty() ? QString() : query.field(0).asString();
}

bool RecordExists(db::Connection& connection, const QString& tableName, const QString& fieldName,
                  const QString& value)
{
    db::DataSet query(&connection);
    query.setLockType(db::LockType::ReadOnly);
    query.setCommandText(QStringLiteral("Select* From ") + tableName + QStringLiteral(" where ") + fieldName
                         + QStringLiteral("=:Value"));
    query.parameters().set(QStringLiteral("Value"), value);
    query.open();
    return !query.isEmpty();
}

void AddToField(db::Connection& connection, const QString& tableName, const QString& fieldName, const QString& where,
                bool add, double amount)
{
    const double signedAmount = add ? amount : -amount;
    // A plain decimal number (no exponent), as the statement expects.
    QString number = QString::number(signedAmount, 'f', 10);
    if (number.contains(QLatin1Char('.'))) {
        // Subtracting 2.5 gives "-2.5000000000" and then "-2.5"; adding 100 gives
        // "100.0000000000", then "100." and "100". Stripping stops at the point, so the zeros of
        // the whole number stay.
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(QLatin1Char('.')))
            number.chop(1);
    }
    // The server does the sum in one statement, so no value is read beforehand that could be stale
    // by the time it is written. The condition must not be empty, since it follows a fixed
    // "Where".
    connection.execute(QStringLiteral("Update ") + tableName + QStringLiteral(" Set ") + fieldName
                               + QStringLiteral(" =IsNull(") + fieldName + QStringLiteral(",0) + ") + number
                               + QStringLiteral("  ") + QStringLiteral(" Where ") + where);
}

} // namespace common
