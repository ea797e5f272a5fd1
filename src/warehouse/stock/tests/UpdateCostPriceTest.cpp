// P_UpdateCostPrice on a real account: the moving average over the stock of
// all stores, a receipt into no stock, a withdrawal that empties the stock,
// red (negative) quantities and an unknown goods.

#include "platform/db/Connection.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Value.h"
#include "support/AccountFixture.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: stock of the goods in two stores and its cost price before the call, the
// arguments of the call, and the cost price wanted after it. inOut is 0 for a receipt and 1 for a
// withdrawal; a red line keeps 0 and has a negative qty.
struct CostCase {
    const char* what;
    double stockS1, stockS2, cost;   // before
    double qty, price;
    int inOut;
    double expected;
};

} // namespace

TEST(UpdateCostPrice, KeepsTheCostPriceAMovingAverageOverAllStores)
{
    // With stock left, the new cost is the old value plus or minus the moved value, over the new
    // quantity: (10*10 + 10*13) / 20 = 11.5, (10*11.5 - 5*13) / 5 = 10, and for the red line
    // (10*10 - 5*12) / 5 = 8.
    const std::vector<CostCase> cases = {
        {"receipt over two stores", 6, 4, 10, 10, 13, 0, 11.5},
        {"receipt into no stock takes its price", 0, 0, 10, 5, 7, 0, 7},
        {"receipt into negative stock takes its price", -5, 0, 10, 3, 8, 0, 8},
        {"withdrawal of a receipt", 10, 0, 11.5, 5, 13, 1, 10},
        {"withdrawal emptying the stock keeps the price", 5, 0, 10, 5, 10, 1, 10},
        {"red receipt line", 10, 0, 10, -5, 12, 0, 8},
    };
    for (const CostCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new account for each row, so no stock or cost price carries over from the row before.
        testing_support::AccountFixture account;
        account.exec(QStringLiteral("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','S1')"));
        account.exec(QStringLiteral("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S2','S2','S2')"));
        account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('G1','G1','G1',%1)").arg(c.cost));
        account.exec(QStringLiteral("Insert Into CKCurrStore(StoreNo,GoodsNo,Quantity) Values('S1','G1',%1)").arg(c.stockS1));
        account.exec(QStringLiteral("Insert Into CKCurrStore(StoreNo,GoodsNo,Quantity) Values('S2','G1',%1)").arg(c.stockS2));
        // G9 has no goods row here. Its call must not throw, and as it runs before the check, it
        // must also leave the cost of G1 alone.
        for (const char* goods : {"G1", "G9"}) {
            db::StoredProc proc(&account.connection());
            proc.setProcedureName(QStringLiteral("P_UpdateCostPrice"));
            proc.addParameter(QStringLiteral("@GoodsNo"), db::FieldType::String, false, QString::fromLatin1(goods));
            proc.addParameter(QStringLiteral("@BuyQty"), db::FieldType::Float, false, c.qty);
            proc.addParameter(QStringLiteral("@BuyPrice"), db::FieldType::Float, false, c.price);
            proc.addParameter(QStringLiteral("@InOutFlag"), db::FieldType::Integer, false, c.inOut);
            EXPECT_NO_THROW(proc.execute());
        }
        EXPECT_NEAR(account.scalar(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='G1'")).toDouble(), c.expected, 1e-4);
    }
}
