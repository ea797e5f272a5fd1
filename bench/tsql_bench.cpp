// Cost of the T-SQL translator: a cached statement, an uncached 2 KB SELECT,
// and a typical list query end to end against SQLite running the translated
// text directly. Goals: cached <= 2 us, uncached 2 KB <= 100 us, end to end
// within 5 % of raw SQLite.

#include "platform/db/tsql/Translator.h"

#include <QDateTime>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using namespace db::tsql;

const QString kListQuery = QStringLiteral(
    "Select a.OrderNo, a.OrderDate, a.SupplierNo, b.SupplierName, IsNull(a.Amount,0) As Amount, "
    "Convert(varchar(10),a.OrderDate,120) As DateText, Case IsNull(a.CheckFlag,0) When 1 Then '已审核' Else '未审核' End As State "
    "From CKJHCheck a Left Join JBSupplier b On a.SupplierNo=b.SupplierNo "
    "Where DateDiff(day,a.OrderDate,'2024-01-01')<=0 And DateDiff(day,a.OrderDate,'2024-12-31')>=0 And IsNull(a.RedFlag,0)=0 "
    "Order By a.OrderNo");

QString twoKilobyteSelect()
{
    QString sql = QStringLiteral("Select a.OrderNo, a.OrderDate, b.SupplierName");
    int i = 0;
    while (sql.size() < 1700)
        sql += QStringLiteral(", IsNull(a.Amount%1,0)+IsNull(a.Tax%1,0) As Total%1, Convert(numeric(18,2),a.Price%1) As P%1").arg(++i);
    sql += QStringLiteral(" From CKJHCheck a Left Join JBSupplier b On a.SupplierNo=b.SupplierNo "
                          "Where DateDiff(day,a.OrderDate,'2024-01-01')<=0 And a.OrderNo Like 'R%' And IsNull(a.CheckFlag,0)=1 "
                          "Order By a.OrderNo Desc");
    return sql;
}

void BM_TranslateCached(benchmark::State& state)
{
    translate(kListQuery, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(translate(kListQuery, nullptr));
}
BENCHMARK(BM_TranslateCached);

void BM_TranslateUncached2KB(benchmark::State& state)
{
    const QString sql = twoKilobyteSelect();
    state.SetLabel(QStringLiteral("%1 chars").arg(sql.size()).toStdString());
    for (auto _ : state) {
        clearTranslationCache();
        benchmark::DoNotOptimize(translate(sql, nullptr));
    }
}
BENCHMARK(BM_TranslateUncached2KB);

struct ListDatabase {
    sqlite3* db = nullptr;
    ListDatabase()
    {
        sqlite3_open(":memory:", &db);
        registerFunctions(db, [] { return QDateTime(QDate(2024, 6, 1), QTime(9, 0)); });
        sqlite3_exec(db,
                     "CREATE TABLE CKJHCheck(OrderNo TEXT COLLATE TSQLCI PRIMARY KEY, OrderDate TEXT, SupplierNo TEXT COLLATE TSQLCI,"
                     " Amount REAL, CheckFlag INTEGER, RedFlag INTEGER);"
                     "CREATE TABLE JBSupplier(SupplierNo TEXT COLLATE TSQLCI PRIMARY KEY, SupplierName TEXT COLLATE TSQLCI);",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < 2000; ++i) {
            const QString row = QStringLiteral("INSERT INTO CKJHCheck VALUES('R%1','2024-%2-%3','S%4',%5,%6,0)")
                                    .arg(i, 5, 10, QLatin1Char('0'))
                                    .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                                    .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                                    .arg(i % 50)
                                    .arg(i * 1.5)
                                    .arg(i % 2);
            sqlite3_exec(db, row.toUtf8().constData(), nullptr, nullptr, nullptr);
        }
        for (int i = 0; i < 50; ++i)
            sqlite3_exec(db, QStringLiteral("INSERT INTO JBSupplier VALUES('S%1','Supplier %1')").arg(i).toUtf8().constData(),
                         nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~ListDatabase() { sqlite3_close(db); }
    std::int64_t run(const std::string& sql) const
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        std::int64_t n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++n;
        }
        sqlite3_finalize(st);
        return n;
    }
};

void BM_ListQueryRawSqlite(benchmark::State& state)
{
    ListDatabase data;
    const std::string sql = translate(kListQuery, nullptr)->steps.at(0).sql.sql;
    for (auto _ : state)
        benchmark::DoNotOptimize(data.run(sql));
}
BENCHMARK(BM_ListQueryRawSqlite)->Unit(benchmark::kMicrosecond);

void BM_ListQueryTranslated(benchmark::State& state)
{
    ListDatabase data;
    for (auto _ : state) {
        const auto batch = translate(kListQuery, nullptr);
        benchmark::DoNotOptimize(data.run(batch->steps.at(0).sql.sql));
    }
}
BENCHMARK(BM_ListQueryTranslated)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
