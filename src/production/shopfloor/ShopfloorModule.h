#pragma once

namespace shopfloor {

void registerModule();

} // namespace shopfloor
