#pragma once
// The goods price grid's registration.

namespace goodsprice {

void registerModule();

} // namespace goodsprice
