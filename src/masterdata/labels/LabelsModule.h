#pragma once
// Registers the barcode label window with the form registry, so the main menu opens it.

namespace labels {

void registerModule();

} // namespace labels
