#pragma once
// Payroll's wage items, sheets and wage entry: registers their windows,
// finders and reports. Called once at start-up through
// shell::registerModules(); calling again is harmless.

namespace wages {

void registerModule();

} // namespace wages
