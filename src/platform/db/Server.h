#pragma once
// Our SQL server: a folder. `.`, an empty name, `(local)` and this machine's
// name are <program folder>/Server; an absolute path names another folder.
// Layout of a server folder:
//   Data/<database>.db   one SQLite file per database (GetSqlDataRoot)
//   msdb.db              the MSDB database (account registry, sessions)
//   logins               server logins and their rights (LoginStore)
// Databases use the rollback journal so that a transaction writing an
// account and MSDB commits as one. Several programs on one machine may share
// a server folder; a network share is not supported.

#include "platform/db/LoginStore.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

namespace db {

class Server {
public:
    // The folder of the program files (default: the executable's folder).
    static void setProgramFolder(const QString& folder);
    static QString programFolder();

    // The server's clock (GetDate()): the machine's clock unless pinned.
    // An invalid date-time unpins it.
    static void setClockOverride(const QDateTime& pinned);
    static QDateTime now();
    // The pinned clock; invalid when the clock is the machine's. A
    // PostgreSQL server's GetDate() is pinned to it too, per session.
    static QDateTime pinnedClock();

    // The server a connection string's Data Source names; throws db::Error
    // when it names no server of this machine. The folder is created on demand.
    static std::shared_ptr<Server> forName(const QString& name);
    // Whether a server name means this machine's default folder ("", ".", "(local)", its own name).
    static bool isLocalName(const QString& name);

    // [A-Za-z_][A-Za-z0-9_]*: the only names that may become file names.
    static bool isValidDatabaseName(const QString& name);
    static void checkDatabaseName(const QString& name);   // throws BadArgument
    static bool isMsdb(const QString& database);          // "MSDB" or "master"

    QString folder() const { return folder_; }
    QString dataFolder() const;                           // with a trailing '/'
    QString msdbFile() const;
    // The file of a database ("MSDB"/"master" -> msdb.db); checks the name.
    QString databaseFile(const QString& database) const;
    bool databaseExists(const QString& database) const;
    // Whether a path lies inside the server folder (its databases, MSDB, the
    // logins, the lock files), links followed: no backup goes there or comes
    // from there.
    bool holdsPath(const QString& path) const;

    // Logins: user names compare case-insensitively, passwords exactly.
    bool checkLogin(const QString& user, const QString& password) const;
    // The login's rights when the password is right.
    std::optional<LoginRights> authenticate(const QString& user, const QString& password) const;
    void setLogin(const QString& user, const QString& password);   // adds a missing login
    // The system administrator role: server-level commands and every database.
    void setSysadmin(const QString& user, bool sysadmin);
    // Other logins reach MSDB, their default database and those granted.
    void setDefaultDatabase(const QString& user, const QString& database);
    void grantDatabase(const QString& user, const QString& database, bool granted = true);

    // Creates an empty database file; throws when it exists or the name is bad.
    void createDatabase(const QString& database);

    explicit Server(const QString& folder);

private:
    void ensureLayout();
    QString loginsFile() const;
    QString folder_;
};

} // namespace db
