#pragma once
// Registers the supplier and client lists with the form registry, so the main menu opens them.

namespace partners {

void registerModule();

} // namespace partners
