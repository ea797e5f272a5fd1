#pragma once
// Search indexes: the text columns that lists and pickers search for a
// contained text (`col like :Text` with '%text%') are indexed by trigrams, so
// that such a search reads the rows that hold the text instead of every row.
//
// A module declares the columns of its tables when it registers
// (SearchIndex::declare("JBGoods", {"GoodsCode", "GoodsName"})). A database
// then gets, for each declared table it holds, an FTS5 table `__fts_<table>`
// with SQLite's trigram tokenizer over those columns (the table's own rows are
// its content) and three triggers `__fts_<table>_ai/_ad/_au` that keep it in
// step with every insert, update and delete, whoever writes. The names begin
// with "__": the catalogue views, table lists and copies of the user's tables
// pass them by, as they do the layer's other tables. A backup copies them
// with the file.
//
// The connection builds what a database lacks when it opens or first reaches
// it, and when the layer creates a declared table; an account made before an
// index was declared thus gets it the first time it is opened after. Dropping
// a table drops its index. The translator reads which columns are indexed
// from the database (Catalog::searchIndexed) and runs `col LIKE :Param`
// through the index where the value allows (tsql/TrigramSearch.h).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

struct sqlite3;

namespace db {

class SearchIndex {
public:
    struct Declared {
        QString table;
        QStringList columns;
    };
    // Declares (or widens) the index of a table. Idempotent.
    static void declare(const QString& table, const QStringList& columns);
    static std::vector<Declared> declared();

    // "__fts_<table>" (inline: the translator, built alone into the
    // fuzzer, names the index too).
    static QString indexName(const QString& table) { return QStringLiteral("__fts_") + table; }

    // Builds or rebuilds the declared indexes that the database of `schema`
    // lacks or holds over other columns. Where the database is busy, nothing
    // changes (the next open tries again); true when something was built.
    static bool ensure(sqlite3* handle, const QString& schema);
    // The same for one table (after the layer created it).
    static bool ensureTable(sqlite3* handle, const QString& schema, const QString& table);
    // The statements that make a table's index over `columns` (the first)
    // and its triggers; with an empty `schema`, as the database keeps them
    // (sqlite_master.sql), so that what a file holds can be compared.
    struct IndexObject {
        QString name;
        QString sql;
    };
    static std::vector<IndexObject> indexObjects(const QString& schema, const QString& table, const QStringList& columns);
    // Drops the index of a table and its triggers, where there is one.
    static void dropFor(sqlite3* handle, const QString& schema, const QString& table);

    // Told how far the build of an index over many rows has come (rows
    // indexed of `total`); the application shows it. Called from the thread
    // that opens the database.
    using Progress = std::function<void(const QString& table, std::int64_t done, std::int64_t total)>;
    static void setBuildProgress(Progress progress);
};

} // namespace db
