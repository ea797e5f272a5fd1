/*
 * Hands the recalculation procedure, its cost replay and the dialog to their registries in one
 * call.
 */
#include "production/costadjust/CostAdjustModule.h"

#include "forms/registry/FormRegistry.h"
#include "production/costadjust/AdjCostPrice.h"
#include "production/costadjust/MaterialCostAdj.h"

namespace costadjust {

void registerModule()
{
    registerMaterialCostAdj();
    forms::registerForm<TfrmAdjCostPrice>();
}

} // namespace costadjust
