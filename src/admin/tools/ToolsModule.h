#pragma once
// The tools module: registers its windows (decimal places, document prefixes)
// with the form registry. Called once at start-up through
// shell::registerModules(); calling again is harmless.

namespace tools {

void registerModule();

} // namespace tools
