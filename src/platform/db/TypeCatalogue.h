#pragma once
// The type catalogue of the databases on one connection, and the DDL that
// feeds it. SQLite keeps few types, so every table created through the
// server layer records its T-SQL column types in the table __columns of its
// own database (temp tables in temp.__columns):
//   __columns(tbl, col, ordinal, type, length, prec, scale, identity, nullable, pk)
// Text columns become TEXT COLLATE TSQLCI, whole numbers INTEGER, money and
// quantities REAL, dates canonical TEXT, binaries BLOB, an identity
// INTEGER PRIMARY KEY AUTOINCREMENT. A numeric(p,s) column keeps s decimals
// and a date column the canonical text: every write of the layer stores a
// value in its column's tsql::storedForm. Column defaults are kept in that
// form too.
//
// Table names: "X" / "dbo.X" is a table of the current database (schema main),
// "#X" a temp table, "MSDB.X" / "MSDB.dbo.X" a table of MSDB (main when MSDB is
// the current database), "Other.X" a table of the database attached as Other.

#include "platform/db/Connection.h"
#include "platform/db/tsql/Translator.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class TypeCatalogue final : public tsql::Catalog {
public:
    // SQLite schema ("main", "temp", "MSDB", ...) and table name.
    using TableName = tsql::TableName;
    TypeCatalogue() = default;
    TypeCatalogue(const TypeCatalogue&) = delete;
    TypeCatalogue& operator=(const TypeCatalogue&) = delete;
    ~TypeCatalogue() override;

    // The handle and the connection's current database may change (Use).
    void attach(sqlite3* handle, const QString& currentDatabase);
    // Attaches another database of the server under its name when a schema
    // the catalogue is asked about is not on the handle (Connection sets it);
    // true when it attached one. Lookups are then made after the attach, so
    // a statement's first translation knows that database's column types.
    void setReach(std::function<bool(const QString& schema)> reach) { reach_ = std::move(reach); }
    // Called before the catalogue of a schema other than main and temp is
    // read (Connection sets it: inside a transaction, the schema's write
    // lock is taken before its first read).
    void setBeforeRead(std::function<void(const QString& schema)> beforeRead) { beforeRead_ = std::move(beforeRead); }

    std::optional<tsql::CatalogColumn> column(const QString& table, const QString& column) const override;
    std::vector<tsql::CatalogColumn> columns(const QString& table) const override;
    std::shared_ptr<const tsql::CatalogTable> table(const QString& table) const override;
    bool searchIndexed(const QString& table, const QString& column) const override;
    // Within a batch, each schema's data version is read once.
    void beginBatch() const override { ++batches_; }
    void endBatch() const override;
    // Within a batch, the next read of each schema reads its version again
    // (a transaction began or ended in it).
    void lookAgain() const;
    // The same for a table by SQLite schema ("main", "MSDB", "temp") and name.
    std::vector<tsql::CatalogColumn> columnsIn(const QString& schema, const QString& table) const;
    std::shared_ptr<const tsql::CatalogTable> tableIn(const QString& schema, const QString& table) const;
    // SQLite's data_version of the schema: it changes when another connection
    // committed to the file; -1 when SQLite cannot tell. What the catalogue
    // keeps of the schema is read anew after it changed.
    std::int64_t dataVersion(const QString& schema) const;

    // DDL in T-SQL. Each runs inside a savepoint: all or nothing.
    void createTable(const QString& tsqlCreateTable);
    void alterTableAdd(const QString& table, const QString& tsqlColumnDefinitions);
    void alterColumn(const QString& table, const QString& column, const QString& tsqlType);
    // ALTER TABLE ... DROP COLUMN.
    void dropColumn(const TableName& table, const QString& column);
    // After DROP TABLE: the table's catalogue rows go, so that a table made
    // again under the name (SELECT INTO) is not typed by the old columns.
    // True when there were rows.
    bool forgetTable(const TableName& table);

    TableName resolve(const QString& table) const;

    // The columns read are kept per database and table until that database
    // changes: through this catalogue's DDL, by another connection (SQLite's
    // data version of the file), or when the schema names another file. A
    // rolled-back transaction drops them all (Connection calls this), as
    // does attach().
    void dropCache() const;

    // Creates the catalogue table of a schema when it is missing.
    static void ensureCatalogue(sqlite3* handle, const QString& schema);
    // Databases made before the layer stored values itself carry triggers
    // __round_<table>_ins/_upd that did it after each write: they go (the
    // connection calls this when it first reaches a database).
    static void dropStorageTriggers(sqlite3* handle, const QString& schema);

    // The table and columns a T-SQL CREATE TABLE declares, each column with
    // its default as SQL text (empty: none), and its unique keys and foreign
    // keys as SQL text ("quoted" names), for a back end that makes the table
    // itself. Throws Syntax as createTable() does.
    struct DeclaredColumn {
        tsql::CatalogColumn column;
        QString defaultSql;
    };
    static std::vector<DeclaredColumn> declaredColumns(const QString& tsqlCreateTable, QString& table,
                                                       QStringList* keys = nullptr);
    // The same for ALTER TABLE ... ADD's column definitions.
    static std::vector<DeclaredColumn> declaredAddedColumns(const QString& tsqlColumnDefinitions);

    // Client field type of a T-SQL type name ("varchar" -> String, "bit" -> Boolean, ...).
    static FieldType fieldTypeOf(const QString& tsqlType);

private:
    void ensureCatalogue(const QString& schema) const { ensureCatalogue(handle_, schema); }
    void finalizeLookups();
    bool reach(const QString& schema) const;
    sqlite3* handle_ = nullptr;
    std::function<bool(const QString&)> reach_;
    std::function<void(const QString&)> beforeRead_;
    QString currentDatabase_;
    // The column lookup of each schema, prepared once: the translator asks for
    // a table's columns for every statement it has not seen before. SQLite
    // prepares a statement again by itself after a schema change.
    mutable QHash<QString, sqlite3_stmt*> columnLookups_;
    // The columns a table's search index covers, prepared once likewise.
    mutable sqlite3_stmt* searchLookup_ = nullptr;

    // What the cache of a schema was read under, and the columns read.
    struct SchemaCache {
        QByteArray file;
        std::int64_t dataVersion = -1;
        sqlite3_stmt* versionLookup = nullptr;
        std::uint64_t checkedInLook = 0;   // dataVersion was read during this look (see looks_); 0: not
        // The header of the file's write-ahead log index as it stood just
        // before dataVersion was read outside a transaction: while it stays
        // the same, nothing was committed to the file since.
        unsigned char logHeader[48] = {};
        bool logHeaderKnown = false;
        QHash<QString, std::shared_ptr<const tsql::CatalogTable>> tables;   // by lower-case name
        QHash<QString, QStringList> searchColumns;   // the columns of each table's search index, by lower-case name
    };
    // The cache of the schema (key: lower-case name) as it stands now, emptied
    // when the database changed since it was filled; null when SQLite cannot
    // tell (the schema is not on the handle).
    SchemaCache* currentCache(const QString& key, const QString& schema) const;
    mutable QHash<QString, SchemaCache> caches_;
    mutable int batches_ = 0;   // batches being translated (see beginBatch)
    // Counts the looks: the spans of open batches between two lookAgain().
    mutable std::uint64_t looks_ = 1;
};

} // namespace db
