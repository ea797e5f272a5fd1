#include "support/PreviousVersion.h"

#include "AccountVersions.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "platform/db/SchemaOutline.h"
#include "platform/db/ScriptRunner.h"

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
Column columnOf(const QString& line)
{
    const QStringList parts = line.split(QLatin1Char(' '));
    return {parts.value(0), parts.value(1), parts.value(2), !line.endsWith(QStringLiteral(" not null"))};
}

QString keyOf(const Column& c)
{
    return (c.table + QLatin1Char('.') + c.name).toLower();
}

QStringList views(db::Connection& connection)
{
    QStringList names;
    db::forEachRow(connection, QStringLiteral("Select name From SysObjects Where xtype='V'"),
                   [&](const db::Row& row) { names << row.toString(0); });
    return names;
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
    const QStringList outline = dbbuild::readSchemaOutline(QStringLiteral(KORVEX_SOURCE_DIR), version);
    QString makeViews;
    db::forEachRow(connection,
                   QStringLiteral("Select ProceViewSQL From XTUpgrade Where CurrVersion=(Select Max(CurrVersion) From XTUpgrade)"),
                   [&](const db::Row& row) { makeViews = row.toString(0); });
    // The views are dropped meanwhile (PostgreSQL changes no column a view
    // reads); a view another reads goes after it.
    for (QStringList left = views(connection); !left.isEmpty(); left = views(connection)) {
        for (const QString& view : left)
            try {
                connection.execute(QStringLiteral("Drop View %1").arg(view));
            } catch (const db::Error&) {
            }
        if (views(connection).size() >= left.size())
            throw std::runtime_error("the views cannot be dropped");
    }
    QHash<QString, Column> old;
    QSet<QString> oldTables;
    for (const QString& line : outline) {
        const Column c = columnOf(line);
        old.insert(keyOf(c), c);
        oldTables.insert(c.table.toLower());
    }
    QSet<QString> dropped;
    for (const QString& line : db::schemaOutline(connection)) {
        const Column now = columnOf(line);
        if (!oldTables.contains(now.table.toLower())) {
            if (!dropped.contains(now.table.toLower()))
                connection.execute(QStringLiteral("Drop Table %1").arg(now.table));
            dropped.insert(now.table.toLower());
        } else if (!old.contains(keyOf(now))) {
            connection.execute(QStringLiteral("Alter Table %1 Drop Column %2").arg(now.table, now.name));
        } else if (const Column& was = old.value(keyOf(now)); was.type != now.type || was.nullable != now.nullable) {
            connection.execute(QStringLiteral("Alter Table %1 Alter Column %2 %3 %4")
                                   .arg(now.table, now.name, was.type, was.nullable ? QStringLiteral("Null") : QStringLiteral("Not Null")));
        }
    }
    for (const QString& batch : db::ScriptRunner::splitBatches(makeViews))
        if (!batch.trimmed().isEmpty())
            connection.execute(batch);
    connection.execute(QStringLiteral("Delete From XTUpgrade Where CurrVersion>") + version);
    const QString difference = dbbuild::outlineDifference(db::schemaOutline(connection), outline);
    if (!difference.isEmpty())
        throw std::runtime_error(("the account stands at version " + version + ": " + difference).toStdString());
}

} // namespace testing_support
