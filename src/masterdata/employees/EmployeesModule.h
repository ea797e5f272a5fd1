#pragma once
// Registers the employee list with the form registry, so the main menu opens it.

namespace employees {

void registerModule();

} // namespace employees
