#pragma once
// The main-window module: registers the windows its menu opens that belong
// to no business module (the base forms' own dialogs) with the form registry.
// Called once at start-up through shell::registerModules(); calling again is
// harmless. A business module registers its own forms in its own
// registration function, one line per form:
//
//     forms::registerForm<admin::TfrmUserInfo>();

namespace shell {

void registerMainWindowModule();

} // namespace shell
