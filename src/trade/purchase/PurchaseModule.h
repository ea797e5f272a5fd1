#pragma once

namespace purchase {

// Registers the module's procedures, its document windows and its finders.
void registerModule();

} // namespace purchase
