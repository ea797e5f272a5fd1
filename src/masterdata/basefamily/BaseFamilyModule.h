#pragma once
// The base-data family module: registers its windows (the lists, the
// category dialogs, the own company and the finance codes) with the form
// registry. Called once at start-up through shell::registerModules();
// calling again is harmless.

namespace basefamily {

void registerModule();

} // namespace basefamily
