#include "platform/db/pg/PgBackup.h"

#include "platform/db/Server.h"
#include "platform/db/pg/PgServerCommands.h"
#include "platform/db/pg/PgTables.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

namespace db::pg {

namespace {

// Rows go to the server this many at a time, each batch one message.
constexpr std::size_t kBatchRows = 500;

struct BackupFile {
    sqlite3* handle = nullptr;
    ~BackupFile() { sqlite3_close(handle); }

    sqlite3_stmt* prepare(const QString& sql) const
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(handle));
            sqlite3_finalize(st);
            throw Error(ErrorCode::General, QStringLiteral("The backup file cannot be read: %1").arg(message));
        }
        return st;
    }
};

QString columnText(sqlite3_stmt* st, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
}

Value columnValue(sqlite3_stmt* st, int i)
{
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

// The tables of the file with their columns as the type catalogue keeps them.
std::vector<std::pair<QString, std::vector<tsql::CatalogColumn>>> tablesOf(const BackupFile& file)
{
    std::vector<std::pair<QString, std::vector<tsql::CatalogColumn>>> tables;
    sqlite3_stmt* st = file.prepare(QStringLiteral(
        "SELECT c.tbl, c.col, c.type, c.length, c.prec, c.scale, c.identity, c.nullable, c.pk FROM __columns c "
        "WHERE EXISTS (SELECT 1 FROM sqlite_master m WHERE m.type = 'table' AND m.name = c.tbl COLLATE NOCASE) "
        "ORDER BY c.tbl COLLATE NOCASE, c.ordinal"));
    while (sqlite3_step(st) == SQLITE_ROW) {
        tsql::CatalogColumn c;
        c.table = columnText(st, 0);
        c.name = columnText(st, 1);
        c.type = columnText(st, 2).toLower();
        c.length = sqlite3_column_int(st, 3);
        c.precision = sqlite3_column_int(st, 4);
        c.scale = sqlite3_column_int(st, 5);
        c.identity = sqlite3_column_int(st, 6) != 0;
        c.nullable = sqlite3_column_int(st, 7) != 0;
        c.primaryKey = sqlite3_column_int(st, 8) != 0;
        if (tables.empty() || tables.back().first.compare(c.table, Qt::CaseInsensitive) != 0)
            tables.emplace_back(c.table, std::vector<tsql::CatalogColumn>{});
        tables.back().second.push_back(std::move(c));
    }
    sqlite3_finalize(st);
    return tables;
}

void copyRows(const BackupFile& file, Session& session, const QString& schema, const QString& table,
              const std::vector<tsql::CatalogColumn>& columns)
{
    QStringList names, sources, casts;
    for (const auto& c : columns) {
        names << quoted(c.name);
        sources << QLatin1Char('"') + QString(c.name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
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
        if (batch.size() == kBatchRows) {
            session.executeBatch(batch);
            batch.clear();
        }
    }
    sqlite3_finalize(st);
    session.executeBatch(batch);
    for (const auto& c : columns)
        if (c.identity)
            session.execute(identityCatchUp(schema, table, c.name));
}

} // namespace

void restoreBackup(Session& session, const QString& file, const QString& database)
{
    const QString schema = schemaOf(database);
    BackupFile backup;
    if (!QFileInfo(file).isFile()
        || sqlite3_open_v2(QFile::encodeName(file).constData(), &backup.handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw Error(ErrorCode::General, QStringLiteral("Cannot open backup device '%1'. The file does not exist.").arg(file));
    const auto tables = tablesOf(backup);

    const bool ownTransaction = !session.inTransaction();
    if (ownTransaction)
        session.beginTransaction();
    try {
        createDatabase(session, database);
        for (const auto& [table, columns] : tables) {
            session.execute(createTable(schema, table, columns));
            copyRows(backup, session, schema, table, columns);
        }
        if (ownTransaction)
            session.commit();
    } catch (...) {
        if (ownTransaction && session.inTransaction())
            session.rollback();
        throw;
    }
}

} // namespace db::pg
