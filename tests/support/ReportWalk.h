#pragma once
// The walk of the test of every report: each row of the report tables opened
// through the form registry as the menu opens it, its default query run, its
// footer, drill-key, document, cost and chart columns found among the fields
// of its rows, its first row drilled from the report maximised (the detail
// report, with its 合计 row below its rows, or document window found, owned
// by the report, on the row's key or number) and its
// explanation checked, 刷新 pressed on a broken period; the first report of each family is pictured; the
// windows it opened are deleted, the newest first, then the report. A report
// added to a module's table joins the walk by itself.

#include "framework/reports/ReportTable.h"

#include <QSet>
#include <QString>

class QMdiArea;
namespace framework { class TfrmRootReport; }

namespace testing_support {

struct ReportWalk {
    QMdiArea& area;
    QString picturePrefix;        // pictures: <prefix>_<family>.png
    QSet<QString> pictured;       // the families pictured so far

    // Walks one row; failures are test failures naming the report.
    void walk(const framework::ReportRow& row);

    // Presses 刷新 with the panel's period emptied, then reversed: the rows,
    // explanation and footer of the last query come back (a dialog shown
    // fails the test). Every "......." button of the panel stands beside an edit of
    // its picker.
    static void refreshesTheLastQuery(framework::TfrmRootReport& report);

    // The family of a row: chart, parameters, detail, document or plain.
    static QString familyOf(const framework::ReportRow& row);
};

} // namespace testing_support
