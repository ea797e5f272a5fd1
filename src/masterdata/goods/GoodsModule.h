#pragma once
// Registers the goods module: the goods category dialog as the filter
// dialog's goods category picker.

namespace goods {

void registerModule();

} // namespace goods
