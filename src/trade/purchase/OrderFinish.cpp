/*
 * Registers the procedure that moves the received quantity of purchase order and purchase return
 * lines, and makes it the handler for progress on trade orders.
 */
#include "trade/purchase/OrderFinish.h"

#include "framework/posting/OrderProgress.h"
#include "framework/posting/Posting.h"

namespace purchase {

void registerOrderFinish()
{
    // Fills in what the targets share, the FinishFlag column of the order table.
    auto target = [](const char* lines, const char* column, const char* order) {
        return posting::ProgressTarget{QString::fromLatin1(lines), QString::fromLatin1(column), QString::fromLatin1(order),
                                       QStringLiteral("FinishFlag")};
    };
    // JXFlag 0 and 1; sales and plans register theirs.
    posting::registerProgressProcedure(QStringLiteral("P_UpdateJXOrderFinishi"), QStringLiteral("JXFlag"),
                                       {target("JHOrderDetail", "InStoreQty", "JHOrder"),
                                        target("JHReOrderDetail", "InStoreQty", "JHReOrder")});
    // The hook finds the procedure by name, so this spelling must equal the one registered above.
    posting::registerProgressHook(posting::Progress::TradeOrder,
                                  posting::progressProcedureHook(QStringLiteral("P_UpdateJXOrderFinishi")));
}

} // namespace purchase
