#pragma once

namespace movement {

// The stock documents' windows and finders.
void registerModule();

} // namespace movement
