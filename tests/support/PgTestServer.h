#pragma once
// The PostgreSQL server the tests run on, named by the environment variable
// KORVEX_TEST_PGSERVER (127.0.0.1:PORT, as scripts/pg-server prints it).
// A test process that asks for one gets a database of its own, cloned from
// the server's korvex_template (the collation, the trigram extension and
// the layer's functions already in it), and dropped at exit.

#include "platform/db/pg/PgSession.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <optional>

namespace testsupport {

// Whether the tests run on a PostgreSQL server (the variable is set).
bool pgTestServerGiven();

// This process's database on the test server, made at the first call; none
// when the variable is unset.
std::optional<db::pg::ServerName> pgTestDatabase();

// A database of its own on the test server, made anew at each call as a
// clone of a database the first call for `kind` prepares (`prepare` is given
// its name, and must leave no session on it). Dropped at exit. With
// KORVEX_TEST_PGSHARED naming a test run (on a server thrown away after
// it), the prepared database of a kind is made once for every process of
// that run, by the first that asks, and kept.
db::pg::ServerName pgClonedDatabase(const QString& kind, const std::function<void(const db::pg::ServerName&)>& prepare);

// A session as sa on this process's database (the server must be set).
std::unique_ptr<db::pg::Session> pgTestSession();

} // namespace testsupport

// Skips the test when no PostgreSQL server is given to the tests.
#define KORVEX_REQUIRE_PGSERVER()                                                                      \
    do {                                                                                               \
        if (!testsupport::pgTestServerGiven())                                                         \
            GTEST_SKIP() << "no PostgreSQL server: KORVEX_TEST_PGSERVER=127.0.0.1:PORT runs this test " \
                            "(scripts/pg-server DIR starts one)";                                      \
    } while (0)

// Labels a test of what only the embedded server does (its files, SQLite
// itself, rows read in windows): skipped when the tests run on PostgreSQL.
#define KORVEX_EMBEDDED_ONLY(why)                                                \
    do {                                                                         \
        if (testsupport::pgTestServerGiven())                                    \
            GTEST_SKIP() << "embedded-only: " << (why);                          \
    } while (0)
