#pragma once
// The outsourcing reports, rows of reports.table registered without a class.

namespace outsourcingreports {

void registerModule();

} // namespace outsourcingreports
