#pragma once
// The print menu every printing window offers: one item per print template
// stored for its module in XTReport (named "Pm" + ReportNo, captioned with the
// template's name), a separator, and "报表设计器" (named "Designer"). Choosing
// a template prints the window's rows through it: in the preview window when
// the account option PreviewBeforePrint is set, otherwise straight to the
// default printer without a dialog.
//
// The root form's hooks use these functions:
//   BuildPrintMenu()         -> forms::BuildFormPrintMenu(*this);
//   PrintMenuClick(sender)   -> forms::RunPrintMenuItem(*this, sender, rowsToPrint);

#include <QString>
#include <functional>

class QAction;
class QMenu;

namespace db {
class Connection;
class DataSet;
}
namespace print { class Report; }

namespace forms {

class TfrmRoot;

// Replaces the menu's items by the module's templates, the separator and the
// designer item, reading the templates on the connection. The items belong
// to the menu.
void FillPrintMenu(db::Connection& connection, const QString& moduleNo, QMenu* menu);

// Fills the form's suiPrintMenu for its ModuleNo and sends every item's click
// to the form's PrintMenuClick.
void BuildFormPrintMenu(TfrmRoot& form);

// What a click on an item of the print menu does. Nothing when the form's
// CanPrint is false. "Designer" opens the template designer for the form's
// module and then rebuilds the menu (the form's BuildPrintMenu); any other
// item loads its template (the default layout of DefaultReportLayout when
// the stored layout is empty), sets the form's report variables and the title
// (the template's name) and previews or prints the rows. rows may be null
// (the template's bands print without data). Database and report errors
// reach the caller.
void RunPrintMenuItem(TfrmRoot& form, QAction* item, const db::DataSet* rows);

// The template manager is built above this layer; it registers how it is
// opened: modally, owned by the form, for the form's ModuleNo, with the rows
// the form prints. Until one is registered, "报表设计器" makes a new template
// (DesignNewReportTemplate); an empty function goes back to that.
using ReportDesignOpener = std::function<void(TfrmRoot& owner, const db::DataSet* rows)>;
void SetReportDesignOpener(ReportDesignOpener opener);

// Where a report goes when it is printed without a preview: all pages, one
// copy, to the default printer. Tests send it to a PDF file instead. Returns
// the previous target; an empty function restores the default printer.
using DirectPrintTarget = std::function<void(const print::Report& report)>;
DirectPrintTarget SetDirectPrintTarget(DirectPrintTarget target);

} // namespace forms
