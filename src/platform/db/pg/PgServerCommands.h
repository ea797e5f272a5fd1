#pragma once
// The server commands of T-SQL on a PostgreSQL server, whose one database
// holds a schema for each database of the embedded server (an account, and
// msdb), named in lower case: Create/Drop Database make and drop a schema,
// Use sets the session's search_path (the schema, then public, where the
// collation and functions are) and its application_name (which sp_who
// shows as the database), sp_who reads pg_stat_activity and Kill ends a
// session with pg_terminate_backend.

#include "platform/db/pg/PgSession.h"

namespace db::pg {

// Makes a server database ready for the layer: the collation, the trigram
// extension and the layer's functions in public (src/platform/db/pg/
// Functions.sql, which scripts/pg-server runs too). Running it again
// changes nothing.
void prepareServerDatabase(Session& session);

// The schema of a database name ("Acc1" -> acc1); throws BadArgument for a
// name the embedded server would refuse too.
QString schemaOf(const QString& database);

bool databaseExists(Session& session, const QString& database);
// Throws the server's error for a database that does not exist.
void requireDatabase(Session& session, const QString& database);
void createDatabase(Session& session, const QString& database);
// Refused while another session uses the database.
void dropDatabase(Session& session, const QString& database);
void use(Session& session, const QString& database);

// sp_who's columns: spid, ecid, status, loginame, hostname, blk, dbname, cmd;
// only the sessions of onlyLogin when it is given.
Result who(Session& session, const QString& onlyLogin = {});
void kill(Session& session, std::int64_t spid);

} // namespace db::pg
