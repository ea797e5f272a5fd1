#pragma once
// Registers the client relationship windows, P_MoveShareClient and the
// client analysis reports.

namespace clients {

void registerModule();

} // namespace clients
