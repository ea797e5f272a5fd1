#include "common/InsertStatements.h"

#include "platform/db/DataSet.h"

#include <QStringList>

namespace common {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// One ":Name" of a statement.
struct Marker {
    QString name;
};

// The parameter markers of a statement, outside quoted literals.
std::vector<Marker> parameterMarkers(const QString& sql)
{
    std::vector<Marker> markers;
    const int length = int(sql.size());
    for (int i = 0; i < length; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'')) {
            for (++i; i < length; ++i) {
                if (sql[i] == QLatin1Char('\'')) {
                    if (i + 1 < length && sql[i + 1] == QLatin1Char('\'')) {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < length && isNameChar(sql[i + 1])) {
            int end = i + 1;
            while (end < length && isNameChar(sql[end]))
                ++end;
            markers.push_back({sql.mid(i + 1, end - i - 1)});
            i = end - 1;
        }
    }
    return markers;
}

db::Value fieldValue(const db::Field& field)
{
    if (field.isNull())
        return {};
    switch (field.type()) {
    case db::FieldType::Boolean:
        return db::Value(field.asBoolean() ? 1 : 0);
    case db::FieldType::DateTime:
        return db::Value(field.asDateTime());
    default:
        return field.value();
    }
}

db::Value rowValue(db::DataSet& dataSet, const QString& fieldName)
{
    return fieldValue(dataSet.fieldByName(fieldName));
}

} // namespace

QString BuildInsertSql(db::Connection& connection, const QString& tableName, db::DataSet& dataSet)
{
    db::DataSet table(&connection);
    table.setLockType(db::LockType::ReadOnly);
    table.setCommandText(QStringLiteral("select top 1 * from %1").arg(tableName));
    table.open();
    QStringList names;
    QStringList params;
    for (const QString& column : table.fieldNames()) {
        if (dataSet.fieldIndex(column) < 0)
            continue;
        names << column;
        params << QLatin1Char(':') + column;
    }
    if (names.isEmpty())
        return {};
    return QStringLiteral("insert into %1(%2) values(%3)")
        .arg(tableName, names.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
}

db::Parameters BindRowParams(const QString& sqlTemplate, db::DataSet& dataSet)
{
    db::Parameters params;
    for (const Marker& marker : parameterMarkers(sqlTemplate))
        if (!params.find(marker.name))
            params.set(marker.name, rowValue(dataSet, marker.name));
    return params;
}

void ExecInsertRows(db::Connection& connection, const QString& sqlTemplate, db::DataSet& dataSet)
{
    if (dataSet.isEmpty())
        return;
    // The statements run one after the other on the connection, each with its
    // row's values bound: the same effect as one framed batch, and the
    // template is translated once however many rows there are.
    // The markers and their fields are found once; each row sets the values
    // of the same parameters.
    struct Bound {
        QString name;
        int field;   // -1: the data set has no such field (fieldByName's error)
    };
    std::vector<Bound> bound;
    for (const Marker& marker : parameterMarkers(sqlTemplate)) {
        bool seen = false;
        for (const Bound& b : bound)
            seen = seen || b.name.compare(marker.name, Qt::CaseInsensitive) == 0;
        if (!seen)
            bound.push_back({marker.name, dataSet.fieldIndex(marker.name)});
    }
    connection.execute(QStringLiteral(" set nocount on "));
    db::Parameters params;
    for (dataSet.first(); !dataSet.eof(); dataSet.next()) {
        for (const Bound& b : bound)
            params.set(b.name, b.field < 0 ? rowValue(dataSet, b.name) : fieldValue(dataSet.field(b.field)));
        connection.execute(sqlTemplate, &params);
    }
    connection.execute(QStringLiteral(" set nocount off "));
}

} // namespace common
