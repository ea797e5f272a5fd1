/*
 * Answers column-type lookups from memory, querying the server through the session only on the
 * first request for a table. Permanent tables go through a cache that forget() empties, while temp
 * tables live in a separate map filled by keepTemp() and are never queried. The single-column
 * lookup is built on the whole-table one, so both share that cache.
 */
#include "platform/db/pg/PgCatalogue.h"

#include "platform/db/pg/PgServerCommands.h"
#include "platform/db/pg/PgTables.h"

namespace db::pg {

Catalogue::Catalogue(Session& session, const QString& currentDatabase) : session_(session)
{
    forget(currentDatabase);
}

void Catalogue::forget(const QString& currentDatabase)
{
    // Temp tables and the search-indexed set stay as they are; only the permanent tables' cache is
    // dropped.
    currentSchema_ = schemaOf(currentDatabase);
    tables_.clear();
}

void Catalogue::keepTemp(const QString& table, std::vector<tsql::CatalogColumn> columns)
{
    temp_.insert(table.toLower(), std::move(columns));
}

void Catalogue::forgetTemp(const QString& table)
{
    temp_.remove(table.toLower());
}

std::vector<tsql::CatalogColumn> Catalogue::columns(const QString& table) const
{
    // An unregistered temp table gives an empty list.
    if (table.startsWith(QLatin1Char('#')))
        return temp_.value(table.toLower());
    const qsizetype dot = table.lastIndexOf(QLatin1Char('.'));
    const QString schema = dot < 0 ? currentSchema_ : schemaOf(table.left(dot));
    // For "shop.Items" the dot is at 4, leaving "Items"; with no dot, -1 + 1 = 0 keeps the whole
    // name.
    const QString name = table.mid(dot + 1);
    const QString key = schema + QLatin1Char('.') + name.toLower();
    const auto kept = tables_.constFind(key);
    if (kept != tables_.constEnd())
        return *kept;
    std::vector<tsql::CatalogColumn> out;
    // A schema that is no database of the server's has no columns kept.
    const Result rows = session_.execute("SELECT tbl, col, type, length, prec, scale, identity, nullable, pk "
                                         "FROM tsql_kept_columns($1::text, $2::text)",
                                         {schema, name});
    for (const auto& row : rows.rows) {
        tsql::CatalogColumn c;
        c.table = row[0].toString();
        c.name = row[1].toString();
        c.type = row[2].toString();
        c.length = static_cast<int>(row[3].toInt());
        c.precision = static_cast<int>(row[4].toInt());
        c.scale = static_cast<int>(row[5].toInt());
        c.identity = row[6].toBool();
        c.nullable = row[7].toBool();
        c.primaryKey = row[8].toBool();
        out.push_back(std::move(c));
    }
    // Empty results are kept too, so a table created later stays unknown until forget().
    tables_.insert(key, out);
    return out;
}

bool Catalogue::searchIndexed(const QString& table, const QString& column) const
{
    return searchIndexed_.contains(table.toLower() + QLatin1Char('.') + column.toLower());
}

std::optional<tsql::CatalogColumn> Catalogue::column(const QString& table, const QString& column) const
{
    // The first match wins, ignoring case; an unknown table has no columns and ends in nullopt.
    for (auto& c : columns(table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return c;
    return std::nullopt;
}

} // namespace db::pg
