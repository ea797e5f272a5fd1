#pragma once
// A data set's field read or written by name only when the set has it: what
// the shop-floor windows do with their masters' step columns.

#include "platform/db/DataSet.h"

#include <QString>

namespace shopfloor::fields {

inline QString textOf(db::DataSet& set, const QString& field)
{
    const db::Field f = set.findField(field);
    return f.isValid() ? f.asString().trimmed() : QString();
}

inline double numberOf(db::DataSet& set, const QString& field)
{
    const db::Field f = set.findField(field);
    return f.isValid() ? f.asFloat() : 0;
}

inline void setIf(db::DataSet& set, const QString& field, const db::Value& value)
{
    if (db::Field f = set.findField(field); f.isValid())
        f.setValue(value);
}

} // namespace shopfloor::fields
