#pragma once
// What a window is opened with: the document to show, the line to go to, the
// condition a drill-down adds to its first query, the user-defined report to
// run, and the connection it works on. The opener fills it in and hands it to
// the form registry's create call; the window reads it through
// TfrmRoot::request() and keeps it for its life. A window opened without one
// starts empty: nothing one window was opened with reaches the next.

#include <QString>

namespace db { class Connection; }

namespace forms {

struct FormRequest {
    QString orderNo;               // PendingOrderNo: the document a document window shows first
    int serialNo = 0;              // PendingSerialNo: the line it goes to (0: the first)
    QString drillCondition;        // DrillCondition: added to the list's first 查询 only
    QString drillConditionText;    // DrillConditionText: how the condition reads to the operator
    QString customReportDataNo;    // CustomReportDataNo: the user-defined report's template key
    QString customReportModuleNo;  // CustomReportModuleNo: its module key, the runner's hint
    db::Connection* connection = nullptr;   // null: the account's shared connection
};

} // namespace forms
