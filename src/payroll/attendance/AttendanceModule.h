#pragma once
// The attendance module: registers its windows, its request with its
// finder and its reports. Called once at start-up through
// shell::registerModules(); calling again is harmless.

namespace attendance {

void registerModule();

} // namespace attendance
