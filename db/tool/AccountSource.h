#pragma once
// The account database as text, read from the source tree: the modules found
// by their manifests below src/ (ModuleManifest.h), in dependency order, each
// giving its DDL scripts, metadata rows and demonstration rows; the views the
// build makes from the manifests; and the registry script db/account.mis.sql.

#include "GoScript.h"
#include "ModuleManifest.h"
#include "RowsFile.h"

#include <QString>
#include <vector>

namespace dbbuild {

struct ScriptFile {
    QString path;
    QString text;
    std::vector<ScriptBatch> batches;
};

// A Jet stand-in a module ships beside the program, outside the accounts.
struct JetFileSource {
    QString file;                     // path in the program folder ("Data/sysgoods.mdb")
    std::vector<ScriptFile> schema;
    RowsFile rows;
};

struct AccountSource {
    std::vector<ModuleManifest> modules;   // in the order they are built
    std::vector<ScriptFile> schema;        // every module's DDL, then the views made from
                                           // the manifests (ModuleViews.h)
    RowsFile meta;
    RowsFile demo;
    ScriptFile accountMis;
    QStringList upgradeTables;   // the tables of Upgrade.dat, in order
    QStringList rebuildTables;   // the tables of Data/Korv.MDB
    std::vector<JetFileSource> jetFiles;   // the modules' own Jet stand-ins

    // Throws SourceError for a file that cannot be read or parsed.
    // `root` holds src/ (the modules) and db/account.mis.sql.
    static AccountSource load(const QString& root);


    // The batch that creates `table`, with its file; throws when there is none.
    const ScriptBatch& createBatch(const QString& table, QString* file) const;
};

} // namespace dbbuild
