#pragma once
// Module boundaries in code: a module's sources (every .h and .cpp below its
// folder, its tests included) include headers of another module only when the
// module's "depends:" reaches that module, directly or through others. Headers
// of the platform, common, forms and framework are not modules' business:
// the layers' include paths govern them. The exceptions file lists the
// includes the code still makes against the manifests (ModuleBoundaries.h).

#include "ModuleBoundaries.h"

namespace dbbuild {

using IncludeCheckResult = BoundaryCheckResult;

// `srcRoot` is the src/ folder holding the modules; `exceptionsFile` may be empty.
// Throws SourceError for a faulty manifest or exceptions file.
IncludeCheckResult checkModuleIncludes(const QString& srcRoot, const QString& exceptionsFile);

} // namespace dbbuild
