#pragma once
// The quality inspection reports, rows of reports.table registered without a class.

namespace inspectionreports {

void registerModule();

} // namespace inspectionreports
