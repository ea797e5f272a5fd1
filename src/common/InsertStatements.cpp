#include "common/InsertStatements.h"

#include "platform/db/DataSet.h"
#include "platform/db/NameCompare.h"
#include "platform/db/tsql/Translator.h"

#include <QStringList>
#include <new>
#include <type_traits>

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

db::Value fieldValue(const db::Field& field, db::FieldType type)
{
    db::Value value = field.value();
    if (value.isNull())
        return value;
    switch (type) {
    case db::FieldType::Boolean:
        return db::Value(value.toBool() ? 1 : 0);
    case db::FieldType::DateTime:
        return db::Value(value.toDateTime());
    default:
        return value;
    }
}

db::Value fieldValue(const db::Field& field)
{
    return fieldValue(field, field.type());
}

// A parameter's value for the next row, made in the place of the last one.
// Not assigned: GCC leaves an inlined assignment of a Value an empty cold
// part, whose unwind entry lld puts where the next function's cold part
// starts, and an exception unwinding through that function then aborts.
void setValue(db::Parameter& parameter, db::Value&& value)
{
    static_assert(std::is_nothrow_move_constructible_v<db::Value>);
    parameter.value.~Value();
    new (&parameter.value) db::Value(std::move(value));
}

db::Value rowValue(db::DataSet& dataSet, const QString& fieldName)
{
    return fieldValue(dataSet.fieldByName(fieldName));
}

} // namespace

namespace {

// The table's columns in its order: as the connection's catalogue holds
// them (what its statements are translated by), without reading the
// table; read from it where the catalogue has none (a view).
QStringList tableColumns(db::Connection& connection, const QString& tableName)
{
    QStringList columns;
    for (const db::tsql::CatalogColumn& c : connection.catalogue().columns(tableName))
        columns << c.name;
    if (!columns.isEmpty())
        return columns;
    db::DataSet table(&connection);
    table.setLockType(db::LockType::ReadOnly);
    table.setCommandText(QStringLiteral("select top 1 * from %1").arg(tableName));
    table.open();
    return table.fieldNames();
}

} // namespace

QString BuildInsertSql(db::Connection& connection, const QString& tableName, db::DataSet& dataSet)
{
    QStringList names;
    QStringList params;
    for (const QString& column : tableColumns(connection, tableName)) {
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

bool HoldsWholeRows(db::Connection& connection, const QString& tableName, db::DataSet& dataSet)
{
    db::DataSet table(&connection);
    table.setLockType(db::LockType::ReadOnly);
    table.setCommandText(QStringLiteral("select top 1 * from %1").arg(tableName));
    table.open();
    for (const QString& column : table.fieldNames()) {
        const int field = dataSet.fieldIndex(column);
        if (field < 0)
            return false;
        const db::ColumnInfo& info = dataSet.columnInfo(field);
        if (dataSet.field(field).isLocal() || !db::sameName(info.table, tableName) || !db::sameName(info.origin, column))
            return false;
    }
    return true;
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
    db::Connection::Batch batch(connection);
    ExecInsertRows(batch, sqlTemplate, dataSet);
    batch.run();
}

namespace {

void execRows(db::Connection::Batch& batch, const QString& sqlTemplate, db::DataSet& dataSet, bool insertedOnly)
{
    if (dataSet.isEmpty())
        return;
    // The statements run one after the other, each with its row's values
    // bound: the same effect as one framed batch, and the template is
    // translated, prepared and matched to its parameters once however many
    // rows there are.
    // The markers, their fields and the fields' types are found once; each
    // parameter is made once, and each row sets its value in place.
    struct Bound {
        QString name;
        int field;   // -1: the data set has no such field (fieldByName's error)
        db::FieldType type;
        std::size_t parameter;
    };
    std::vector<Bound> bound;
    db::Parameters params;
    for (const Marker& marker : parameterMarkers(sqlTemplate)) {
        if (params.find(marker.name))
            continue;
        const int field = dataSet.fieldIndex(marker.name);
        params.set(marker.name, db::Value());
        bound.push_back({marker.name, field, field < 0 ? db::FieldType::Unknown : dataSet.field(field).type(),
                         params.items().size() - 1});
    }
    batch.add(QStringLiteral(" set nocount on "));
    dataSet.first();
    bool started = false;
    batch.addEach(sqlTemplate, params, [&] {
        if (started)
            dataSet.next();
        started = true;
        while (insertedOnly && !dataSet.eof() && dataSet.rowStatus(dataSet.recNo() - 1) != db::RowStatus::Inserted)
            dataSet.next();
        if (dataSet.eof())
            return false;
        for (const Bound& b : bound)
            setValue(params.items()[b.parameter],
                     b.field < 0 ? rowValue(dataSet, b.name) : fieldValue(dataSet.field(b.field), b.type));
        return true;
    });
    batch.add(QStringLiteral(" set nocount off "));
}

} // namespace

void ExecInsertRows(db::Connection::Batch& batch, const QString& sqlTemplate, db::DataSet& dataSet)
{
    execRows(batch, sqlTemplate, dataSet, false);
}

void ExecInsertedRows(db::Connection::Batch& batch, const QString& sqlTemplate, db::DataSet& dataSet)
{
    execRows(batch, sqlTemplate, dataSet, true);
}

} // namespace common
