#include "production/outsourcing/OutsourcingModule.h"

#include "framework/finders/FinderRegistry.h"

#include <mutex>

namespace outsourcing {

void registerModule()
{
    static std::once_flag once;
    std::call_once(once, [] {
        framework::registerFinder({.name = "frmSelectWWOrder", .caption = "选择委外订单", .dataNo = "SQLSelectWWOrder",
                                   .detailDataNo = "SQLSelectWWOrderDetail"});
    });
}

} // namespace outsourcing
