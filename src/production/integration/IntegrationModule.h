#pragma once

namespace integration {

void registerModule();

} // namespace integration
