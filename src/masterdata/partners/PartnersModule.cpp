#include "masterdata/partners/PartnersModule.h"

#include "forms/registry/FormRegistry.h"
#include "masterdata/partners/ClientEdit.h"
#include "masterdata/partners/ClientInfo.h"
#include "masterdata/partners/SupplierEdit.h"
#include "masterdata/partners/SupplierInfo.h"

namespace partners {

void registerModule()
{
    forms::registerForm<TfrmSupplierInfo>();
    forms::registerForm<TfrmClientInfo>();
    // The editors, opened by the lists and the pickers of base data by name.
    forms::registerForm<TfrmSupplierEdit>();
    forms::registerForm<TfrmClientEdit>();
}

} // namespace partners
