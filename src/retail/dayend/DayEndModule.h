#pragma once
// The retail day-end's module: registers the day-end dialog, the till sale
// viewer with its picker, the shift log and the retail reports. Called once
// at start-up through shell::registerModules().

namespace dayend {

void registerModule();
// The till sale viewer, its picker and the shift log (TillViewers.cpp).
void registerTillViewers();

} // namespace dayend
