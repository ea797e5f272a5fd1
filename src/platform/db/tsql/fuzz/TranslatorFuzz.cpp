// libFuzzer target: any bytes as T-SQL. The translator must give a batch or a
// db::Error; the SQL it gives must prepare or fail cleanly on a handle with
// the registered functions, and run within a bounded number of VM steps.
// A small type catalogue stands behind the handle's tables, so the paths
// that depend on column types (Select Into with typed columns, `+` decided
// by a column's type, result-column hints) are reached too.

#include "platform/db/Connection.h"
#include "platform/db/tsql/Translator.h"

#include <QDateTime>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>

namespace {

using db::tsql::CatalogColumn;

// T and JBGoods of the handle, and the temporary #T made like T.
class FuzzCatalog final : public db::tsql::Catalog {
public:
    FuzzCatalog()
    {
        for (const char* table : {"T", "#T"}) {
            add(table, "a", "varchar", 20);
            add(table, "b", "numeric", 0, 18, 2);
            add(table, "c", "int");
            add(table, "d", "datetime");
            add(table, "e", "bit");
        }
        add("JBGoods", "GoodsNo", "varchar", 20);
        add("JBGoods", "GoodsName", "nvarchar", 40);
        add("JBGoods", "Price", "numeric", 0, 18, 4);
        add("JBGoods", "CreateDate", "datetime");
        add("JBGoods", "StopFlag", "bit");
    }
    std::optional<CatalogColumn> column(const QString& table, const QString& column) const override
    {
        for (const CatalogColumn& c : columns_)
            if (c.table.compare(table, Qt::CaseInsensitive) == 0 && c.name.compare(column, Qt::CaseInsensitive) == 0)
                return c;
        return std::nullopt;
    }
    std::vector<CatalogColumn> columns(const QString& table) const override
    {
        std::vector<CatalogColumn> out;
        for (const CatalogColumn& c : columns_)
            if (c.table.compare(table, Qt::CaseInsensitive) == 0)
                out.push_back(c);
        return out;
    }

private:
    void add(const char* table, const char* name, const char* type, int length = 0, int precision = 0, int scale = 0)
    {
        CatalogColumn c;
        c.table = QString::fromLatin1(table);
        c.name = QString::fromLatin1(name);
        c.type = QString::fromLatin1(type);
        c.length = length;
        c.precision = precision;
        c.scale = scale;
        columns_.push_back(c);
    }
    std::vector<CatalogColumn> columns_;
};

const FuzzCatalog& catalog()
{
    static const FuzzCatalog c;
    return c;
}

int vmSteps = 0; // progress callbacks of the current input

sqlite3* handle()
{
    static sqlite3* db = [] {
        sqlite3* h = nullptr;
        sqlite3_open(":memory:", &h);
        db::tsql::registerFunctions(h, [] { return QDateTime(QDate(2024, 3, 15), QTime(10, 30)); }, &catalog());
        sqlite3_exec(h,
                     "CREATE TABLE T(a TEXT COLLATE TSQLCI, b REAL, c INTEGER, d DATETIME, e INTEGER);"
                     "INSERT INTO T VALUES('x',1.5,1,'2024-03-01',0),('Y',NULL,2,'2024-03-15 08:00:00',1),(NULL,3,NULL,NULL,NULL);"
                     "CREATE TEMP TABLE \"#T\"(a TEXT COLLATE TSQLCI, b REAL, c INTEGER, d DATETIME, e INTEGER);"
                     "CREATE TABLE JBGoods(GoodsNo TEXT COLLATE TSQLCI PRIMARY KEY, GoodsName TEXT COLLATE TSQLCI, Price REAL,"
                     " CreateDate DATETIME, StopFlag INTEGER);"
                     "INSERT INTO JBGoods VALUES('G1','Bolt',1.25,'2024-03-01',0),('G2','螺母',NULL,NULL,1);",
                     nullptr, nullptr, nullptr);
        // stop any statement after a bounded amount of work
        sqlite3_progress_handler(h, 1000, [](void*) { return ++vmSteps > 200 ? 1 : 0; }, nullptr);
        return h;
    }();
    return db;
}

void runSteps(const db::tsql::Steps& steps)
{
    for (const db::tsql::Step& s : steps) {
        if (s.kind == db::tsql::Step::Kind::If) {
            runSteps(*s.branch.thenSteps);
            if (s.branch.elseSteps)
                runSteps(*s.branch.elseSteps);
            continue;
        }
        if (s.kind != db::tsql::Step::Kind::Sql || !s.sql.returnsRows)
            continue; // only reads: the fixture stays as it is
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(handle(), s.sql.sql.c_str(), -1, &st, nullptr) == SQLITE_OK && st) {
            while (sqlite3_step(st) == SQLITE_ROW) {
            }
        }
        sqlite3_finalize(st);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 8192)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const auto batch = db::tsql::translate(text, &catalog());
        vmSteps = 0;
        runSteps(batch->steps);
    } catch (const db::Error&) {
    }
    db::tsql::clearTranslationCache();
    return 0;
}
