/*
 * Reads result rows as typed values and gathers them into results. A Row stands over either a
 * SQLite statement or an array of values, and its readers choose by whether statement_ is null; it
 * owns neither. RowReader passes what execute() delivers on to callbacks. forEachRow() uses it
 * directly, while query() and queryAll() collect copies that outlast the statement.
 */
#include "platform/db/Rows.h"

#include "platform/db/DataSetCell.h"
#include "platform/db/NameCompare.h"

#include <sqlite3.h>

#include <QAnyStringView>
#include <cstring>

namespace db {

int Row::size() const
{
    return statement_ ? sqlite3_column_count(statement_) : count_;
}

// A cell is read through its sqlite3_value: one call into the statement
// (each takes the connection's lock) instead of one for its type and more
// for its content. The value stays valid until the statement steps again.
Value Row::value(int column) const
{
    // The array is indexed without a check, so column must lie between 0 and size() - 1.
    if (!statement_)
        return values_[column];
    sqlite3_value* cell = sqlite3_column_value(statement_, column);
    switch (sqlite3_value_type(cell)) {
    case SQLITE_INTEGER:
        return Value(static_cast<std::int64_t>(sqlite3_value_int64(cell)));
    case SQLITE_FLOAT:
        return Value(sqlite3_value_double(cell));
    case SQLITE_TEXT: {
        // The text is fetched before its byte count: fetching may convert the stored encoding, and
        // the count must be that of the converted text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(cell));
        return Value(QString::fromUtf8(text, sqlite3_value_bytes(cell)));
    }
    case SQLITE_BLOB: {
        // SQLite owns these bytes, so QByteArray takes a copy that stays valid after the next
        // step.
        const auto* data = static_cast<const char*>(sqlite3_value_blob(cell));
        return Value(QByteArray(data, sqlite3_value_bytes(cell)));
    }
    default:
        return Value();
    }
}

// A number does not match its written form: the integer 12 does not hold the text "12".
bool Row::holdsText(int column, QStringView text) const
{
    if (!statement_) {
        const Value& v = values_[column];
        return v.type() == Value::Type::Text && QStringView(*v.text()) == text;
    }
    sqlite3_value* stored = sqlite3_column_value(statement_, column);
    if (sqlite3_value_type(stored) != SQLITE_TEXT)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_value_text(stored));
    const qsizetype length = sqlite3_value_bytes(stored);
    // A character beyond ASCII takes more bytes in UTF-8 than code units in
    // UTF-16: texts of as many bytes as units are equal only if both are the
    // same ASCII, told apart byte by byte; fewer bytes than units never are.
    if (length == text.size()) {
        // The test for 0x80 matters: "é" is stored as the bytes C3 A9, which would otherwise equal
        // the two characters U+00C3 and U+00A9 one by one.
        const char16_t* units = text.utf16();
        for (qsizetype i = 0; i < length; ++i)
            if (bytes[i] >= 0x80 || bytes[i] != units[i])
                return false;
        return true;
    }
    if (length < text.size())
        return false;
    // More bytes than units may still be equal: "é" takes two bytes but one unit, so the
    // comparison has to decode.
    return QAnyStringView::equal(QUtf8StringView(reinterpret_cast<const char*>(bytes), length), text);
}

// Kinds must agree before contents are compared, so the integer 1 does not match a cell holding
// the real 1.0. A blob gives false even when its bytes are the same; the caller must then take the
// slower way.
bool Row::holds(int column, const DataSetCell& cell) const
{
    // Compares the bits: 0.0 and -0.0 differ, while a NaN matches the same NaN, which == would
    // deny.
    const auto sameReal = [&](double stored) {
        const double shown = cell.real();
        return cell.tag == DataSetCell::Real && std::memcmp(&stored, &shown, sizeof stored) == 0;
    };
    if (!statement_) {
        const Value& v = values_[column];
        switch (v.type()) {
        case Value::Type::Null:
            return cell.tag == DataSetCell::Null;
        case Value::Type::Integer:
            return cell.tag == DataSetCell::Integer && cell.integer() == v.toInt();
        case Value::Type::Real:
            return sameReal(v.toDouble());
        case Value::Type::Text:
            return cell.isText() && cell.text() == QStringView(*v.text());
        case Value::Type::Blob:
            break;
        }
        return false;
    }
    sqlite3_value* stored = sqlite3_column_value(statement_, column);
    switch (sqlite3_value_type(stored)) {
    case SQLITE_NULL:
        return cell.tag == DataSetCell::Null;
    case SQLITE_INTEGER:
        return cell.tag == DataSetCell::Integer && cell.integer() == sqlite3_value_int64(stored);
    case SQLITE_FLOAT:
        return sameReal(sqlite3_value_double(stored));
    case SQLITE_TEXT: {
        if (!cell.isText())
            return false;
        // Text first, then its length, for the same reason as in value().
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(stored));
        return QAnyStringView::equal(QUtf8StringView(text, sqlite3_value_bytes(stored)), cell.text());
    }
    default:
        return false;
    }
}

bool Row::isNull(int column) const
{
    if (!statement_)
        return values_[column].isNull();
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Row::toInt(int column) const
{
    if (!statement_)
        return values_[column].toInt();
    sqlite3_value* cell = sqlite3_column_value(statement_, column);
    // Integers take the short way; other kinds go through a Value, so its conversion rules apply
    // on both back ends.
    if (sqlite3_value_type(cell) == SQLITE_INTEGER)
        return sqlite3_value_int64(cell);
    return value(column).toInt();
}

double Row::toDouble(int column) const
{
    if (!statement_)
        return values_[column].toDouble();
    sqlite3_value* cell = sqlite3_column_value(statement_, column);
    const int type = sqlite3_value_type(cell);
    // SQLite widens an integer to a double itself, so both numeric kinds can skip the Value.
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return sqlite3_value_double(cell);
    return value(column).toDouble();
}

QString Row::toString(int column) const
{
    return statement_ ? value(column).toString() : values_[column].toString();
}

std::vector<Value> Row::values() const
{
    // Copies of the cells, which remain valid when the statement steps on.
    std::vector<Value> out;
    const int n = size();
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out.push_back(value(i));
    return out;
}

// When two columns share a name, the first one is found.
int Result::column(const QString& name) const
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (sameName(QStringView(columns[i].name), QStringView(name)))
            return static_cast<int>(i);
    return -1;
}

Value Result::value(std::size_t row, const QString& name) const
{
    // A row past the end also gives null, so a null result does not tell a missing column or row
    // from a stored null.
    const int i = column(name);
    if (i < 0 || row >= rows.size())
        return Value();
    return rows[row][static_cast<std::size_t>(i)];
}

RowReader::RowReader(RowCallback onRow, ColumnsCallback onColumns, Results results)
    : onRow_(std::move(onRow)), onColumns_(std::move(onColumns)), results_(results)
{
}

void RowReader::begin(const std::vector<ColumnInfo>& columns)
{
    // forEachRow() passes no columns callback, and calling an empty std::function would throw.
    if (onColumns_)
        onColumns_(columns);
}

void RowReader::row(const Row& row)
{
    if (onRow_)
        onRow_(row);
}

std::int64_t forEachRow(Connection& connection, const QString& tsql, const RowReader::RowCallback& onRow,
                        Parameters* params)
{
    // The reader lives on this stack frame, so execute() must be done with it when it returns.
    RowReader reader(onRow);
    return connection.execute(tsql, params, &reader);
}

namespace {

std::vector<Result> collect(Connection& connection, const QString& tsql, Parameters* params, RowReader::Results which)
{
    std::vector<Result> results;
    // begin() adds a Result and the rows that follow go into the last one. A row arriving before
    // any begin() would make back() act on an empty vector. The values are copied because a Row is
    // valid just for its callback.
    RowReader reader([&](const Row& row) { results.back().rows.push_back(row.values()); },
                     [&](const std::vector<ColumnInfo>& columns) { results.push_back(Result{columns, {}}); }, which);
    connection.execute(tsql, params, &reader);
    return results;
}

} // namespace

std::optional<Result> query(Connection& connection, const QString& tsql, Parameters* params)
{
    std::vector<Result> results = collect(connection, tsql, params, RowReader::Results::First);
    // Empty means that begin() was not called. A select that finds no rows still gives a Result,
    // with its columns and an empty row list.
    if (results.empty())
        return std::nullopt;
    // The list is discarded here, so its first result can be moved out instead of copied.
    return std::move(results.front());
}

std::vector<Result> queryAll(Connection& connection, const QString& tsql, Parameters* params)
{
    return collect(connection, tsql, params, RowReader::Results::Every);
}

} // namespace db
