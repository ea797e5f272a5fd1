#pragma once
// SysObjects, SysColumns and object_id() of SQL Server, emulated over a
// schema's sqlite_master, pragma_table_info and the type catalogue (through
// the tsql_col function that registerFunctions installs).

#include <QString>
#include <QStringView>
#include <cstdint>

namespace db::tsql {

// The id SysObjects, SysColumns and object_id() agree on: a stable hash of
// the case-folded name.
std::int64_t objectId(QStringView name);

// A derived table (parenthesised SELECT) with SysObjects' columns over the
// given SQLite schema ("main", "temp", "MSDB", ...).
QString sysObjectsSql(const QString& schema);
// The same for SysColumns. `keyPrefix` turns a table name of that schema into
// the name the Catalog knows ("" for the current database, "MSDB." ...).
QString sysColumnsSql(const QString& schema, const QString& keyPrefix);

// The same two on PostgreSQL, over its catalogue (functions of public):
// ids are the tables' oids, which object_id() gives there too.
QString sysObjectsPostgres(const QString& schema);
QString sysColumnsPostgres(const QString& schema);

// SQL Server's xtype/xusertype number of a T-SQL type name (108 for numeric).
int typeNumber(const QString& tsqlType);
// A T-SQL type name for a declared SQLite type when the catalogue has none.
QString typeFromDeclared(const QString& declared);

} // namespace db::tsql
