#pragma once
// Registers every business module's forms, finders and stored procedures:
// calls the "register:" function each module's manifest (module.txt) names.
// The implementation is made by the build from the manifests. Call once at
// start-up (and in tests); calling again is harmless.

namespace shell {

void registerModules();

} // namespace shell
