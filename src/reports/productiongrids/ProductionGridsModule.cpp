/*
 * Registers the three production grid windows with the form registry, each by its class, so that
 * the registry can create them.
 */
#include "reports/productiongrids/ProductionGridsModule.h"

#include "forms/registry/FormRegistry.h"
#include "reports/productiongrids/QryJDProcess.h"
#include "reports/productiongrids/QryMateriel.h"
#include "reports/productiongrids/QryProOPDetail.h"

namespace productiongrids {

void registerModule()
{
    forms::registerForm<TfrmQryJDProcess>();
    forms::registerForm<TfrmQryProOPDetail>();
    forms::registerForm<TfrmQryMateriel>();
}

} // namespace productiongrids
