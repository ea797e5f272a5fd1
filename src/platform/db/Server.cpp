#include "platform/db/Server.h"

#include "platform/db/Connection.h"
#include "platform/db/SqliteError.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSysInfo>
#include <sqlite3.h>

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

QHash<QString, std::weak_ptr<Server>>& servers()
{
    static QHash<QString, std::weak_ptr<Server>> map;
    return map;
}

QByteArray passwordHash(const QString& user, const QString& password)
{
    return QCryptographicHash::hash((user.toLower() + QLatin1Char('\n') + password).toUtf8(),
                                    QCryptographicHash::Sha256)
        .toHex();
}

bool isLocalName(const QString& name)
{
    const QString n = name.trimmed();
    return n.isEmpty() || n == QLatin1String(".") || n.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0
        || n.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || n == QLatin1String("127.0.0.1")
        || n.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

} // namespace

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
        throw Error(ErrorCode::BadArgument, QStringLiteral("Invalid database name '%1'.").arg(name));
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
    if (!QDir().mkpath(folder_ + QStringLiteral("/Data")))
        throw Error(ErrorCode::General, QStringLiteral("Cannot create the server folder %1").arg(folder_));
    if (!QFileInfo::exists(msdbFile())) {
        sqlite3* handle = nullptr;
        const int rc = sqlite3_open_v2(msdbFile().toUtf8().constData(), &handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK)
            sqlite3_exec(handle, "PRAGMA user_version=1", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
        if (rc != SQLITE_OK)
            throw Error(ErrorCode::General, QStringLiteral("Cannot create %1").arg(msdbFile()));
    }
    if (!QFileInfo::exists(loginsFile()))
        setLogin(QStringLiteral("sa"), QString());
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

QString Server::databaseFile(const QString& database) const
{
    if (isMsdb(database))
        return msdbFile();
    checkDatabaseName(database);
    return dataFolder() + database + QStringLiteral(".db");
}

bool Server::databaseExists(const QString& database) const
{
    return QFileInfo::exists(databaseFile(database));
}

bool Server::checkLogin(const QString& user, const QString& password) const
{
    QFile file(loginsFile());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray hash = passwordHash(user, password);
    while (!file.atEnd()) {
        const QList<QByteArray> parts = file.readLine().trimmed().split('\t');
        if (parts.size() == 2 && QString::fromUtf8(parts[0]).compare(user, Qt::CaseInsensitive) == 0)
            return parts[1] == hash;
    }
    return false;
}

void Server::setLogin(const QString& user, const QString& password)
{
    QByteArray content;
    QFile existing(loginsFile());
    if (existing.open(QIODevice::ReadOnly)) {
        while (!existing.atEnd()) {
            const QByteArray line = existing.readLine().trimmed();
            const QList<QByteArray> parts = line.split('\t');
            if (parts.size() == 2 && QString::fromUtf8(parts[0]).compare(user, Qt::CaseInsensitive) != 0)
                content += line + '\n';
        }
        existing.close();
    }
    content += user.toUtf8() + '\t' + passwordHash(user, password) + '\n';
    QSaveFile file(loginsFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw Error(ErrorCode::General, QStringLiteral("Cannot write %1").arg(loginsFile()));
}

void Server::createDatabase(const QString& database)
{
    const QString file = databaseFile(database);
    if (QFileInfo::exists(file))
        throw Error(ErrorCode::General,
                    QStringLiteral("Database '%1' already exists. Choose a different database name.").arg(database));
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(file.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(handle, "PRAGMA user_version=1", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_close(handle);
        throw Error(ErrorCode::General, QStringLiteral("CREATE DATABASE failed: %1").arg(message));
    }
    sqlite3_close(handle);
}

} // namespace db
