#pragma once
// The production grids' registration.

namespace productiongrids {

void registerModule();

} // namespace productiongrids
