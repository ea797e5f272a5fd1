// The cost price adjustment 成本调价单: a line takes the goods' stock over
// all stores and its cost price; Price and CkNPrice follow each other; the
// audit writes the new price into the goods and every stock row of it with
// the row's amount, the un-audit the line's old price, whatever the price
// became in between.

#include "StocktakeFixture.h"

#include "framework/documents/DocumentController.h"
#include "support/Screenshots.h"
#include "warehouse/stocktake/CKAdjPrice.h"

#include <gtest/gtest.h>

using stocktake::TfrmCKAdjPrice;
using stocktaketest::u;

namespace {

// Types adjustment lines into the window, triggers save, audit and un-audit, and compares the
// prices and amounts in CKCurrStore and JBGoods with figures worked out by hand. The steps build
// on the same open form, so each expectation depends on what was typed or posted before it. Goods
// G1 has stock in two stores, which shows that one line reaches several stock rows, while G3 stays
// off the document as the control.
struct CostPriceTest : stocktaketest::StocktakeFixture {
    TfrmCKAdjPrice* added()
    {
        auto* form = open<TfrmCKAdjPrice>();
        form->bAdd->trigger();
        return form;
    }
    QStringList costRows(const QString& goods)
    {
        // Gives one text per store, such as S1:2.5000/37.50 for store, price and amount. Sorting
        // by store makes the list comparable as a whole.
        return account.column("Select StoreNo+':'+Convert(varchar(20),CostPrice)+'/'+Convert(varchar(20),Amount) From CKCurrStore "
                              "Where GoodsNo='" + goods + "' Order By StoreNo");
    }
    double goodsPrice(const QString& goods)
    {
        return account.scalar("Select CostPrice From JBGoods Where GoodsNo='" + goods + "'").toDouble();
    }
};

TEST_F(CostPriceTest, ANewLineTakesTheStockOfAllStoresAndPriceAndNewPriceFollowEachOther)
{
    TfrmCKAdjPrice* form = added();
    type(form, 0, "GoodsCode", QStringLiteral("G01"));
    EXPECT_EQ(number(form, 0, "Quantity"), 19) << "15 in S1 and 4 in S2";
    EXPECT_EQ(number(form, 0, "CkOPrice"), 2);
    EXPECT_EQ(number(form, 0, "CkNPrice"), 2);
    EXPECT_EQ(number(form, 0, "Price"), 0);
    EXPECT_EQ(number(form, 0, "Amount"), 0);
    // The cases run on one line and build on each other. Price 2 gives 2 + 2 = 4 and 19 × 2 = 38.
    // New price 1.5 gives 1.5 − 2 = −0.5 and 19 × −0.5 = −9.5. Quantity 10 then leaves −9.5
    // standing, where a recalculation would give −5.
    const struct {
        const char* field;
        const char* typed;
        double newPrice, price, amount;
    } cases[] = {{"Price", "2", 4, 2, 38}, {"CkNPrice", "1.5", 1.5, -0.5, -9.5}, {"Quantity", "10", 1.5, -0.5, -9.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        type(form, 0, c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(number(form, 0, "CkNPrice"), c.newPrice);
        EXPECT_EQ(number(form, 0, "Price"), c.price);
        EXPECT_EQ(number(form, 0, "Amount"), c.amount) << "a changed quantity changes no amount until a price changes";
    }
}

TEST_F(CostPriceTest, TheLedgerAndTheOldPriceWrittenBackAfterALaterChange)
{
    TfrmCKAdjPrice* form = added();
    testing_support::LedgerSteps steps;
    steps.save = [&] {
        type(form, 0, "GoodsCode", QStringLiteral("G01"));
        type(form, 0, "CkNPrice", QStringLiteral("2.5"));
        type(form, 1, "GoodsCode", QStringLiteral("G02"));
        type(form, 1, "Price", QStringLiteral("1"));
        form->bSave->trigger();
        shot(form, 980, 520, QStringLiteral("frmCKAdjPrice"));
        // G1 rises by 0.5 on 19 pieces, which is 9.5; G2 rises by 1 on 8 pieces, which is 8.
        EXPECT_EQ(account.scalar("Select Amount From CKAdjustPc").toDouble(), 9.5 + 8) << "the lines' change in value";
        EXPECT_EQ(goodsPrice("G1"), 2) << "a save writes no price";
    };
    steps.audit = [&] { form->bCheck->trigger(); };
    steps.unaudit = [&] { form->bUnCheck->trigger(); };
    steps.save();
    steps.audit();
    // S1 holds 15 × 2.5 = 37.50 and S2 holds 4 × 2.5 = 10.00; the document's total of 19 is not
    // used for either row.
    EXPECT_EQ(costRows("G1"), (QStringList{"S1:2.5000/37.50", "S2:2.5000/10.00"})) << "every store's row at its own quantity";
    EXPECT_EQ(goodsPrice("G1"), 2.5);
    // Only the change of 1 was typed for G2, so the price written is 3 + 1 = 4, and 8 × 4 = 32.
    EXPECT_EQ(costRows("G2"), QStringList{"S1:4.0000/32.00"});
    EXPECT_EQ(costRows("G3"), QStringList{"S1:4.0000/20.00"}) << "goods not on the document keep theirs";
    EXPECT_EQ(account.scalar("Select Count(*) From CKCurrStore Where GoodsNo='G2' And StoreNo='S2'").toInt(), 0)
        << "a store without the goods gets no row";
    steps.unaudit();
    EXPECT_EQ(costRows("G1"), (QStringList{"S1:2.0000/30.00", "S2:2.0000/8.00"}));
    // The document is already stored and un-audited at this point. Running the save step again
    // would type its lines a second time, so the round trip is left with audit and un-audit.
    steps.save = {};
    testing_support::expectLedgerRoundTrips(account.connection(), steps, costTables());

    // A later receipt changed the price: the un-audit still writes the line's old one.
    form->bCheck->trigger();
    // The audit had set 2.5 and this sets 7. The un-audit must end at 2, the old price kept on the
    // line, and neither leave 7 nor subtract the line's change from it.
    account.exec("Update JBGoods Set CostPrice=7 Where GoodsNo='G1'");
    form->bUnCheck->trigger();
    EXPECT_EQ(goodsPrice("G1"), 2);
    EXPECT_FALSE(form->bRed->isVisible()) << "no red reversal";
    EXPECT_TRUE(script.allUsed());
}

TEST_F(CostPriceTest, AGoodsWithoutStockMayBeRepricedAndTheRulesRefuseAnEmptyDocument)
{
    // G5 gets no CKCurrStore row, so its line comes out with quantity 0 and an amount of 0
    // whatever the new price.
    account.exec(u("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,StopFlag) Values('G5','G05','销钉','个',1,0)"));
    TfrmCKAdjPrice* form = added();
    // The answer is queued before the save because the message waits for it. The blank at the end
    // is part of the expected text.
    script.answer(ui::Answer::Ok, u("单据明细不能为空！ "));
    EXPECT_FALSE(form->document->saveAction());
    type(form, 0, "GoodsCode", QStringLiteral("G05"));
    type(form, 0, "CkNPrice", QStringLiteral("1.2"));
    EXPECT_TRUE(form->document->saveAction()) << "a line of quantity 0 is kept";
    form->bCheck->trigger();
    // With no stock row to revalue, the audit still has to write the price into the goods.
    EXPECT_EQ(goodsPrice("G5"), 1.2);
    EXPECT_TRUE(script.allUsed());
}

} // namespace
