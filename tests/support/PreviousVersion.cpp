/*
 * Turns a current account into an older one by comparing two outlines, lists of text entries for
 * columns and views. The wanted outline comes from a file or the caller, the other is read from
 * the live database, and the differences between them become Drop, Alter and Add statements. Views
 * stand outside that comparison: all are dropped before the tables change and made again from the
 * outline's text afterwards. A last comparison throws when the result still differs.
 */
#include "support/PreviousVersion.h"

#include "AccountVersions.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "platform/db/SchemaOutline.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <stdexcept>

namespace testing_support {

namespace {

struct Column {
    QString table, name, type;
    bool nullable = true;
};

// "Table Column type null" (or "not null").
Column columnOf(const QString& entry)
{
    // Splitting at blanks needs a type without any: "Orders Qty float not null" gives Orders, Qty,
    // float and not nullable. value() yields an empty string for a part that isn't there.
    const QStringList parts = entry.split(QLatin1Char(' '));
    return {parts.value(0), parts.value(1), parts.value(2), !entry.endsWith(QStringLiteral(" not null"))};
}

QString keyOf(const Column& c)
{
    // Lower case, so that names differing just in case count as one column: Orders.Qty and
    // ORDERS.QTY both give orders.qty.
    return (c.table + QLatin1Char('.') + c.name).toLower();
}

// A view's entry: its name, then its T-SQL.
bool isViewEntry(const QString& entry)
{
    return entry.section(QLatin1Char('\n'), 0, 0).endsWith(QStringLiteral(" view"));
}

QStringList views(db::Connection& connection)
{
    QStringList names;
    db::forEachRow(connection, QStringLiteral("Select name From SysObjects Where xtype='V'"),
                   [&](const db::Row& row) { names << row.toString(0); });
    return names;
}

// Runs each statement until all went through, those that failed again after
// the others (a view that reads another goes after it).
void runInAnyOrder(db::Connection& connection, QStringList statements, const char* what)
{
    // Each pass retries what the last one left. If B reads A and the list is Drop A, Drop B on a
    // server that refuses to drop a view in use, the first pass drops B and the second A.
    while (!statements.isEmpty()) {
        QStringList failed;
        QString lastError;
        for (const QString& statement : statements)
            try {
                connection.execute(statement);
            } catch (const db::Error& e) {
                failed << statement;
                lastError = e.message();
            }
        // A pass in which nothing went through would repeat forever, so it ends with the last
        // error.
        if (failed.size() >= statements.size())
            throw std::runtime_error((QString::fromUtf8(what) + QStringLiteral(": ") + lastError).toStdString());
        statements = failed;
    }
}

} // namespace

QStringList accountVersions(db::Connection& connection)
{
    QStringList list;
    // Two decimals keep the form of the outline names: 1.1 is listed as 1.10.
    db::forEachRow(connection, QStringLiteral("Select CurrVersion From XTUpgrade Order By CurrVersion"),
                   [&](const db::Row& row) { list << QString::number(row.toDouble(0), 'f', 2); });
    return list;
}

void PrintTo(const AccountShape& shape, std::ostream* out)
{
    *out << shape.name.toStdString();
}

std::vector<AccountShape> earlierShapes()
{
    const QString root = QStringLiteral(KORVEX_SOURCE_DIR);
    std::vector<AccountShape> shapes;
    const QFileInfoList versions = QDir(root + QStringLiteral("/db/schema")).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    // Files come sorted by name, so stopping one short leaves out the last, the newest version.
    // With no file or just one, nothing is added.
    for (qsizetype i = 0; i + 1 < versions.size(); ++i)
        shapes.push_back({versions[i].completeBaseName(), versions[i].completeBaseName(), versions[i].filePath()});
    // An earlier build's version is the part before the first hyphen: 1.00 for
    // 1.00-before-numeric.
    for (const QFileInfo& build : QDir(root + QStringLiteral("/tests/shell/earlier-builds"))
                                      .entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        shapes.push_back({build.completeBaseName(), build.completeBaseName().section(QLatin1Char('-'), 0, 0), build.filePath()});
    // Shapes of equal version keep the order they were added in, the schema's own before the
    // earlier builds'.
    std::stable_sort(shapes.begin(), shapes.end(),
                     [](const AccountShape& a, const AccountShape& b) { return a.version.toDouble() < b.version.toDouble(); });
    return shapes;
}

QStringList accountState(db::Connection& connection)
{
    QStringList tables;
    db::forEachRow(connection, QStringLiteral("Select name From SysObjects Where xtype='U' Order By name"),
                   [&](const db::Row& row) { tables << row.toString(0).trimmed(); });
    return dbbuild::accountOutline(connection) + dbbuild::rowDigests(connection, tables);
}

void takeAccountBackTo(db::Connection& connection, const AccountShape& shape)
{
    takeAccountBackTo(connection, shape.version, dbbuild::readOutlineFile(shape.outlineFile));
}

void takeAccountBackTo(db::Connection& connection, const QString& version)
{
    takeAccountBackTo(connection, version, dbbuild::readSchemaOutline(QStringLiteral(KORVEX_SOURCE_DIR), version));
}

void takeAccountBackTo(db::Connection& connection, const QString& version, const QStringList& outline)
{
    // The views go first (PostgreSQL changes no column a view reads).
    QStringList drops;
    for (const QString& view : views(connection))
        drops << QStringLiteral("Drop View %1").arg(view);
    runInAnyOrder(connection, drops, "dropping the views");
    QHash<QString, Column> old;
    QSet<QString> oldTables;
    QStringList makeViews;
    for (const QString& entry : outline) {
        if (isViewEntry(entry)) {
            // The first line is the entry's name. The rest is the statement, whose continuation
            // lines lose the four blanks they are indented by.
            makeViews << entry.section(QLatin1Char('\n'), 1).replace(QStringLiteral("\n    "), QStringLiteral("\n")).trimmed();
        } else if (db::isColumnEntry(entry)) {
            const Column c = columnOf(entry);
            old.insert(keyOf(c), c);
            oldTables.insert(c.table.toLower());
        }
    }
    QSet<QString> dropped, now;
    for (const QString& entry : dbbuild::columnsOf(db::schemaOutline(connection))) {
        const Column c = columnOf(entry);
        now.insert(keyOf(c));
        if (!oldTables.contains(c.table.toLower())) {
            // A table comes up once per column, so the set keeps it from being dropped a second
            // time.
            if (!dropped.contains(c.table.toLower()))
                connection.execute(QStringLiteral("Drop Table %1").arg(c.table));
            dropped.insert(c.table.toLower());
        } else if (!old.contains(keyOf(c))) {
            connection.execute(QStringLiteral("Alter Table %1 Drop Column %2").arg(c.table, c.name));
        } else if (const Column& was = old.value(keyOf(c)); was.type != c.type || was.nullable != c.nullable) {
            connection.execute(QStringLiteral("Alter Table %1 Alter Column %2 %3 %4")
                                   .arg(c.table, c.name, was.type, was.nullable ? QStringLiteral("Null") : QStringLiteral("Not Null")));
        }
    }
    // Rows already in the table have no value for a column added now, so it is made nullable.
    for (const Column& c : old)
        if (!now.contains(keyOf(c)))
            connection.execute(QStringLiteral("Alter Table %1 Add %2 %3 Null").arg(c.table, c.name, c.type));
    runInAnyOrder(connection, makeViews, "making the views of the outline");
    connection.execute(QStringLiteral("Delete From XTUpgrade Where CurrVersion>") + version);
    const QString difference = dbbuild::outlineDifference(db::schemaOutline(connection), dbbuild::tablesAndViewsOf(outline));
    if (!difference.isEmpty())
        throw std::runtime_error(("the account stands at version " + version + ": " + difference).toStdString());
}

} // namespace testing_support
