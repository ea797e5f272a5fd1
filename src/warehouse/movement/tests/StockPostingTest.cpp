// The stock postings on a new account: stock, lot stock and cost price per
// line with the negative-stock refusal, and the lines a document posts
// through its source, through the stock book stock registers.
#include "warehouse/stock/tests/StockedAccount.h"

#include <gtest/gtest.h>

namespace postingtest {
namespace {

using posting::Issue;
using posting::Receipt;

const QString Refusal = QStringLiteral("商品\"螺丝\" 的出库数量可能使库存变为负数！该商品当前库存为%1\r\n\r\n如果允许负库存，请在帐套参数中设置。");

TEST(Posting, StockMovesWithLotStockAndCostPrice)
{
    StockedAccount account;
    auto lotLine = [](double qty, const QString& lot) {
        posting::Line l = line("G1", qty, 13.0);
        l.lotNo = lot;
        l.inDate = QDate(2024, 3, 1);
        l.valiDay = 90;
        return l;
    };
    struct Case {
        const char* what;
        posting::Lines lines;
        posting::StockPosting where;
        int inOut; bool updateCost; QString column;
        QString refusal;                    // empty: none
        double stock, defaultLot, lotL1, cost, willIn;
    };
    const posting::StockPosting s1{"frmCKJHOrder", "S1", false};
    const posting::StockPosting negativeAllowed{"frmCKJHOrder", "S1", true};
    const std::vector<Case> cases = {
        {"no lines", {}, s1, Receipt, true, "Quantity", {}, 10, 10, 0, 10, 0},
        {"a receipt at its price moves the average", {line("G1", 5, 13.0)}, s1, Receipt, true, "Quantity", {}, 15, 15, 0, 11, 0},
        {"without cost update the price stays", {line("G1", 5, 13.0)}, s1, Receipt, false, "Quantity", {}, 15, 15, 0, 10, 0},
        {"a receipt into a lot", {lotLine(4, "L1")}, s1, Receipt, false, "Quantity", {}, 14, 10, 4, 10, 0},
        {"no store: only the cost price", {line("G1", 5, 13.0)}, {"frmCKJHOrder", "", false}, Receipt, true, "Quantity", {}, 10, 10, 0, 11, 0},
        {"the opening stock takes CKPrice though lines have a price", {line("G1", 10, 13.0, 16)}, {"frmInitStoreGoods", "S1", false, posting::LinkedLines::None, true},
         Receipt, true, "Quantity", {}, 20, 20, 0, 13, 0},
        {"lines without Price take CKPrice", {line("G1", 10, std::nullopt, 16)}, s1, Receipt, true, "Quantity", {}, 20, 20, 0, 13, 0},
        {"an issue", {line("G1", 4, 13.0)}, s1, Issue, false, "Quantity", {}, 6, 6, 0, 10, 0},
        {"an issue beyond the stock is refused", {line("G1", 4, 1.0), line("G1", 7, 1.0)}, s1, Issue, false, "Quantity",
         Refusal.arg(6), 0, 0, 0, 0, 0},
        {"negative stock allowed: book and lot both go negative", {line("G1", 12, 1.0)}, negativeAllowed, Issue, false, "Quantity",
         {}, -2, -2, 0, 10, 0},
        {"a lot without stock refuses though the store has some", {lotLine(3, "L1")}, s1, Issue, false, "Quantity",
         Refusal.arg(0), 0, 0, 0, 0, 0},
        {"a reservation never refuses", {line("G1", 3, 1.0)}, s1, Issue, false, "WillInQty", {}, 10, 10, 0, 10, -3},
        {"a red receipt (negative quantity) takes back", {line("G1", -5, 10.0)}, s1, Receipt, true, "Quantity", {}, 5, 5, 0, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        account.connection().beginTrans();
        QString refusal;
        try {
            posting::postStockMovement(account.connection(), c.lines, c.where, c.inOut, c.updateCost, c.column);
        } catch (const posting::StockRefusal& e) {
            refusal = e.text();
        }
        EXPECT_EQ(refusal, c.refusal);
        if (refusal.isEmpty()) {
            EXPECT_DOUBLE_EQ(account.stock(), c.stock);
            EXPECT_DOUBLE_EQ(account.lotStock("无"), c.defaultLot);
            EXPECT_DOUBLE_EQ(account.lotStock("L1"), c.lotL1);
            EXPECT_NEAR(account.cost(), c.cost, 1e-4);
            EXPECT_DOUBLE_EQ(account.stock("G1", "WillInQty"), c.willIn);
            EXPECT_DOUBLE_EQ(account.lotStock("无", "G1", "WillInQty"), c.willIn);
        }
        account.connection().rollbackTrans();
    }
    EXPECT_EQ(account.number("Select ValiDay From CKCurrStoreDetail Where LotNo='L1'"), 0) << "rolled back";
}

TEST(Posting, LinesPostedThroughTheirSourceAreSkippedForExpectedQuantities)
{
    StockedAccount account;
    posting::Line linked = line("G1", 2, 1.0);
    linked.relatedOrderNo = "JH1";
    posting::Line fromProduction = line("G1", 4, 1.0);
    fromProduction.autoOrderNo = "SC1-1-1";
    const posting::Lines lines = {line("G1", 1, 1.0), linked, fromProduction};
    using posting::LinkedLines;
    struct Case { const char* what; LinkedLines linked; QString column; double moved; };
    const std::vector<Case> cases = {
        {"a stock-in's expected receipt skips lines of an order", LinkedLines::FromSourceOrder, "WillInQty", 5},
        {"a sales stock-out alike", LinkedLines::FromSourceOrder, "WillOutQty", 5},
        {"a material issue skips lines of a production order", LinkedLines::FromProduction, "WillTakeQty", 3},
        {"another document posts every line", LinkedLines::None, "WillOutQty", 7},
        {"the book quantity: every line", LinkedLines::FromSourceOrder, "Quantity", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        account.connection().beginTrans();
        const double before = account.stock("G1", c.column);
        posting::postStockMovementSkipLinked(account.connection(), lines, {"frmTest", "S1", false, c.linked}, Receipt, false, c.column);
        EXPECT_DOUBLE_EQ(account.stock("G1", c.column) - before, c.moved);
        EXPECT_DOUBLE_EQ(account.lotStock("无", "G1", c.column), c.column == "Quantity" ? 10 : 0) << "no lot stock";
        account.connection().rollbackTrans();
    }
}

} // namespace
} // namespace postingtest
