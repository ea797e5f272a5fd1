/*
 * Hands the TfrmCreateUpgrade form type to the form registry at start-up.
 */
#include "admin/upgrade/UpgradeModule.h"

#include "admin/upgrade/CreateUpgrade.h"
#include "forms/registry/FormRegistry.h"

namespace upgrade {

void registerModule()
{
    forms::registerForm<TfrmCreateUpgrade>();
}

} // namespace upgrade
