/*
 * Registers the three list and tree windows; the editors and the module picker are not registered
 * here, since other forms create them directly.
 */
#include "admin/modules/ModulesModule.h"

#include "admin/modules/ModuleGroup.h"
#include "admin/modules/ModuleInfo.h"
#include "admin/modules/XTFCondition.h"
#include "forms/registry/FormRegistry.h"

namespace modules {

void registerModule()
{
    forms::registerForm<TfrmModuleGroup>();
    forms::registerForm<TfrmModuleInfo>();
    forms::registerForm<TfrmXTFConditionInfo>();
}

} // namespace modules
