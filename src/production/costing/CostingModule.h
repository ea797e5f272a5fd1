#pragma once
// The costing module's registration: its procedures, windows and finder.

namespace costing {

void registerModule();

} // namespace costing
