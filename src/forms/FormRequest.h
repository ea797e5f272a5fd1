#pragma once
// What a window is opened with: the document to show, the line to go to, the
// condition a drill-down adds to its first query, and the connection it works
// on. The opener fills it in and hands it to the form registry's create call;
// the window reads it through TfrmRoot::request() and keeps it for its life.

#include <QString>

namespace db { class Connection; }

namespace forms {

struct FormRequest {
    QString orderNo;               // the document a document window shows first
    int serialNo = 0;              // the line it goes to (0: the first)
    QString drillCondition;        // added to the list's first 查询 only
    QString drillConditionText;    // how the condition reads to the operator
    db::Connection* connection = nullptr;   // null: the account's shared connection
};

} // namespace forms
