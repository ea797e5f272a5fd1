#pragma once
// 员工资料: the employees (JBEmployee) beside the department tree, with the
// employee editor. A click on the tree's top node lists every employee and
// keeps the department preset for the next new employee.

#include "forms/RootBaseInfo.h"

namespace employees {

class TfrmEmployeeInfo : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmEmployeeInfo(QWidget* parent = nullptr);

    void TypeTreeClick(QTreeWidgetItem* node) override;
    // The department tree from the top departments down, fully expanded.
    void InitForm() override;
};

} // namespace employees
