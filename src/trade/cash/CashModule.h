#pragma once

namespace cash {

// The cash documents' windows and finders.
void registerModule();

} // namespace cash
