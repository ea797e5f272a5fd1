/* A preloaded shim over SQLite that makes the statements whose SQL matches
 * a pattern do nothing, to show that a benchmark's checks fail when its side
 * leaves out one write:
 *   KORVEX_SUPPRESS_SQL='^INSERT INTO "?XSOrder\b' LD_PRELOAD=.../libbench_suppress_statements.so prog
 * The pattern is a POSIX extended regular expression, case-insensitive,
 * matched against each statement's own text as SQLite holds it (the layer's
 * translated SQL, the plain side's as written). A matching statement is
 * prepared as one that returns no row and changes nothing; sqlite3_exec runs
 * its statements one by one through the same preparation. At exit the number
 * of statements prepared as nothing is written to stderr, so a pattern that
 * matched nothing is told apart from a check that did not fail. With
 * KORVEX_SUPPRESS_TRACE set, every statement prepared is written to stderr,
 * to find the text a pattern must match. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <regex.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int (*prepare_v2_fn)(sqlite3*, const char*, int, sqlite3_stmt**, const char**);
typedef int (*prepare_v3_fn)(sqlite3*, const char*, int, unsigned int, sqlite3_stmt**, const char**);

static regex_t pattern;
static int active = -1; /* -1: not yet read, 0: no pattern, 1: pattern */
static unsigned long suppressed = 0;

static void report(void)
{
    fprintf(stderr, "suppress_statements: %lu statements suppressed\n", suppressed);
}

static int patternActive(void)
{
    if (active < 0) {
        const char* text = getenv("KORVEX_SUPPRESS_SQL");
        active = 0;
        if (text && *text) {
            if (regcomp(&pattern, text, REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) {
                fprintf(stderr, "suppress_statements: bad pattern %s\n", text);
                exit(2);
            }
            active = 1;
            atexit(report);
        }
    }
    return active;
}

/* Replaces a prepared statement that matches the pattern by one that does
 * nothing; the caller's tail is left as SQLite set it. */
static int replaceIfMatched(sqlite3* db, sqlite3_stmt** statement, int rc, prepare_v2_fn realV2)
{
    if (rc != SQLITE_OK || !*statement)
        return rc;
    static int trace = -1;
    if (trace < 0)
        trace = getenv("KORVEX_SUPPRESS_TRACE") != NULL;
    if (trace)
        fprintf(stderr, "suppress_statements: prepared %.300s\n", sqlite3_sql(*statement));
    if (!patternActive())
        return rc;
    const char* sql = sqlite3_sql(*statement);
    if (!sql || regexec(&pattern, sql, 0, NULL, 0) != 0)
        return rc;
    sqlite3_finalize(*statement);
    *statement = NULL;
    ++suppressed;
    return realV2(db, "SELECT 1 WHERE 0", -1, statement, NULL);
}

static prepare_v2_fn realPrepareV2(void)
{
    static prepare_v2_fn fn;
    if (!fn)
        fn = (prepare_v2_fn)dlsym(RTLD_NEXT, "sqlite3_prepare_v2");
    return fn;
}

int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** statement, const char** tail)
{
    const int rc = realPrepareV2()(db, sql, bytes, statement, tail);
    return replaceIfMatched(db, statement, rc, realPrepareV2());
}

int sqlite3_prepare_v3(sqlite3* db, const char* sql, int bytes, unsigned int flags, sqlite3_stmt** statement, const char** tail)
{
    static prepare_v3_fn real;
    if (!real)
        real = (prepare_v3_fn)dlsym(RTLD_NEXT, "sqlite3_prepare_v3");
    const int rc = real(db, sql, bytes, flags, statement, tail);
    return replaceIfMatched(db, statement, rc, realPrepareV2());
}

int sqlite3_prepare16_v2(sqlite3* db, const void* sql, int bytes, sqlite3_stmt** statement, const void** tail)
{
    typedef int (*prepare16_fn)(sqlite3*, const void*, int, sqlite3_stmt**, const void**);
    static prepare16_fn real;
    if (!real)
        real = (prepare16_fn)dlsym(RTLD_NEXT, "sqlite3_prepare16_v2");
    const int rc = real(db, sql, bytes, statement, tail);
    return replaceIfMatched(db, statement, rc, realPrepareV2());
}

/* SQLite's own sqlite3_exec, each statement prepared through the above. */
int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* argument, char** error)
{
    int rc = SQLITE_OK;
    if (error)
        *error = NULL;
    while (rc == SQLITE_OK && sql && *sql) {
        sqlite3_stmt* statement = NULL;
        const char* tail = NULL;
        rc = sqlite3_prepare_v2(db, sql, -1, &statement, &tail);
        if (rc != SQLITE_OK)
            break;
        sql = tail;
        if (!statement)
            continue; /* whitespace or a comment */
        const int columns = sqlite3_column_count(statement);
        for (;;) {
            const int step = sqlite3_step(statement);
            if (step == SQLITE_ROW && callback) {
                char** names = (char**)sqlite3_malloc64(sizeof(char*) * (size_t)(2 * columns + 1));
                if (!names) {
                    rc = SQLITE_NOMEM;
                    break;
                }
                for (int i = 0; i < columns; ++i) {
                    names[i] = (char*)sqlite3_column_name(statement, i);
                    names[columns + i] = (char*)sqlite3_column_text(statement, i);
                }
                const int stop = callback(argument, columns, names + columns, names);
                sqlite3_free(names);
                if (stop) {
                    rc = SQLITE_ABORT;
                    break;
                }
                continue;
            }
            if (step == SQLITE_ROW)
                continue;
            if (step != SQLITE_DONE)
                rc = step;
            break;
        }
        if (rc != SQLITE_OK && rc != SQLITE_ABORT) {
            if (error)
                *error = sqlite3_mprintf("%s", sqlite3_errmsg(db));
            sqlite3_finalize(statement);
            return rc;
        }
        sqlite3_finalize(statement);
    }
    if (rc != SQLITE_OK && error && !*error)
        *error = sqlite3_mprintf("%s", sqlite3_errmsg(db));
    return rc;
}
