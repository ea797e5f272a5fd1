#pragma once
// A new, empty database on a server folder of the test's own, and a
// connection opened on it as the login sa.

#include "platform/db/Connection.h"
#include "platform/db/Server.h"

#include <QString>

namespace testsupport {

inline void openNewDatabase(db::Connection& connection, const QString& serverFolder,
                            const QString& database = QStringLiteral("Acc"))
{
    db::Server::forName(serverFolder)->createDatabase(database);
    connection.setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Password=;User ID=sa;Initial Catalog=%1;Data Source=%2")
                                       .arg(database, serverFolder));
    connection.open();
}

} // namespace testsupport
