#pragma once
// The views the build makes from the manifests, once every module's tables
// exist, so that no module has to know the modules above it:
//   V_JXCAllOrder    every document (the "documents:" lines): number, date,
//                    audit flag, type name and the XTModule.ModuleName of the
//                    window that opens it; each table gets an OrderDate index,
//                    as the navigation counts a date range's documents
//   V_CheckUsedFlag  a row for each kind of record ("marks:" lines) or the
//                    documents whose keys or numbers already carry the
//                    organisation mark
//   V_CKInOutLine    every audited stock line as a movement of one goods in
//                    one store (the "stock:" tables, framework/posting/
//                    StockTable.h)
// A module's documents, marks and stock lines come in the modules' build order.

#include "ModuleManifest.h"

#include "framework/posting/StockTable.h"

#include <QString>
#include <vector>

namespace dbbuild {

// The stock lines a module declares ("stock:"); throws SourceError at a row
// its table cannot read.
std::vector<posting::StockLines> stockLinesOf(const ModuleManifest& module);

// The GO script that creates the views and the date indexes.
QString moduleViewsScript(const std::vector<ModuleManifest>& modules);

// The statement, run once the meta rows are in, that gives every document
// window (the windows of the "documents:" lines) its print template of the
// system's own: an XTReport row named as the window, IsDefault 1, with no
// layout, which prints the document's default layout.
QString defaultPrintTemplatesScript(const std::vector<ModuleManifest>& modules);

} // namespace dbbuild
