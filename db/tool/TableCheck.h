#pragma once
// Module boundaries in SQL: a module's C++ string literals (every .h and .cpp
// below its folder, its tests included) and its rows files (templates and
// other rows; a section names the table it fills) name tables only of the
// modules its "depends:" reaches, as its includes do (IncludeCheck.h). A
// table belongs to the module whose tables: scripts create it; names compare
// case-insensitively, as the server's collation does, and only as whole
// identifiers (JBGoods is not found in JBGoodsType). The system tables of
// admin/system follow the same rule; tables of the layers' own modules
// (framework) are every module's. The exceptions file lists the pairs the
// code still crosses against the manifests (ModuleBoundaries.h).

#include "ModuleBoundaries.h"

namespace dbbuild {

// `srcRoot` is the src/ folder holding the modules; `exceptionsFile` may be empty.
// Throws SourceError for a faulty manifest, DDL script or exceptions file.
BoundaryCheckResult checkModuleTables(const QString& srcRoot, const QString& exceptionsFile);

// The identifiers inside the string literals of C++ source text, with their
// lines; comments, character literals and escape sequences are skipped, raw
// strings read as they stand. Lines of #include are not code's text.
struct SourceWord {
    QString word;
    int line = 0;
};
std::vector<SourceWord> stringLiteralWords(const QString& source);

} // namespace dbbuild
