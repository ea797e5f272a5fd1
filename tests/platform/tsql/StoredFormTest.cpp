// Values a statement binds for a numeric column run without the column's
// stored form only where that form would give the value itself.

#include "TsqlFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/tsql/Translator.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>
#include <string>
#include <variant>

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
    EXPECT_GT(asGiven, 40000) << "the usual values are taken as given";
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
        // round() reads this back a unit of the last place off
        {Value(-349631.766936), 6, false},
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

// A numeric column's stored form names its value once, without formatting
// the usual numbers, and stores what rounding the value through SQLite's
// round() after reading text as float stored, to the bit: every kind of
// value, numbers of more places than the scale, ties, text, blank text,
// negative zero, values past the column's range and text that is no number
// (the same error).
TEST(StoredForm, NumericFormStoresWhatRoundingThroughSqliteStored)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    db::tsql::registerFunctions(db, [] { return QDateTime(); });
    const auto prepare = [db](const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        return st;
    };
    std::vector<sqlite3_stmt*> forms[2];
    for (int scale = 0; scale <= 6; ++scale) {
        CatalogColumn col = numeric(scale);
        col.precision = 16;
        const std::string s = std::to_string(scale), limit = std::to_string(16 - scale);
        forms[0].push_back(prepare("SELECT tsql_numeric(round(CASE WHEN typeof(?1)='text' THEN tsql_convert('float',?1) ELSE ?1 END,"
                                   + s + "),1e" + limit + ",0)"));
        forms[1].push_back(prepare("SELECT " + db::tsql::storedForm(col, QStringLiteral("?1")).toStdString()));
    }
    EXPECT_EQ(db::tsql::storedForm(numeric(2), QStringLiteral("(SELECT 1)")).count(QStringLiteral("(SELECT 1)")), 1);

    using Input = std::variant<std::monostate, std::int64_t, double, std::string>;
    const auto bind = [](sqlite3_stmt* st, const Input& in) {
        if (const auto* i = std::get_if<std::int64_t>(&in)) sqlite3_bind_int64(st, 1, *i);
        else if (const auto* d = std::get_if<double>(&in)) sqlite3_bind_double(st, 1, *d);
        else if (const auto* t = std::get_if<std::string>(&in)) sqlite3_bind_text(st, 1, t->data(), int(t->size()), SQLITE_TRANSIENT);
        else sqlite3_bind_null(st, 1);
    };
    // what a statement gives: the type, the value's bytes or text, or the error
    const auto run = [&](sqlite3_stmt* st, const Input& in) {
        bind(st, in);
        std::string out;
        if (sqlite3_step(st) == SQLITE_ROW) {
            const int type = sqlite3_column_type(st, 0);
            out = std::to_string(type) + ':';
            if (type == SQLITE_FLOAT) {
                const double d = sqlite3_column_double(st, 0);
                out.append(reinterpret_cast<const char*>(&d), sizeof d);
            } else if (type != SQLITE_NULL) {
                out += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            }
        } else {
            out = std::string("error:") + sqlite3_errmsg(db);
        }
        sqlite3_reset(st);
        return out;
    };

    std::vector<Input> inputs = {Input{}, std::int64_t(0), std::int64_t(-7), std::int64_t(123456789012), -0.0, 0.5, -0.5,
                                 2.675, 1.005, -1.005, 0.1 + 0.2, 1.0, -123456789012345.0, 4503599627370495.0, 1e-9, 99999999999.99995, 1e15, 1e20, -1e20, 4503599627370497.0,
                                 std::string("1.25"), std::string(" 2 "), std::string(""), std::string("  "),
                                 std::string("-0.00005"), std::string("1e3"), std::string("abc"), std::string("12,5")};
    std::mt19937_64 random(20261214);
    std::uniform_int_distribution<std::int64_t> digits(-9999999999999LL, 9999999999999LL);
    std::uniform_int_distribution<int> places(0, 8);
    const double powers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    for (int i = 0; i < 20000; ++i) {
        const double x = double(digits(random)) / powers[places(random)];
        inputs.push_back(i % 5 == 0 ? Input{x * 1.1} : i % 11 == 0 ? Input{std::to_string(x)} : Input{x});
    }
    const auto describe = [](const Input& in) {
        if (const auto* i = std::get_if<std::int64_t>(&in)) return std::to_string(*i);
        if (const auto* d = std::get_if<double>(&in)) {
            char text[40];
            std::snprintf(text, sizeof text, "%.17g", *d);
            return std::string(text);
        }
        if (const auto* t = std::get_if<std::string>(&in)) return "'" + *t + "'";
        return std::string("NULL");
    };
    for (const Input& in : inputs)
        for (std::size_t scale = 0; scale < forms[0].size(); ++scale)
            ASSERT_EQ(run(forms[1][scale], in), run(forms[0][scale], in)) << "input " << describe(in) << " at scale " << scale;

    for (auto& statements : forms)
        for (sqlite3_stmt* st : statements)
            sqlite3_finalize(st);
    sqlite3_close(db);
}

} // namespace

namespace {

// Text written to a numeric column is still read as a number, or refused,
// whatever the value's expression: a text column, a subquery over one.
TEST(StoredForm, TextAssignedToANumericColumnIsReadAsANumber)
{
    tsqltest::TsqlFixture fx;
    fx.run(QStringLiteral("Create Table #T (Id int, Txt varchar(20), Amount numeric(18,2))"));
    fx.run(QStringLiteral("Insert Into #T(Id,Txt) Values(1,'1.257') Insert Into #T(Id,Txt) Values(2,' 3 ') "
                          "Insert Into #T(Id,Txt) Values(3,'')"));
    fx.run(QStringLiteral("Update #T Set Amount=Txt"));
    EXPECT_EQ(fx.rows(QStringLiteral("Select Id, Amount From #T Order By Id")), QStringLiteral("1|1.26;2|3;3|0"));
    fx.run(QStringLiteral("Update #T Set Amount=(Select Txt From #T b Where b.Id=1)+'0' Where Id=2"));
    EXPECT_EQ(fx.rows(QStringLiteral("Select Amount From #T Where Id=2")), QStringLiteral("1.26"));
    // expressions in VALUES, several rows, a parameter among them
    fx.run(QStringLiteral("Insert Into #T(Id,Amount) Values(5,'1.257'+'0'),(6,3*1.0049),(7,:P)"),
           {{QStringLiteral("P"), db::Value(QStringLiteral(" 2.005 "))}});
    EXPECT_EQ(fx.rows(QStringLiteral("Select Id, Amount From #T Where Id>4 Order By Id")), QStringLiteral("5|1.26;6|3.01;7|2.01"));
    fx.run(QStringLiteral("Insert Into #T(Id,Txt) Values(4,'abc')"));
    try {
        fx.run(QStringLiteral("Update #T Set Amount=Txt Where Id=4"));
        ADD_FAILURE() << "text that is no number stored";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("在将 varchar 值 'abc' 转换成数据类型 float 时失败。"))) << e.message().toStdString();
    }
}

} // namespace
