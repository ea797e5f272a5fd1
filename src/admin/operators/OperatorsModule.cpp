/*
 * Adds the operator list and the password change to the form registry by their class types.
 */
#include "admin/operators/OperatorsModule.h"

#include "admin/operators/ChangePasswoed.h"
#include "admin/operators/UserInfo.h"
#include "forms/registry/FormRegistry.h"

namespace operators {

void registerModule()
{
    forms::registerForm<TfrmUserInfo>();
    forms::registerForm<TfrmChangePasswoed>();
}

} // namespace operators
