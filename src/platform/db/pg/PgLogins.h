#pragma once
// The logins of a PostgreSQL server are its roles: a login is a role that
// may log in with its password (names in lower case, so that they compare
// case-insensitively as on the embedded server), a member of korvex_login,
// which may use MSDB (PUBLIC may not). A login's default database and the
// databases granted to it are kept as the role's settings in the server's
// database (korvex.default_database, korvex.databases) and given to it as
// USAGE on their schemas and rights on their tables. A system administrator
// (sa, and each login made one) is a member of the role korvex_sysadmin and
// its sessions act as that role, which owns the server's database and so
// every database (schema) and table in it whichever administrator made them,
// sees every session (pg_read_all_stats) and ends them (pg_signal_backend).
// No login is a superuser or may create roles: logins are made and changed
// through the functions the server's administrator keeps for the system
// administrators (src/platform/db/pg/Logins.sql, which scripts/pg-server
// runs), which touch no other role.

#include "platform/db/LoginStore.h"
#include "platform/db/pg/PgSession.h"

namespace db::pg {

// Adds a missing login or changes its password.
void setLogin(Session& session, const QString& user, const QString& password);
// Drops a login; refused while it has a session on the server.
void dropLogin(Session& session, const QString& user);
void setSysadmin(Session& session, const QString& user, bool sysadmin);
void setDefaultDatabase(Session& session, const QString& user, const QString& database);
void grantDatabase(Session& session, const QString& user, const QString& database, bool granted = true);

// The rights of the session's own login, as the server keeps them.
LoginRights rightsOfSession(Session& session);

// Gives the roles that may use a database (every login for MSDB) their
// rights on all its tables, or on the one table given: after the database
// (schema) or a table of it is made.
void shareDatabase(Session& session, const QString& database, const QString& table = {});

} // namespace db::pg
