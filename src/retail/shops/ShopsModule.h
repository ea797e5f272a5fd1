#pragma once
// The retail back office's module: registers the lists, editors and the
// settings dialog of shops, counter groups, cashiers, cards, discount bands
// and top-ups. Called once at start-up through shell::registerModules().

namespace shops {

void registerModule();

} // namespace shops
