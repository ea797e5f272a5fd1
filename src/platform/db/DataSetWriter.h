#pragma once
// Writes the changed records of a dataset back to their base table with
// parameterised INSERT / UPDATE / DELETE statements on the connection's SQLite
// handle (on a PostgreSQL server, PostgreSQL text through the connection,
// whose columns store the values in their own form). Only the columns of that table are written (expressions, local
// fields and columns of joined tables are skipped); records are found by the
// table's primary key, using the key values as read; a key the database
// assigns (an integer primary key left null) is read back into the record.
// An UPDATE or DELETE that finds no row is a conflict and fails.

#include "platform/db/Connection.h"
#include "platform/db/DataSetCell.h"
#include "platform/db/tsql/Translator.h"

#include <QString>
#include <map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class DataSetWriter {
public:
    // The first column that belongs to the table written to: the column of
    // updateTable (by name) when given, else the first column with a base
    // table. -1 when the result has no base table.
    static int targetColumn(const std::vector<ColumnInfo>& columns, const QString& updateTable);

    // Throws db::Error when the table has no primary key or the result lacks
    // one of its key columns.
    DataSetWriter(Connection* connection, const std::vector<ColumnInfo>& columns, const QString& updateTable);
    ~DataSetWriter();
    DataSetWriter(const DataSetWriter&) = delete;
    DataSetWriter& operator=(const DataSetWriter&) = delete;

    // Around a set of writes: all of them or none.
    void begin();
    void commit();
    void rollback();

    // Fills a database-assigned key into `cells`; returns the column it filled or -1.
    int insert(DataSetCell* cells);
    void update(const DataSetCell* original, const DataSetCell* current);
    void remove(const DataSetCell* original);

    QString tableName() const { return table_; }

private:
    // The statement for an insert ('I') or update ('U') of these result
    // columns, or the delete ('D'); prepared once per writer.
    sqlite3_stmt* statementFor(char kind, const std::vector<int>& columns);
    void bind(sqlite3_stmt* statement, int index, const DataSetCell& cell);
    void run(sqlite3_stmt* statement, bool mustChangeRow);
    [[noreturn]] void fail(int rc);
    // On a PostgreSQL server: the keys from the catalogue, and one statement run.
    void postgresKeys();
    std::int64_t runPostgres(char kind, const std::vector<int>& columns, const DataSetCell* values,
                             const DataSetCell* keys, RowSink* sink = nullptr);

    Connection* connection_ = nullptr;
    bool postgres_ = false;
    // The writer drives the connection's handle itself: no other thread's
    // call runs on it while the writer lives.
    std::unique_lock<std::recursive_mutex> inUse_;
    sqlite3* handle_ = nullptr;
    QString schema_;
    QString table_;
    QString qualified_;                 // "schema"."table"
    // `stored`: the column as the type catalogue knows it (no type when it
    // does not), for the form its values are stored in (tsql::storedForm).
    struct Target { int column; QString name; tsql::CatalogColumn stored; };
    std::vector<Target> targets_;       // result columns written, one per table column
    std::vector<Target> keys_;
    int assignedKeyColumn_ = -1;        // an INTEGER PRIMARY KEY: the database assigns it when null
    std::map<std::vector<int>, sqlite3_stmt*> statements_;
    bool inSavepoint_ = false;      // between begin() and commit() / rollback()
    bool ownTransaction_ = false;
};

} // namespace db
