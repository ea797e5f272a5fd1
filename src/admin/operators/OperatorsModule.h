#pragma once
// The operators module: registers its windows (the operators' list and the
// password change) with the form registry. Called once at start-up through
// shell::registerModules(); calling again is harmless.

namespace operators {

void registerModule();

} // namespace operators
