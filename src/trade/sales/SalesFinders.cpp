/*
 * Declares the three finders through which sales documents are picked and registers them by name.
 * Windows refer to them by that name alone, as the setups of the sales order and return and the
 * return's source button do, so a changed name must be changed there too.
 */
#include "trade/sales/SalesFinders.h"

#include "framework/finders/FinderRegistry.h"

namespace sales {

namespace {

const framework::FinderSetup SOrderFinder{.name = "frmSelectSOrder",
                                          .caption = "选择销售订单",
                                          .dataNo = "SQLSelectSOrder",
                                          .detailDataNo = "SQLSelectSOrderDetail"};
const framework::FinderSetup ReSOrderFinder{.name = "frmSelectReSOrder",
                                            .caption = "选择销售退回单",
                                            .dataNo = "SQLSelectSReOrder",
                                            .detailDataNo = "SQLSelectSReOrderDetail"};
const framework::FinderSetup CKXSOrderFinder{.name = "frmSelectCKXSOrder",
                                             .caption = "选择销售出库单",
                                             .dataNo = "SQLSelectCKXS",
                                             .detailDataNo = "SQLSelectCKXSDetail"};

} // namespace

// Has to run before a sales window looks up a finder; registerModule calls it.
void registerSalesFinders()
{
    framework::registerFinder(SOrderFinder);
    framework::registerFinder(ReSOrderFinder);
    framework::registerFinder(CKXSOrderFinder);
}

} // namespace sales
