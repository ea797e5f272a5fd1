#pragma once
// The all-documents reports: the overview of every document and the OA
// message query, rows of reports.table registered without a class.

namespace documentlist {

void registerModule();

} // namespace documentlist
