// Cost of the T-SQL translator: a cached statement, an uncached SELECT of at
// least 2 KB (without and with a database's type catalogue), and a typical
// list query end to end (the T-SQL text to rows in memory, through the
// connection and through a dataset) against the same list written by hand in
// SQLite, prepared once and reused, its rows read into structs. Goals:
// cached <= 2 us, uncached 2 KB with the catalogue <= 100 us, end to end
// within 1.3x the hand-written query.

#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/db/TypeCatalogue.h"
#include "platform/db/tsql/Translator.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "BenchServer.h"
#include "Results.h"

namespace {

using namespace db::tsql;

const QString kListQuery = QStringLiteral(
    "Select a.OrderNo, a.OrderDate, a.SupplierNo, b.SupplierName, IsNull(a.Amount,0) As Amount, "
    "Convert(varchar(10),a.OrderDate,120) As DateText, Case IsNull(a.CheckFlag,0) When 1 Then '已审核' Else '未审核' End As State "
    "From CKJHCheck a Left Join JBSupplier b On a.SupplierNo=b.SupplierNo "
    "Where DateDiff(day,a.OrderDate,'2024-01-01')<=0 And DateDiff(day,a.OrderDate,'2024-12-31')>=0 And IsNull(a.RedFlag,0)=0 "
    "Order By a.OrderNo");

// How many AmountN/TaxN/PriceN column triples the 2 KB SELECT names.
constexpr int kWideTriples = 40;

// A SELECT of at least 2 KB over CKWide (its column triples) joined to the
// suppliers.
QString twoKilobyteSelect()
{
    const QString tail = QStringLiteral(
        " From CKWide a Left Join JBSupplier b On a.SupplierNo=b.SupplierNo "
        "Where DateDiff(day,a.OrderDate,'2024-01-01')<=0 And a.OrderNo Like 'R%' And IsNull(a.CheckFlag,0)=1 "
        "Order By a.OrderNo Desc");
    QString sql = QStringLiteral("Select a.OrderNo, a.OrderDate, b.SupplierName");
    int i = 0;
    while (sql.size() + tail.size() < 2048 && i < kWideTriples)
        sql += QStringLiteral(", IsNull(a.Amount%1,0)+IsNull(a.Tax%1,0) As Total%1, Convert(numeric(18,2),a.Price%1) As P%1").arg(++i);
    if (sql.size() + tail.size() < 2048)
        qFatal("the 2 KB SELECT needs more columns of CKWide");
    return sql + tail;
}

// The DDL of the table the 2 KB SELECT reads, every column it names.
QString wideTableDdl()
{
    QString ddl = QStringLiteral("Create Table CKWide (OrderNo varchar(20) Primary Key, OrderDate datetime, "
                                 "SupplierNo varchar(20), CheckFlag bit");
    for (int i = 1; i <= kWideTriples; ++i)
        ddl += QStringLiteral(", Amount%1 numeric(18,2), Tax%1 numeric(18,2), Price%1 numeric(18,4)").arg(i);
    return ddl + QLatin1Char(')');
}

bool checkTwoKilobyteTranslation(benchmark::State& state, const Batch& batch);

void BM_TranslateCached(benchmark::State& state)
{
    static bench::FirstRun first;   // the first translation of the text: not cached yet
    first.start();
    translate(kListQuery, nullptr);
    first.stop();
    for (auto _ : state)
        benchmark::DoNotOptimize(translate(kListQuery, nullptr));
    first.report(state);
}
BENCHMARK(BM_TranslateCached);

void BM_TranslateUncached2KB(benchmark::State& state)
{
    const QString sql = twoKilobyteSelect();
    state.SetLabel(QStringLiteral("%1 chars").arg(sql.size()).toStdString());
    static bench::FirstRun first;
    std::shared_ptr<const Batch> translated;
    for (auto _ : state) {
        clearTranslationCache();
        first.start();
        translated = translate(sql, nullptr);
        benchmark::DoNotOptimize(translated);
        first.stop();
    }
    checkTwoKilobyteTranslation(state, *translated);
    first.report(state);
}
BENCHMARK(BM_TranslateUncached2KB);

// A '+' chain of n columns of unknown type: the translation should grow
// linearly with n (the complexity line reports the fit).
void BM_TranslatePlusChain(benchmark::State& state)
{
    QString sql = QStringLiteral("select a0");
    for (int i = 1; i < state.range(0); ++i)
        sql += QStringLiteral(" + a%1").arg(i);
    sql += QStringLiteral(" from t");
    for (auto _ : state) {
        clearTranslationCache();
        benchmark::DoNotOptimize(translate(sql, nullptr));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TranslatePlusChain)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Complexity();

// A server database with 2000 stock-in documents of 50 suppliers, the tables
// made through the connection so that its type catalogue knows them.
constexpr int kDocuments = 2000;

struct ListServer : bench::BenchServer {
    ListServer() : bench::BenchServer(QStringLiteral("Bench"))
    {
        connection.execute(QStringLiteral("Create Table JBSupplier (SupplierNo varchar(20) Primary Key, SupplierName varchar(50))"));
        connection.execute(wideTableDdl());
        connection.execute(QStringLiteral(
            "Create Table CKJHCheck (OrderNo varchar(20) Primary Key, OrderDate datetime, SupplierNo varchar(20), "
            "Amount numeric(18,2), CheckFlag bit, RedFlag bit)"));
        fillTable("", "INSERT INTO JBSupplier VALUES(?,?)", 50, [](sqlite3_stmt* s, int r) {
            const QByteArray no = "S" + QByteArray::number(r - 1), name = "Supplier " + no;
            sqlite3_bind_text(s, 1, no.constData(), int(no.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        });
        fillTable("", "INSERT INTO CKJHCheck VALUES(?,?,?,?,?,0)", kDocuments, [](sqlite3_stmt* s, int r) {
            const int i = r - 1;
            const QByteArray no = QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0')).toUtf8();
            const QByteArray date = QStringLiteral("2024-%1-%2").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(i % 28 + 1, 2, 10, QLatin1Char('0')).toUtf8();
            const QByteArray supplier = "S" + QByteArray::number(i % 50);
            sqlite3_bind_text(s, 1, no.constData(), int(no.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, supplier.constData(), int(supplier.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(s, 4, i * 1.5);
            sqlite3_bind_int(s, 5, i % 2);
        });
    }

    // The connection's type catalogue as its connection keeps it, on the same
    // handle; held here so that its cache can be dropped between runs.
    const db::TypeCatalogue& catalogue()
    {
        if (!catalogue_) {
            catalogue_ = std::make_unique<db::TypeCatalogue>();
            catalogue_->attach(connection.handle(), QStringLiteral("Bench"));
        }
        return *catalogue_;
    }
    std::unique_ptr<db::TypeCatalogue> catalogue_;

    static ListServer& instance()
    {
        static ListServer server;
        return server;
    }

};

// A translation of the 2 KB SELECT is one SELECT that SQLite takes on the
// database it reads, with a result column for each it names.
bool checkTwoKilobyteTranslation(benchmark::State& state, const Batch& batch)
{
    sqlite3* h = ListServer::instance().connection.handle();
    if (batch.steps.size() != 1 || batch.steps.front().kind != Step::Kind::Sql || !batch.steps.front().sql.returnsRows) {
        state.SkipWithError("the 2 KB SELECT is not translated to one SELECT");
        return false;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, batch.steps.front().sql.sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        static std::string why;
        why = std::string("the translation does not prepare: ") + sqlite3_errmsg(h);
        state.SkipWithError(why.c_str());
        return false;
    }
    const int columns = sqlite3_column_count(st);
    sqlite3_finalize(st);
    const int named = int(twoKilobyteSelect().count(QStringLiteral(" As "))) + 3;
    return bench::expect(state, QStringLiteral("result columns"), columns, named);
}

// One row of the list as a hand-written program keeps it.
struct ListRow {
    std::string orderNo, orderDate, supplierNo, supplierName, dateText, state;
    double amount = 0;
};

std::string columnText(sqlite3_stmt* st, int c)
{
    const unsigned char* t = sqlite3_column_text(st, c);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(st, c))) : std::string();
}

void readRow(sqlite3_stmt* st, std::vector<ListRow>& rows)
{
    ListRow& r = rows.emplace_back();
    r.orderNo = columnText(st, 0);
    r.orderDate = columnText(st, 1);
    r.supplierNo = columnText(st, 2);
    r.supplierName = columnText(st, 3);
    r.amount = sqlite3_column_double(st, 4);
    r.dateText = columnText(st, 5);
    r.state = columnText(st, 6);
}

// Reads the rows into structs, as the hand-written loop below does.
class ReadIntoRows : public db::RowSink {
public:
    void begin(const std::vector<db::ColumnInfo>&) override { rows.clear(); }
    void row(const db::Row& row) override { readRow(row.statement(), rows); }
    std::vector<ListRow> rows;
};

// The list as a developer would write it for SQLite.
const char* kHandWrittenList =
    "SELECT a.OrderNo, a.OrderDate, a.SupplierNo, b.SupplierName, ifnull(a.Amount,0) AS Amount,"
    " substr(a.OrderDate,1,10) AS DateText, CASE ifnull(a.CheckFlag,0) WHEN 1 THEN '已审核' ELSE '未审核' END AS State"
    " FROM CKJHCheck a LEFT JOIN JBSupplier b ON a.SupplierNo=b.SupplierNo"
    " WHERE a.OrderDate>='2024-01-01' AND a.OrderDate<'2025-01-01' AND ifnull(a.RedFlag,0)=0 ORDER BY a.OrderNo";

// Every document of the year, in number order, with its amount: what
// each side's list must hold.
bool checkList(benchmark::State& state, const std::vector<ListRow>& rows)
{
    double amount = 0;
    for (int i = 0; i < kDocuments; ++i)
        amount += i * 1.5;
    double listed = 0;
    for (const ListRow& r : rows)
        listed += r.amount;
    return bench::expect(state, QStringLiteral("rows"), double(rows.size()), kDocuments) &&
           bench::expect(state, QStringLiteral("amount"), listed, amount) &&
           bench::expect(state, QStringLiteral("first is R00000"), rows.front().orderNo == "R00000", 1) &&
           bench::expect(state, QStringLiteral("its date text is 2024-01-01"), rows.front().dateText == "2024-01-01", 1) &&
           bench::expect(state, QStringLiteral("last is R01999"), rows.back().orderNo == "R01999", 1);
}

void BM_ListQueryHandWrittenSqlite(benchmark::State& state)
{
    ListServer& server = ListServer::instance();
    sqlite3* h = server.connection.handle();
    static bench::FirstRun first;
    std::vector<ListRow> rows;
    sqlite3_stmt* st = nullptr;
    first.start();
    bench::check(sqlite3_prepare_v2(h, kHandWrittenList, -1, &st, nullptr), h);
    for (auto _ : state) {
        rows.clear();
        while (sqlite3_step(st) == SQLITE_ROW)
            readRow(st, rows);
        sqlite3_reset(st);
        first.stop();
    }
    sqlite3_finalize(st);
    checkList(state, rows);
    first.report(state);
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_ListQueryHandWrittenSqlite)->Unit(benchmark::kMicrosecond);

void BM_ListQueryConnection(benchmark::State& state)
{
    db::Connection& connection = ListServer::instance().connection;
    static bench::FirstRun first;
    ReadIntoRows sink;
    for (auto _ : state) {
        first.start();
        connection.execute(kListQuery, nullptr, &sink);
        first.stop();
    }
    checkList(state, sink.rows);
    first.report(state);
    state.counters["rows"] = double(sink.rows.size());
}
BENCHMARK(BM_ListQueryConnection)->Unit(benchmark::kMicrosecond);

void BM_ListQueryDataSet(benchmark::State& state)
{
    db::Connection& connection = ListServer::instance().connection;
    static bench::FirstRun first;
    int rows = 0;
    for (auto _ : state) {
        first.start();
        db::DataSet set(&connection);
        set.setLockType(db::LockType::ReadOnly);
        set.setCommandText(kListQuery);
        set.open();
        first.stop();
        rows = set.rowCount();
    }
    bench::expect(state, QStringLiteral("rows"), rows, kDocuments);
    first.report(state);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ListQueryDataSet)->Unit(benchmark::kMicrosecond);

// The uncached 2 KB SELECT as a connection translates it the first time,
// with the type catalogue of its database: the translation cache is cleared
// before each translation. The catalogue keeps the tables it read while
// their database stands (checked once per batch against SQLite's data
// version of the file), so here the translator asks it about every table
// the statement names and finds them in memory, as it does for any new
// statement on a connection that has run others.
void translateUncached2KBCatalogue(benchmark::State& state, bool catalogueChanged)
{
    ListServer& server = ListServer::instance();
    const QString sql = twoKilobyteSelect();
    TranslateOptions options;
    options.currentDatabase = QStringLiteral("Bench");
    const db::TypeCatalogue& catalogue = server.catalogue();
    if (catalogue.columns(QStringLiteral("CKWide")).size() != 4 + 3 * kWideTriples)
        state.SkipWithError("the catalogue does not know every column the statement names");
    catalogue.dropCache();   // the first run reads every table
    state.SetLabel(QStringLiteral("%1 chars").arg(sql.size()).toStdString());
    static bench::FirstRun first[2];
    std::shared_ptr<const Batch> translated;
    for (auto _ : state) {
        clearTranslationCache();
        if (catalogueChanged)
            catalogue.dropCache();
        first[catalogueChanged].start();
        translated = translate(sql, &catalogue, options);
        benchmark::DoNotOptimize(translated);
        first[catalogueChanged].stop();
    }
    checkTwoKilobyteTranslation(state, *translated);
    first[catalogueChanged].report(state);
}

void BM_TranslateUncached2KBCatalogue(benchmark::State& state)
{
    translateUncached2KBCatalogue(state, false);
}
BENCHMARK(BM_TranslateUncached2KBCatalogue);

// The same, the first translation after the catalogue changed: nothing of
// it kept (its tables dropped before each translation, as after DDL or
// another connection's commit), every table read from the database again.
void BM_TranslateUncached2KBCatalogueChanged(benchmark::State& state)
{
    translateUncached2KBCatalogue(state, true);
}
BENCHMARK(BM_TranslateUncached2KBCatalogueChanged);

// One table's columns from the type catalogue, as the translator asks for
// them once per table and batch, and the dataset once per table and open:
// read from the catalogue table each time, and kept.
void BM_CatalogueColumnsRead(benchmark::State& state)
{
    const db::TypeCatalogue& catalogue = ListServer::instance().catalogue();
    for (auto _ : state) {
        catalogue.dropCache();
        benchmark::DoNotOptimize(catalogue.columns(QStringLiteral("CKJHCheck")));
    }
}
BENCHMARK(BM_CatalogueColumnsRead);

void BM_CatalogueColumnsKept(benchmark::State& state)
{
    const db::TypeCatalogue& catalogue = ListServer::instance().catalogue();
    catalogue.columns(QStringLiteral("CKJHCheck"));
    for (auto _ : state)
        benchmark::DoNotOptimize(catalogue.columns(QStringLiteral("CKJHCheck")));
}
BENCHMARK(BM_CatalogueColumnsKept);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
