#pragma once
// The production reports, rows of reports.table registered without a class.

namespace productionreports {

void registerModule();

} // namespace productionreports
