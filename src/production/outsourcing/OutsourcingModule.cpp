#include "production/outsourcing/OutsourcingModule.h"

#include "framework/finders/FinderRegistry.h"
#include "framework/posting/GeneratedDocuments.h"
#include "framework/posting/OrderProgress.h"

#include <mutex>

namespace outsourcing {

void registerModule()
{
    static std::once_flag once;
    std::call_once(once, [] {
        framework::registerFinder({.name = "frmSelectWWOrder", .caption = "选择委外订单", .dataNo = "SQLSelectWWOrder",
                                   .detailDataNo = "SQLSelectWWOrderDetail"});
        // Payments settle its receipts; its orders write advances.
        posting::registerSettledDocument(posting::Party::Supplier, posting::OutsourcingReceipt,
                                         QStringLiteral("WWInStoreOrder"));
        posting::registerAdvanceSource(posting::Party::Supplier, QStringLiteral("WWOrder"));
        // The production orders' progress procedure keeps its orders' received quantities (SCFlag 1).
        posting::registerProgressTarget(QStringLiteral("P_UpdateSCOrderFinishi"), 1,
                                        {QStringLiteral("WWOrderDetail"), QStringLiteral("InStoreQty"), QStringLiteral("WWOrder"),
                                         QStringLiteral("IsFinish"), QStringLiteral("FinishFlag")});
    });
}

} // namespace outsourcing
