#pragma once
// The type catalogue of a database on a PostgreSQL server, for the
// translator: the T-SQL types of each table's columns, read from the
// database's __columns (see PgBackup.h) and kept until forget(). Table names
// as the translator gives them: a bare name is a table of the current
// database; another schema's as "<database>.<table>".

#include "platform/db/pg/PgSession.h"
#include "platform/db/tsql/Translator.h"

#include <QHash>

namespace db::pg {

class Catalogue final : public tsql::Catalog {
public:
    Catalogue(Session& session, const QString& currentDatabase);
    std::optional<tsql::CatalogColumn> column(const QString& table, const QString& column) const override;
    std::vector<tsql::CatalogColumn> columns(const QString& table) const override;
    // After DDL, Use, or a rolled-back transaction: every table is read again.
    void forget(const QString& currentDatabase);

private:
    Session& session_;
    QString currentSchema_;
    mutable QHash<QString, std::vector<tsql::CatalogColumn>> tables_; // by lower-case "schema.table"
};

} // namespace db::pg
