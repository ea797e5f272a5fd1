#pragma once
// The office module: registers its windows (notices, memos, the OA send
// window, the navigation form) with the form registry. Called once at
// start-up through shell::registerModules(); calling again is harmless.

namespace office {

void registerModule();

} // namespace office
