#include "masterdata/partners/PartnersModule.h"

#include "forms/registry/FormRegistry.h"
#include "masterdata/partners/ClientInfo.h"
#include "masterdata/partners/SupplierInfo.h"

namespace partners {

void registerModule()
{
    forms::registerForm<TfrmSupplierInfo>();
    forms::registerForm<TfrmClientInfo>();
}

} // namespace partners
