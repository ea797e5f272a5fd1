#pragma once
// The upgrade module: registers the upgrade-package maker with the form
// registry (the busy popup and the version input are opened by their callers
// directly). Called once at start-up through shell::registerModules(); calling
// again is harmless.

namespace upgrade {

void registerModule();

} // namespace upgrade
