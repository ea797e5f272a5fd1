#include "common/ServerAccess.h"

#include "common/HostedServer.h"
#include "common/ProcessValues.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Server.h"
#include "platform/db/ServerMessages.h"
#include "platform/db/pg/PgCertificates.h"

#include <QElapsedTimer>
#include <QGuiApplication>

namespace common {

namespace {

constexpr int SharedConnectTimeout = 50;
constexpr int SharedCommandTimeout = 1800;
constexpr int TestConnectTimeout = 35;

// Puts the screen cursor back to the default when the scope ends.
struct DefaultCursorOnExit {
    ~DefaultCursorOnExit()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            while (QGuiApplication::overrideCursor())
                QGuiApplication::restoreOverrideCursor();
    }
};

// A value the connection string would misread (a ';' would start another key,
// quotes and outer blanks would be taken away) goes between double quotes.
QString connectionValue(const QString& value)
{
    const bool plain = !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"'))
        && !value.contains(QLatin1Char('\'')) && value == value.trimmed();
    if (plain)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A refusal of the server's certificate, told as it is: the user learns
// what happened and how the administrator accepts a new certificate; and
// so is a server with no free connection.
void keepRefusal(const std::exception& e, QString* refusal)
{
    const auto* error = dynamic_cast<const db::Error*>(&e);
    if (refusal && error
        && (error->nativeError() == db::pg::CertificateChanged || error->nativeError() == db::pg::CertificateOfAnIssuer
            || error->nativeError() == db::pg::CertificateNotAccepted
            || error->nativeError() == db::ServerError::NoFreeConnection))
        *refusal = error->message();
}

} // namespace

QString BuildConnectionString(const QString& serverName, const QString& userId, const QString& password,
                              const QString& dbName)
{
    const QString server = connectionValue(serverName.isEmpty() ? QStringLiteral(".") : serverName);
    if (dbName.isEmpty())
        return QStringLiteral("Provider=SQLOLEDB.1;Password=%1;Persist Security Info=True;User ID=%2;Data Source=%3")
            .arg(connectionValue(password), connectionValue(userId), server);
    return QStringLiteral(
               "Provider=SQLOLEDB.1;Password=%1;Persist Security Info=True;User ID=%2;Initial Catalog=%3;Data Source=%4")
        .arg(connectionValue(password), connectionValue(userId), connectionValue(dbName), server);
}

bool ConnectDatabase(db::Connection& connection, const QString& serverName, const QString& userId,
                     const QString& dbName, const QString& password, QString* refusal)
{
    try {
        const HostedServer resolved = ResolveHostedServer(serverName, dbName, userId, password);
        if (connection.isOpen())
            connection.close();
        connection.setConnectionString(
            BuildConnectionString(resolved.server, resolved.userId, resolved.password, resolved.dbName));
        connection.setConnectionTimeout(SharedConnectTimeout);
        connection.setCommandTimeout(SharedCommandTimeout);
        connection.open();
        return true;
    } catch (const std::exception& e) {
        keepRefusal(e, refusal);
        return false;
    }
}

bool TestConnection(const QString& serverName, const QString& userId, const QString& password,
                    const QString& dbName, QString* refusal)
{
    DefaultCursorOnExit cursor;
    try {
        const HostedServer resolved = ResolveHostedServer(serverName, dbName, userId, password);
        db::Connection probe;
        probe.setConnectionString(
            BuildConnectionString(resolved.server, resolved.userId, resolved.password, resolved.dbName));
        probe.setConnectionTimeout(TestConnectTimeout);
        probe.open();
        probe.close();
        return true;
    } catch (const std::exception& e) {
        keepRefusal(e, refusal);
        return false;
    }
}

bool UseDatabase(db::Connection& connection, const QString& dbName)
{
    try {
        db::Server::checkDatabaseName(dbName);
        connection.execute(QStringLiteral("Use ") + dbName);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ConnectionAlive(db::Connection& connection)
{
    try {
        db::DataSet probe(&connection);
        probe.setLockType(db::LockType::ReadOnly);
        probe.setCommandText(QStringLiteral("Select UserNo From JBUser Where 1<>1"));
        probe.open();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool Reconnect(db::Connection& connection)
{
    connection.close();
    connection.setConnectionTimeout(15);
    try {
        connection.open();
    } catch (...) {
        return false;
    }
    UseDatabase(connection, CurrentDBName);
    return true;
}

bool ReconnectIfEnded(db::Connection& connection)
{
    // A server that could not be reached a moment ago is not tried again
    // within the same press (before it, then after its failed action): the
    // operator waits for one connect time-out, not two.
    static QElapsedTimer lastFailure;
    if (!connection.sessionEnded() || (lastFailure.isValid() && lastFailure.elapsed() < 2000))
        return false;
    if (Reconnect(connection))
        return true;
    lastFailure.start();
    return false;
}

// GetDate() of the connection's server, in whole seconds as GetDate() gives
// it, without a statement to read it.
QDateTime GetServerTime(db::Connection& connection)
{
    const QDateTime now = connection.serverTime();
    return now.addMSecs(-now.time().msec());
}

QString GetDatabaseVersion(db::Connection& connection)
{
    db::DataSet query(&connection);
    query.setLockType(db::LockType::ReadOnly);
    query.setCommandText(QStringLiteral("Select Max(CurrVersion)As CurrVersion From XTUpgrade"));
    query.open();
    return query.fieldByName(QStringLiteral("CurrVersion")).asString();
}

} // namespace common
