#pragma once
// The server's sessions, kept in MSDB (table __sessions) so that every program
// on the machine sees them: sp_who lists them, Kill marks one, and the killed
// connection fails its next statement. Sessions of processes that are gone
// are removed whenever the list is read.

#include <QString>
#include <cstdint>

struct sqlite3;

namespace db {

class SessionRegistry {
public:
    // `msdbSchema`: the schema MSDB has on the handle ("MSDB", or "main" when
    // MSDB is the connection's current database).
    static std::int64_t add(sqlite3* handle, const QString& msdbSchema, const QString& login, const QString& database);
    static void setDatabase(sqlite3* handle, const QString& msdbSchema, std::int64_t spid, const QString& database);
    static void remove(sqlite3* handle, const QString& msdbSchema, std::int64_t spid);
    static bool isKilled(sqlite3* handle, const QString& msdbSchema, std::int64_t spid);
    // Marks a session killed; throws db::Error when there is no such session
    // or it is the caller's own.
    static void kill(sqlite3* handle, const QString& msdbSchema, std::int64_t spid, std::int64_t self);
    static void removeDeadSessions(sqlite3* handle, const QString& msdbSchema);
    // A SELECT giving sp_who's columns: spid, ecid, status, loginame, hostname, blk, dbname, cmd.
    // `onlyLogin`, when given, limits it to that login's sessions.
    static QString whoQuery(const QString& msdbSchema, const QString& onlyLogin = {});
};

} // namespace db
