#pragma once
// The stock module: registers its stored procedures (P_InOutCurrStock) with
// the server layer. Called once at start-up through shell::registerModules();
// calling again is harmless.

namespace stock {

void registerModule();

} // namespace stock
