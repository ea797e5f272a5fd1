#pragma once
// What a table of a database file is, as SQLite keeps it: its columns
// (declared type, collation, NOT NULL, place in the primary key, generated
// or not, default), its keys and indexes, its foreign keys. Read the same
// way from the account template and from a file handed to a restore, so the
// restore compares what the file's statement makes with what the system's
// makes for that table, whichever back end wrote the file.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct sqlite3;

namespace db {

struct ColumnShape {
    QString name;        // as the statement writes it
    QString type;        // declared, upper case ("TEXT", "REAL")
    QString collation;   // upper case ("TSQLCI", "BINARY")
    bool notNull = false;
    int keyPlace = 0;    // place in the primary key, 0 outside it
    bool generated = false;
    QString byDefault;   // as SQLite shows it; empty without one
    bool hasDefault = false;
};

struct TableShape {
    QHash<QString, ColumnShape> columns;   // lower-case name -> column
    QStringList order;                     // the lower-case names in the table's order
    QHash<QString, QString> indexes;       // index name -> its shape
    QSet<QString> keys;                    // the shapes of indexes
    QSet<QString> foreignKeys;             // "table(from)->(to) on-update on-delete match", lower case
    // The same keys for a back end that makes them anew: the indexes other
    // than the primary key over plain columns, and the foreign keys, names
    // as the statement writes them.
    struct Index {
        bool unique = false;
        QStringList columns;
    };
    struct ForeignKey {
        QString table;
        QStringList from, to;   // `to` empty: the referenced table's primary key
        QString onUpdate, onDelete;
    };
    std::vector<Index> plainIndexes;
    std::vector<ForeignKey> references;
};

// The table `table` of the handle's main database.
TableShape readTableShape(sqlite3* handle, const QString& table);

// The rows a statement on the handle gives, each as texts (NULL as
// empty); none when it cannot be prepared.
std::vector<QStringList> rowsOf(sqlite3* handle, const QString& sql);

// What the file's table has that the system's does not, as the kind the
// restore's refusal names ("表定义", "列默认值", "索引", "外键") and the name
// (table.column, the index), or a column of the system's it lacks ("列",
// `missing`); nullopt when it is one the system makes for the table. Its
// columns may be more (added by wage items: plain columns of the layer's
// types, no key), and fewer only where `fewerColumns` (a backup of an earlier
// version, which the upgrade completes); a key or index is one the system's
// table has.
struct ShapeDifference {
    QString kind;
    QString name;
    bool missing = false;
};
std::optional<ShapeDifference> tableDifference(const QString& table, const QString& statement, const TableShape& file,
                                               const TableShape& own, bool fewerColumns);

// Whether a CREATE TABLE statement is made of what the layer writes in one:
// names, the layer's types and collations, NOT NULL, defaults, keys and
// references, with no comment, CHECK, generated column, conflict clause or
// table option.
bool plainTableStatement(const QString& statement);

} // namespace db
