#pragma once
// The retail back office's module: registers the editors of shops, cashiers
// and member or stored-value cards, which the pickers of base data open by
// their class names. Called once at start-up through shell::registerModules().

namespace shops {

void registerModule();

} // namespace shops
