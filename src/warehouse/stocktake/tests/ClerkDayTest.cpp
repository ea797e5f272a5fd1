// The storekeeper's part of a clerk's day, each figure reckoned by hand: a
// count of the store by lot, its differences valued at the cost price the
// lot keeps, then a loss of one lot reserved on its save and taken out on
// its audit. Stock, lot stock, reservations and cost prices come out as the
// storekeeper reckons them; the other store is not touched.

#include "StocktakeFixture.h"
#include "support/LedgerCheck.h"

#include "warehouse/stocktake/CKCheck.h"
#include "warehouse/stocktake/CKLose.h"
#include "warehouse/stocktake/StocktakeDialogs.h"

#include <QRadioButton>
#include <gtest/gtest.h>

using stocktaketest::u;

namespace {

struct ClerkDayTest : stocktaketest::StocktakeFixture {
    double figure(const QString& sql) { return account.scalar(sql).toDouble(); }
    double cost(const char* goods)
    {
        return figure(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='%1'").arg(QLatin1String(goods)));
    }
};

TEST_F(ClerkDayTest, ACountByLotAndALossComeOutAsReckoned)
{
    // Book: 螺钉 lot A 10 and lot B 5 at 2, 螺母 8 at 3, 垫圈 5 at 4.
    auto* count = openByName<stocktake::TfrmCKCheck>("TfrmCKCheck");
    ASSERT_NE(count, nullptr);
    count->bAdd->trigger();
    chooseStore(count, "S1", u("成品库"));
    count->LoadStoreLots(QStringLiteral("S1"));
    const struct {
        const char* goods;
        const char* lot;
        const char* counted;
        double difference, price, amount;   // counted − book; the lot's cost price; difference × price
    } counted[] = {
        {"G1", "A", "9", -1, 2, -2},   // 9 − 10 = −1; −1 × 2
        {"G1", "B", "5", 0, 2, 0},     // 5 − 5
        {"G2", "", "6", -2, 3, -6},    // 6 − 8 = −2; −2 × 3
        {"G3", "", "6", 1, 4, 4},      // 6 − 5 = +1; 1 × 4
    };
    for (const auto& line : counted) {
        SCOPED_TRACE(std::string(line.goods) + line.lot);
        const int row = rowOf(count, line.goods, QString::fromLatin1(line.lot));
        ASSERT_GE(row, 0);
        type(count, row, "RealQuantity", QString::fromLatin1(line.counted));
        EXPECT_EQ(number(count, row, "Quantity"), line.difference);
        EXPECT_EQ(number(count, row, "CKPrice"), line.price);
        EXPECT_EQ(number(count, row, "CKAmount"), line.amount);
    }
    count->bSave->trigger();
    ASSERT_FALSE(count->CurrentOrderNo.isEmpty());
    EXPECT_EQ(figure("Select Sum(CKAmount) From CKCheckDetail"), -4);   // −2 + 0 − 6 + 4
    script.modal([](QDialog& frame) {
        auto* method = testing_support::shownForm<stocktake::TfrmCheckMethod>(frame);
        if (!method)
            return 0;
        method->rbFull->setChecked(true);
        method->btOKClick();
        return 1;
    });
    count->bCheck->trigger();
    ASSERT_EQ(figure("Select CheckFlag From CKCheck"), 1);
    EXPECT_EQ(stock("S1", "G1", "A"), 9);
    EXPECT_EQ(stock("S1", "G1", "B"), 5);
    EXPECT_EQ(stock("S1", "G1"), 14);   // 9 + 5
    EXPECT_EQ(stock("S1", "G2"), 6);
    EXPECT_EQ(stock("S1", "G3"), 6);
    EXPECT_EQ(stock("S2", "G1"), 4) << "the other store is not counted";
    for (const char* goods : {"G1", "G2", "G3"})
        EXPECT_EQ(figure(QStringLiteral("Select Sum(Quantity) From CKCurrStoreDetail Where StoreNo='S1' And GoodsNo='%1'")
                             .arg(QLatin1String(goods))),
                  stock("S1", goods))
            << goods << ": the lots add up to the store";

    // 2 螺钉 of lot A lost: reserved on the lot by the save, out on the audit.
    auto* loss = openByName<stocktake::TfrmCKLose>("TfrmCKLose");
    ASSERT_NE(loss, nullptr);
    loss->bAdd->trigger();
    chooseStore(loss, "S1", u("成品库"));
    type(loss, 0, "GoodsCode", QStringLiteral("G01"));
    type(loss, 0, "LotNo", QStringLiteral("A"));
    type(loss, 0, "Quantity", QStringLiteral("2"));
    EXPECT_EQ(number(loss, 0, "CKAmount"), 4);   // 2 × 2
    loss->bSave->trigger();
    ASSERT_FALSE(loss->CurrentOrderNo.isEmpty());
    EXPECT_EQ(stock("S1", "G1", {}, "WillOutQty"), 2);
    EXPECT_EQ(stock("S1", "G1", "A", "WillOutQty"), 2);
    EXPECT_EQ(stock("S1", "G1", "B", "WillOutQty"), 0);
    loss->bCheck->trigger();
    ASSERT_EQ(figure("Select CheckFlag From CKLose"), 1);
    EXPECT_EQ(stock("S1", "G1", "A"), 7);   // 9 − 2
    EXPECT_EQ(stock("S1", "G1"), 12);       // 14 − 2
    EXPECT_EQ(stock("S1", "G1", {}, "LoseQty"), 2);
    EXPECT_EQ(stock("S1", "G1", {}, "WillOutQty"), 0);
    EXPECT_EQ(stock("S1", "G1", "A", "WillOutQty"), 0);

    // Counts and losses at cost leave every cost price as it was.
    EXPECT_EQ(cost("G1"), 2);
    EXPECT_EQ(cost("G2"), 3);
    EXPECT_EQ(cost("G3"), 4);
    EXPECT_EQ(figure("Select Count(*) From CKCurrStoreDetail Where Quantity<0 Or WillOutQty<0 Or WillInQty<0"), 0);
    EXPECT_TRUE(script.allUsed());
    testing_support::expectReservationsAsRuled(account.connection());
}

} // namespace
