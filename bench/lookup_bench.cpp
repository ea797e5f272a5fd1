// Lookups on a real account with 100,000 goods: a lookup by code that finds
// its goods (the caller's data set opened on it), and the goods picker from
// its creation to its first screen painted, preset with typed text as a
// lookup that missed opens it and with no text at all; the picker with typed
// text again over 1,000,000 goods. The typed text goes through the goods'
// search index (a trigram index the layer keeps in step with JBGoods).
//
// The account is one an earlier process wrote (the first process fills it
// and keeps it, bench::keptDatabase), opened with its file out of the
// operating system's cache: a first run in a fresh process reads it from
// the disk. The picker's statement alone is measured as well as the window:
// the layer's statement beside the plain one.
//
// The plain side runs the same queries as hand-written statements on a
// connection of SQLite's own (bench::PlainSqlite), prepared once and reused:
// the picker's contains-search as a plain program would best write it, one
// MATCH over the code and the name in an FTS5 trigram table (the account's
// own: the same table such a program would make), and as SQLite's built-in
// LIKE scanning the goods, the reference without an index.
//
// On PostgreSQL (BENCH_BACKEND=postgres) the plain side is libpq's, prepared
// once: the lookup by code; the picker's search as a scan of lower-cased
// LIKE (what the layer sends there), and through trigram (pg_trgm) indexes
// over the lower-cased code and name, which a plain program there would
// make: on a copy of the goods (JBGoodsPlain), so the layer's statement
// does not find them.

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "PlainPostgres.h"
#include "masterdata/goods/GoodsLookup.h"
#include "masterdata/lookups/SelectGoods.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/DataGrid.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QDialog>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace {

constexpr int rowCount = 100000;
constexpr int millionRows = 1000000;

using bench::check;

// An account with `rows` goods in five categories, coded G and six digits
// (seven for a million).
void fillGoods(testing_support::AccountFixture& account, int rows)
{
    for (int t = 1; t <= 5; ++t)
        account.exec(QStringLiteral("Insert Into JBGoodsType(GoodsTypeNo,GoodsTypeCode,GoodsTypeName,ParentNo,AutoCode) "
                                    "Values('1111000%1','00%1','类别%1','0','1111000%1')").arg(t));
    const int digits = rows > rowCount ? 7 : 6;
    if (bench::onPostgres()) {
        bench::PlainPg pg(account.connection());
        const std::string width = std::to_string(digits);
        pg.exec("INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,GoodsTypeNo,Model,BaseUnit,BRefPrice,SRefPrice,BarCode,"
                "StopFlag) SELECT '1111'||lpad(r::text," + width + ",'0'), 'G'||lpad(r::text," + width + ",'0'), "
                "'不锈钢六角螺栓', '1111000'||(r%5+1), 'M8x30-'||(r%97), '个', 0.35+r%7, 1.2+r%11, "
                "'690'||lpad(r::text,10,'0'), 0 FROM generate_series(1," + std::to_string(rows) + ") r");
        pg.exec("CREATE TABLE JBGoodsPlain (LIKE JBGoods INCLUDING DEFAULTS INCLUDING INDEXES)");
        pg.exec("INSERT INTO JBGoodsPlain SELECT * FROM JBGoods");
        for (const char* column : {"GoodsCode", "GoodsName"})
            pg.exec(std::string("CREATE INDEX ON JBGoodsPlain USING gin (lower(") + column
                    + "::text COLLATE \"default\") gin_trgm_ops)");
        pg.exec("ANALYZE");
        return;
    }
    sqlite3* h = account.connection().handle();
    const QByteArray name = QStringLiteral("不锈钢六角螺栓").toUtf8();
    const QByteArray unit = QStringLiteral("个").toUtf8();
    check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(h,
                             "INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,GoodsTypeNo,Model,BaseUnit,BRefPrice,"
                             "SRefPrice,BarCode,StopFlag) VALUES(?,?,?,?,?,?,?,?,?,0)",
                             -1, &s, nullptr),
          h);
    for (int r = 1; r <= rows; ++r) {
        const QByteArray key = "1111" + QByteArray::number(r).rightJustified(digits, '0');
        const QByteArray code = "G" + QByteArray::number(r).rightJustified(digits, '0');
        const QByteArray type = "1111000" + QByteArray::number(r % 5 + 1);
        const QByteArray model = "M8x30-" + QByteArray::number(r % 97);
        const QByteArray barcode = "690" + QByteArray::number(r).rightJustified(10, '0');
        sqlite3_bind_text(s, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, name.constData(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 4, type.constData(), int(type.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 5, model.constData(), int(model.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 6, unit.constData(), int(unit.size()), SQLITE_STATIC);
        sqlite3_bind_double(s, 7, 0.35 + r % 7);
        sqlite3_bind_double(s, 8, 1.2 + r % 11);
        sqlite3_bind_text(s, 9, barcode.constData(), int(barcode.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(s), h);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
}

// The account of `rows` goods an earlier process wrote (the first process
// fills it), its file out of the operating system's cache.
template <int rows>
struct KeptAccount {
    testing_support::AccountFixture account;
    bool existed = bench::keptDatabase(account.connection(), QStringLiteral("lookup-goods-%1-1").arg(rows),
                                       [this] { fillGoods(account, rows); });
};
struct Account : bench::Held<Account>, KeptAccount<rowCount> {};
struct MillionAccount : bench::Held<MillionAccount>, KeptAccount<millionRows> {};

// Whether the account the benchmark ran on was written by another process.
template <class Fixture>
void reportAccount(benchmark::State& state)
{
    state.counters["existing_account"] = Fixture::instance().existed;
}

// The one account of the two that the benchmark runs on: the shared
// connection of the program serves one account at a time.
template <class Fixture>
Fixture& only()
{
    if constexpr (std::is_same_v<Fixture, Account>)
        MillionAccount::release();
    else
        Account::release();
    return Fixture::instance();
}

// ---- Lookup by code ------------------------------------------------------------------

void lookupByCode(benchmark::State& state)
{
    only<Account>();
    int n = 0;
    for (auto _ : state) {
        const QString code = QStringLiteral("G") + QString::number(1 + (n++ * 7919) % rowCount).rightJustified(6, QLatin1Char('0'));
        db::DataSet rows;
        if (!goods::LookupGoods(only<Account>().account.connection(), QStringLiteral("GoodsCode"), code, QString(), rows) || rows.recordCount() != 1) {
            state.SkipWithError("the goods was not found");
            break;
        }
        benchmark::DoNotOptimize(rows.fieldByName(QStringLiteral("GoodsName")).asString());
    }
}

[[maybe_unused]] const bool lookupByCodeRegistered = bench::firstInProcessAndWarm("BM_LookupGoodsByCode", lookupByCode);

// The same query prepared once, bound and stepped for every lookup, on a
// connection of SQLite's own.
void BM_PlainSqliteByCode(benchmark::State& state)
{
    bench::PlainSqlite plain(only<Account>().account.connection().handle());
    sqlite3* h = plain.handle();
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(h, "SELECT * FROM JBGoods a WHERE a.StopFlag=0 AND a.GoodsCode=?", -1, &s, nullptr), h);
    int n = 0;
    for (auto _ : state) {
        const QByteArray code = "G" + QByteArray::number(1 + (n++ * 7919) % rowCount).rightJustified(6, '0');
        sqlite3_bind_text(s, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        std::vector<QString> cells;
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                cells.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))));
        sqlite3_reset(s);
        benchmark::DoNotOptimize(cells.data());
    }
    sqlite3_finalize(s);
}
const auto milliseconds = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); };
[[maybe_unused]] const bool plainByCodeRegistered =
    bench::registerOn(bench::Backend::Sqlite, "BM_PlainSqliteByCode", BM_PlainSqliteByCode, milliseconds);

void BM_PlainPgByCode(benchmark::State& state)
{
    bench::PlainPg pg(only<Account>().account.connection());
    pg.prepare("byCode", "SELECT * FROM JBGoods a WHERE a.StopFlag=0 AND a.GoodsCode=$1");
    int n = 0;
    for (auto _ : state) {
        const QByteArray code = "G" + QByteArray::number(1 + (n++ * 7919) % rowCount).rightJustified(6, '0');
        const char* values[] = {code.constData()};
        PGresult* r = PQexecPrepared(pg.handle(), "byCode", 1, values, nullptr, nullptr, 0);
        std::vector<QString> cells;
        for (int row = 0; row < PQntuples(r); ++row)
            for (int c = 0; c < PQnfields(r); ++c)
                cells.push_back(QString::fromUtf8(PQgetvalue(r, row, c), PQgetlength(r, row, c)));
        const bool found = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
        PQclear(r);
        if (!found) {
            state.SkipWithError("the goods was not found");
            break;
        }
        benchmark::DoNotOptimize(cells.data());
    }
}
[[maybe_unused]] const bool plainPgByCodeRegistered =
    bench::registerOn(bench::Backend::Postgres, "BM_PlainPgByCode", BM_PlainPgByCode, milliseconds);

// ---- The goods picker's first screen -------------------------------------------------

// Creation to first screen painted; the picker closes outside the timing.
template <class Fixture>
void openPicker(benchmark::State& state, const QString& text, int expectedRows)
{
    only<Fixture>();
    for (auto _ : state) {
        auto owner = std::make_unique<QWidget>();
        auto picker = std::make_unique<masterdata::TfrmSelectGoods>(owner.get());
        picker->CodeText = text;
        picker->NameText = text;
        int listed = -1;
        testing_support::ScriptedDialogs script;
        script.modal([&](QDialog& frame) {
            frame.show();
            benchmark::DoNotOptimize(frame.grab());
            state.PauseTiming();
            listed = picker->dtsSelect->recordCount();
            return 0;
        });
        picker->ShowModal();
        picker.reset();
        owner.reset();
        if (expectedRows >= 0 && listed != expectedRows) {
            state.SkipWithError("the picker lists other rows");
            break;
        }
        state.ResumeTiming();
    }
    reportAccount<Fixture>(state);
}

void openPickerWithTypedText(benchmark::State& state)
{
    openPicker<Account>(state, QStringLiteral("G09999"), 10);
}
[[maybe_unused]] const bool typedTextRegistered = bench::firstInProcessAndWarm("BM_GoodsPickerTypedText", openPickerWithTypedText);


void BM_GoodsPickerAllGoods_Warm(benchmark::State& state)
{
    openPicker<Account>(state, QString(), rowCount);
}
BENCHMARK(BM_GoodsPickerAllGoods_Warm)->Unit(benchmark::kMillisecond);

// The picker's query written by hand: the goods whose code or name contains
// the text, with their category, the first screen's worth of rows, on a
// connection of SQLite's own. `where` finds them; ?1 is the text.
void plainPickerFirstScreen(benchmark::State& state, sqlite3* layerHandle, const char* where, const QByteArray& bound)
{
    bench::PlainSqlite plain(layerHandle);
    sqlite3* h = plain.handle();
    sqlite3_stmt* s = nullptr;
    const std::string sql = std::string("SELECT a.GoodsNo,a.GoodsCode,a.GoodsName,a.GoodsTypeNo,a.BarCode,a.Model,a.BaseUnit,"
                                        "a.BRefPrice,a.SRefPrice,a.StopFlag,b.GoodsTypeName,b.AutoCode FROM JBGoods a "
                                        "LEFT JOIN JBGoodsType b ON a.GoodsTypeNo=b.GoodsTypeNo WHERE a.StopFlag=0 AND ")
                            + where;
    check(sqlite3_prepare_v2(h, sql.c_str(), -1, &s, nullptr), h);
    int listed = 0;
    for (auto _ : state) {
        sqlite3_bind_text(s, 1, bound.constData(), int(bound.size()), SQLITE_STATIC);
        std::vector<QString> cells;
        int rows = 0;
        while (rows < 40 && sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < 12; ++c)
                cells.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))));
            ++rows;
        }
        sqlite3_reset(s);
        listed = rows;
        benchmark::DoNotOptimize(cells.data());
    }
    sqlite3_finalize(s);
    if (listed != 10)
        state.SkipWithError("the plain query lists other rows");
}

// SQLite's built-in LIKE over every goods.
constexpr const char* plainLike = "(a.GoodsCode LIKE ?1 OR a.GoodsName LIKE ?1)";
// One MATCH of the text as a phrase in either column of the trigram table.
constexpr const char* plainTrigram = "a.rowid IN (SELECT rowid FROM __fts_JBGoods WHERE __fts_JBGoods MATCH ?1)";

void BM_PlainSqlitePickerFirstScreen(benchmark::State& state)
{
    plainPickerFirstScreen(state, only<Account>().account.connection().handle(), plainLike, "%G09999%");
}
[[maybe_unused]] const bool plainPickerRegistered = bench::registerOn(
    bench::Backend::Sqlite, "BM_PlainSqlitePickerFirstScreen", BM_PlainSqlitePickerFirstScreen, milliseconds);

void plainTrigramPicker(benchmark::State& state)
{
    plainPickerFirstScreen(state, only<Account>().account.connection().handle(), plainTrigram,
                           "{GoodsCode GoodsName}: \"G09999\"");
    reportAccount<Account>(state);
}

// The picker's query through libpq on `table`, its first screen (LIMIT 40)
// read as text: the goods whose lower-cased code or name is LIKE $1.
void plainPgPickerFirstScreen(benchmark::State& state, db::Connection& layer, const char* table, const QByteArray& bound)
{
    bench::PlainPg pg(layer);
    // planned for each text, as the index needs: a generic plan of `LIKE $1`
    // knows no pattern and scans
    pg.exec("SET plan_cache_mode = force_custom_plan");
    const std::string sql = std::string("SELECT a.GoodsNo,a.GoodsCode,a.GoodsName,a.GoodsTypeNo,a.BarCode,a.Model,a.BaseUnit,"
                                        "a.BRefPrice,a.SRefPrice,a.StopFlag,b.GoodsTypeName,b.AutoCode FROM ")
                            + table + " a LEFT JOIN JBGoodsType b ON a.GoodsTypeNo=b.GoodsTypeNo WHERE a.StopFlag=0 AND "
                              "(lower(a.GoodsCode::text COLLATE \"default\") LIKE $1 "
                              "OR lower(a.GoodsName::text COLLATE \"default\") LIKE $1) LIMIT 40";
    pg.prepare("picker", sql.c_str());
    const QByteArray lowered = bound.toLower();
    const char* values[] = {lowered.constData()};
    int listed = 0;
    for (auto _ : state) {
        PGresult* r = PQexecPrepared(pg.handle(), "picker", 1, values, nullptr, nullptr, 0);
        listed = PQresultStatus(r) == PGRES_TUPLES_OK ? PQntuples(r) : -1;
        std::vector<QString> cells;
        for (int row = 0; row < listed; ++row)
            for (int c = 0; c < 12; ++c)
                cells.push_back(QString::fromUtf8(PQgetvalue(r, row, c), PQgetlength(r, row, c)));
        PQclear(r);
        benchmark::DoNotOptimize(cells.data());
    }
    if (listed != 10)
        state.SkipWithError("the plain query lists other rows");
}

void BM_PlainPgPickerFirstScreen(benchmark::State& state)
{
    plainPgPickerFirstScreen(state, only<Account>().account.connection(), "JBGoods", "%G09999%");
}
[[maybe_unused]] const bool plainPgPickerRegistered = bench::registerOn(
    bench::Backend::Postgres, "BM_PlainPgPickerFirstScreen", BM_PlainPgPickerFirstScreen, milliseconds);

void plainPgTrigramPicker(benchmark::State& state)
{
    plainPgPickerFirstScreen(state, only<Account>().account.connection(), "JBGoodsPlain", "%G09999%");
    reportAccount<Account>(state);
}
[[maybe_unused]] const bool plainTrigramRegistered =
    bench::onPostgres() ? bench::firstInProcessAndWarm("BM_PlainPgTrigramPickerFirstScreen", plainPgTrigramPicker)
                        : bench::firstInProcessAndWarm("BM_PlainSqliteTrigramPickerFirstScreen", plainTrigramPicker);

// The picker's statement alone, through the layer: the T-SQL the picker
// sends with the typed text, its first screen read from the data set.
const QString pickerStatement = QStringLiteral(
    "Select a.GoodsNo,a.GoodsCode,a.GoodsName,a.GoodsTypeNo,a.BarCode,a.Model,a.BaseUnit,a.BRefPrice,a.SRefPrice,"
    "a.StopFlag,b.GoodsTypeName,b.AutoCode From JBGoods a Left Join JBGoodsType b On a.GoodsTypeNo=b.GoodsTypeNo "
    "Where IsNull(a.StopFlag,0)=0 And  1=1  and (GoodsCode like :Code Or GoodsName like :Name)");

template <class Fixture>
void layerPickerStatement(benchmark::State& state, const QString& text)
{
    db::Connection& connection = only<Fixture>().account.connection();
    int listed = 0;
    for (auto _ : state) {
        db::DataSet rows;
        rows.setConnection(&connection);
        rows.setCommandText(pickerStatement);
        rows.parameters().set(QStringLiteral("Code"), db::likeContains(text));
        rows.parameters().set(QStringLiteral("Name"), db::likeContains(text));
        rows.open();
        std::vector<QString> cells;
        listed = 0;
        for (rows.first(); !rows.eof() && listed < 40; rows.next(), ++listed)
            for (int c = 0; c < rows.fieldCount(); ++c)
                cells.push_back(rows.field(c).asString());
        benchmark::DoNotOptimize(cells.data());
    }
    if (listed != 10)
        state.SkipWithError("the statement lists other rows");
    reportAccount<Fixture>(state);
}

void layerPickerStatement100k(benchmark::State& state)
{
    layerPickerStatement<Account>(state, QStringLiteral("G09999"));
}
[[maybe_unused]] const bool layerStatementRegistered =
    bench::firstInProcessAndWarm("BM_LayerPickerStatement", layerPickerStatement100k);

// ---- Over a million goods (registered last: they make their account once) -----------

void openPickerWithTypedTextOverAMillion(benchmark::State& state)
{
    openPicker<MillionAccount>(state, QStringLiteral("G099999"), 10);
}
[[maybe_unused]] const bool typedTextMillionRegistered =
    bench::firstInProcessAndWarm("BM_GoodsPickerTypedText1M", openPickerWithTypedTextOverAMillion);

void layerPickerStatement1M(benchmark::State& state)
{
    layerPickerStatement<MillionAccount>(state, QStringLiteral("G099999"));
}
[[maybe_unused]] const bool layerStatementMillionRegistered =
    bench::firstInProcessAndWarm("BM_LayerPickerStatement1M", layerPickerStatement1M);

void BM_PlainSqlitePickerFirstScreen1M(benchmark::State& state)
{
    plainPickerFirstScreen(state, only<MillionAccount>().account.connection().handle(), plainLike, "%G099999%");
}
[[maybe_unused]] const bool plainPickerMillionRegistered = bench::registerOn(
    bench::Backend::Sqlite, "BM_PlainSqlitePickerFirstScreen1M", BM_PlainSqlitePickerFirstScreen1M, milliseconds);

void plainTrigramPicker1M(benchmark::State& state)
{
    plainPickerFirstScreen(state, only<MillionAccount>().account.connection().handle(), plainTrigram,
                           "{GoodsCode GoodsName}: \"G099999\"");
    reportAccount<MillionAccount>(state);
}

void BM_PlainPgPickerFirstScreen1M(benchmark::State& state)
{
    plainPgPickerFirstScreen(state, only<MillionAccount>().account.connection(), "JBGoods", "%G099999%");
}
[[maybe_unused]] const bool plainPgPickerMillionRegistered = bench::registerOn(
    bench::Backend::Postgres, "BM_PlainPgPickerFirstScreen1M", BM_PlainPgPickerFirstScreen1M, milliseconds);

void plainPgTrigramPicker1M(benchmark::State& state)
{
    plainPgPickerFirstScreen(state, only<MillionAccount>().account.connection(), "JBGoodsPlain", "%G099999%");
    reportAccount<MillionAccount>(state);
}
[[maybe_unused]] const bool plainTrigramMillionRegistered =
    bench::onPostgres() ? bench::firstInProcessAndWarm("BM_PlainPgTrigramPickerFirstScreen1M", plainPgTrigramPicker1M)
                        : bench::firstInProcessAndWarm("BM_PlainSqliteTrigramPickerFirstScreen1M", plainTrigramPicker1M);

} // namespace

int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] {
        Account::release();
        MillionAccount::release();
    });
}
