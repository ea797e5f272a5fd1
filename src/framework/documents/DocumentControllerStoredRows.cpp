// How the document controller tells whether a document's stored rows are
// the rows its window shows: each row as one text of its values, a number of
// a decimal column read as the column stores it.

#include "framework/documents/DocumentControllerParts.h"

#include "platform/db/DataSetCell.h"
#include "platform/db/Decimals.h"
#include "platform/db/Rows.h"
#include "platform/db/Connection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace framework::controllerparts {

namespace {

// The decimal places a column stores, -1 where it is no decimal column.
int storedScale(const db::ColumnInfo& column)
{
    const QString type = column.declaredType.toLower();
    if (type == QLatin1String("numeric") || type == QLatin1String("decimal"))
        return column.scale;
    if (type == QLatin1String("money") || type == QLatin1String("smallmoney"))
        return 4;
    return -1;
}

// A number as a decimal column of `scale` places stores it, in units of its
// last place: rounded half away from zero on the decimal value the double
// stands for, as the server's round() that stores it rounds (2.675, held as
// 2.67499..., is stored as 2.68). A number too large for that reads whole.
QString scaledText(double value, int scale)
{
    double scaled = 0;
    if (scale < 0 || scale > 12 || !db::scaledDecimal(value, scale, &scaled))
        return QString::number(value, 'f', std::max(scale, 0));
    return QString::number(static_cast<qint64>(std::round(scaled)));
}

// A value's text as Value::toString gives it, a whole number held as a
// double written as the integer it is without formatting it as a double.
QString valueText(const db::Value& v)
{
    if (v.type() == db::Value::Type::Real) {
        const double d = v.toDouble();
        if (std::abs(d) < 1e15 && d == std::trunc(d) && !(d == 0 && std::signbit(d)))
            return QString::number(static_cast<qint64>(d));
    }
    return v.toString();
}

// A value's text in a row's text; null differs from empty. A number of a
// decimal column reads as the column stores it, so a figure the window
// holds with more places than that reads as the stored one.
QString cellText(const db::Value& v, int scale)
{
    if (v.isNull())
        return QStringLiteral("\x1e");
    if (scale >= 0 && (v.type() == db::Value::Type::Real || v.type() == db::Value::Type::Integer))
        return scaledText(v.toDouble(), scale);
    return valueText(v);
}

// Whether two values read alike in a row's text: the same value of the same
// type does without making its text.
bool sameCell(const db::Value& a, int scaleA, const db::Value& b, int scaleB)
{
    if (a.type() == b.type() && scaleA == scaleB) {
        switch (a.type()) {
        case db::Value::Type::Null:
            return true;
        case db::Value::Type::Integer:
            if (a.toInt() == b.toInt())
                return true;
            break;
        case db::Value::Type::Real: {
            const double x = a.toDouble(), y = b.toDouble();
            if (std::memcmp(&x, &y, sizeof x) == 0)
                return true;
            break;
        }
        case db::Value::Type::Text:
            if (a.toString() == b.toString())
                return true;
            break;
        default:
            break;
        }
    }
    return cellText(a, scaleA) == cellText(b, scaleB);
}

// A row's values as one text (a column the row lacks reads null).
QString rowText(const std::function<db::Value(int)>& value, const std::vector<int>& columns,
                const std::vector<int>& scales)
{
    QString text;
    text.reserve(qsizetype(columns.size()) * 8);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int column = columns[i];
        text += cellText(column < 0 ? db::Value() : value(column), i < scales.size() ? scales[i] : -1);
        text += QChar(0x1f);
    }
    return text;
}

} // namespace

QStringList storedRows(db::Connection& connection, const QString& table, const QString& keyField,
                       const QString& orderNo, QStringList& columns, bool withRows)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    QStringList rows;
    columns.clear();
    std::vector<int> all;
    std::vector<int> scales;
    // Each row's text is made as the row is read, without keeping its values.
    db::RowReader reader(
        [&](const db::Row& row) { rows << rowText([&](int c) { return row.value(c); }, all, scales); },
        [&](const std::vector<db::ColumnInfo>& result) {
            for (const db::ColumnInfo& c : result) {
                all.push_back(int(columns.size()));
                scales.push_back(storedScale(c));
                columns << c.name;
            }
        });
    connection.execute(QStringLiteral("Select * From ") + table + QStringLiteral(" Where ") + keyField
                           + QStringLiteral("=:OrderNo") + (withRows ? QString() : QStringLiteral(" And 1=2")),
                       &params, &reader);
    rows.sort();
    return rows;
}

QStringList shownRows(db::DataSet& set, const QStringList& columns, const QString& lineKey)
{
    QStringList rows;
    if (!set.isOpen())
        return rows;
    std::vector<int> indexes;
    std::vector<int> scales;
    for (const QString& name : columns) {
        indexes.push_back(set.fieldIndex(name));
        scales.push_back(indexes.back() < 0 ? -1 : storedScale(set.columnInfo(indexes.back())));
    }
    const int key = lineKey.isEmpty() ? -1 : set.fieldIndex(lineKey);
    for (int row = 0; row < set.rowCount(); ++row)
        if (key < 0 || !set.value(row, key).toString().isEmpty())
            rows << rowText([&](int c) { return set.value(row, c); }, indexes, scales);
    rows.sort();
    return rows;
}

bool storedInShownOrder(db::Connection& connection, const QString& table, const QString& keyField,
                        const QString& orderNo, db::DataSet& set, const QString& lineKey, StoredFlag flag)
{
    int flagColumn = -1;
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    const int rowCount = set.isOpen() ? set.rowCount() : 0;
    const int key = lineKey.isEmpty() || !set.isOpen() ? -1 : set.fieldIndex(lineKey);
    std::vector<int> indexes, storedScales, shownScales;
    int row = 0;   // the next shown row to match
    const auto skipBlank = [&] {
        while (key >= 0 && row < rowCount && set.value(row, key).toString().isEmpty())
            ++row;
    };
    bool same = true;
    db::RowReader reader(
        [&](const db::Row& stored) {
            if (flagColumn >= 0 && !flag.set->has_value())
                *flag.set = stored.value(flagColumn).toInt() == 1;
            skipBlank();
            if (!same || row >= rowCount) {
                same = false;
                return;
            }
            // A cell holding the stored value as it is needs no Value made.
            const db::DataSetCell* cells = set.cellsOf(row);
            for (std::size_t i = 0; i < indexes.size() && same; ++i) {
                const int column = indexes[i];
                if (column >= 0 && cells && storedScales[i] == shownScales[i] && stored.holds(int(i), cells[column]))
                    continue;
                same = sameCell(stored.value(int(i)), storedScales[i], column < 0 ? db::Value() : set.value(row, column),
                                shownScales[i]);
            }
            ++row;
        },
        [&](const std::vector<db::ColumnInfo>& columns) {
            for (const db::ColumnInfo& c : columns)
                if (flag.set && flagColumn < 0 && c.name.compare(flag.column, Qt::CaseInsensitive) == 0)
                    flagColumn = int(&c - columns.data());
            for (const db::ColumnInfo& c : columns) {
                storedScales.push_back(storedScale(c));
                indexes.push_back(rowCount > 0 ? set.fieldIndex(c.name) : -1);
                shownScales.push_back(indexes.back() < 0 ? -1 : storedScale(set.columnInfo(indexes.back())));
            }
        });
    connection.execute(QStringLiteral("Select * From ") + table + QStringLiteral(" Where ") + keyField
                           + QStringLiteral("=:OrderNo"),
                       &params, &reader);
    if (flagColumn >= 0 && !flag.set->has_value())
        *flag.set = false;   // no row
    skipBlank();
    return same && row == rowCount;
}

std::optional<StoredChanges> changedCellsRead(db::Connection& connection, const QString& tsql, db::Parameters& params,
                                              db::DataSet& shown, const QString& blankKey)
{
    if (!shown.isOpen() || shown.state() != db::DataSetState::Browse || shown.hasMoreRows())
        return std::nullopt;
    const int held = shown.rowCount();
    const int columns = shown.fieldCount();
    const int blank = blankKey.isEmpty() ? -1 : shown.fieldIndex(blankKey);
    if (shown.rowsHeld() != held || (blank < 0 && shown.hasPendingChanges()))
        return std::nullopt;
    StoredChanges changes;
    std::vector<int> keys;
    bool same = true;   // the rows read are the rows shown, so far
    db::RowReader reader(
        [&](const db::Row& stored) {
            const int row = changes.rows++;
            if (!same || row >= held || shown.rowStatus(row) != db::RowStatus::Unchanged) {
                same = false;
                return;
            }
            const db::DataSetCell* cells = shown.cellsOf(row);
            for (int c : keys)
                if (!(cells && stored.holds(c, cells[c])) && !(stored.value(c) == shown.value(row, c))) {
                    same = false;
                    return;
                }
            // A cell holding the stored value as it is needs no Value made.
            for (int c = 0; c < columns; ++c) {
                if (cells && stored.holds(c, cells[c]))
                    continue;
                db::Value value = stored.value(c);
                if (!(shown.value(row, c) == value))
                    changes.cells.emplace_back(row, c, std::move(value));
            }
        },
        [&](const std::vector<db::ColumnInfo>& read) {
            if (int(read.size()) != columns) {
                same = false;
                return;
            }
            for (int c = 0; c < columns; ++c) {
                if (shown.field(c).name().compare(read[std::size_t(c)].name, Qt::CaseInsensitive) != 0)
                    same = false;
                if (read[std::size_t(c)].primaryKey)
                    keys.push_back(c);
            }
        });
    try {
        if (!db::isOneReadingSelect(connection, tsql))
            return std::nullopt;
        db::Connection::ReadingOnly reading(connection);
        connection.execute(tsql, &params, &reader);
    } catch (const std::exception&) {
        return std::nullopt;   // read again as a whole, which tells what failed
    }
    const int rows = changes.rows;
    if (!same || (keys.empty() && rows > 1))
        return std::nullopt;
    if (blank < 0 ? held != rows : held != rows && !(rows < PaddedLineCount && held == PaddedLineCount))
        return std::nullopt;
    for (int r = rows; r < held; ++r)
        if (!shown.value(r, blank).toString().isEmpty())
            return std::nullopt;
    return changes;
}

} // namespace framework::controllerparts
