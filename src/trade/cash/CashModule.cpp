/*
 * Makes the cash windows and their selection dialogs known to the framework, once per process. The
 * windows are registered first, then each finder setup in the table is passed to the finder
 * registry.
 */
#include "trade/cash/CashModule.h"

#include "framework/finders/FinderRegistry.h"
#include "trade/cash/CashDocuments.h"

#include <mutex>

namespace cash {

// Safe to call repeatedly: the once flag lets one call do the work, and concurrent callers wait
// until it has finished. If a registration throws, the flag stays unset and a later call runs the
// whole block again.
void registerModule()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerDocuments();
        static const framework::FinderSetup finders[] = {
            {.name = "frmSelectJHExpense", .caption = "选择进货费用单", .dataNo = "SQLSelectJHExpense",
             .detailDataNo = "SQLSelectJHExpenseDetail", .mainCondition = " 1=1 "},
            {.name = "frmSelectXSExpense", .caption = "选择销售费用单", .dataNo = "SQLSelectXSExpense",
             .detailDataNo = "SQLSelectXSExpenseDetail", .mainCondition = " 1=1 "},
            {.name = "frmSelectJHPay", .caption = "选择付款单", .dataNo = "SQLSelectJHPay",
             .detailDataNo = "SQLSelectJHPayDetail"},
            {.name = "frmSelectXSPay", .caption = "选择销售收款单", .dataNo = "SQLSelectXSPay",
             .detailDataNo = "SQLSelectXSPayDetail"},
            {.name = "frmSelectCWExpense", .caption = "选择其他费用单", .dataNo = "SQLSelectCWExpense",
             .detailDataNo = "SQLSelectCWExpenseDetail", .mainCondition = " 1=1 "},
            {.name = "frmSelectCWInCome", .caption = "frmSelectCWInCome", .dataNo = "SelectSQLCWIncome",
             .detailDataNo = "SelectSQLCWIncomeDetail", .mainCondition = " 1=1 "},
            {.name = "frmSelectCWBank", .caption = "选择银行存取款单", .dataNo = "SQLSelectCWBank",
             .detailDataNo = "SQLSelectCWBankDetail", .mainCondition = " 1=1 "},
        };
        // A new finder needs just a row in the table above.
        for (const framework::FinderSetup& finder : finders)
            framework::registerFinder(finder);
    });
}

} // namespace cash
