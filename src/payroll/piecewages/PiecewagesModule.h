#pragma once

namespace piecewages {

void registerModule();

} // namespace piecewages
