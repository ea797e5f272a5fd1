#pragma once
// The two connection-string families the program writes:
//   Provider=SQLOLEDB.1;Password=..;Persist Security Info=True;User ID=..;Initial Catalog=..;Data Source=..
//   Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>;Jet OLEDB:Database Password=..
// Keys compare case-insensitively; values may be quoted with ' or ".

#include <QString>

namespace db {

struct ConnectionString {
    enum class Provider { SqlServer, Jet };
    Provider provider = Provider::SqlServer;
    QString userId;
    QString password;
    QString initialCatalog;   // empty: the login's default database (MSDB)
    QString dataSource;       // server name, or the Jet file
    QString jetPassword;

    // Throws db::Error(BadArgument) on a malformed string or unknown provider.
    static ConnectionString parse(const QString& text);
};

} // namespace db
