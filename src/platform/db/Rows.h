#pragma once
// Rows as values: how code above the database layer reads what a statement
// gives, without seeing how the server stores it.
//
//   forEachRow(connection, "Select ...", [&](const db::Row& row) { ... });
//   if (auto result = db::query(connection, text)) ...   // a statement that may give no rows
//   for (const db::Result& r : db::queryAll(connection, batch)) ...   // every result, in order
//
// A row callback sees each row of the first result (or of every result, when
// asked) as typed values; query() keeps a statement's first result, or says
// it gave none; queryAll() keeps each result of a batch, as ADO's
// NextRecordset walks them.

#include "platform/db/Connection.h"

#include <functional>
#include <optional>
#include <vector>

namespace db {

struct DataSetCell;

// The row a result is at, read by column (0-based) as the server stored it.
// The back ends make them: the embedded server's over the SQLite statement
// at that row, a networked server's over the values it sent.
class Row {
public:
    explicit Row(sqlite3_stmt* statement) : statement_(statement) {}
    Row(const Value* values, int count) : values_(values), count_(count) {}
    // The embedded server's statement, for the layer's fastest readers; null
    // for a row of values.
    sqlite3_stmt* statement() const { return statement_; }

    int size() const;
    Value value(int column) const;          // null, integer, real, text or blob
    bool isNull(int column) const;
    // ADO's reading rules (a null reads as 0 or ""), without making a Value.
    std::int64_t toInt(int column) const;
    double toDouble(int column) const;
    QString toString(int column) const;
    std::vector<Value> values() const;
    // Whether the column holds what the data set's cell holds, of the same
    // kind (integers as integers, reals bit for bit, text by its
    // characters), read without making a Value. False says only that it is
    // not so plainly the same.
    bool holds(int column, const DataSetCell& cell) const;
    // Whether the column holds this text, as text: a reader of many rows
    // whose texts repeat keeps the last one instead of making it again.
    bool holdsText(int column, QStringView text) const;

private:
    sqlite3_stmt* statement_ = nullptr;
    const Value* values_ = nullptr;
    int count_ = 0;
};

// A result kept whole: its columns and its rows of values.
struct Result {
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<Value>> rows;
    // The index of a column by name (case ignored), or -1.
    int column(const QString& name) const;
    // The value of a column of a row by name; null for an unknown column.
    Value value(std::size_t row, const QString& name) const;
};

// Hands every row to a callback as values; a connection's execute() takes it
// as its row sink. With Results::Every it is handed each result of the
// batch in turn (begin, rows, end for each), else only the first.
class RowReader : public RowSink {
public:
    enum class Results : std::uint8_t { First, Every };
    using RowCallback = std::function<void(const Row&)>;
    using ColumnsCallback = std::function<void(const std::vector<ColumnInfo>&)>;

    explicit RowReader(RowCallback onRow, ColumnsCallback onColumns = {}, Results results = Results::First);

    void begin(const std::vector<ColumnInfo>& columns) override;
    void row(const Row& row) override;
    bool takesEveryResult() const override { return results_ == Results::Every; }

private:
    RowCallback onRow_;
    ColumnsCallback onColumns_;
    Results results_;
};

// Calls `onRow` for each row of the first result the T-SQL batch gives.
// Returns the rows changed by its last statement, as execute() does.
std::int64_t forEachRow(Connection& connection, const QString& tsql, const RowReader::RowCallback& onRow,
                        Parameters* params = nullptr);
// The first result of the batch, or nothing when no statement of it gives rows.
std::optional<Result> query(Connection& connection, const QString& tsql, Parameters* params = nullptr);
// Every result of the batch, in the order its statements give them.
std::vector<Result> queryAll(Connection& connection, const QString& tsql, Parameters* params = nullptr);

} // namespace db
