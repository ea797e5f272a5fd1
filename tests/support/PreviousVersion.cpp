#include "support/PreviousVersion.h"

#include "AccountVersions.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "platform/db/SchemaOutline.h"

#include <QHash>
#include <QSet>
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
    const QStringList parts = entry.split(QLatin1Char(' '));
    return {parts.value(0), parts.value(1), parts.value(2), !entry.endsWith(QStringLiteral(" not null"))};
}

QString keyOf(const Column& c)
{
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
        if (failed.size() >= statements.size())
            throw std::runtime_error((QString::fromUtf8(what) + QStringLiteral(": ") + lastError).toStdString());
        statements = failed;
    }
}

} // namespace

QStringList accountVersions(db::Connection& connection)
{
    QStringList list;
    db::forEachRow(connection, QStringLiteral("Select CurrVersion From XTUpgrade Order By CurrVersion"),
                   [&](const db::Row& row) { list << QString::number(row.toDouble(0), 'f', 2); });
    return list;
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
    for (const Column& c : old)
        if (!now.contains(keyOf(c)))
            connection.execute(QStringLiteral("Alter Table %1 Add %2 %3 Null").arg(c.table, c.name, c.type));
    runInAnyOrder(connection, makeViews, "making the views of the outline");
    connection.execute(QStringLiteral("Delete From XTUpgrade Where CurrVersion>") + version);
    const QString difference = dbbuild::outlineDifference(db::schemaOutline(connection), outline);
    if (!difference.isEmpty())
        throw std::runtime_error(("the account stands at version " + version + ": " + difference).toStdString());
}

} // namespace testing_support
