#pragma once
// The template document module: registers its window TfrmFxOrder, a document
// that is its setup alone, and the receipt its audit writes. Called once at start-up through
// shell::registerModules(); calling again is harmless.

namespace fixturemodule {

void registerModule();

} // namespace fixturemodule
