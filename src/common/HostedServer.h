#pragma once
// Hosted server names. A server name that begins with "korvex." is not a
// server but a tenant of the hosting directory: the directory document names
// the directory's server, database and login, and the directory database's
// JBUser row of the tenant names the tenant's server and database. Any other
// name is a server as it stands and never touches the directory.
//
// Where the directory document comes from: the address set with
// SetDirectoryAddress(), else the environment variable KORVEX_DIRECTORY, else
// the file "korvaread/directory.xml" in the program folder. The address is a
// local file path or a file: URL.

#include <QString>

namespace common {

struct HostedServer {
    QString server;    // the real server to connect to
    QString dbName;
    QString userId;
    QString password;
};

// Clears HostedDBName, then resolves the name as described above. Raises the
// data layer's error when the directory cannot be read or queried.
HostedServer ResolveHostedServer(const QString& serverName, const QString& dbName, const QString& userId,
                                 const QString& password);

// The directory document's address; empty restores the default lookup.
void SetDirectoryAddress(const QString& address);
QString DirectoryAddress();

} // namespace common
