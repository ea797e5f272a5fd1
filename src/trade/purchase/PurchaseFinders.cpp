/*
 * Describes the purchase finders as plain data, each a pair of statements for documents and their
 * lines, and registers them under the names by which windows ask for them.
 */
#include "trade/purchase/PurchaseFinders.h"

#include "framework/finders/FinderRegistry.h"

namespace purchase {

namespace {

// The stock-in window opens this one by name for kind 1 and passes a line condition as well.
const framework::FinderSetup BOrderFinder{.name = "frmSelectBOrder",
                                          .caption = "选择进货订单",
                                          .dataNo = "SQLSelectBOrder",
                                          .detailDataNo = "SQLSelectBOrderDetail"};
// Opened by the stock-in window for kind 2.
const framework::FinderSetup ReBOrderFinder{.name = "frmSelectReBOrder",
                                            .caption = "选择进货退货单",
                                            .dataNo = "SQLSelectBReOrder",
                                            .detailDataNo = "SQLSelectBReOrderDetail"};
// Named as the finder in the stock-in window's own setup, so both names must stay equal.
const framework::FinderSetup CKJHFinder{.name = "frmSelectCKJHOrder",
                                        .caption = "选择进货入库单",
                                        .dataNo = "SQLSelectCKJH",
                                        .detailDataNo = "SQLSelectCKJHDetail"};

} // namespace

void registerPurchaseFinders()
{
    framework::registerFinder(BOrderFinder);
    framework::registerFinder(ReBOrderFinder);
    framework::registerFinder(CKJHFinder);
}

} // namespace purchase
