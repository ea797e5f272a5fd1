#pragma once
// The sales reports, rows of reports.table registered without a class.

namespace salesreports {

void registerModule();

} // namespace salesreports
