#pragma once
// The plain side of the benchmarks: SQLite's result codes checked, and, for
// those that post documents, statements prepared once on SQLite's own handle
// and reused, stepped to their first value or to their end.

#include <sqlite3.h>
#include <functional>
#include <stdexcept>
#include <vector>

namespace bench {

inline void check(int rc, sqlite3* handle)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(handle));
}

// The statements prepared on a handle, finalised with it.
struct Plain {
    sqlite3* h;
    std::vector<sqlite3_stmt*> statements;
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(h, sql, -1, &s, nullptr), h);
        statements.push_back(s);
        return s;
    }
    ~Plain()
    {
        for (sqlite3_stmt* s : statements)
            sqlite3_finalize(s);
    }
};

// The first column of the first row (0 when none); the statement is reset.
inline double stepDouble(sqlite3_stmt* s, sqlite3* h)
{
    const int rc = sqlite3_step(s);
    check(rc, h);
    const double v = rc == SQLITE_ROW ? sqlite3_column_double(s, 0) : 0;
    sqlite3_reset(s);
    return v;
}

inline void stepDone(sqlite3_stmt* s, sqlite3* h)
{
    check(sqlite3_step(s), h);
    sqlite3_reset(s);
}

// Inserts rows 1..count through one prepared statement, bind filling each
// (the caller holds the transaction).
inline void fillRows(sqlite3* h, const char* sql, int count, const std::function<void(sqlite3_stmt*, int)>& bind)
{
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(h, sql, -1, &s, nullptr), h);
    for (int r = 1; r <= count; ++r) {
        bind(s, r);
        stepDone(s, h);
    }
    sqlite3_finalize(s);
}

} // namespace bench
