#pragma once
// The windows of the user-defined reports, registered by class name.

namespace customreports {

void registerModule();

} // namespace customreports
