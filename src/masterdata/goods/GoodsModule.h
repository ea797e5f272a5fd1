#pragma once
// Registers the goods module: the goods list and category dialog with the
// form registry, and the category dialog as the filter dialog's goods
// category picker.

namespace goods {

void registerModule();

} // namespace goods
