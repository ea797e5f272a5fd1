/*
 * Turns the management of logins into SQL on PostgreSQL roles: a role's settings record which
 * databases it may use, and its GRANTs are derived from them. A change to a login's databases
 * first stores a setting through keep(), then applyRights() reads the settings back and grants or
 * revokes schema by schema, so that order matters. shareDatabase() works the other way, from one
 * database to the roles whose settings name it. MSDB stands apart: logins read it through the
 * shared role korvex_login, and korvex_sysadmin holds the rights to write it.
 */
#include "platform/db/SqliteError.h"
#include "platform/db/pg/PgLogins.h"

#include "platform/db/Server.h"
#include "platform/db/SqlQuote.h"
#include "platform/db/pg/PgServerCommands.h"
#include "platform/db/pg/PgTables.h"

namespace db::pg {

namespace {

// Every login is a member of this role, which may use MSDB.
const QString loginRole = QStringLiteral("korvex_login");

// Trims the name and puts it in lower case, so "SA " and "sa" give the same role. A name of blanks
// alone throws before any SQL is sent.
QString roleOf(const QString& user)
{
    if (user.trimmed().isEmpty())
        throw Error(ErrorCode::BadArgument, QStringLiteral("A login needs a name."));
    return user.trimmed().toLower();
}

bool roleExists(Session& session, const QString& role)
{
    return !session.execute("SELECT 1 FROM pg_roles WHERE rolname::text = $1::text", {role}).rows.empty();
}

QString requireLogin(Session& session, const QString& user)
{
    const QString role = roleOf(user);
    if (!roleExists(session, role))
        throw Error(ErrorCode::General, QStringLiteral("'%1' is not a valid login or you do not have permission.").arg(user));
    return role;
}

// The schemas of the server's databases (MSDB included): those keeping a column catalogue.
QStringList databaseSchemas(Session& session)
{
    QStringList out;
    // A schema that createDatabase() has just made has no __columns yet, so applyRights() passes
    // over it; shareDatabase() reaches it by name.
    for (const auto& row : session.execute("SELECT n.nspname::text FROM pg_namespace n WHERE EXISTS "
                                           "(SELECT 1 FROM pg_class c WHERE c.relnamespace = n.oid AND c.relname = '__columns') "
                                           "ORDER BY 1")
                               .rows)
        out << row.front().toString();
    return out;
}

// A role's rights on a schema and everything in it; a system administrator's include making tables.
std::vector<Statement> grantsOn(const QString& schema, const QString& role, bool sysadmin, const QString& table = {})
{
    // GRANT takes no parameters for names, so schema, role and table go into the text as quoted
    // identifiers.
    const std::string s = quoted(schema).toStdString(), r = quoted(role).toStdString();
    const std::string rights = sysadmin ? "ALL PRIVILEGES" : "SELECT, INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES";
    // For one table the schema's own USAGE is not granted again and must be there already.
    // Sequences are still granted across the schema, which covers one that came with the new
    // table.
    if (!table.isEmpty())
        return {{"GRANT " + rights + " ON TABLE " + s + "." + quoted(table).toStdString() + " TO " + r, {}},
                {"GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA " + s + " TO " + r, {}}};
    return {{"GRANT " + std::string(sysadmin ? "USAGE, CREATE" : "USAGE") + " ON SCHEMA " + s + " TO " + r, {}},
            {"GRANT " + rights + " ON ALL TABLES IN SCHEMA " + s + " TO " + r, {}},
            {"GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA " + s + " TO " + r, {}}};
}

// The logins' rights on MSDB: they read the account registry; what writes
// it (making, configuring, restoring and deleting accounts) is the system
// administrators'. Rights given before are taken back first.
std::vector<Statement> readsOn(const QString& schema, const QString& role, const QString& table = {})
{
    const std::string s = quoted(schema).toStdString(), r = quoted(role).toStdString();
    const std::string tables = table.isEmpty() ? "ALL TABLES IN SCHEMA " + s : "TABLE " + s + "." + quoted(table).toStdString();
    // The REVOKE takes back writing rights before SELECT is granted. On sequences, losing UPDATE
    // rules out setval, while USAGE still allows nextval.
    return {{"GRANT USAGE ON SCHEMA " + s + " TO " + r, {}},
            {"REVOKE INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER ON " + tables + " FROM " + r, {}},
            {"GRANT SELECT ON " + tables + " TO " + r, {}},
            {"REVOKE UPDATE ON ALL SEQUENCES IN SCHEMA " + s + " FROM " + r, {}},
            {"GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA " + s + " TO " + r, {}}};
}

// Revoking a right the role does not hold is no error in PostgreSQL, so this can run on schemas
// the login was never given.
std::vector<Statement> revokesOn(const QString& schema, const QString& role)
{
    const std::string s = quoted(schema).toStdString(), r = quoted(role).toStdString();
    return {{"REVOKE ALL ON ALL TABLES IN SCHEMA " + s + " FROM " + r, {}},
            {"REVOKE ALL ON ALL SEQUENCES IN SCHEMA " + s + " FROM " + r, {}},
            {"REVOKE ALL ON SCHEMA " + s + " FROM " + r, {}}};
}

// The databases a login's settings name: its default and those granted.
struct Kept {
    QString defaultDatabase;
    QStringList databases;
};

// Reads the catalogue rather than current_setting(), because the role is usually not the session's
// own. The join keeps settings made for this role in the current database; a role with none gives
// an empty Kept, which makes applyRights() revoke.
Kept keptRights(Session& session, const QString& role)
{
    Kept kept;
    const Result settings = session.execute(
        "SELECT c FROM pg_db_role_setting s JOIN pg_roles r ON r.oid = s.setrole "
        "JOIN pg_database d ON d.oid = s.setdatabase AND d.datname = current_database(), unnest(s.setconfig) c "
        "WHERE r.rolname::text = $1::text",
        {role});
    for (const auto& row : settings.rows) {
        const QString item = row.front().toString();
        // Takes all that follows the first '=': "korvex.databases=Acc1,Acc2" gives "Acc1,Acc2",
        // split below into two names.
        const QString value = item.section(QLatin1Char('='), 1);
        if (item.startsWith(QLatin1String("korvex.default_database=")))
            kept.defaultDatabase = value;
        else if (item.startsWith(QLatin1String("korvex.databases=")))
            kept.databases = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    return kept;
}

void keep(Session& session, const QString& role, const char* setting, const QString& value)
{
    session.execute("SELECT korvex_admin.keep_setting($1, $2, $3)", {role, QString::fromLatin1(setting), value});
}

// Gives a login rights on the databases its settings name, and takes them on the others.
void applyRights(Session& session, const QString& role)
{
    const Kept kept = keptRights(session, role);
    // Kept names may be in any case, so they are turned into schema names before being compared
    // with the server's list: "Acc1" matches acc1.
    QStringList wanted;
    for (const QString& database : kept.databases)
        wanted << schemaOf(database);
    if (!kept.defaultDatabase.isEmpty())
        wanted << schemaOf(kept.defaultDatabase);
    std::vector<Statement> statements;
    for (const QString& schema : databaseSchemas(session)) {
        // MSDB's rights come from korvex_login. Without this skip, a login with MSDB as its
        // default would get writing rights there, and any other would have its own rights on it
        // revoked.
        if (schema == QLatin1String("msdb"))
            continue;
        for (Statement& s : wanted.contains(schema) ? grantsOn(schema, role, false) : revokesOn(schema, role))
            statements.push_back(std::move(s));
    }
    // One batch is one pipeline, so a GRANT that fails leaves none of the others applied.
    session.executeBatch(statements);
}

} // namespace

// Uses roleOf() and not requireLogin(), since the login may not exist yet. The verifier is made
// for the lower-case role name; an empty password is sent as null, with no verifier.
void setLogin(Session& session, const QString& user, const QString& password)
{
    const QString role = roleOf(user);
    // The server gets the password's verifier, never the password.
    session.execute("SELECT korvex_admin.set_login($1, $2)",
                    {role, password.isEmpty() ? Value() : Value(session.passwordVerifier(role, password))});
    session.executeBatch(readsOn(QStringLiteral("msdb"), loginRole));   // every login reads MSDB
}

void dropLogin(Session& session, const QString& user)
{
    const QString role = requireLogin(session, user);
    // The role is already in lower case, so "SA" is refused as well.
    if (role == QLatin1String("sa"))
        throw serverError(ServerError::Denied);
    // The view lists the caller's own session too, so a login cannot drop itself. It shows the
    // name logged in with, even for an administrator acting as korvex_sysadmin.
    if (!session.execute("SELECT 1 FROM pg_stat_activity WHERE usename::text = $1::text", {role}).rows.empty())
        throw serverError(ServerError::LoginInUse, {user});
    // What it made stays, the administrators' now; its rights go with it.
    session.execute("SELECT korvex_admin.drop_login($1)", {role});
}

void setSysadmin(Session& session, const QString& user, bool sysadmin)
{
    // Value has no boolean kind, so the flag travels as a number that the SQL compares with 0.
    session.execute("SELECT korvex_admin.set_sysadmin($1, $2 <> 0)", {requireLogin(session, user), Value(sysadmin)});
}

void setDefaultDatabase(Session& session, const QString& user, const QString& database)
{
    const QString role = requireLogin(session, user);
    // An empty name skips the check and is stored as it is; applyRights() then adds no schema for
    // a default. The check covers the name, not whether the database exists.
    if (!database.isEmpty())
        schemaOf(database);   // refuses a name no database may have
    // Stored before applyRights(), which rereads the settings and would otherwise work from the
    // old default.
    keep(session, role, "default_database", database);
    applyRights(session, role);
}

// Taking back a database that is also the login's default leaves its rights in place, because
// applyRights() counts the default as wanted.
void grantDatabase(Session& session, const QString& user, const QString& database, bool granted)
{
    const QString role = requireLogin(session, user);
    schemaOf(database);   // refuses a name no database may have
    QStringList databases = keptRights(session, role).databases;
    // The old entry goes whether granting or revoking, so a repeated grant leaves no duplicate:
    // with "Acc1,Acc2" kept, granting "acc1" stores "Acc2,acc1" and revoking it stores "Acc2".
    databases.removeIf([&](const QString& kept) { return kept.compare(database, Qt::CaseInsensitive) == 0; });
    if (granted)
        databases << database;
    keep(session, role, "databases", databases.join(QLatin1Char(',')));
    applyRights(session, role);
}

LoginRights rightsOfSession(Session& session)
{
    // Asks for session_user because an administrator's session has switched to korvex_sysadmin,
    // which current_user would return. The settings are those loaded when the session began, so a
    // later change shows at the next login; one never set reads as empty text.
    const Result me = session.execute(
        "SELECT session_user::text, r.rolsuper OR EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid "
        "WHERE g.rolname = 'korvex_sysadmin' AND m.member = r.oid), "
        "coalesce(current_setting('korvex.default_database', true), ''), coalesce(current_setting('korvex.databases', true), '') "
        "FROM pg_roles r WHERE r.rolname = session_user");
    const auto& row = me.rows.front();
    LoginRights rights;
    rights.name = row[0].toString();
    rights.sysadmin = row[1].toBool();
    rights.defaultDatabase = row[2].toString();
    rights.databases = row[3].toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    return rights;
}

void shareDatabase(Session& session, const QString& database, const QString& table)
{
    const QString schema = schemaOf(database);
    // Pairs each role with whether it is korvex_sysadmin. "korvex.databases=" is 17 characters
    // long, so the list starts at the 18th: "korvex.databases=Acc1,Acc2" becomes {acc1,acc2},
    // which matches acc1. Lower case is needed because settings keep the caller's spelling. UNION
    // drops the second row of a role that names the database both as default and as granted.
    const Result roles = session.execute(
        "SELECT r.rolname::text, false FROM pg_db_role_setting s JOIN pg_roles r ON r.oid = s.setrole "
        "JOIN pg_database d ON d.oid = s.setdatabase AND d.datname = current_database(), unnest(s.setconfig) c "
        "WHERE lower(c) = 'korvex.default_database=' || $1::text "
        "OR (c LIKE 'korvex.databases=%' AND $1::text = ANY (string_to_array(lower(substr(c, 18)), ','))) "
        "UNION SELECT rolname::text, true FROM pg_roles WHERE rolname = 'korvex_sysadmin'",
        {schema});
    std::vector<Statement> statements;
    // Here korvex_login gets its reading rights; the loop below then adds full rights for
    // korvex_sysadmin alone.
    if (schema == QLatin1String("msdb"))
        statements = readsOn(schema, loginRole, table);
    for (const auto& row : roles.rows) {
        if (schema == QLatin1String("msdb") && !row[1].toBool())
            continue;   // a login naming MSDB as its database reads it, as every login does
        for (Statement& s : grantsOn(schema, row[0].toString(), row[1].toBool(), table))
            statements.push_back(std::move(s));
    }
    if (!statements.empty())
        session.executeBatch(statements);
}

} // namespace db::pg
