// Values a statement binds for a numeric column run without the column's
// stored form only where that form would give the value itself.

#include "platform/db/Connection.h"
#include "platform/db/tsql/Translator.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>

namespace {

using db::Value;
using db::tsql::CatalogColumn;

CatalogColumn numeric(int scale)
{
    CatalogColumn col;
    col.type = QStringLiteral("numeric");
    col.precision = 18;
    col.scale = scale;
    return col;
}

// Every value taken as stored as given is what SQLite's round() makes of it,
// to the bit: the decimals people write, ties, negative values, values of
// more places than the scale, and large ones.
TEST(StoredForm, ValuesTakenAsGivenAreWhatTheFormWouldStore)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT round(?1, ?2)", -1, &st, nullptr), SQLITE_OK);
    std::mt19937_64 random(20240315);
    std::uniform_int_distribution<std::int64_t> digits(-999999999999LL, 999999999999LL);
    std::uniform_int_distribution<int> places(0, 8), scales(0, 6);
    const double powers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    int asGiven = 0;
    for (int i = 0; i < 200000; ++i) {
        const double x = i % 7 == 0 ? std::ldexp(double(digits(random)), -places(random) * 3)   // binary fractions
                                    : double(digits(random)) / powers[places(random)];
        const int scale = scales(random);
        if (!db::tsql::isStoredAsGiven(numeric(scale), Value(x)))
            continue;
        ++asGiven;
        sqlite3_bind_double(st, 1, x);
        sqlite3_bind_int(st, 2, scale);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        const double rounded = sqlite3_column_double(st, 0);
        sqlite3_reset(st);
        ASSERT_EQ(std::memcmp(&rounded, &x, sizeof x), 0) << x << " at scale " << scale << " rounds to " << rounded;
    }
    EXPECT_GT(asGiven, 50000) << "the usual values are taken as given";
    sqlite3_finalize(st);
    sqlite3_close(db);

    struct Case { Value value; int scale; bool asGiven; };
    const std::vector<Case> cases = {
        {Value(1.25), 2, true},         {Value(1.25), 1, false},   {Value(0.1), 1, true},
        {Value(1.23456), 2, false},     {Value(std::int64_t(7)), 0, true},
        {Value(std::numeric_limits<std::int64_t>::min()), 2, false},
        {Value(), 2, true},             {Value(QStringLiteral("1.5")), 2, false},
        {Value(1e300), 2, false},       {Value(999999999999.99), 2, true},
        {Value(1e16), 2, false},        {Value(std::int64_t(10000000000000000)), 2, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value.toString().toStdString());
        EXPECT_EQ(db::tsql::isStoredAsGiven(numeric(k.scale), k.value), k.asGiven);
    }
    // No numeric column holds these: refused here, since SQLite would bind NaN as NULL.
    for (const double never : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        try {
            db::tsql::isStoredAsGiven(numeric(2), Value(never));
            ADD_FAILURE() << never << " taken";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.nativeError(), 8115);
        }
    }
    CatalogColumn date;
    date.type = QStringLiteral("datetime");
    EXPECT_FALSE(db::tsql::isStoredAsGiven(date, Value(QStringLiteral("2024-03-05"))));
}

} // namespace
