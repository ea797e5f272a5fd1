#pragma once
// What a benchmark produced, checked after its timed loop on both sides
// alike: the figures the work must leave in the account (stock, balances,
// progress, counts, sums) against the same wanted figures, so that a side
// that did less, or other work, fails instead of looking fast. The figures
// are read through the layer on either back end, untimed.

#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <benchmark/benchmark.h>
#include <QString>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The first row of a statement's first result, each column as a number
// (empty when the statement gave no row).
inline std::vector<double> numbers(db::Connection& connection, const QString& tsql)
{
    std::vector<double> out;
    if (const auto result = db::query(connection, tsql); result && !result->rows.empty())
        for (const db::Value& v : result->rows.front())
            out.push_back(v.toDouble());
    return out;
}

inline double number(db::Connection& connection, const QString& tsql)
{
    const std::vector<double> row = numbers(connection, tsql);
    return row.empty() ? std::numeric_limits<double>::quiet_NaN() : row.front();
}

// Fails the benchmark with the figure that differs (relative tolerance, at
// least an absolute one of the same size); true when it is as wanted.
inline bool expect(benchmark::State& state, const QString& what, double got, double wanted, double tolerance = 1e-6)
{
    if (std::fabs(got - wanted) <= tolerance * std::max(1.0, std::fabs(wanted)))
        return true;
    static thread_local std::string message;
    message = QStringLiteral("%1: %2, wanted %3").arg(what).arg(got, 0, 'g', 12).arg(wanted, 0, 'g', 12).toStdString();
    state.SkipWithError(message.c_str());
    return false;
}

// The columns of a statement's first row against their wanted figures, in
// order, each named for the message.
inline bool expectRow(benchmark::State& state, db::Connection& connection, const QString& tsql,
                      std::initializer_list<std::pair<const char*, double>> wanted, double tolerance = 1e-6)
{
    const std::vector<double> row = numbers(connection, tsql);
    std::size_t i = 0;
    for (const auto& [name, value] : wanted) {
        const double got = i < row.size() ? row[i] : std::numeric_limits<double>::quiet_NaN();
        if (!expect(state, QString::fromUtf8(name), got, value, tolerance))
            return false;
        ++i;
    }
    return true;
}

} // namespace bench
