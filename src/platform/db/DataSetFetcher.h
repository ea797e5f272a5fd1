#pragma once
// Reads the result of one SELECT in windows, for a dataset that takes its
// rows as they are needed: the first screen from the first rows, the rows
// around any position the user goes to, every row at once when something
// needs them all. Each window is a statement of its own ("SELECT * FROM
// (<query>) LIMIT n OFFSET k"), so no statement stays open between reads and
// no lock is held while the list is only shown. When the rows are ordered by
// result columns, ascending, through an index, a window far down is found by
// its first row's key instead: the key is read from the key columns alone
// (which SQLite steps over in the index without the other tables; where the
// rows are the ordered table's rows one for one, over that table's index
// without the table) and the window is the rows from that key on. The number of rows and the
// sums over all rows come from one aggregate query over the same SELECT (over
// its table itself when the result's rows are that table's one for one); an
// order asked for by the user is given to SQLite when an index can deliver it.
// On a PostgreSQL server the same texts run in its dialect, its EXPLAIN
// telling whether a plan sorts.

#include "platform/db/Connection.h"
#include "platform/db/tsql/Batch.h"

#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace db {

// Told how a long fetch goes: called with the rows read so far while it runs
// (return false to stop it) and once with done set when it ends.
using FetchProgress = std::function<bool(std::int64_t rowsRead, bool done)>;

// Thrown through the connection by a row sink when the user stops a fetch.
struct FetchCancelled {};

class DataSetFetcher {
public:
    // A fetcher for the T-SQL text, or null when it is not a single SELECT
    // (batches, procedure calls and SELECT INTO are read whole) or the
    // connection is inside a transaction (a window read later might not see
    // what the transaction saw).
    static std::unique_ptr<DataSetFetcher> make(Connection& connection, const QString& tsql,
                                                const Parameters& parameters, bool parseParameters);

    // Reads up to `limit` rows (all the rest when limit < 0) from position
    // `offset` (0-based) of the result into the sink; returns the number read.
    std::int64_t fetch(RowSink& sink, std::int64_t offset, std::int64_t limit);
    // Every read runs in a Connection::ReadingOnly scope.
    void setReadingOnly(bool readingOnly) { readingOnly_ = readingOnly; }
    // The result's columns, for finding the key of the order (before the
    // first fetch from a position past the first row).
    void setColumns(std::vector<ColumnInfo> columns);
    // The result columns of the order's key, when windows are found by key
    // (decided at the first fetch from a position past the first row);
    // empty when they are found by position.
    const std::vector<int>& keyColumns();
    // Reads up to `limit` rows from the row with this key on; the caller
    // knows the row before it has another key.
    std::int64_t fetchFromKey(RowSink& sink, const std::vector<Value>& key, std::int64_t limit);
    // Whether two values of a key column surely differ in the server's order
    // (text equal but for case or trailing blanks counts as the same).
    static bool keysDiffer(const Value& a, const Value& b);

    // The number of rows of the result, counted once (the sums count them too).
    std::int64_t count();

    // An ORDER BY over the result's column names ("[Code] DESC, [Name]")
    // replacing the query's own order for the next reads. Empty: the query's
    // own order.
    void setOrder(const QString& orderBy);
    // Whether SQLite delivers the result in that order by an index, without
    // sorting the whole result first.
    bool orderUsesIndex(const QString& orderBy);

    // total() of each named result column over every row of the result.
    std::vector<double> sums(const QStringList& columnNames);

private:
    bool readingOnly_ = false;
    DataSetFetcher(Connection& connection, std::string select, std::vector<tsql::ColumnHint> hints,
                   const Parameters& parameters);
    // Rows read from the text of a subquery: "(text)", named on PostgreSQL.
    std::string from(const std::string& rows) const;
    void run(const std::string& text, const Parameters* parameters, RowSink* sink,
             const std::vector<tsql::ColumnHint>* hints = nullptr);
    Value limitValue(std::int64_t limit) const;   // a window's LIMIT; negative: none
    std::string windowText(const QString& orderBy) const;
    bool readsByKey();   // whether windows are found by key (decided once)
    std::string orderedText() const;   // the query in the order read
    bool planSorts(const std::string& text, const Parameters& parameters);
    QStringList findKey(std::vector<int>& columns) const;
    // The key of row `offset`, when the row before it has another one; empty otherwise.
    std::vector<Value> keyAt(std::int64_t offset);
    std::string keyedText() const;
    std::string forwardKeysText() const;   // the keys from the result's start on (LIMIT 2 OFFSET)
    // The keys from the result's end backwards (LIMIT 2 OFFSET from the end),
    // and whether an index delivers them so (decided once).
    std::string backwardKeysText() const;
    bool readsKeysBackwards();
    // The keys of the order's table alone, forwards or backwards (LIMIT 2
    // OFFSET), when the result's rows are that table's rows one for one
    // (decided once): SQLite then steps over the key's index without the
    // table, which the result's other columns would make it read.
    std::string tableKeysText(bool backwards) const;
    bool readsKeysFromTable();
    std::string wholeText() const;   // the result in any order, for aggregates
    int resultColumn(const QString& name) const;   // the one result column of the name; -1: none or more
    // Whether the result columns are all read straight from one table's columns.
    bool fromOneTable(const std::vector<int>& columns) const;
    // The table ("database"."table") whose rows are the result's rows one
    // for one, these result columns read straight from its columns; empty
    // when they are not, or it cannot tell.
    std::string rowsTable(const std::vector<int>& columns);
    // What an aggregate reads the result's rows from, of which it needs `columns`.
    std::string aggregatedText(const std::string& columns) const;

    Connection& connection_;
    bool postgres_;                           // texts in PostgreSQL's dialect
    std::string select_;                      // the query's text (SQLite's or PostgreSQL's, :Name parameters)
    std::string unordered_;                   // the same without its closing ORDER BY, when it has one
    std::vector<tsql::ColumnHint> hints_;
    Parameters parameters_;                   // the values bound when the dataset opened
    QString orderBy_;
    std::int64_t count_ = -1;                 // rows of the result; -1 until counted
    std::vector<ColumnInfo> columns_;
    enum class Key : std::uint8_t { Unknown, None, Found } keyState_ = Key::Unknown, backwardState_ = Key::Unknown,
                                                           tableState_ = Key::Unknown;
    QStringList key_;                         // the quoted result columns of the order
    std::vector<int> keyColumns_;             // and their numbers
};

// Quotes a result column name for the window and aggregate texts.
QString quotedResultColumn(const QString& name);

} // namespace db
