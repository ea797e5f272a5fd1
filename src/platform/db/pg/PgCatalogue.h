#pragma once
// The type catalogue of a database on a PostgreSQL server, for the
// translator: the T-SQL types of each table's columns, read from the
// database's __columns (see PgBackup.h) and kept until forget(). Table names
// as the translator gives them: a bare name is a table of the current
// database; another schema's as "<database>.<table>".

#include "platform/db/pg/PgSession.h"
#include "platform/db/tsql/Translator.h"

#include <QHash>
#include <QSet>

namespace db::pg {

class Catalogue final : public tsql::Catalog {
public:
    Catalogue(Session& session, const QString& currentDatabase);
    std::optional<tsql::CatalogColumn> column(const QString& table, const QString& column) const override;
    std::vector<tsql::CatalogColumn> columns(const QString& table) const override;
    // A column of the current database that a trigram index covers (PgTables.h, ensureSearchIndexes).
    bool searchIndexed(const QString& table, const QString& column) const override;
    // Those columns, as "table.column" in lower case.
    void keepSearchIndexed(QSet<QString> columns) { searchIndexed_ = std::move(columns); }
    void addSearchIndexed(const QSet<QString>& columns) { searchIndexed_.unite(columns); }
    // After DDL, Use, or a rolled-back transaction: every table is read again.
    void forget(const QString& currentDatabase);
    // The session's temp tables ("#T") the layer made with their columns,
    // kept here until dropped (or the session ends).
    void keepTemp(const QString& table, std::vector<tsql::CatalogColumn> columns);
    void forgetTemp(const QString& table);

private:
    Session& session_;
    QString currentSchema_;
    mutable QHash<QString, std::vector<tsql::CatalogColumn>> tables_; // by lower-case "schema.table"
    QHash<QString, std::vector<tsql::CatalogColumn>> temp_;          // by lower-case name
    QSet<QString> searchIndexed_;
};

} // namespace db::pg
