/*
 * Hands the module's window classes to the form registry as template arguments; a further window
 * of this module needs its own line here.
 */
#include "admin/maintenance/MaintenanceModule.h"

#include "admin/maintenance/BackUp.h"
#include "admin/maintenance/DataBaseRestore.h"
#include "admin/maintenance/SysTemReset.h"
#include "admin/maintenance/SystemLog.h"
#include "forms/registry/FormRegistry.h"

namespace maintenance {

void registerModule()
{
    forms::registerForm<TfrmSystemLog>();
    forms::registerForm<TfrmBackUp>();
    forms::registerForm<TfrmDataBaseRestore>();
    forms::registerForm<TfrmSysTemReset>();
}

} // namespace maintenance
