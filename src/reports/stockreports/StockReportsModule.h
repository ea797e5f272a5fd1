#pragma once
// The warehouse's reports, rows of reports.table registered without a class.

namespace stockreports {

void registerModule();

} // namespace stockreports
