#pragma once
// Opening, testing and probing connections to our server, switching the
// current database, and the server's clock and the account's version.
// None of the connect/test/use/probe functions shows a message: they answer
// with their result.

#include <QDateTime>
#include <QString>

namespace db { class Connection; }

namespace common {

// Resolves a hosted name (ResolveHostedServer), closes the connection when it
// is open, sets the connection string (with "Initial Catalog" only when a
// database is given; an empty server is "."), a connect time-out of 50 s and a
// command time-out of 1800 s, and opens it. False on any failure; a
// refusal the user must hear of as it is (the server's certificate is not
// the one this machine keeps for it) goes to *refusal, worded for the user.
bool ConnectDatabase(db::Connection& connection, const QString& serverName, const QString& userId,
                     const QString& dbName, const QString& password, QString* refusal = nullptr);

// Opens and closes a throw-away connection (35 s connect time-out) with the
// settings; true when it opened; *refusal as above. Note the argument order.
bool TestConnection(const QString& serverName, const QString& userId, const QString& password,
                    const QString& dbName, QString* refusal = nullptr);

// The connection string the two functions above build. A value holding ';',
// quotes or outer blanks is quoted, so a typed password cannot add keys.
QString BuildConnectionString(const QString& serverName, const QString& userId, const QString& password,
                              const QString& dbName);

// "Use " + dbName on the connection; false on any error.
bool UseDatabase(db::Connection& connection, const QString& dbName);

// True when "Select UserNo From JBUser Where 1<>1" opens on the connection.
bool ConnectionAlive(db::Connection& connection);

// Opens the connection again (15 s connect time-out) and switches it to the
// current account (CurrentDBName; a failing Use is ignored): the program's
// reconnect after its session ended. False when it cannot be opened.
bool Reconnect(db::Connection& connection);

// Reconnect() when the server ended the connection's session
// (db::Connection::sessionEnded: nothing is asked of the server); true when
// it was opened again. What the windows hold stays as it is. After a failed
// try, none is made for two seconds.
bool ReconnectIfEnded(db::Connection& connection);

// The server's current date and time; errors reach the caller.
QDateTime GetServerTime(db::Connection& connection);

// The highest CurrVersion of XTUpgrade as text; empty when the table has no rows.
QString GetDatabaseVersion(db::Connection& connection);

} // namespace common
