#pragma once
// Registers the module's windows and finders.

namespace stocktake {

void registerModule();

} // namespace stocktake
