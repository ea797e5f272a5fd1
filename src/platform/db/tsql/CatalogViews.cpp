/*
 * Builds the SQL text of derived tables that stand in for SysObjects and SysColumns, one pair for
 * SQLite and one for PostgreSQL, and maps type names to the numbers those tables show. The SQLite
 * texts call functions that the connection must have registered: tsql_object_hash, which ends in
 * objectId(), gives the ids, and tsql_col, which uses typeFromDeclared() and typeNumber(), gives
 * the type columns. Both SQLite texts hash names alike, so they can be joined on id. The
 * PostgreSQL texts select the same column names from server functions.
 */
#include "platform/db/tsql/CatalogViews.h"

#include <QHash>

namespace db::tsql {

std::int64_t objectId(QStringView name)
{
    // FNV-1a over the case-folded UTF-16 text, kept positive and within int.
    const QString folded = name.toString().toCaseFolded();
    std::uint32_t h = 2166136261u;
    for (const QChar c : folded) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    // Clearing the top bit keeps the id within a positive int, and setting the lowest keeps it
    // from being 0. Two hashes that differ in those bits alone share an id.
    return static_cast<std::int64_t>(h & 0x7fffffffu) | 1;
}

QString sysObjectsSql(const QString& schema)
{
    return QStringLiteral(
               "(SELECT CAST(tsql_object_hash(name) AS INTEGER) AS id, name COLLATE TSQLCI AS name, "
               "CASE type WHEN 'view' THEN 'V' ELSE 'U' END AS xtype, "
               "CASE type WHEN 'view' THEN 'V' ELSE 'U' END AS type, 1 AS uid, 0 AS parent_obj, 0 AS status "
               "FROM \"%1\".sqlite_master WHERE type IN ('table','view') AND substr(name,1,7)<>'sqlite_' "
               "AND substr(name,1,2)<>'__')")
        .arg(schema);
}

// A key column holds no null, as T-SQL has it (SQLite's rowid key, an
// identity, is declared without its NOT NULL).
QString sysColumnsSql(const QString& schema, const QString& keyPrefix)
{
    // With the prefix "MSDB." the key is 'MSDB.'||m.name, the name tsql_col looks up in the
    // catalogue.
    const QString key = keyPrefix.isEmpty() ? QStringLiteral("m.name")
                                            : QStringLiteral("'%1'||m.name").arg(keyPrefix);
    // Its %1 is the field tsql_col is asked for, filled in below on a copy for each field.
    const QString col = QStringLiteral("CAST(tsql_col('%1',") + key + QStringLiteral(",p.name,p.type) AS INTEGER)");
    // cid counts from 0 and colid from 1, so the first column has colid 1.
    return QStringLiteral(
               "(SELECT CAST(tsql_object_hash(m.name) AS INTEGER) AS id, p.name COLLATE TSQLCI AS name, CAST(p.cid+1 AS INTEGER) AS colid, "
               "CAST(p.cid+1 AS INTEGER) AS colorder, %2 AS xtype, %2 AS xusertype, %2 AS type, %3 AS length, "
               "%4 AS prec, %4 AS xprec, %5 AS scale, %5 AS xscale, "
               "CASE WHEN p.\"notnull\"=0 AND p.pk=0 THEN 1 ELSE 0 END AS isnullable "
               "FROM \"%1\".sqlite_master m JOIN pragma_table_info(m.name,'%1') p "
               "WHERE m.type IN ('table','view') AND substr(m.name,1,7)<>'sqlite_' AND substr(m.name,1,2)<>'__')")
        .arg(schema, QString(col).arg(QStringLiteral("xtype")), QString(col).arg(QStringLiteral("length")),
             QString(col).arg(QStringLiteral("prec")), QString(col).arg(QStringLiteral("scale")));
}

namespace {
QString literalOf(QString text)
{
    // A quote within the text is doubled: O'Neil becomes 'O''Neil'.
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}
} // namespace

QString sysObjectsPostgres(const QString& schema)
{
    return QStringLiteral("(SELECT id, name COLLATE tsqlci AS name, xtype, type, uid, parent_obj, status "
                          "FROM tsql_sysobjects(%1))")
        .arg(literalOf(schema));
}

QString sysColumnsPostgres(const QString& schema)
{
    return QStringLiteral("(SELECT id, name COLLATE tsqlci AS name, colid, colorder, xtype, xusertype, type, length, prec, "
                          "xprec, scale, xscale, isnullable FROM tsql_syscolumns(%1))")
        .arg(literalOf(schema));
}

int typeNumber(const QString& tsqlType)
{
    static const QHash<QString, int> numbers = {
        {QStringLiteral("image"), 34},     {QStringLiteral("text"), 35},      {QStringLiteral("uniqueidentifier"), 36},
        {QStringLiteral("date"), 40},      {QStringLiteral("tinyint"), 48},   {QStringLiteral("smallint"), 52},
        {QStringLiteral("int"), 56},       {QStringLiteral("integer"), 56},   {QStringLiteral("smalldatetime"), 58},
        {QStringLiteral("real"), 59},      {QStringLiteral("money"), 60},     {QStringLiteral("datetime"), 61},
        {QStringLiteral("float"), 62},     {QStringLiteral("ntext"), 99},     {QStringLiteral("bit"), 104},
        {QStringLiteral("decimal"), 106},  {QStringLiteral("numeric"), 108},  {QStringLiteral("smallmoney"), 122},
        {QStringLiteral("bigint"), 127},   {QStringLiteral("varbinary"), 165}, {QStringLiteral("varchar"), 167},
        {QStringLiteral("binary"), 173},   {QStringLiteral("char"), 175},     {QStringLiteral("nvarchar"), 231},
        {QStringLiteral("nchar"), 239},
    };
    // The name must come without its length: "varchar" gives 167, "varchar(20)" gives 0.
    // typeFromDeclared() takes 0 to mean that the name is no T-SQL type.
    return numbers.value(tsqlType.toLower(), 0);
}

QString typeFromDeclared(const QString& declared)
{
    const QString d = declared.toLower();
    if (d.isEmpty())
        return {};
    int paren = d.indexOf(QLatin1Char('('));
    const QString base = (paren < 0 ? d : d.left(paren)).trimmed();
    // A T-SQL name is kept as it is, so "NVARCHAR(20)" gives "nvarchar"; the looser tests below
    // would make it varchar.
    if (typeNumber(base) != 0)
        return base;
    // From here a part of the name decides and the first match wins: "bigint unsigned" gives int,
    // "double precision" float, "timestamp" datetime.
    if (d.contains(QLatin1String("int")))
        return QStringLiteral("int");
    if (d.contains(QLatin1String("char")) || d.contains(QLatin1String("clob")) || d.contains(QLatin1String("text")))
        return QStringLiteral("varchar");
    if (d.contains(QLatin1String("real")) || d.contains(QLatin1String("floa")) || d.contains(QLatin1String("doub")))
        return QStringLiteral("float");
    if (d.contains(QLatin1String("date")) || d.contains(QLatin1String("time")))
        return QStringLiteral("datetime");
    if (d.contains(QLatin1String("blob")))
        return QStringLiteral("image");
    return QStringLiteral("numeric");
}

} // namespace db::tsql
