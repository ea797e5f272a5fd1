#pragma once

namespace sales {

// The sales documents' windows and finders.
void registerModule();

} // namespace sales
