#pragma once
// TfrmselectMutilEmploy: the employee picker of documents with a line per
// employee. Its owner receives every marked employee as EmployeePicked; a
// double click on a department sends every employee listed for it.

#include "masterdata/lookups/SelectMarked.h"

namespace masterdata {

class TfrmselectMutilEmploy : public TfrmSelectMarked {
    Q_OBJECT
public:
    // The owner receives the employees; it must handle EmployeePicked.
    explicit TfrmselectMutilEmploy(QWidget* owner);

    void TypeTreeDoubleClick(QTreeWidgetItem* node);
};

} // namespace masterdata
