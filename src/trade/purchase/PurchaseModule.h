#pragma once

namespace purchase {

// Registers the module's procedures.
void registerModule();

} // namespace purchase
