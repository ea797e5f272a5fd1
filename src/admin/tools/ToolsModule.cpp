/*
 * Hands the two tool windows to the form registry, which needs their complete class definitions.
 */
#include "admin/tools/ToolsModule.h"

#include "admin/tools/AlterColumnCale.h"
#include "admin/tools/AlterOrderPreNo.h"
#include "forms/registry/FormRegistry.h"

namespace tools {

void registerModule()
{
    forms::registerForm<TfrmAlterColumnCale>();
    forms::registerForm<TfrmAlterOrderPreNo>();
}

} // namespace tools
