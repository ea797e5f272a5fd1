#pragma once
// The costing reports, rows of reports.table registered without a class.

namespace costingreports {

void registerModule();

} // namespace costingreports
