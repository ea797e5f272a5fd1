#include "platform/db/Server.h"

#include "platform/db/Connection.h"
#include "platform/db/DatabaseFiles.h"
#include "platform/db/DurableFile.h"
#include "platform/db/LoginStore.h"
#include "platform/db/SqliteError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSysInfo>
#include <sqlite3.h>
#include <unistd.h>

namespace db {

namespace {

QMutex& mutex()
{
    static QMutex m;
    return m;
}

QString& programFolderValue()
{
    static QString folder;
    return folder;
}

QDateTime& clockOverride()
{
    static QDateTime pinned;
    return pinned;
}

// Each local time the clock and the dates make asks the C library for the
// zone, which looks at the system's zone file on disk again every time
// unless TZ names it: where TZ is not set it names that file, read once for
// the process (the C library's and Qt's reading of an unset TZ alike).
[[maybe_unused]] const bool zoneNamed = [] {
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    return true;
}();

QHash<QString, std::weak_ptr<Server>>& servers()
{
    static QHash<QString, std::weak_ptr<Server>> map;
    return map;
}

// Makes a database file with the server's header under a temporary name and
// links it to `file` only when whole, so a kill never leaves an empty file
// under a database's name. False when `file` exists already.
bool createDatabaseFile(const QString& file)
{
    const QString partial = DurableFile::partialName(file);
    QFile::remove(partial);
    if (!DurableFile::createPrivate(partial))
        throw serverError(ServerError::CreateDatabaseFailed, {file});
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(partial).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(handle, "PRAGMA synchronous=FULL; PRAGMA user_version=1; PRAGMA journal_mode=WAL", nullptr,
                          nullptr, nullptr);
    const QString message = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_close(handle);
    if (rc != SQLITE_OK) {
        QFile::remove(partial);
        throw serverError(ServerError::CreateDatabaseFailed, {file});
    }
    DurableFile::sync(partial);
    // (closed, the handle left no log beside the partial file)
    if (!QFileInfo::exists(file))
        DatabaseFiles::removeLogFiles(file);   // a dropped database's
    return DurableFile::publish(partial, file);
}

// An empty or damaged MSDB is reported and left for the administrator:
// replacing it would lose every account's registration.
void checkMsdbFile(const QString& file)
{
    // Too short for a database's header: empty or cut. The file itself is
    // read through SQLite alone: closing a descriptor of our own would drop
    // every lock this process holds on it, and another program could then
    // take its log for its own and delete it under our connections.
    bool sound = QFileInfo(file).size() >= 100;
    if (sound) {
        // Read-write: a journal a killed program left is rolled back first.
        // A file that is only busy is not damaged.
        sqlite3* handle = nullptr;
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(handle, 2000);
            rc = sqlite3_prepare_v2(handle, "SELECT count(*) FROM sqlite_schema", -1, &st, nullptr);
            if (rc == SQLITE_OK)
                rc = sqlite3_step(st);
        }
        sqlite3_finalize(st);
        sqlite3_close(handle);
        sound = (rc & 0xff) != SQLITE_NOTADB && (rc & 0xff) != SQLITE_CORRUPT;
    }
    if (!sound)
        throw Error(ErrorCode::General,
                    QStringLiteral("Database 'MSDB' cannot be opened: its file %1 is empty or damaged. "
                                   "It is left as it is; restore it from a backup.").arg(file));
}

} // namespace

bool Server::isLocalName(const QString& name)
{
    const QString n = name.trimmed();
    return n.isEmpty() || n == QLatin1String(".") || n.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0
        || n.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || n == QLatin1String("127.0.0.1")
        || n.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

void Server::setProgramFolder(const QString& folder)
{
    QMutexLocker lock(&mutex());
    programFolderValue() = QDir::cleanPath(folder);
}

QString Server::programFolder()
{
    QMutexLocker lock(&mutex());
    if (programFolderValue().isEmpty())
        return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return programFolderValue();
}

void Server::setClockOverride(const QDateTime& pinned)
{
    QMutexLocker lock(&mutex());
    clockOverride() = pinned;
}

QDateTime Server::pinnedClock()
{
    QMutexLocker lock(&mutex());
    return clockOverride();
}

QDateTime Server::now()
{
    QMutexLocker lock(&mutex());
    if (clockOverride().isValid())
        return clockOverride();
    return QDateTime::currentDateTime();
}

std::shared_ptr<Server> Server::forName(const QString& name)
{
    QString folder;
    if (isLocalName(name))
        folder = programFolder() + QStringLiteral("/Server");
    else if (QDir::isAbsolutePath(name.trimmed()))
        folder = QDir::cleanPath(name.trimmed());
    else
        throw Error(ErrorCode::General,
                    QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied: %1")
                        .arg(name));
    QMutexLocker lock(&mutex());
    if (auto existing = servers().value(folder).lock())
        return existing;
    auto server = std::make_shared<Server>(folder);
    servers().insert(folder, server);
    return server;
}

bool Server::isValidDatabaseName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

void Server::checkDatabaseName(const QString& name)
{
    if (!isValidDatabaseName(name))
        throw Error(ErrorCode::BadArgument, serverMessage(ServerError::InvalidName, {name}), ServerError::InvalidName);
}

bool Server::isMsdb(const QString& database)
{
    return database.compare(QLatin1String("MSDB"), Qt::CaseInsensitive) == 0
        || database.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0;
}

Server::Server(const QString& folder) : folder_(folder)
{
    ensureLayout();
}

void Server::ensureLayout()
{
    if (!DurableFile::makeFolder(folder_) || !DurableFile::makeFolder(folder_ + QStringLiteral("/Data")))
        throw serverError(ServerError::CannotCreateFile, {folder_});
    if (!QFileInfo::exists(msdbFile()))
        createDatabaseFile(msdbFile());   // false: another program made it meanwhile
    checkMsdbFile(msdbFile());
    LoginStore(loginsFile()).createIfMissing();
}

QString Server::dataFolder() const
{
    return folder_ + QStringLiteral("/Data/");
}

QString Server::msdbFile() const
{
    return folder_ + QStringLiteral("/msdb.db");
}

QString Server::loginsFile() const
{
    return folder_ + QStringLiteral("/logins");
}

bool Server::holdsPath(const QString& path) const
{
    return DatabaseFiles::pathInFolder(folder_, path);
}

QString Server::databaseFile(const QString& database) const
{
    if (isMsdb(database))
        return msdbFile();
    checkDatabaseName(database);
    // Database names compare as the server compares text: "ACC" is "Acc".
    const QString file = database + QStringLiteral(".db");
    if (QFileInfo::exists(dataFolder() + file))
        return dataFolder() + file;
    const QStringList existing = QDir(dataFolder()).entryList({QStringLiteral("*.db")}, QDir::Files);
    for (const QString& name : existing)
        if (name.compare(file, Qt::CaseInsensitive) == 0)
            return dataFolder() + name;
    return dataFolder() + file;
}

bool Server::databaseExists(const QString& database) const
{
    return QFileInfo::exists(databaseFile(database));
}

bool Server::checkLogin(const QString& user, const QString& password) const
{
    return authenticate(user, password).has_value();
}

std::optional<LoginRights> Server::authenticate(const QString& user, const QString& password) const
{
    return LoginStore(loginsFile()).authenticate(user, password);
}

void Server::setLogin(const QString& user, const QString& password)
{
    LoginStore(loginsFile()).setPassword(user, password);
}

void Server::setSysadmin(const QString& user, bool sysadmin)
{
    LoginStore(loginsFile()).setSysadmin(user, sysadmin);
}

void Server::setDefaultDatabase(const QString& user, const QString& database)
{
    checkDatabaseName(database);
    LoginStore(loginsFile()).setDefaultDatabase(user, database);
}

void Server::grantDatabase(const QString& user, const QString& database, bool granted)
{
    checkDatabaseName(database);
    LoginStore(loginsFile()).grantDatabase(user, database, granted);
}

void Server::createDatabase(const QString& database)
{
    const QString file = databaseFile(database);
    if (QFileInfo::exists(file) || !createDatabaseFile(file))
        throw serverError(ServerError::DatabaseExists, {database});
}

} // namespace db
