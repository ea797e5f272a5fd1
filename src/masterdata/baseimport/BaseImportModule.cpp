/*
 * Enters the wizard's type in the form registry when registerModule is called.
 */
#include "masterdata/baseimport/BaseImportModule.h"

#include "forms/registry/FormRegistry.h"
#include "masterdata/baseimport/ImportBaseInfo.h"

namespace baseimport {

void registerModule()
{
    forms::registerForm<TfrmImportBaseInfo>();
}

} // namespace baseimport
