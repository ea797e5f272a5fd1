/*
 * Turns changed records into single-row statements along two parallel paths: on SQLite, statements
 * are prepared, cached, bound and stepped on the raw handle; on PostgreSQL, text with named
 * parameters goes through the connection. The constructor settles the table, the columns to write
 * and the key, and throws when a record could not be addressed, so the write methods can rely on a
 * non-empty key list. insert(), update() and remove() neither open nor close a transaction; the
 * caller puts begin() and commit() around them to make a set atomic. A set left open is rolled
 * back by the destructor.
 */
#include "platform/db/DataSetWriter.h"

#include "platform/db/NameCompare.h"
#include "platform/db/Rows.h"
#include "platform/db/SqliteError.h"
#include "platform/db/TypeCatalogue.h"

#include <sqlite3.h>

#include <algorithm>

namespace db {

// A column without a table or an origin is an expression or local field and can't name a target.
// With an empty updateTable the first real column decides, so for a join of A and B that selects
// B's column first, B is the table written.
int DataSetWriter::targetColumn(const std::vector<ColumnInfo>& columns, const QString& updateTable)
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnInfo& c = columns[i];
        if (c.table.isEmpty() || c.origin.isEmpty())
            continue;
        if (updateTable.isEmpty() || sameName(c.table, updateTable))
            return static_cast<int>(i);
    }
    return -1;
}

// The initialisers follow the order the members are declared in: postgres_ decides whether the
// lock is taken, and the lock is held before the handle is fetched. A PostgreSQL connection gets
// an empty lock, as its statements don't go through handle_.
DataSetWriter::DataSetWriter(Connection* connection, const std::vector<ColumnInfo>& columns, const QString& updateTable)
    : connection_(connection), postgres_(connection && connection->onPostgres()),
      inUse_(connection && !postgres_ ? connection->useHandle() : std::unique_lock<std::recursive_mutex>()),
      handle_(connection ? connection->handle() : nullptr)
{
    if (!handle_ && !postgres_)
        throw Error(ErrorCode::ConnectionLost, QStringLiteral("数据集的连接没有打开，不能保存修改"));
    const int first = targetColumn(columns, updateTable);
    if (first < 0)
        throw Error(ErrorCode::BadArgument, QStringLiteral("数据集没有可以写回的基本表"));
    // A column with no database name belongs to the main database; the same default is applied
    // when the other columns are compared below, so both spellings match.
    schema_ = columns[static_cast<std::size_t>(first)].database.isEmpty() ? QStringLiteral("main")
                                                                         : columns[static_cast<std::size_t>(first)].database;
    table_ = columns[static_cast<std::size_t>(first)].table;
    qualified_ = quoteIdentifier(schema_) + u'.' + quoteIdentifier(table_);
    if (postgres_) {
        // the current database's tables are on the search path; the others by their schema
        const QString schema = schema_ == QLatin1String("main") ? QString()
                             : schema_ == QLatin1String("temp") ? QStringLiteral("pg_temp")
                                                                : schema_.toLower();
        // PostgreSQL compares quoted names case-sensitively, hence the lower case. Table Items of
        // main becomes "items", and the same table of database Arc becomes arc."items".
        qualified_ = (schema.isEmpty() ? QString() : schema + u'.') + QLatin1Char('"') + table_.toLower() + QLatin1Char('"');
    }

    // Collects the writable columns: those whose origin lies in this table of this schema, so a
    // table of the same name in another database is left out.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnInfo& c = columns[i];
        if (c.origin.isEmpty() || !sameName(c.table, table_)
            || !sameName(c.database.isEmpty() ? QStringLiteral("main") : c.database, schema_))
            continue;
        // A table column selected twice is written from its first occurrence only. With SELECT id,
        // name, name AS n, the targets are result columns 0 and 1, and a change made in column 2
        // is not written. Naming a column twice in one INSERT or UPDATE would at best be
        // ambiguous.
        bool seen = false;
        for (const Target& t : targets_)
            seen = seen || sameName(t.name, c.origin);
        if (!seen)
            targets_.push_back({static_cast<int>(i), c.origin, {}});
    }
    if (postgres_) {
        postgresKeys();
        return;
    }
    // Values are stored as every write of the layer stores them.
    TypeCatalogue catalogue;
    // The declared types fill `stored`, from which statementFor() wraps each value. The PostgreSQL
    // path has returned by now and leaves `stored` empty.
    catalogue.attach(handle_, QString());
    for (const tsql::CatalogColumn& column : catalogue.columnsIn(schema_, table_))
        for (Target& t : targets_)
            if (sameName(t.name, column.name))
                t.stored = column;

    // The table's own key, from the database rather than from the result.
    sqlite3_stmt* info = nullptr;
    const QString pragma = QStringLiteral("PRAGMA %1.table_info(%2)").arg(quoteIdentifier(schema_), quoteIdentifier(table_));
    if (sqlite3_prepare16_v2(handle_, pragma.utf16(), -1, &info, nullptr) != SQLITE_OK)
        fail(sqlite3_errcode(handle_));
    struct KeyPart { int order; QString name; QString type; };
    std::vector<KeyPart> keyParts;
    while (sqlite3_step(info) == SQLITE_ROW) {
        // Field 5 of table_info is the column's position in the primary key counted from 1, and 0
        // for a column outside it.
        const int pk = sqlite3_column_int(info, 5);
        if (pk > 0)
            keyParts.push_back({pk, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 1))),
                                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 2)))});
    }
    sqlite3_finalize(info);
    std::sort(keyParts.begin(), keyParts.end(), [](const KeyPart& a, const KeyPart& b) { return a.order < b.order; });
    if (keyParts.empty())
        throw Error(ErrorCode::BadArgument, QStringLiteral("表 %1 没有主键，不能保存修改").arg(table_));
    // Each part of the key must be among the result's columns, since the WHERE clause takes its
    // values from the record. Matching on only part of a composite key could change several rows.
    for (const KeyPart& part : keyParts) {
        const Target* found = nullptr;
        for (const Target& t : targets_)
            if (sameName(t.name, part.name))
                found = &t;
        if (!found)
            throw Error(ErrorCode::BadArgument,
                        QStringLiteral("表 %1 的主键字段 %2 不在查询结果中，不能保存修改").arg(table_, part.name));
        keys_.push_back(*found);
    }
    // SQLite makes a column an alias of the rowid only when it is the sole key column and its
    // declared type is exactly INTEGER, in either case. An INT key is an ordinary column, so the
    // last rowid would not be its value.
    if (keyParts.size() == 1 && keyParts.front().type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
        assignedKeyColumn_ = keys_.front().column;
}

void DataSetWriter::postgresKeys()
{
    const QString table = schema_ == QLatin1String("main") || schema_ == QLatin1String("temp") ? table_
                                                                                               : schema_ + u'.' + table_;
    for (const tsql::CatalogColumn& column : connection_->catalogue().columns(table)) {
        if (!column.primaryKey)
            continue;
        const auto found = std::find_if(targets_.begin(), targets_.end(), [&](const Target& t) { return sameName(t.name, column.name); });
        if (found == targets_.end())
            throw Error(ErrorCode::BadArgument,
                        QStringLiteral("表 %1 的主键字段 %2 不在查询结果中，不能保存修改").arg(table_, column.name));
        keys_.push_back(*found);
        if (column.identity)
            assignedKeyColumn_ = found->column;
    }
    if (keys_.empty())
        throw Error(ErrorCode::BadArgument, QStringLiteral("表 %1 没有主键，不能保存修改").arg(table_));
    // A composite key is not read back, even if one part is an identity. This also keeps keys_ at
    // one entry whenever assignedKeyColumn_ is set, which the RETURNING clause in runPostgres()
    // depends on.
    if (keys_.size() > 1)
        assignedKeyColumn_ = -1;
}

// Builds and runs one statement of kind 'I', 'U' or 'D'. `values` supplies the listed columns and
// `keys` the WHERE clause; an insert passes null for `keys`. Nothing is cached here, unlike in
// statementFor().
std::int64_t DataSetWriter::runPostgres(char kind, const std::vector<int>& columns, const DataSetCell* values,
                                        const DataSetCell* keys, RowSink* sink)
{
    Parameters params;
    QStringList names, markers;
    for (int column : columns)
        for (const Target& t : targets_)
            if (t.column == column) {
                // Markers are numbered by the parameters set so far, and the key markers continue
                // the count. Updating a and b with key id gives SET "a"=:p1,"b"=:p2 WHERE
                // "id"=:p3.
                const QString marker = QStringLiteral("p%1").arg(params.items().size() + 1);
                params.set(marker, values[column].toValue());
                names << QLatin1Char('"') + t.name.toLower() + QLatin1Char('"');
                markers << QLatin1Char(':') + marker;
            }
    QStringList where;
    for (const Target& k : keys_) {
        if (!keys)
            break;
        const QString marker = QStringLiteral("p%1").arg(params.items().size() + 1);
        params.set(marker, keys[k.column].toValue());
        where << QLatin1Char('"') + k.name.toLower() + QStringLiteral("\"=:") + marker;
    }
    QString sql;
    if (kind == 'I') {
        sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(qualified_)
                              : QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(qualified_, names.join(u','), markers.join(u','));
        // The new key is asked for only when the caller gave a sink to receive it. The loop adds a
        // single clause, because an assigned key means keys_ has one entry.
        if (assignedKeyColumn_ >= 0 && sink)
            for (const Target& k : keys_)
                sql += QStringLiteral(" RETURNING \"%1\"").arg(k.name.toLower());
    } else if (kind == 'U') {
        QStringList sets;
        for (qsizetype i = 0; i < names.size(); ++i)
            sets << names[i] + QLatin1Char('=') + markers[i];
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(qualified_, sets.join(u','), where.join(QLatin1String(" AND ")));
    } else {
        sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(qualified_, where.join(QLatin1String(" AND ")));
    }
    const std::int64_t changed = connection_->executeSqlite(sql.toStdString(), &params, sink);
    // The statement names the full key, so zero rows means the record is gone or its key has
    // changed since it was read. Inserts are exempt.
    if (kind != 'I' && changed == 0)
        throw Error(ErrorCode::General,
                    QStringLiteral("表 %1 中要保存的记录已被删除或其主键已被修改，无法保存").arg(table_));
    return changed;
}

DataSetWriter::~DataSetWriter()
{
    // An exception leaving a destructor would end the program, so a failed rollback is swallowed.
    // The statements are finalized afterwards, while inUse_ still holds the connection's lock:
    // members are destroyed after this body.
    if (inSavepoint_) {
        try {
            rollback();
        } catch (...) {
        }
    }
    for (const auto& [key, s] : statements_)
        sqlite3_finalize(s);
}

void DataSetWriter::fail(int rc)
{
    throwSqliteError(handle_, rc);
}

void DataSetWriter::begin()
{
    if (postgres_) {
        // Only a transaction started here may be committed or rolled back here. Inside the
        // caller's transaction a savepoint confines the undo to this writer's changes.
        ownTransaction_ = !connection_->inTransaction();
        if (ownTransaction_)
            connection_->beginTrans();
        else
            connection_->savepoint(Connection::SavepointAction::Set, "korvex_dataset_write");
        inSavepoint_ = true;
        return;
    }
    // Inside the caller's transaction a savepoint; otherwise a transaction of
    // our own, taking the write lock at once as every writer of the server
    // does, but only the lock of the table's database: BEGIN IMMEDIATE would
    // lock MSDB and every attached database as well (see Connection::beginTrans).
    ownTransaction_ = sqlite3_get_autocommit(handle_) != 0;
    if (!ownTransaction_) {
        execSql(handle_, QStringLiteral("SAVEPOINT korvex_dataset_write"));
    } else {
        beginWriting(handle_, qualified_);
    }
    // Set last, so a begin that throws leaves nothing for rollback() or the destructor to undo.
    // Despite its name, the flag also covers a transaction of the writer's own.
    inSavepoint_ = true;
}

void DataSetWriter::commit()
{
    if (postgres_) {
        if (ownTransaction_)
            connection_->commitTrans();
        else
            connection_->savepoint(Connection::SavepointAction::Release, "korvex_dataset_write");
        inSavepoint_ = false;
        return;
    }
    execSql(handle_, ownTransaction_ ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE korvex_dataset_write"));
    // Cleared only once the commit has succeeded. If COMMIT throws, the flag is still set and
    // rollback() can undo the set.
    inSavepoint_ = false;
}

void DataSetWriter::rollback()
{
    if (!inSavepoint_)
        return;
    // Cleared before the work, so a rollback that throws is not tried again by the destructor.
    inSavepoint_ = false;
    if (postgres_) {
        if (!ownTransaction_)
            connection_->savepoint(Connection::SavepointAction::RollBack, "korvex_dataset_write");
        else if (connection_->inTransaction())
            connection_->rollbackTrans();
        return;
    }
    // Resets the cached statements first, so that none is still in progress when the changes are
    // undone.
    for (const auto& [key, s] : statements_)
        sqlite3_reset(s);
    if (ownTransaction_) {
        // SQLite ends the transaction by itself on some errors, such as a full disk. A ROLLBACK
        // would then fail for want of a transaction and hide the first error.
        if (!sqlite3_get_autocommit(handle_))
            execSql(handle_, QStringLiteral("ROLLBACK"));
        return;
    }
    // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it from
    // the caller's transaction.
    execSql(handle_, QStringLiteral("ROLLBACK TO korvex_dataset_write"));
    execSql(handle_, QStringLiteral("RELEASE korvex_dataset_write"));
}

// Parameter indexes start at 1. Text and blobs are bound as SQLITE_TRANSIENT, so SQLite takes its
// own copy and the cell may change afterwards.
void DataSetWriter::bind(sqlite3_stmt* statement, int index, const DataSetCell& cell)
{
    int rc = SQLITE_OK;
    switch (cell.tag) {
    case DataSetCell::Integer: rc = sqlite3_bind_int64(statement, index, cell.integer()); break;
    case DataSetCell::Real:
        checkBoundReal(cell.real());
        rc = sqlite3_bind_double(statement, index, cell.real());
        break;
    case DataSetCell::ShortText:
    case DataSetCell::LongText: {
        const QStringView text = cell.text();
        checkBoundText(text);
        // The length is in bytes, not UTF-16 units: a text of 5 units is bound as 10 bytes.
        rc = sqlite3_bind_text16(statement, index, text.utf16(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
        break;
    }
    case DataSetCell::Blob: {
        const QByteArrayView b = cell.blob();
        rc = sqlite3_bind_blob(statement, index, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: rc = sqlite3_bind_null(statement, index); break;
    }
    if (rc != SQLITE_OK)
        fail(rc);
}

// Steps a statement once and leaves it reset and unbound whether it succeeds or throws, because it
// stays in the cache for the next record.
void DataSetWriter::run(sqlite3_stmt* statement, bool mustChangeRow)
{
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        // The message and code are read before the reset clears them.
        try {
            throwSqliteError(handle_, rc, {}, statement);
        } catch (...) {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            throw;
        }
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // sqlite3_changes() counts the rows the WHERE clause matched, even when the new values equal
    // the old ones, so zero really means that no row was found.
    if (mustChangeRow && sqlite3_changes(handle_) == 0)
        throw Error(ErrorCode::General,
                    QStringLiteral("表 %1 中要保存的记录已被删除或其主键已被修改，无法保存").arg(table_));
}

// Returns a cached statement or prepares it. The cache key is the kind followed by the column
// numbers: an insert of columns 0 and 2 is {'I', 0, 2}. Records that change the same columns share
// one statement, which the destructor finalizes.
sqlite3_stmt* DataSetWriter::statementFor(char kind, const std::vector<int>& columns)
{
    std::vector<int> key;
    key.reserve(columns.size() + 1);
    key.push_back(kind);
    key.insert(key.end(), columns.begin(), columns.end());
    const auto it = statements_.find(key);
    if (it != statements_.end())
        return it->second;

    // Numbered markers, one for each value and each key.
    int marker = 0;
    const auto nextMarker = [&marker] { return QStringLiteral("?%1").arg(++marker); };
    QStringList names, values;
    for (int column : columns) {
        for (const Target& t : targets_) {
            if (t.column != column)
                continue;
            names << quoteIdentifier(t.name);
            const QString value = nextMarker();
            // The stored form is an SQL expression around the marker. As the marker is numbered,
            // it remains one parameter however often the expression repeats it.
            const QString form = tsql::storedForm(t.stored, value);
            values << (form.isEmpty() ? value : form);
        }
    }
    QStringList where;
    // Key markers come after the value markers, and update() binds in that same order. The "="
    // matches no row for a null key, so such a record ends as a conflict. An insert leaves this
    // list out of its text.
    for (const Target& k : keys_)
        where << quoteIdentifier(k.name) + QLatin1Char('=') + nextMarker();
    QString sql;
    if (kind == 'I') {
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(qualified_);
        } else {
            sql = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(qualified_, names.join(u','), values.join(u','));
        }
    } else if (kind == 'U') {
        QStringList sets;
        for (qsizetype i = 0; i < names.size(); ++i)
            sets << names[i] + QLatin1Char('=') + values[i];
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(qualified_, sets.join(u','), where.join(QLatin1String(" AND ")));
    } else {
        sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(qualified_, where.join(QLatin1String(" AND ")));
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare16_v2(handle_, sql.utf16(), -1, &statement, nullptr) != SQLITE_OK)
        fail(sqlite3_errcode(handle_));
    statements_.emplace(std::move(key), statement);
    return statement;
}

int DataSetWriter::insert(DataSetCell* cells)
{
    std::vector<int> bound;
    // Leaving out null columns also means that records with different null columns need different
    // statements. If all are null, the text becomes DEFAULT VALUES.
    for (const Target& t : targets_) {
        if (!cells[t.column].isNull())   // a null column takes its default
            bound.push_back(t.column);
    }
    if (postgres_) {
        // A key that is present, or one the database doesn't assign, needs no reading back, so no
        // sink is passed.
        if (assignedKeyColumn_ < 0 || !cells[assignedKeyColumn_].isNull()) {
            runPostgres('I', bound, cells, nullptr);
            return -1;
        }
        std::int64_t assigned = 0;
        RowReader reader([&](const Row& row) { assigned = row.toInt(0); });
        runPostgres('I', bound, cells, nullptr, &reader);
        cells[assignedKeyColumn_].setInteger(assigned);
        return assignedKeyColumn_;
    }
    sqlite3_stmt* s = statementFor('I', bound);
    for (std::size_t i = 0; i < bound.size(); ++i)
        bind(s, static_cast<int>(i + 1), cells[bound[i]]);
    run(s, false);
    // The rowid must be read right after the insert, before another one on this connection
    // replaces it. Writing it into the cells lets the record be found by key later.
    if (assignedKeyColumn_ >= 0 && cells[assignedKeyColumn_].isNull()) {
        cells[assignedKeyColumn_].setInteger(sqlite3_last_insert_rowid(handle_));
        return assignedKeyColumn_;
    }
    return -1;
}

void DataSetWriter::update(const DataSetCell* original, const DataSetCell* current)
{
    // Only columns whose cells differ are set, so another user's change to an untouched column
    // survives. With no difference nothing is run, and a deleted row goes unnoticed.
    std::vector<int> changed;
    for (const Target& t : targets_) {
        if (!sameCell(original[t.column], current[t.column]))
            changed.push_back(t.column);
    }
    if (changed.empty())
        return;
    if (postgres_) {
        runPostgres('U', changed, current, original);
        return;
    }
    sqlite3_stmt* s = statementFor('U', changed);
    int index = 1;
    for (int column : changed)
        bind(s, index++, current[column]);
    // The key comes from the original cells, which lets the key itself be edited: changing id 7 to
    // 9 sets id to 9 where id is 7.
    for (const Target& k : keys_)
        bind(s, index++, original[k.column]);
    run(s, true);
}

// Finds the row by the key as it was read, so edits made to the record before its deletion don't
// matter. With no value columns, the key markers start at 1.
void DataSetWriter::remove(const DataSetCell* original)
{
    if (postgres_) {
        runPostgres('D', {}, original, original);
        return;
    }
    sqlite3_stmt* s = statementFor('D', {});
    int index = 1;
    for (const Target& k : keys_)
        bind(s, index++, original[k.column]);
    run(s, true);
}

} // namespace db
