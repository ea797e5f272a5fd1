#pragma once
// The maintenance module: registers its windows (the system log, backup,
// restore and the system rebuild) with the form registry. Called once at
// start-up through shell::registerModules(); calling again is harmless.

namespace maintenance {

void registerModule();

} // namespace maintenance
