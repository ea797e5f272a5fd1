#include "platform/db/TableShape.h"

#include "platform/db/DatabaseFiles.h"
#include "platform/db/SqlQuote.h"

#include <cmath>
#include <sqlite3.h>
#include <vector>

namespace db {

std::vector<QStringList> rowsOf(sqlite3* handle, const QString& sql)
{
    std::vector<QStringList> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        // A failed prepare leaves st null, and finalizing a null statement does nothing.
        sqlite3_finalize(st);
        return rows;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList row;
        // A NULL comes back as a null pointer, which fromUtf8 turns into a null QString; a caller
        // that must tell NULL from empty text has to ask for it in the SQL.
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
}

namespace {

// An index as what it enforces: unique or not, partial or not, and its
// columns in order with their collations and directions (an expression as
// such), so that indexes made under other names compare equal.
QString indexShape(sqlite3* handle, const QString& index, bool unique, bool partial)
{
    // A unique descending index on Code with the collation TSQLCI becomes "unique code TSQLCI
    // desc".
    QStringList parts;
    // index_xinfo also lists columns SQLite adds to an index for its own use, such as the rowid;
    // key = 1 leaves those out.
    for (const QStringList& part : rowsOf(handle, QStringLiteral("SELECT cid, name, \"desc\", coll FROM pragma_index_xinfo(%1) "
                                                                 "WHERE key = 1 ORDER BY seqno")
                                                      .arg(quoted(index)))) {
        const int cid = part.at(0).toInt();
        // SQLite gives an expression the column number -2 and the rowid -1; neither has a column
        // name to compare.
        QString column = cid == -2 ? QStringLiteral("(expression)") : cid == -1 ? QStringLiteral("rowid") : part.at(1).toLower();
        parts << column + QLatin1Char(' ') + part.at(3).toUpper() + (part.at(2) == QLatin1String("1") ? QStringLiteral(" desc") : QString());
    }
    return (unique ? QStringLiteral("unique ") : QString()) + (partial ? QStringLiteral("partial ") : QString())
           + parts.join(QLatin1Char(','));
}

// The columns of a table's primary key, in key order: what a reference
// without columns names.
QStringList primaryKeyOf(sqlite3* handle, const QString& table)
{
    // pk is the column's place in the key counting from 1, so the order is the key's and not the
    // table's. A table without a declared key gives an empty list.
    QStringList columns;
    for (const QStringList& row :
         rowsOf(handle, QStringLiteral("SELECT name FROM pragma_table_info(%1) WHERE pk > 0 ORDER BY pk").arg(quoted(table))))
        columns << row.at(0).toLower();
    return columns;
}

// Two defaults are the same when ownDefault reads both and finds the same kind. Numbers are
// compared by value, so 0 and 0.0 agree; the other kinds must match as text. A default ownDefault
// cannot read equals nothing, not even itself.
bool sameDefault(const QString& a, const QString& b)
{
    const std::optional<DatabaseFiles::Default> x = DatabaseFiles::ownDefault(a);
    const std::optional<DatabaseFiles::Default> y = DatabaseFiles::ownDefault(b);
    if (!x || !y || x->kind != y->kind)
        return false;
    if (x->kind == DatabaseFiles::Default::Kind::Number)
        return x->value.toDouble() == y->value.toDouble();
    return x->value == y->value;
}

// A column the file has and the system's table does not: one a wage item
// adds, a plain column of the layer's types, no key.
bool plainAddedColumn(const ColumnShape& column)
{
    // A text column may have one of three collations. The other types must show BINARY, which is
    // what SQLite reports for a column declared without COLLATE.
    if (column.keyPlace != 0 || column.generated)
        return false;
    if (column.type == QLatin1String("TEXT"))
        return column.collation == QLatin1String("TSQLCI") || column.collation == QLatin1String("RTRIM")
               || column.collation == QLatin1String("BINARY");
    return (column.type == QLatin1String("REAL") || column.type == QLatin1String("INTEGER") || column.type == QLatin1String("BLOB"))
           && column.collation == QLatin1String("BINARY");
}

} // namespace

TableShape readTableShape(sqlite3* handle, const QString& table)
{
    TableShape shape;
    const QByteArray tableName = table.toUtf8();
    // table_xinfo is used because table_info leaves out generated and hidden columns, which would
    // then escape the comparison.
    for (const QStringList& row : rowsOf(handle, QStringLiteral("SELECT name, type, \"notnull\", dflt_value IS NOT NULL, dflt_value, "
                                                                "pk, hidden FROM pragma_table_xinfo(%1)")
                                                     .arg(quoted(table)))) {
        ColumnShape column;
        column.name = row.at(0);
        column.type = row.at(1).toUpper();
        column.notNull = row.at(2) == QLatin1String("1");
        // Selected as a column of its own because rowsOf makes a NULL and an empty text look
        // alike.
        column.hasDefault = row.at(3) == QLatin1String("1");
        column.byDefault = row.at(4);
        column.keyPlace = row.at(5).toInt();
        column.generated = row.at(6) != QLatin1String("0");
        const char* collation = nullptr;
        if (sqlite3_table_column_metadata(handle, "main", tableName.constData(), row.at(0).toUtf8().constData(), nullptr, &collation,
                                          nullptr, nullptr, nullptr)
                == SQLITE_OK
            && collation)
            column.collation = QString::fromUtf8(collation).toUpper();
        shape.columns.insert(row.at(0).toLower(), column);
        shape.order << row.at(0).toLower();
    }
    for (const QStringList& row :
         rowsOf(handle, QStringLiteral("SELECT name, \"unique\", partial, origin FROM pragma_index_list(%1)").arg(quoted(table)))) {
        const bool unique = row.at(1) == QLatin1String("1");
        const QString index = indexShape(handle, row.at(0), unique, row.at(2) == QLatin1String("1"));
        // Kept twice: by name, so that a refusal can name the index, and by shape alone, so that
        // the lookup ignores names.
        shape.indexes.insert(row.at(0), index);
        shape.keys.insert(index);
        // Primary key and partial indexes are left out of plainIndexes only; their shapes are
        // already in keys and are still compared.
        if (row.at(3) == QLatin1String("pk") || row.at(2) == QLatin1String("1"))
            continue;
        TableShape::Index plain{unique, {}};
        // A negative column number means an expression or the rowid. It is entered as an empty
        // name, and the test below then drops the whole index.
        for (const QStringList& part :
             rowsOf(handle, QStringLiteral("SELECT cid, name FROM pragma_index_info(%1) ORDER BY seqno").arg(quoted(row.at(0)))))
            plain.columns << (part.at(0).toInt() >= 0 ? part.at(1) : QString());
        if (!plain.columns.isEmpty() && !plain.columns.contains(QString()))
            shape.plainIndexes.push_back(plain);
    }
    // A key over several columns comes as several rows with one id, kept together by the ORDER BY.
    // The columns gather in from and to until the id changes, and flush then closes the key; -1
    // means none is open yet.
    int id = -1;
    QString referenced, actions;
    QStringList from, to;
    const auto flush = [&] {
        if (id < 0)
            return;
        // references takes the names before they are put in lower case, and keeps `to` empty where
        // the statement named no columns.
        shape.references.back().from = from;
        shape.references.back().to = to;
        for (QString& column : from)
            column = column.toLower();
        for (QString& column : to)
            column = column.toLower();
        // Filling in the primary key makes a reference without columns equal to one that writes
        // them out. DeptId referring to Dept with key Id, deleting in cascade, becomes
        // "dept(deptid)->(id) no action cascade none" either way.
        if (to.isEmpty())
            to = primaryKeyOf(handle, referenced);
        shape.foreignKeys.insert(referenced.toLower() + QLatin1Char('(') + from.join(QLatin1Char(',')) + QStringLiteral(")->(")
                                 + to.join(QLatin1Char(',')) + QStringLiteral(") ") + actions.toLower());
        from.clear();
        to.clear();
    };
    for (const QStringList& row : rowsOf(handle, QStringLiteral("SELECT id, \"table\", \"from\", \"to\", on_update, on_delete, match "
                                                                "FROM pragma_foreign_key_list(%1) ORDER BY id, seq")
                                                     .arg(quoted(table)))) {
        if (row.at(0).toInt() != id) {
            flush();
            id = row.at(0).toInt();
            referenced = row.at(1);
            actions = row.at(4) + QLatin1Char(' ') + row.at(5) + QLatin1Char(' ') + row.at(6);
            shape.references.push_back({referenced, {}, {}, row.at(4), row.at(5)});
        }
        from << row.at(2);
        if (!row.at(3).isEmpty())
            to << row.at(3);
    }
    // No row follows the last key to close it, so it is closed here.
    flush();
    return shape;
}

// Walks the text once and passes over quoted names and texts whole, so the word CHECK inside a
// quoted default does no harm. Outside quotes each word must be in the list, which means that
// table and column names pass only when quoted.
bool plainTableStatement(const QString& statement)
{
    // The words of the statements the layer writes (TypeCatalogue's table
    // and column statements, the stored forms of defaults) outside names and
    // texts; anything else (CHECK, GENERATED, AS, ON CONFLICT, WITHOUT
    // ROWID, STRICT, a comment, another function) is not the layer's.
    static const QSet<QString> words = {
        QStringLiteral("CREATE"), QStringLiteral("TABLE"), QStringLiteral("PRIMARY"), QStringLiteral("KEY"),
        QStringLiteral("AUTOINCREMENT"), QStringLiteral("NOT"), QStringLiteral("NULL"), QStringLiteral("DEFAULT"),
        QStringLiteral("COLLATE"), QStringLiteral("TSQLCI"), QStringLiteral("RTRIM"), QStringLiteral("NOCASE"),
        QStringLiteral("BINARY"), QStringLiteral("UNIQUE"), QStringLiteral("FOREIGN"), QStringLiteral("REFERENCES"),
        QStringLiteral("ON"), QStringLiteral("DELETE"), QStringLiteral("UPDATE"), QStringLiteral("CASCADE"),
        QStringLiteral("SET"), QStringLiteral("NO"), QStringLiteral("ACTION"), QStringLiteral("RESTRICT"),
        QStringLiteral("INTEGER"), QStringLiteral("REAL"), QStringLiteral("TEXT"), QStringLiteral("BLOB"),
        QStringLiteral("NUMERIC"), QStringLiteral("CURRENT_TIMESTAMP"), QStringLiteral("TSQL_DATETIME"),
        QStringLiteral("TSQL_CONVERT"), QStringLiteral("TSQL_TEXT"), QStringLiteral("TSQL_FILL"),
        QStringLiteral("TSQL_COLUMN_ROUND"), QStringLiteral("TSQL_NUMERIC"), QStringLiteral("TSQL_GETDATE"),
        QStringLiteral("TSQL_NEWID"), QStringLiteral("GETDATE"), QStringLiteral("NEWID")};
    const qsizetype n = statement.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = statement.at(i);
        if (c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(',') || c == QLatin1Char('.')
            || c == QLatin1Char('+')) {
            ++i;
        } else if (c == QLatin1Char('-')) {
            // A single minus is the sign of a number.
            if (i + 1 < n && statement.at(i + 1) == QLatin1Char('-'))
                return false;   // a comment
            ++i;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            for (++i;; ++i) {
                // The quote is not closed before the text ends.
                if (i >= n)
                    return false;
                if (statement.at(i) == close) {
                    // Brackets are left out here because SQLite ends a bracketed name at the first
                    // closing bracket and knows no doubled one.
                    if (close != QLatin1Char(']') && i + 1 < n && statement.at(i + 1) == close) {
                        ++i;   // a doubled mark stands for one
                        continue;
                    }
                    ++i;
                    break;
                }
            }
        } else if (c.isDigit()) {
            // A sign belongs to the number only right after an e: 1.5e-3 is read as one number,
            // while 1-2 stops at the minus. Looking one character back is possible because the
            // first character read is a digit.
            while (i < n && (statement.at(i).isLetterOrNumber() || statement.at(i) == QLatin1Char('.')
                             || ((statement.at(i) == QLatin1Char('+') || statement.at(i) == QLatin1Char('-'))
                                 && (statement.at(i - 1) == QLatin1Char('e') || statement.at(i - 1) == QLatin1Char('E')))))
                ++i;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = i;
            while (i < n && (statement.at(i).isLetterOrNumber() || statement.at(i) == QLatin1Char('_')))
                ++i;
            if (!words.contains(statement.mid(start, i - start).toUpper()))
                return false;
        } else {
            // Any other mark refuses the statement, among them the slash that begins a block
            // comment and the semicolon before a second statement.
            return false;
        }
    }
    return true;
}

// The comparison runs one way, looking for what the file's table has beyond the system's. A column
// that lacks a NOT NULL or a default the system's column has is accepted.
std::optional<ShapeDifference> tableDifference(const QString& table, const QString& statement, const TableShape& file,
                                               const TableShape& own, bool fewerColumns)
{
    const QString tableText = QStringLiteral("表定义");
    if (!fewerColumns)
        for (const QString& key : own.order)
            if (!file.columns.contains(key))
                return ShapeDifference{QStringLiteral("列"), table + QLatin1Char('.') + own.columns[key].name, true};
    for (const QString& key : file.order) {
        const ColumnShape& column = file.columns[key];
        const QString name = table + QLatin1Char('.') + column.name;
        // Tested before the column is looked up in the system's table, so that it holds for added
        // columns too.
        if (column.hasDefault && !DatabaseFiles::ownDefault(column.byDefault))
            return ShapeDifference{QStringLiteral("列默认值"), name};
        if (column.generated)
            return ShapeDifference{tableText, name};
        const auto mine = own.columns.constFind(key);
        if (mine == own.columns.cend()) {
            if (!plainAddedColumn(column))
                return ShapeDifference{tableText, name};
            continue;
        }
        // Only a NOT NULL that the system's column does not have is a difference, because it could
        // refuse rows the system writes.
        if (column.type != mine->type || column.collation != mine->collation || column.keyPlace != mine->keyPlace
            || (column.notNull && !mine->notNull))
            return ShapeDifference{tableText, name};
        if (column.hasDefault && !(mine->hasDefault && sameDefault(column.byDefault, mine->byDefault)))
            return ShapeDifference{QStringLiteral("列默认值"), name};
    }
    // Comes after the columns, so that a difference found in one of them is reported under that
    // column's name and not just the table's.
    if (!plainTableStatement(statement))
        return ShapeDifference{tableText, table};
    // An index SQLite made itself for a key has a name that tells the user nothing, so the table
    // is named in its place.
    for (auto it = file.indexes.cbegin(); it != file.indexes.cend(); ++it)
        if (!own.keys.contains(it.value()))
            return ShapeDifference{QStringLiteral("索引"),
                                   it.key().startsWith(QLatin1String("sqlite_autoindex_")) ? table : it.key()};
    for (const QString& key : file.foreignKeys)
        if (!own.foreignKeys.contains(key))
            return ShapeDifference{QStringLiteral("外键"), table};
    return std::nullopt;
}

} // namespace db
