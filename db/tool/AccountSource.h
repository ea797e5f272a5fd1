#pragma once
// The account database as text, read from a db/ folder: the DDL scripts of
// db/schema, the metadata rows of db/meta, the demonstration rows of db/demo
// and the registry script db/account.mis.sql. Files are taken in name order.

#include "GoScript.h"
#include "RowsFile.h"

#include <QString>
#include <vector>

namespace dbbuild {

struct ScriptFile {
    QString path;
    QString text;
    std::vector<ScriptBatch> batches;
};

struct AccountSource {
    std::vector<ScriptFile> schema;
    RowsFile meta;
    RowsFile demo;
    ScriptFile accountMis;

    // Throws SourceError for a file that cannot be read or parsed.
    static AccountSource load(const QString& dbFolder);

    // The batch that creates `table`, with its file; throws when there is none.
    const ScriptBatch& createBatch(const QString& table, QString* file) const;
};

} // namespace dbbuild
