#pragma once
// The modules module: registers its windows (module groups, modules,
// advanced-query fields) with the form registry. Called once at start-up
// through shell::registerModules(); calling again is harmless.

namespace modules {

void registerModule();

} // namespace modules
