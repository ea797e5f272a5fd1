#pragma once
// The purchasing reports, rows of reports.table registered without a class.

namespace purchasereports {

void registerModule();

} // namespace purchasereports
