#include "trade/purchase/OrderFinish.h"

#include "framework/posting/OrderProgress.h"
#include "framework/posting/Posting.h"

namespace purchase {

void registerOrderFinish()
{
    auto target = [](const char* lines, const char* column, const char* order) {
        return posting::ProgressTarget{QString::fromLatin1(lines), QString::fromLatin1(column), QString::fromLatin1(order),
                                       QStringLiteral("FinishFlag")};
    };
    posting::registerProgressProcedure(QStringLiteral("P_UpdateJXOrderFinishi"), QStringLiteral("JXFlag"),
                                       {target("JHOrderDetail", "InStoreQty", "JHOrder"),
                                        target("JHReOrderDetail", "InStoreQty", "JHReOrder"),
                                        target("XSOrderDetail", "OutStoreQty", "XSOrder"),
                                        target("XSReOrderDetail", "OutStoreQty", "XSReOrder"),
                                        target("SCMPlanDetail", "ManuQuantity", "SCMPlan")});
    posting::registerProgressHook(posting::Progress::TradeOrder,
                                  posting::progressProcedureHook(QStringLiteral("P_UpdateJXOrderFinishi")));
}

} // namespace purchase
