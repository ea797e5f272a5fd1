// The posting routines on a new account that move no stock and no document's
// lines: balances, the client's credit, the last purchase price and the
// below-cost check. (Stock postings are tested with the stock documents,
// each progress hook with the module that registers it.)
#include "PostingFixture.h"

#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <functional>

namespace postingtest {
namespace {

TEST(Posting, BalancesChangeByTheirDeltas)
{
    PostingAccount account;
    struct Case { const char* what; std::function<void(db::Connection&)> post; QString figure; double after; };
    // The cases share one account and run in this order, so a figure builds on the cases before
    // it: NeedPay of SP1 goes 100 + 50 = 150, then 150 - 30 = 120, and the last case expects that
    // 120 untouched. Moving or adding a case shifts the figures after it.
    const std::vector<Case> cases = {
        {"supplier owed more", [](db::Connection& c) { posting::updateSupplierBalance(c, "SP1", 0, 50, true); },
         "Select NeedPay From JBSupplier Where SupplierNo='SP1'", 150},
        {"supplier owed less", [](db::Connection& c) { posting::updateSupplierBalance(c, "SP1", 0, 30, false); },
         "Select NeedPay From JBSupplier Where SupplierNo='SP1'", 120},
        {"any other kind is the prepayment", [](db::Connection& c) { posting::updateSupplierBalance(c, "SP1", 5, 7, true); },
         "Select AdvanceAmount From JBSupplier Where SupplierNo='SP1'", 27},
        {"client receivable", [](db::Connection& c) { posting::updateClientBalance(c, "C1", 0, 200, false); },
         "Select NeedRecive From JBClient Where ClientNo='C1'", 600},
        {"client advance", [](db::Connection& c) { posting::updateClientBalance(c, "C1", 1, 100, true); },
         "Select AdvanceAmount From JBClient Where ClientNo='C1'", 400},
        {"settlement account", [](db::Connection& c) { posting::updateAccountBalance(c, "AC1", false, 250); },
         "Select Amount From JBAccountDetail Where AccSubjectNo='AC1'", 750},
        {"an unknown supplier changes nothing", [](db::Connection& c) { posting::updateSupplierBalance(c, "SP9", 0, 1, true); },
         "Select Sum(NeedPay) From JBSupplier Where SupplierNo Like 'SP%'", 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.post(account.connection());
        EXPECT_DOUBLE_EQ(account.number(c.figure), c.after);
    }
    // A balance changed meanwhile by another posting is kept: only the delta is written.
    account.exec("Update JBSupplier Set NeedPay=NeedPay+1000");
    // NeedPay stands at 120 + 1000 = 1120 here, so the posting must end at 1140.
    posting::updateSupplierBalance(account.connection(), "SP1", 0, 20, true);
    EXPECT_DOUBLE_EQ(account.number("Select NeedPay From JBSupplier Where SupplierNo='SP1'"), 1140);
}

TEST(Posting, ClientCreditAndLastBuyPrice)
{
    PostingAccount account;
    // Kind 0 gives the receivable less the advance, 800 - 300 = 500; kinds 1 and 2 give SDayMax
    // and SAmountMax; a number outside these gives 0.
    const std::vector<std::pair<int, double>> kinds = {{0, 500}, {1, 30}, {2, 5000}, {3, 0}, {-1, 0}};
    for (const auto& [kind, value] : kinds)
        EXPECT_DOUBLE_EQ(posting::getClientCredit(account.connection(), "C1", kind), value) << kind;
    EXPECT_DOUBLE_EQ(posting::getClientCredit(account.connection(), "C9", 0), 0);
    // The apostrophe would end a string literal if the number were pasted into the SQL unescaped;
    // the lookup must simply find no client.
    EXPECT_DOUBLE_EQ(posting::getClientCredit(account.connection(), "O'Brien", 0), 0);
    // A limit left Null reads as 0, the same as for an unknown client.
    account.exec("Update JBClient Set SAmountMax=Null");
    EXPECT_DOUBLE_EQ(posting::getClientCredit(account.connection(), "C1", 2), 0);

    // Each line writes its own price to its own goods, while the one date goes to them all; G2 is
    // read back to show that lines after the first are posted too.
    posting::updateLastBuyPrice(account.connection(), {line("G1", 1, 12.5), line("G2", 1, 3.0)}, QDate(2024, 3, 4));
    EXPECT_DOUBLE_EQ(account.number("Select LastBuyPrice From JBGoods Where GoodsNo='G1'"), 12.5);
    EXPECT_DOUBLE_EQ(account.number("Select LastBuyPrice From JBGoods Where GoodsNo='G2'"), 3);
    EXPECT_EQ(account.scalar("Select LastBuyDate From JBGoods Where GoodsNo='G2'").toDateTime().date(), QDate(2024, 3, 4));
}

TEST(Posting, BelowCostSaleIsRefusedOnlyWhereNotAllowed)
{
    PostingAccount account;
    posting::Line cheap = line("G1", 1, 9.5);
    cheap.goodsName = "螺丝";
    // Only the last line is below cost: G2 sells at 0 against a cost of 0, and G1 at 10 against
    // 10, so a price equal to the cost passes. G1 at 9.5 is the one to refuse.
    const posting::Lines lines = {line("G2", 1, 0.0), line("G1", 1, 10.0), cheap};
    EXPECT_FALSE(posting::checkBelowCostSale(account.connection(), lines, true));
    EXPECT_FALSE(posting::checkBelowCostSale(account.connection(), {line("G1", 1, 10.0)}, false));
    testing_support::ScriptedDialogs dialogs;
    // The message names the goods, which is why the cheap line was given a goodsName; the line
    // helper leaves it empty.
    dialogs.answer(ui::Answer::Ok, "商品【螺丝】的销售价低于成本价！\r\n本帐套不允许低于成本销售,若允许低于成本销售请在帐套选项设置.");
    // The result is the index of the offending line counted from zero, so 2 is the third line; an
    // empty result means that the sale may go on.
    EXPECT_EQ(posting::checkBelowCostSale(account.connection(), lines, false), std::optional<std::size_t>(2));
}

} // namespace
} // namespace postingtest
