#include "masterdata/employees/EmployeesModule.h"

#include "forms/registry/FormRegistry.h"
#include "masterdata/employees/EmployeeEdit.h"
#include "masterdata/employees/EmployeeInfo.h"

namespace employees {

void registerModule()
{
    forms::registerForm<TfrmEmployeeInfo>();
    forms::registerForm<TfrmEmployeeEdit>();
}

} // namespace employees
