#pragma once
// The production stock documents: the material issue and return and the
// production stock-in, with their finders and line pickers.

namespace materials {

void registerModule();

} // namespace materials
