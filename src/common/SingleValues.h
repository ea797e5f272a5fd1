#pragma once
// Reading, testing and adding to one value of a table. Table, field and
// condition texts come from the program; the looked-up values are bound.

#include <QString>

namespace db { class Connection; }

namespace common {

// The resultField of the first row whose keyField equals keyValue (as text); empty when none.
QString LookupValue(db::Connection& connection, const QString& tableName, const QString& keyField,
                    const QString& resultField, const QString& keyValue);

// True when a row's fieldName equals value (as text).
bool RecordExists(db::Connection& connection, const QString& tableName, const QString& fieldName, const QString& value);

// Adds amount (add true) or takes it away (add false) from the field of the
// rows the condition selects; a null field counts as 0.
void AddToField(db::Connection& connection, const QString& tableName, const QString& fieldName, const QString& where,
                bool add, double amount);

} // namespace common
