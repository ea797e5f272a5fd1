#pragma once
// A business module's manifest (module.txt in the module's folder):
//
//   # comment lines
//   name: stock                      the module's name, unique
//   depends: basedata                modules whose tables and rows come first
//   tables: tables.sql               DDL scripts (GO batches), in this order
//   meta: templates.rows tables.rows rows every new account holds
//   demo: demo.rows                  rows the demonstration account adds
//   reports: reports.table           the module's table of reports, one row per
//                                    report window (framework/reports/ReportTable.h)
//   stock: stock.table               what the module's stock documents move, one
//                                    row per kind of line (framework/posting/
//                                    StockTable.h; V_CKInOutLine)
//   register: stock::registerModule  the C++ call that registers the module's
//                                    forms, finders and procedures
//   upgrade: XTUpgrade ...           tables Upgrade.dat carries (system only)
//   rebuild: JBClientLevel ...       tables Data/Korv.MDB carries
//   jet: Data/sysgoods.mdb a.sql a.rows
//                                    a Jet stand-in file of the module's own
//                                    (not part of any account): its path in the
//                                    program folder, then the DDL scripts and
//                                    rows files it is made of
//   marks: JBStore.StoreNo ...       the module's tables whose keys carry the
//                                    organisation mark (V_CheckUsedFlag)
//   documents: JHPay 采购付款单        one line per document table of the module:
//   documents: CKInitStore 期初库存商品录入 期初库存录入单
//   documents: CKJHCheck 采购入库单 Case InOutTypeNo When 2 Then '采购退货出库单' Else '采购收货入库单' End
//                                    the table, the XTModule.ModuleName of the
//                                    window that opens it, then its OrderType:
//                                    left out, the ModuleName; one word, that
//                                    text; more, a T-SQL expression over the
//                                    table's row (V_JXCAllOrder)
//
// Lists are separated by blanks; every key but name may be left out, and only
// documents and marks may be given more than once. File names are relative to the
// module's folder. Module folders below a tests/ folder are not modules of the
// program (they are templates the checks copy).

#include <QString>
#include <QStringList>
#include <vector>

namespace dbbuild {

// A document table as the all-documents view V_JXCAllOrder lists it.
struct DocumentEntry {
    QString table;
    QString moduleName;      // XTModule.ModuleName of the window that opens it
    QString orderType;       // a T-SQL expression (a quoted text when the line gives a word)
    int line = 0;
};

// A key column whose values begin with the organisation mark once records exist.
struct MarkEntry {
    QString table, column;
    int line = 0;
};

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
    QString reports;            // path of the table of reports; empty when none
    QString stock;              // path of the table of stock lines; empty when none
    QString registration;
    std::vector<DocumentEntry> documents;
    std::vector<MarkEntry> marks;
};

// Reads one manifest; throws SourceError at the faulty line.
ModuleManifest readManifest(const QString& file);

// Every module.txt below `root` (none below a tests/ folder), ordered so that a module follows the modules
// it depends on. Among modules free to go next, the one of the earlier area
// (in the order of the areas of the program) goes first, then by folder name.
// An unknown dependency, a name used twice or a cycle is a SourceError.
std::vector<ModuleManifest> findModules(const QString& root);

} // namespace dbbuild
