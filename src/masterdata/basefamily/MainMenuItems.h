#pragma once
// What the base-data windows borrow from the main window's menu: the report
// items their lists copy into "报表", and the development menu "开发制作"
// (NDesign) that F2 shows and hides. Items are found by object name in the
// window holding the MDI area; without a main window nothing happens.

#include <QStringList>

class QAction;

namespace forms { class TfrmRootBaseInfo; }

namespace basefamily {

// The main window's menu item of that name; null when there is none.
QAction* MainMenuItem(const QString& name);

// Copies the named items into the list's "报表" drop-down in order ("-" a
// separator) and shows the drop-down when at least one item was found.
void AddReportItems(forms::TfrmRootBaseInfo& list, const QStringList& itemNames);

// Shows the development menu when it is hidden, hides it when it is shown.
void ToggleDevelopmentMenu();

} // namespace basefamily
