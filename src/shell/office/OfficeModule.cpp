/*
 * Passes five office window classes to the form registry, one call for each; a further window of
 * this module needs its own call here to be registered.
 */
#include "shell/office/OfficeModule.h"

#include "forms/registry/FormRegistry.h"
#include "shell/office/AfficheInfo.h"
#include "shell/office/FZMemory.h"
#include "shell/office/GuidForm.h"
#include "shell/office/MrpPareameters.h"
#include "shell/office/OASend.h"

namespace office {

void registerModule()
{
    forms::registerForm<TfrmAfficheInfo>();
    forms::registerForm<TfrmFZMemory>();
    forms::registerForm<TfrmOASend>();
    forms::registerForm<TfrmGuidForm>();
    forms::registerForm<TfrmMrpPareameters>();
}

} // namespace office
