#include "masterdata/employees/EmployeesModule.h"

#include "forms/registry/FormRegistry.h"
#include "masterdata/employees/EmployeeEdit.h"
#include "masterdata/employees/EmployeeInfo.h"
#include "platform/db/SearchIndex.h"

namespace employees {

void registerModule()
{
    // The employee picker and list find employees by a part of the code or name.
    db::SearchIndex::declare(QStringLiteral("JBEmployee"), {QStringLiteral("EmployeeCode"), QStringLiteral("EmployeeName")});
    forms::registerForm<TfrmEmployeeInfo>();
    forms::registerForm<TfrmEmployeeEdit>();
}

} // namespace employees
