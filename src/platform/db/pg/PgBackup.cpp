/*
 * Copies a whole database between a SQLite file and a PostgreSQL schema, in either direction.
 * restoreBackup works on a checked private copy of the file: it makes the schema and its column
 * catalogue, then loads each table, and adds indexes, defaults and foreign keys once the rows are
 * in. backupDatabase reads the server's catalogue, has TypeCatalogue make the same tables in a new
 * file beside the target, fills them, and renames the file into place at the end. The kept column
 * descriptions (__columns) are what both directions build their tables from.
 */
#include "platform/db/pg/PgBackup.h"

#include "platform/db/DatabaseFiles.h"
#include "platform/db/DurableFile.h"
#include "platform/db/Server.h"
#include "platform/db/SqliteError.h"
#include "platform/db/TypeCatalogue.h"
#include "platform/db/pg/PgCatalogue.h"
#include "platform/db/pg/PgServerCommands.h"
#include "platform/db/pg/PgTables.h"
#include "platform/db/tsql/Translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <optional>
#include <sqlite3.h>

namespace db::pg {

namespace {

// Rows go to the server this many at a time, each batch one message.
constexpr std::size_t kBatchRows = 500;

// Owns the SQLite handle and closes it when it goes, so pass it by reference: a copy would close
// the same handle again. The path is the name shown in errors and may differ from the file that is
// open. Statements have to be finalized before this object goes, because sqlite3_close refuses a
// handle that still has some.
struct BackupFile {
    sqlite3* handle = nullptr;
    QString path;
    ~BackupFile() { sqlite3_close(handle); }

    // The caller owns the statement returned and must finalize it. Any failure to compile is
    // reported as a file that is no database, since a missing table or column is the likely cause.
    sqlite3_stmt* prepare(const QString& sql) const
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            throw serverError(ServerError::NotADatabaseFile, {path});
        }
        return st;
    }
};

// A NULL cell comes back as a null string, because fromUtf8 accepts a null pointer.
QString columnText(sqlite3_stmt* st, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
}

Value columnValue(sqlite3_stmt* st, int i)
{
    // SQLite types each cell, not each column, so the kind is asked for anew in every row: one
    // column can hold an integer in one row and a real in the next.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return Value(static_cast<std::int64_t>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return Value(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return Value(columnText(st, i));
    case SQLITE_BLOB:
        return Value(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    default:
        return {};
    }
}

// The tables of the file with their columns as its type catalogue keeps them.
std::vector<std::pair<QString, std::vector<tsql::CatalogColumn>>> tablesOf(const BackupFile& file, const QString& database)
{
    // Text columns are declared with the collation TSQLCI, and SQLite cannot compare by a
    // collation that is not registered on the handle, so this precedes the first query.
    tsql::registerFunctions(file.handle, &Server::now);
    TypeCatalogue catalogue;
    catalogue.attach(file.handle, database);
    std::vector<std::pair<QString, std::vector<tsql::CatalogColumn>>> tables;
    // Catalogue rows whose table is gone are passed over, and so is a table without catalogue
    // rows, as its T-SQL types would be unknown.
    sqlite3_stmt* st = file.prepare(QStringLiteral(
        "SELECT DISTINCT c.tbl FROM __columns c WHERE EXISTS "
        "(SELECT 1 FROM sqlite_master m WHERE m.type = 'table' AND m.name = c.tbl COLLATE NOCASE) ORDER BY 1"));
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString table = columnText(st, 0);
        tables.emplace_back(table, catalogue.columnsIn(QStringLiteral("main"), table));
    }
    sqlite3_finalize(st);
    return tables;
}

// Reads the table from the file row by row and inserts it in batches. The target table must exist
// already, and the order of columns ties together the selected cells, the inserted names and the
// numbered parameters.
void copyRows(const BackupFile& file, Session& session, const QString& schema, const QString& table,
              const std::vector<tsql::CatalogColumn>& columns)
{
    QStringList names, sources, casts;
    for (const auto& c : columns) {
        names << quoted(c.name);
        // Each column is named once for either side: quoted() serves PostgreSQL, and here inner
        // double quotes are doubled for SQLite.
        sources << QLatin1Char('"') + QString(c.name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        // The size is taken before the new entry is added, so the first column gets $1. The cast
        // gives the parameter the column's type, whatever kind of cell SQLite returned.
        casts << QStringLiteral("$%1::%2").arg(casts.size() + 1).arg(valueType(c));
    }
    const std::string insert = QStringLiteral("INSERT INTO %1.%2 (%3) VALUES (%4)")
                                   .arg(quoted(schema), quoted(table), names.join(QLatin1Char(',')), casts.join(QLatin1Char(',')))
                                   .toStdString();
    sqlite3_stmt* st = file.prepare(QStringLiteral("SELECT %1 FROM \"%2\"").arg(sources.join(QLatin1Char(',')), table));
    std::vector<Statement> batch;
    const int count = static_cast<int>(columns.size());
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<Value> row;
        row.reserve(columns.size());
        for (int i = 0; i < count; ++i)
            row.push_back(columnValue(st, i));
        batch.push_back({insert, std::move(row)});
        // 1200 rows go out as 500, 500 and, after the loop, 200. With 1000 rows or none the last
        // call passes an empty list.
        if (batch.size() == kBatchRows) {
            session.executeBatch(batch);
            batch.clear();
        }
    }
    sqlite3_finalize(st);
    session.executeBatch(batch);
    // Rows arrive with their own identity values, and explicit values do not advance PostgreSQL's
    // sequence. Without the catch-up after the last row, a later insert could be given a number
    // that is already taken.
    for (const auto& c : columns)
        if (c.identity)
            session.execute(identityCatchUp(schema, table, c.name));
}

// A column default of the file as PostgreSQL's text: written anew from the
// form DatabaseFiles::ownDefault recognised, never taken over from the file.
std::optional<QString> pgDefault(const QString& text)
{
    // An unrecognised default gives nullopt, on which keysAndDefaultsOf refuses the file.
    const std::optional<DatabaseFiles::Default> own = DatabaseFiles::ownDefault(text);
    if (!own)
        return std::nullopt;
    switch (own->kind) {
    case DatabaseFiles::Default::Kind::Number: return own->value;
    // Single quotes are doubled, so the value it's is written as 'it''s'.
    case DatabaseFiles::Default::Kind::Text: return QLatin1Char('\'') + QString(own->value).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    case DatabaseFiles::Default::Kind::Null: return QStringLiteral("NULL");
    // The function is named with its schema, so the default does not depend on the search path of
    // the session that creates it. tsqlDefault takes the prefix off again for a backup.
    case DatabaseFiles::Default::Kind::Now: return QStringLiteral("public.tsql_getdate()");
    case DatabaseFiles::Default::Kind::NewId: return QStringLiteral("public.tsql_newid()");
    }
    return std::nullopt;
}

// The restored tables' columns: lower-case table -> lower-case column names.
using RestoredColumns = QHash<QString, QSet<QString>>;

// True when the table was restored with each of the columns, whatever the case of the names. An
// empty list is true as soon as the table is there, which foreignKeysOf needs for a key that names
// no target columns.
bool restoredHas(const RestoredColumns& restored, const QString& table, const QStringList& columns)
{
    const auto found = restored.constFind(table.toLower());
    if (found == restored.cend())
        return false;
    for (const QString& column : columns)
        if (!found->contains(column.toLower()))
            return false;
    return true;
}

// The keys and indexes of a table, as the system's own table has them
// (never the file's), over the columns the restored table has (a backup of
// an earlier version may lack some). Then the column defaults, written
// anew from the forms the file's statement was checked to have.
std::vector<Statement> keysAndDefaultsOf(const BackupFile& file, const QString& schema, const QString& table,
                                         const RestoredColumns& restored)
{
    std::vector<Statement> out;
    const QString target = quoted(schema) + QLatin1Char('.') + quoted(table);
    const QString sqliteName = QString(table).replace(QLatin1Char('\''), QLatin1String("''"));
    // A table the system does not know gets no indexes, but its defaults are still read below.
    if (const std::optional<TableShape> own = DatabaseFiles::ownTable(table)) {
        for (const TableShape::Index& index : own->plainIndexes) {
            if (!restoredHas(restored, table, index.columns))
                continue;
            QStringList columns;
            for (const QString& column : index.columns)
                columns << quoted(column);
            // No index name is given; PostgreSQL picks a free one, so two tables cannot clash.
            out.push_back({QStringLiteral("CREATE %1INDEX ON %2 (%3)")
                               .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), target, columns.join(QLatin1Char(',')))
                               .toStdString(),
                           {}});
        }
    }
    // dflt_value is the SQL text of the default as the file declares it, which pgDefault has to
    // recognise before anything is built from it.
    sqlite3_stmt* defaults = file.prepare(
        QStringLiteral("SELECT name, dflt_value FROM pragma_table_info('%1') WHERE dflt_value IS NOT NULL").arg(sqliteName));
    while (sqlite3_step(defaults) == SQLITE_ROW) {
        const QString column = columnText(defaults, 0);
        const std::optional<QString> byDefault = pgDefault(columnText(defaults, 1));
        // One unknown default ends the whole restore, not just this column: the error passes
        // through restoreBackup, which rolls back a transaction of its own. The statement is
        // finalized first so that the file can be closed.
        if (!byDefault) {
            sqlite3_finalize(defaults);
            throw serverError(ServerError::ForeignObject, {file.path, QStringLiteral("列默认值"), table + QLatin1Char('.') + column});
        }
        out.push_back({QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET DEFAULT %3").arg(target, quoted(column), *byDefault).toStdString(),
                       {}});
    }
    sqlite3_finalize(defaults);
    return out;
}

// The foreign keys of a table, as the system's own table has them, between
// columns the restored tables have.
std::vector<Statement> foreignKeysOf(const QString& schema, const QString& table, const RestoredColumns& restored)
{
    std::vector<Statement> out;
    if (const std::optional<TableShape> own = DatabaseFiles::ownTable(table)) {
        for (const TableShape::ForeignKey& key : own->references) {
            // The referenced table is looked up among the restored ones too, since a file may lack
            // it; the key is then left out instead of failing the restore.
            if (!restoredHas(restored, table, key.from) || !restoredHas(restored, key.table, key.to))
                continue;
            QStringList from, to;
            for (const QString& column : key.from)
                from << quoted(column);
            for (const QString& column : key.to)
                to << quoted(column);
            // %1 stands twice because both tables are in the same schema. Without target columns
            // the parentheses are dropped, and PostgreSQL then takes the primary key of the
            // referenced table.
            out.push_back({QStringLiteral("ALTER TABLE %1.%2 ADD FOREIGN KEY (%3) REFERENCES %1.%4%5 ON UPDATE %6 ON DELETE %7")
                               .arg(quoted(schema), quoted(table), from.join(QLatin1Char(',')), quoted(key.table),
                                    to.isEmpty() ? QString() : QLatin1Char('(') + to.join(QLatin1Char(',')) + QLatin1Char(')'),
                                    key.onUpdate, key.onDelete)
                               .toStdString(),
                           {}});
        }
    }
    return out;
}

// Statements that may each fail on their own (a default PostgreSQL cannot
// take is left out): sent together, and one at a time when one fails.
void runEach(Session& session, const std::vector<Statement>& statements)
{
    // The second attempt runs the whole list again, so it counts on the failed batch having left
    // nothing behind; otherwise the unnamed indexes before the failure would be made twice. Within
    // a transaction it also needs the session to recover from a failed statement, as PostgreSQL
    // refuses further ones until a rollback.
    try {
        session.executeBatch(statements);
    } catch (const Error&) {
        for (const Statement& statement : statements) {
            try {
                // Only the SQL is sent here, so statements given to this function must carry no
                // parameters, as those of keysAndDefaultsOf do not.
                session.execute(statement.sql);
            } catch (const Error&) {
            }
        }
    }
}

// What a schema's tables declare beside their columns, read from
// PostgreSQL's catalogue for the embedded server's DDL: column defaults,
// foreign keys and the plain indexes (the primary keys come with the
// columns; the trigram indexes of contains-searches are the search index's,
// which an account makes itself). Names in lower case, as PostgreSQL keeps them.
struct Declarations {
    QHash<QString, QHash<QString, QString>> defaults;   // table -> column -> T-SQL default
    QHash<QString, QStringList> foreignKeys;            // table -> "Foreign Key (...) References ..."
    QStringList indexes;                                 // SQLite CREATE INDEX of the file
};

// A default as PostgreSQL shows it ('x'::bpchar, (0)::numeric) as T-SQL.
QString tsqlDefault(QString expression)
{
    // Matches a cast with a plain or quoted type name, an optional size and an optional array
    // mark. 'x'::bpchar becomes 'x', (0)::numeric becomes (0), and ::character varying(20) goes as
    // a whole.
    static const QRegularExpression cast(QStringLiteral("::(?:\"[^\"]+\"|[a-z_][a-z_0-9 ]*)(?:\\([0-9, ]+\\))?(?:\\[\\])?"));
    // the server's own functions, as the search path may name them
    static const QRegularExpression ownFunction(QStringLiteral("^public\\.(tsql_[a-z_]+\\(\\))$"));
    expression = expression.replace(cast, QString()).trimmed();
    // SQLite has no schema named public, so public.tsql_getdate() becomes tsql_getdate(). The
    // pattern is anchored at both ends and touches only a default that is nothing but that call.
    if (const QRegularExpressionMatch own = ownFunction.match(expression); own.hasMatch())
        return own.captured(1);
    return expression;
}

// Asks the server's catalogue three times: for defaults, foreign keys and indexes. PostgreSQL
// returns names in lower case, so the given tables serve to put the original spelling back, orders
// becoming Orders again. The maps stay keyed by the lower-case name, which is how backupDatabase
// looks them up.
Declarations declarationsOf(Session& session, const QString& schema,
                            const std::vector<std::pair<QString, std::vector<tsql::CatalogColumn>>>& tables)
{
    QHash<QString, QString> spelled;
    for (const auto& entry : tables)
        spelled.insert(entry.first.toLower(), entry.first);
    const auto spelling = [&](const QString& name) { return spelled.value(name, name); };
    const auto columnList = [](const QString& column) {
        // Turns an array of column numbers into "[a],[b]". WITH ORDINALITY keeps the position in
        // the key, which the join alone would lose. The numbers count within one table, so the
        // table has to match the array: confkey belongs to the referenced one. It is tested first
        // because it begins with "con." as well.
        return QStringLiteral("(SELECT string_agg('[' || a.attname || ']', ',' ORDER BY k.n) FROM unnest(%1) WITH ORDINALITY k(attnum, n) "
                              "JOIN pg_attribute a ON a.attrelid = %2 AND a.attnum = k.attnum)")
            .arg(column, column.startsWith(QLatin1String("con.confkey")) ? QStringLiteral("con.confrelid")
                        : column.startsWith(QLatin1String("con.")) ? QStringLiteral("con.conrelid") : QStringLiteral("x.indrelid"));
    };
    Declarations out;
    // Identity columns are left out because tsqlCreateTable declares them with Identity(1,1), and
    // they need no default beside it.
    for (const auto& row : session.execute(
             "SELECT c.relname::text, a.attname::text, pg_get_expr(d.adbin, d.adrelid) FROM pg_attrdef d "
             "JOIN pg_class c ON c.oid = d.adrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
             "JOIN pg_attribute a ON a.attrelid = d.adrelid AND a.attnum = d.adnum WHERE n.nspname = $1 AND a.attidentity = ''",
             {schema}).rows)
        out.defaults[row[0].toString()].insert(row[1].toString(), tsqlDefault(row[2].toString()));
    // PostgreSQL's one-letter action codes. No action (a) and restrict (r) are not listed and both
    // come out as No Action.
    static const QHash<QString, QString> actions = {{QStringLiteral("c"), QStringLiteral("Cascade")},
                                                     {QStringLiteral("n"), QStringLiteral("Set Null")},
                                                     {QStringLiteral("d"), QStringLiteral("Set Default")}};
    for (const auto& row : session.execute(
             QStringLiteral("SELECT c.relname::text, f.relname::text, %1, %2, con.confupdtype::text, con.confdeltype::text "
                            "FROM pg_constraint con JOIN pg_class c ON c.oid = con.conrelid JOIN pg_class f ON f.oid = con.confrelid "
                            "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE con.contype = 'f' AND n.nspname = $1 ORDER BY con.conname")
                 .arg(columnList(QStringLiteral("con.conkey")), columnList(QStringLiteral("con.confkey")))
                 .toStdString(),
             {schema}).rows)
        out.foreignKeys[row[0].toString()]
            << QStringLiteral("Foreign Key (%1) References [%2](%3) On Update %4 On Delete %5")
                   .arg(row[2].toString(), spelling(row[1].toString()), row[3].toString(),
                        actions.value(row[4].toString(), QStringLiteral("No Action")),
                        actions.value(row[5].toString(), QStringLiteral("No Action")));
    // Column number 0 marks an expression, which columnList could not name, so such indexes are
    // left out. The underscores are escaped because a bare one matches any character in LIKE; the
    // pattern passes over the layer's own tables such as __columns. The % before the quote is no
    // placeholder to arg(), which wants a digit after it.
    for (const auto& row : session.execute(
             QStringLiteral("SELECT c.relname::text, i.relname::text, x.indisunique::integer, %1 FROM pg_index x "
                            "JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class c ON c.oid = x.indrelid "
                            "JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_am am ON am.oid = i.relam "
                            "WHERE n.nspname = $1 AND NOT x.indisprimary AND am.amname = 'btree' AND x.indexprs IS NULL "
                            "AND NOT (0 = ANY (x.indkey::int2[])) AND c.relname NOT LIKE '\\_\\_%' ORDER BY i.relname")
                 .arg(columnList(QStringLiteral("x.indkey::int2[]")))
                 .toStdString(),
             {schema}).rows) {
        // An index on a table that is not in the backup would fail when run on the file.
        if (!spelled.contains(row[0].toString()))
            continue;
        out.indexes << QStringLiteral("CREATE %1INDEX [%2] ON [%3] (%4)")
                           .arg(row[2].toInt() ? QStringLiteral("UNIQUE ") : QString(), row[1].toString(), spelling(row[0].toString()),
                                row[3].toString());
    }
    return out;
}

// The T-SQL CREATE TABLE of kept columns, for the embedded server's DDL,
// with the defaults and foreign keys the table declares.
QString tsqlCreateTable(const QString& table, const std::vector<tsql::CatalogColumn>& columns,
                        const QHash<QString, QString>& defaults = {}, const QStringList& foreignKeys = {})
{
    QStringList definitions, key;
    for (const auto& c : columns) {
        QString type = c.type;
        // numeric and decimal carry precision and scale, as in numeric(10,2). Character and binary
        // types carry a length only when it is above 0; otherwise the bare type name stands.
        if (c.type == QLatin1String("numeric") || c.type == QLatin1String("decimal"))
            type += QStringLiteral("(%1,%2)").arg(c.precision).arg(c.scale);
        else if (c.length > 0 && (c.type.contains(QLatin1String("char")) || c.type.contains(QLatin1String("binary"))))
            type += QStringLiteral("(%1)").arg(c.length);
        const QString byDefault = defaults.value(c.name.toLower());
        // A nullable nvarchar column of length 20 gives "[name] nvarchar(20) Null". A key column
        // is Not Null whatever its flag says. The pieces are put in by one arg() call, so a
        // percent sign inside a default is not taken for a placeholder.
        definitions << QStringLiteral("[%1] %2%3 %4%5")
                           .arg(c.name, type, c.identity ? QStringLiteral(" Identity(1,1)") : QString(),
                                c.nullable && !c.primaryKey ? QStringLiteral("Null") : QStringLiteral("Not Null"),
                                byDefault.isEmpty() ? QString() : QStringLiteral(" Default (%1)").arg(byDefault));
        if (c.primaryKey)
            key << QLatin1Char('[') + c.name + QLatin1Char(']');
    }
    // The key is written once for the whole table, so it can span several columns; they stand in
    // column order.
    if (!key.isEmpty())
        definitions << QStringLiteral("Primary Key (%1)").arg(key.join(QLatin1Char(',')));
    definitions << foreignKeys;
    return QStringLiteral("Create Table [%1] (%2)").arg(table, definitions.join(QStringLiteral(", ")));
}

// Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy text and blobs at once, which is
// needed because the local byte arrays are gone before the statement is stepped.
void bindValue(sqlite3_stmt* st, int i, const Value& v)
{
    switch (v.type()) {
    case Value::Type::Null:
        sqlite3_bind_null(st, i);
        break;
    case Value::Type::Integer:
        sqlite3_bind_int64(st, i, v.toInt());
        break;
    case Value::Type::Real:
        sqlite3_bind_double(st, i, v.toDouble());
        break;
    case Value::Type::Text: {
        const QByteArray text = v.toString().toUtf8();
        sqlite3_bind_text(st, i, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
    }
    case Value::Type::Blob: {
        const QByteArray blob = v.toBlob();
        sqlite3_bind_blob(st, i, blob.constData(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

// Runs one statement that returns no rows. A row coming back counts as a failure, and SQLite
// compiles only the first statement of a text, so each needs its own call.
void execOn(const BackupFile& file, const QString& sql)
{
    sqlite3_stmt* st = file.prepare(sql);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw serverError(ServerError::BackupFailed, {file.path});
}

} // namespace

// Makes the schema's __columns table and fills it from the given tables. The schema must exist and
// must not have the table yet, as the CREATE would fail.
void keepColumns(Session& session, const QString& schema,
                 const std::vector<std::pair<QString, std::vector<tsql::CatalogColumn>>>& tables)
{
    session.execute(QStringLiteral("CREATE TABLE %1.\"__columns\" (tbl bpchar COLLATE public.tsqlci NOT NULL, "
                                   "col bpchar COLLATE public.tsqlci NOT NULL, ordinal integer, type text, length integer, "
                                   "prec integer, scale integer, identity integer, nullable integer, pk integer, "
                                   "PRIMARY KEY (tbl, col))")
                        .arg(quoted(schema))
                        .toStdString());
    const std::string insert =
        QStringLiteral("INSERT INTO %1.\"__columns\" VALUES ($1, $2, $3, $4::text, $5, $6, $7, $8, $9, $10)").arg(quoted(schema)).toStdString();
    std::vector<Statement> batch;
    for (const auto& [table, columns] : tables) {
        int ordinal = 0;
        // The ordinal is the position in the vector, starting again at 1 for each table, so the
        // caller's order of columns is what gets kept.
        for (const auto& c : columns)
            batch.push_back({insert,
                             {c.table, c.name, ++ordinal, c.type, c.length, c.precision, c.scale, c.identity, c.nullable,
                              c.primaryKey}});
    }
    session.executeBatch(batch);
}

QStringList keptViews(Session& session, const QString& database)
{
    QStringList views;
    const QString schema = schemaOf(database);
    if (session.execute("SELECT to_regclass(format('%I.__views', $1::text)) IS NOT NULL", {schema}).rows.front().front().toInt())
        for (const auto& row : session.execute(QStringLiteral("SELECT tsql FROM %1.\"__views\" ORDER BY made").arg(quoted(schema)).toStdString()).rows)
            views << row.front().toString();
    return views;
}

// Restores into a new schema and returns the T-SQL of the views, which it does not run itself.
// When the session is already in a transaction the work joins it, and commit or rollback stays
// with the caller.
QStringList restoreBackup(Session& session, const QString& file, const QString& database)
{
    const QString schema = schemaOf(database);
    // Read once into a file of this process's; that copy is what is checked
    // and what is restored.
    const DatabaseFiles::PrivateCopy copy(file, QDir::tempPath());
    // The copy is what gets read, while the second argument is the original name. From here on the
    // original path serves only for messages, so a change to that file no longer affects the
    // restore.
    DatabaseFiles::checkDatabaseFile(copy.path(), file);
    DatabaseFiles::runCheckedHook();
    // Declared after the copy and so destroyed before it: the handle is closed while the copied
    // file still exists.
    BackupFile backup;
    backup.path = file;
    if (sqlite3_open_v2(QFile::encodeName(copy.path()).constData(), &backup.handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw serverError(ServerError::BackupDevice, {file});
    // Read before the transaction begins, so a file whose catalogue cannot be read fails without
    // touching the server.
    const auto tables = tablesOf(backup, database);

    QStringList views;
    const bool ownTransaction = !session.inTransaction();
    if (ownTransaction)
        session.beginTransaction();
    try {
        createDatabase(session, database);
        keepColumns(session, schema, tables);
        std::vector<Statement> keysAndDefaults, foreignKeys;
        RestoredColumns restored;
        // Filled for the whole file before the first table is made, because a foreign key may
        // point to a table that comes later in the list.
        for (const auto& [table, columns] : tables)
            for (const auto& column : columns)
                restored[table.toLower()].insert(column.name.toLower());
        for (const auto& [table, columns] : tables) {
            session.execute(createTable(schema, table, columns));
            copyRows(backup, session, schema, table, columns);
            // Only collected here and run after the loop: the indexes are then built over finished
            // tables, and the foreign keys find the rows of both sides whatever the order of
            // tables.
            for (Statement& st : keysAndDefaultsOf(backup, schema, table, restored))
                keysAndDefaults.push_back(std::move(st));
            for (Statement& st : foreignKeysOf(schema, table, restored))
                foreignKeys.push_back(std::move(st));
        }
        // An index or default that fails is passed over, but a failing foreign key cancels the
        // restore. The indexes go first because PostgreSQL accepts a foreign key only to columns
        // that are unique already.
        runEach(session, keysAndDefaults);
        session.executeBatch(foreignKeys);
        // Asked first because a file without views has no __views, and preparing a SELECT on a
        // missing table would be reported as a bad file.
        sqlite3_stmt* kept = backup.prepare(QStringLiteral(
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '__views'"));
        const bool keepsViews = sqlite3_step(kept) == SQLITE_ROW && sqlite3_column_int(kept, 0) > 0;
        sqlite3_finalize(kept);
        if (keepsViews) {
            // A view is made by the T-SQL this system has for it (the
            // account template's), never by text from the file.
            sqlite3_stmt* list = backup.prepare(QStringLiteral("SELECT name, tsql FROM __views ORDER BY rowid"));
            while (sqlite3_step(list) == SQLITE_ROW) {
                const QString name = columnText(list, 0);
                const std::optional<QString> own = DatabaseFiles::ownViewTsql(name);
                // A single view the system has no T-SQL for refuses the file, and the throw leads
                // to the rollback below.
                if (!own || own->isEmpty()) {
                    sqlite3_finalize(list);
                    throw serverError(ServerError::ForeignObject, {file, QStringLiteral("视图"), name});
                }
            }
            sqlite3_finalize(list);
        }
        // The template's views are the database's, every one.
        views = DatabaseFiles::ownViewsTsql();
        if (ownTransaction)
            session.commit();
    } catch (...) {
        // Asked again because a failed commit also arrives here and may already have ended the
        // transaction.
        if (ownTransaction && session.inTransaction())
            session.rollback();
        throw;
    }
    return views;
}

// Writes the database into a SQLite file that restoreBackup can read. The target is replaced only
// after the new file is complete and closed, so an error before that leaves the old backup as it
// was.
void backupDatabase(Session& session, const QString& database, const QString& file)
{
    const QString schema = schemaOf(database);
    requireDatabase(session, database);
    const Catalogue catalogue(session, database);
    std::vector<std::pair<QString, std::vector<tsql::CatalogColumn>>> tables;
    for (const auto& row : session
                               .execute(QStringLiteral("SELECT DISTINCT tbl FROM %1.\"__columns\" ORDER BY 1").arg(quoted(schema))
                                            .toStdString())
                               .rows)
        tables.emplace_back(row.front().toString(), catalogue.columns(row.front().toString()));

    // The new file is made beside the old one and takes its place when whole.
    const QString part = file + QStringLiteral(".part");
    // Clears what an interrupted run left behind, so the new file starts empty.
    QFile::remove(part);
    // Owner-only from its first byte, as the embedded server's backups.
    if (!DurableFile::createPrivate(part))
        throw serverError(ServerError::BackupFailed, {file});
    {
        // The enclosing block ends the life of the handle before the rename, so the file is closed
        // when it moves.
        BackupFile backup;
        backup.path = file;
        // The empty file made above is opened; SQLite takes a file of zero length as a new
        // database.
        if (sqlite3_open_v2(QFile::encodeName(part).constData(), &backup.handle,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw serverError(ServerError::BackupFailed, {file});
        tsql::registerFunctions(backup.handle, &Server::now);
        // Hides the server's catalogue of the same name: from here to the end of the block,
        // catalogue means the one of the SQLite file. It is declared after the handle's owner, so
        // it goes first, while the handle is still open.
        TypeCatalogue catalogue;
        catalogue.attach(backup.handle, database);
        execOn(backup, QStringLiteral("PRAGMA user_version=1"));
        const Declarations declared = declarationsOf(session, schema, tables);
        // One transaction for tables, rows, indexes and views; otherwise SQLite would commit after
        // each inserted row. The savepoint of createTable nests inside it.
        execOn(backup, QStringLiteral("BEGIN"));
        for (const auto& [table, columns] : tables) {
            // SQLite accepts a foreign key to a table that does not exist yet, so the tables can
            // be made in name order.
            catalogue.createTable(tsqlCreateTable(table, columns, declared.defaults.value(table.toLower()),
                                                  declared.foreignKeys.value(table.toLower())));
            QStringList names, source, markers;
            for (const auto& c : columns) {
                names << QLatin1Char('[') + c.name + QLatin1Char(']');
                source << quoted(c.name);
                markers << QStringLiteral("?");
            }
            // Compiled once per table and reset after each row. Names, markers and the server's
            // select list come from the same loop, so row[i] belongs to parameter i + 1.
            sqlite3_stmt* insert = backup.prepare(QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)")
                                                      .arg(table, names.join(QLatin1Char(',')), markers.join(QLatin1Char(','))));
            // The result holds the whole table in memory at once, so the largest table sets how
            // much a backup needs.
            const Result rows = session.execute(
                QStringLiteral("SELECT %1 FROM %2.%3").arg(source.join(QLatin1Char(',')), quoted(schema), quoted(table)).toStdString());
            for (const auto& row : rows.rows) {
                for (std::size_t i = 0; i < row.size(); ++i)
                    bindValue(insert, static_cast<int>(i) + 1, row[i]);
                const int rc = sqlite3_step(insert);
                // The result of the step is kept before the reset, which makes the statement ready
                // for the next row. Old bindings survive a reset, but each one is bound anew.
                sqlite3_reset(insert);
                if (rc != SQLITE_DONE) {
                    sqlite3_finalize(insert);
                    throw serverError(ServerError::BackupFailed, {file});
                }
            }
            sqlite3_finalize(insert);
        }
        // After the rows, so that each index is built once instead of growing with every insert.
        for (const QString& index : declared.indexes)
            execOn(backup, index);
        // The views themselves, as the embedded server makes them, and their T-SQL for a restore here.
        const QStringList views = keptViews(session, database);
        // The views are translated against the file's catalogue, which knows the column types only
        // now that the tables are made.
        tsql::TranslateOptions options;
        options.currentDatabase = database;
        for (const QString& view : views)
            for (const tsql::Step& step : tsql::translate(view, &catalogue, options)->steps)
                if (step.kind == tsql::Step::Kind::Sql)
                    execOn(backup, QString::fromStdString(step.sql.sql));
        // Without views the table is not made at all, the case restoreBackup tests for in
        // sqlite_master.
        if (!views.isEmpty()) {
            execOn(backup, QStringLiteral("CREATE TABLE __views (name TEXT PRIMARY KEY COLLATE NOCASE, tsql TEXT NOT NULL)"));
            sqlite3_stmt* insert = backup.prepare(QStringLiteral("INSERT INTO __views (name, tsql) VALUES (?, ?)"));
            // Ordered by made just as in keptViews, so row i holds the name of views[i]. A
            // different order in either query would store views under the wrong names.
            const Result names = session.execute(
                QStringLiteral("SELECT name::text FROM %1.\"__views\" ORDER BY made").arg(quoted(schema)).toStdString());
            for (qsizetype i = 0; i < views.size(); ++i) {
                bindValue(insert, 1, names.rows[static_cast<std::size_t>(i)].front());
                bindValue(insert, 2, views[i]);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
        }
        execOn(backup, QStringLiteral("COMMIT"));
    }
    // QFile::rename does not overwrite an existing file, so the old backup has to go first.
    QFile::remove(file);
    if (!QFile::rename(part, file))
        throw serverError(ServerError::BackupFailed, {file});
}

} // namespace db::pg
