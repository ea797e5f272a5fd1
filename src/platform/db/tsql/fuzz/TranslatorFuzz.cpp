// libFuzzer target: any bytes as T-SQL. The translator must give a batch or a
// db::Error; the SQL it gives must prepare or fail cleanly on a handle with
// the registered functions, and run within a bounded number of VM steps.

#include "platform/db/Connection.h"
#include "platform/db/tsql/Translator.h"

#include <QDateTime>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>

namespace {

int vmSteps = 0; // progress callbacks of the current input

sqlite3* handle()
{
    static sqlite3* db = [] {
        sqlite3* h = nullptr;
        sqlite3_open(":memory:", &h);
        db::tsql::registerFunctions(h, [] { return QDateTime(QDate(2024, 3, 15), QTime(10, 30)); });
        sqlite3_exec(h,
                     "CREATE TABLE T(a TEXT COLLATE TSQLCI, b REAL, c INTEGER);"
                     "INSERT INTO T VALUES('x',1.5,1),('Y',NULL,2),(NULL,3,NULL);",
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
        const auto batch = db::tsql::translate(text, nullptr);
        vmSteps = 0;
        runSteps(batch->steps);
    } catch (const db::Error&) {
    }
    db::tsql::clearTranslationCache();
    return 0;
}
