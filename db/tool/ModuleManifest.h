#pragma once
// A business module's manifest (module.txt in the module's folder):
//
//   # comment lines
//   name: stock                      the module's name, unique
//   depends: basedata                modules whose tables and rows come first
//   tables: tables.sql               DDL scripts (GO batches), in this order
//   meta: templates.rows tables.rows rows every new account holds
//   demo: demo.rows                  rows the demonstration account adds
//   register: stock::registerModule  the C++ call that registers the module's
//                                    forms, finders and procedures
//   upgrade: XTUpgrade ...           tables Upgrade.dat carries (system only)
//   rebuild: JBClientLevel ...       tables Data/Korv.MDB carries
//   jet: Data/sysgoods.mdb a.sql a.rows
//                                    a Jet stand-in file of the module's own
//                                    (not part of any account): its path in the
//                                    program folder, then the DDL scripts and
//                                    rows files it is made of
//
// Lists are separated by blanks; every key but name may be left out. File
// names are relative to the module's folder.

#include <QString>
#include <QStringList>
#include <vector>

namespace dbbuild {

struct ModuleManifest {
    QString name;
    QString folder;          // absolute path of the module's folder
    QString file;            // path of module.txt
    QStringList depends;
    int dependsLine = 0;     // line of "depends:" (or of "name:")
    QStringList tables, meta, demo;
    QStringList upgradeTables, rebuildTables;
    QString jetFile;            // "jet:" path in the program folder; empty when none
    QStringList jetScripts, jetRows;
    QString registration;
};

// Reads one manifest; throws SourceError at the faulty line.
ModuleManifest readManifest(const QString& file);

// Every module.txt below `root`, ordered so that a module follows the modules
// it depends on. Among modules free to go next, the one of the earlier area
// (in the order of the areas of the program) goes first, then by folder name.
// An unknown dependency, a name used twice or a cycle is a SourceError.
std::vector<ModuleManifest> findModules(const QString& root);

} // namespace dbbuild
