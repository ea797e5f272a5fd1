/*
 * Enters the costing procedures, two windows and one finder in the program's registries, all in
 * one run-once block.
 */
#include "production/costing/CostingModule.h"

#include "forms/registry/FormRegistry.h"
#include "framework/finders/FinderRegistry.h"
#include "production/costing/CBCalcOrder.h"
#include "production/costing/CBSysSet.h"
#include "production/costing/CostingProcedures.h"

#include <mutex>

namespace costing {

void registerModule()
{
    static std::once_flag once;
    // Concurrent callers wait here until the first finishes; if it throws, the next call runs the
    // whole block again.
    std::call_once(once, [] {
        registerCostingProcedures();
        forms::registerForm<TfrmCBSysSet>();
        forms::registerForm<TfrmCBCalcOrder>();
        framework::registerFinder(SelectCBCalcOrderFinder);
    });
}

} // namespace costing
