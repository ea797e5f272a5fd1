#pragma once
// What the base-data windows borrow from the main window's menu: the
// development menu "开发制作" (NDesign) that F2 shows and hides. Without a
// main window nothing happens. (The report items a list copies are the list
// base's: forms::TfrmRootBaseInfo::ReportItems.)

namespace basefamily {

// Shows the development menu when it is hidden, hides it when it is shown.
void ToggleDevelopmentMenu();

} // namespace basefamily
