#pragma once
// A long list of values sent as an In list of named parameters, a batch at a
// time: the values never become SQL text.

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <algorithm>

namespace db {

// Sets values[first, first + count) as the parameters G0, G1, … of params
// and returns the list's text, ":G0,:G1,…".
inline QString inListParameters(Parameters& params, const QStringList& values, qsizetype first, qsizetype count)
{
    QStringList marks;
    const qsizetype end = std::min(first + count, values.size());
    for (qsizetype i = first; i < end; ++i) {
        const QString name = QStringLiteral("G%1").arg(i - first);
        params.set(name, values[i]);
        marks << QLatin1Char(':') + name;
    }
    return marks.join(QLatin1Char(','));
}

} // namespace db
