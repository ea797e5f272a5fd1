#pragma once
// What the boundary checks (IncludeCheck.h, TableCheck.h) share: the modules
// with the modules each reaches through its depends:, and the exceptions files
// that list the pairs the code still crosses against the manifests, one pair a
// line: "<from module> <to module>  <reason>"; '#' starts a comment. A pair
// the code no longer needs is reported as a note.

#include "ModuleManifest.h"

#include <QString>
#include <QStringList>
#include <map>
#include <set>
#include <vector>

namespace dbbuild {

struct BoundaryCheckResult {
    QStringList errors;   // "file:line: message", one per crossing
    QStringList notes;    // exceptions no longer needed
};

// Areas whose folders the layer rules govern, modules or not: their headers
// and tables are every module's to use.
bool isLayerArea(const QString& area);

class ModuleBoundaries {
public:
    // Throws SourceError for a faulty manifest or exceptions file.
    ModuleBoundaries(const QString& srcRoot, const QString& exceptionsFile);

    const std::vector<ModuleManifest>& modules() const { return modules_; }
    // The module whose folder is "<area>/<module>" (relative to src/), or null.
    const ModuleManifest* byFolder(const QString& folder) const;
    // Folder of a module relative to src/ ("masterdata/goods").
    QString folderOf(const ModuleManifest& m) const;
    // True when `from` is `to` or reaches it through its depends:.
    bool reaches(const ModuleManifest& from, const ModuleManifest& to) const;
    // True when the exceptions file allows `from` to cross into `to` (the line is then used).
    bool excepted(const ModuleManifest& from, const ModuleManifest& to);
    // Notes for the exceptions lines no crossing used; `what` names the crossing ("include", "table name").
    QStringList unusedExceptions(const QString& what) const;
    // The files below a module's folder matching `patterns`, sorted.
    static QStringList filesOf(const ModuleManifest& m, const QStringList& patterns);

private:
    struct Exception {
        QString from, to;
        int line = 0;
        bool used = false;
    };
    QString srcRoot_, exceptionsFile_;
    std::vector<ModuleManifest> modules_;
    std::map<QString, const ModuleManifest*> byFolder_;
    std::map<QString, std::set<QString>> reach_;
    std::vector<Exception> exceptions_;
};

} // namespace dbbuild
