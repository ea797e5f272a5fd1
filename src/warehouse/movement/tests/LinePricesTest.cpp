// The prices proposed to a goods line and what the line arithmetic reads of
// the goods, on goods, partners and earlier documents of a real account.
// Here beside the stock documents: the partner's last price is read from the
// receipts and deliveries, through the stock book the stock module fills.

#include "framework/documents/lines/LinePrices.h"
#include "framework/documents/tests/LineKinds.h"

#include "common/ProcessValues.h"
#include "platform/db/Rows.h"
#include "support/AccountFixture.h"

#include <gtest/gtest.h>

using namespace framework;

namespace {

// For G1 the four rules give four different figures on each side: 10, 9.8, 12.5 and 12 when buying
// from S1, and 15, 14.5, 16.5 and 16 when selling to C1. A rule taken for another therefore shows
// in the result; keep the figures apart when changing them.
class LinePrices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // G1 is bought at 10 and sold at 15 by reference, 12.5 at supplier
        // level 3 and 16.5 at client level 2, costs 8; G2 has no reference
        // or level price; G3 has a reference price but no level price.
        account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,SmallUnit,SmallUnitQty,BigUnit,BigUnitQty,"
                     "BRefPrice,SRefPrice,BPriceLevel3,SPriceLevel2,CostPrice,MaxBPrice,SUBRefPrice,SUSRefPrice,"
                     "BUBRefPrice,BUSRefPrice,DiscountFlag) "
                     "Values('G1','G1','螺丝','个','支',12,'箱',24,10,15,12.5,16.5,8,11,0.5,0.6,90,100,0)");
        // DiscountFlag 1 bars the discount, and 0 on G1 allows it: the rules test expects
        // discountable false here and true there. The price columns are left out, so that rule 2
        // runs through to its last fallback.
        account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,DiscountFlag) Values('G2','G2','螺母',4,1)");
        account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BRefPrice,SRefPrice) Values('G3','G3','垫片',10,15)");
        // S1 buys at level 3, S2 without a level, S9 at a level the goods do not have.
        account.exec("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,PriceLevel) Values('S1','S1','甲',3)");
        // Null here and 0 for C2 both count as having no level, so the level rule gives the
        // reference price: 10 for S2, 15 for C2.
        account.exec("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,PriceLevel) Values('S2','S2','乙',Null)");
        account.exec("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,PriceLevel) Values('S9','S9','丙',7)");
        account.exec("Insert Into JBClient(ClientNo,ClientCode,ClientName,PriceLevel) Values('C1','C1','丁',2)");
        account.exec("Insert Into JBClient(ClientNo,ClientCode,ClientName,PriceLevel) Values('C2','C2','戊',0)");
        // Receipts: G1 from S1 at 9 on 03-01, then 9.5 and 9.8 on 03-04 (the
        // latter with the higher number), 3.3 for G2 on 03-04; from S2 at 7.
        document("CKJHCheck", "SupplierNo", "R1", "2024-03-01", "S1", {{"G1", 9}});
        // The only purchase of G2. Its 3.3 is what the level rule falls back to for S1, while S2,
        // which never bought G2, gets 0.
        document("CKJHCheck", "SupplierNo", "R2", "2024-03-04", "S1", {{"G1", 9.5}, {"G2", 3.3}});
        // Same day and supplier as R2, so the date alone does not settle it and the order number
        // must: 9.8, not 9.5.
        document("CKJHCheck", "SupplierNo", "R3", "2024-03-04", "S1", {{"G1", 9.8}});
        document("CKJHCheck", "SupplierNo", "R4", "2024-03-02", "S2", {{"G1", 7}});
        // G3 from S2 on one day: 11 on R6, entered before 10.5 on R5.
        document("CKJHCheck", "SupplierNo", "R6", "2024-03-05", "S2", {{"G3", 11}});
        // Inserted last on purpose: a lookup that went by the order of entry would give 10.5
        // instead of the 11 on R6.
        document("CKJHCheck", "SupplierNo", "R5", "2024-03-05", "S2", {{"G3", 10.5}});
        // Deliveries: G1 to C1 at 14 on 03-01 and 14.5 on 03-05, 5.5 for G2;
        // to C2 at 18, later.
        document("CKXSCheck", "ClientNo", "X1", "2024-03-01", "C1", {{"G1", 14}});
        document("CKXSCheck", "ClientNo", "X2", "2024-03-05", "C1", {{"G1", 14.5}, {"G2", 5.5}});
        // Later than both deliveries to C1, so a lookup that ignored the client would answer 18
        // for C1 instead of 14.5.
        document("CKXSCheck", "ClientNo", "X3", "2024-03-06", "C2", {{"G1", 18}});
        // The factors of the cost rule lie outside the account's own tables, in the row of the
        // current account. They differ so that the sides cannot be exchanged unseen: 8 × 1.5 = 12
        // for buying G1, 8 × 2 = 16 for selling it.
        account.exec(QStringLiteral("Update MSDB.dbo.AccountInfo Set CPriceX=1.5,CPriceY=2 Where AccountNo=%1")
                         .arg(common::CurrentAccountNo));
    }
    void TearDown() override
    {
        // The tests set these process-wide options; left as they are, they would decide the prices
        // of whatever test runs next in the same process. TearDown also runs after a failed
        // ASSERT.
        common::PurchasePriceSource = 0;
        common::SalePriceSource = 0;
    }

    // Serves receipts and deliveries alike, since the partner's column is passed by name and the
    // lines go to the table of the same name with "Detail" added. The partner and goods must stand
    // in the base data if the prices are to be found through them.
    void document(const QString& table, const QString& partnerColumn, const QString& orderNo, const QString& date,
                  const QString& partner, std::initializer_list<std::pair<const char*, double>> lines)
    {
        account.exec(QStringLiteral("Insert Into %1(OrderNo,OrderDate,%2) Values('%3','%4','%5')")
                         .arg(table, partnerColumn, orderNo, date, partner));
        int serial = 0;
        // Lines are numbered from 1 in the order of the list. The first arg call fills two places
        // at once, and each later one fills the lowest place still open, so the order of the calls
        // must follow the placeholders.
        for (const auto& [goods, price] : lines)
            account.exec(QStringLiteral("Insert Into %1Detail(OrderNo,SerialNo,GoodsNo,Price) Values('%2',%3,'%4',%5)")
                             .arg(table, orderNo)
                             .arg(++serial)
                             .arg(QString::fromLatin1(goods))
                             .arg(price));
    }

    db::Connection& conn() { return account.connection(); }
    testing_support::AccountFixture account;
};

} // namespace

TEST_F(LinePrices, TheFourRulesForPurchaseAndSale)
{
    enum Side { Buy, Sell };
    // source is the rule handed over: 0 reference, 1 last price, 2 level price, any other cost. An
    // empty partner stands for a document on which none is chosen yet.
    struct Case {
        const char* name;
        Side side;
        int source;
        const char* partner;
        const char* goods;
        double expected;
    };
    // Rule 2 goes from level price to reference price to last price and stops at the first that is
    // not 0: S1 with G3 stops at 10, S1 with G2 goes on to 3.3, and G2 without a supplier ends at
    // 0. Rule 1 has no such fallback: G1 without a supplier gives 0 although its reference price
    // is 10.
    const Case cases[] = {
        {"reference price", Buy, 0, "S1", "G1", 10},
        {"reference price before a supplier is chosen", Buy, 0, "", "G1", 10},
        {"last price: the higher number of the latest day", Buy, 1, "S1", "G1", 9.8},
        {"last price of another supplier", Buy, 1, "S2", "G1", 7},
        {"last price: the higher number entered first", Buy, 1, "S2", "G3", 11},
        {"last price before a supplier is chosen", Buy, 1, "", "G1", 0},
        {"last price never bought", Buy, 1, "S2", "G2", 0},
        {"level price", Buy, 2, "S1", "G1", 12.5},
        {"level price 0 gives the reference price", Buy, 2, "S1", "G3", 10},
        {"level and reference price 0 give the last price", Buy, 2, "S1", "G2", 3.3},
        {"no level gives the reference price", Buy, 2, "S2", "G1", 10},
        {"a level the goods do not have is none", Buy, 2, "S9", "G1", 10},
        {"level rule before a supplier is chosen", Buy, 2, "", "G1", 10},
        {"level rule with nothing to find", Buy, 2, "", "G2", 0},
        {"cost price times CPriceX", Buy, 3, "S1", "G1", 12},
        {"any other rule is the cost rule", Buy, 9, "", "G2", 6},
        {"unknown goods", Buy, 0, "S1", "G404", 0},
        {"sales reference price", Sell, 0, "C1", "G1", 15},
        {"the client's last sale", Sell, 1, "C1", "G1", 14.5},
        {"another client's last sale", Sell, 1, "C2", "G1", 18},
        {"last sale before a client is chosen", Sell, 1, "", "G1", 0},
        {"client level price", Sell, 2, "C1", "G1", 16.5},
        {"client without a level", Sell, 2, "C2", "G1", 15},
        {"client level and reference 0 give the last sale", Sell, 2, "C1", "G2", 5.5},
        {"cost price times CPriceY", Sell, 3, "C1", "G1", 16},
        {"unknown goods by cost", Sell, 3, "C1", "G404", 0},
    };
    for (const Case& c : cases) {
        const QString partner = QString::fromLatin1(c.partner);
        const QString goods = QString::fromLatin1(c.goods);
        const double price = c.side == Buy ? GetDefaultBuyPrice(conn(), partner, goods, c.source)
                                           : GetDefaultSalePrice(conn(), partner, goods, c.source);
        // The comparison is exact, without a tolerance, so new cases need factors and costs whose
        // product is exact in a double, as 4 × 1.5 = 6. A failing case is named and the loop goes
        // on.
        EXPECT_EQ(price, c.expected) << c.name;
    }

    // Without a rule given, the account's option decides.
    common::PurchasePriceSource = 1;
    common::SalePriceSource = 2;
    // The two options differ so that each side proves it reads its own: buying by the sale option
    // would give 12.5 here, and selling by the purchase option 14.5.
    EXPECT_EQ(GetDefaultBuyPrice(conn(), QStringLiteral("S1"), QStringLiteral("G1")), 9.8);
    EXPECT_EQ(GetDefaultSalePrice(conn(), QStringLiteral("C1"), QStringLiteral("G1")), 16.5);
}

TEST_F(LinePrices, EachDocumentGetsItsProposal)
{
    // Level rule for buying, last sale for selling. The options must be set before the loop,
    // because GetDefaultPrices is given no rule of its own here.
    common::PurchasePriceSource = 2;
    common::SalePriceSource = 1;
    struct Case {
        LineDocumentRules document;
        const char* partner;
        const char* goods;
        DefaultPrices expected;
    };
    // Empty braces mean that nothing is proposed, which for LastPrice is not the same as 0: the
    // sale without a client has a last price of 0, the transfer has none. The first case shows
    // both sources at once: S2 has no level, so the line gets the reference price 10, while
    // LastPrice is 7 from R4. The transfer gets the sales reference price 15 whatever the sale
    // option says, and the material issue the cost 8 in both cost fields.
    const Case cases[] = {
        {kind::PurchaseOrder, "S2", "G1", {{10, 10}, 7, {}, {}}},
        {kind::Purchase, "S1", "G2", {{3.3, 3.3}, 3.3, {}, {}}},
        // The sales lines show the client's last sale.
        {kind::Sale, "C1", "G1", {{14.5, 14.5}, 14.5, {}, {}}},
        {kind::Sale, "", "G1", {{0, 0}, 0, {}, {}}},
        {kind::Transfer, "", "G1", {{{}, 15}, {}, {}, {}}},
        {kind::MaterialIssue, "", "G1", {{}, {}, 8, 8}},
        {kind::Stocktake, "", "G1", {}},
        {kind::Other, "S1", "G1", {}},
    };
    for (const Case& c : cases) {
        const DefaultPrices prices =
            GetDefaultPrices(conn(), c.document, QString::fromLatin1(c.partner), QString::fromLatin1(c.goods));
        // The distance from the start of the array is the index of the case. This works only while
        // c is a reference; a copy would have an unrelated address.
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(prices.line.OrigPrice, c.expected.line.OrigPrice);
        EXPECT_EQ(prices.line.Price, c.expected.line.Price);
        EXPECT_EQ(prices.LastPrice, c.expected.LastPrice);
        EXPECT_EQ(prices.CPrice, c.expected.CPrice);
        EXPECT_EQ(prices.CKPrice, c.expected.CKPrice);
    }
}

TEST_F(LinePrices, TheGoodsUnitsAndRulesOfTheArithmetic)
{
    const std::optional<GoodsUnits> units = ReadGoodsUnits(conn(), QStringLiteral("G1"));
    ASSERT_TRUE(units);
    // The order is fixed: base unit, small unit, big unit.
    EXPECT_EQ(unitChoices(*units), QStringList({"个", "支", "箱"}));
    EXPECT_EQ(units->SmallUnitQty, 12);
    EXPECT_EQ(units->BigUnitQty, 24);
    EXPECT_EQ(units->SUBRefPrice, 0.5);
    EXPECT_EQ(units->SUSRefPrice, 0.6);
    EXPECT_EQ(units->BUBRefPrice, 90);
    EXPECT_EQ(units->BUSRefPrice, 100);
    EXPECT_FALSE(ReadGoodsUnits(conn(), QStringLiteral("G404")));

    // The rules join what the kind of document asks for with what the goods allow, so the same
    // variable is filled anew for each pair.
    LineRules rules = ReadLineRules(conn(), kind::PurchaseOrder, QStringLiteral("G1"));
    EXPECT_EQ(rules.document, kind::PurchaseOrder);
    EXPECT_TRUE(rules.discountable);
    EXPECT_EQ(rules.maxBuyPrice, 11);
    ASSERT_TRUE(rules.units);
    EXPECT_EQ(rules.units->BigUnit, QStringLiteral("箱"));

    rules = ReadLineRules(conn(), kind::Purchase, QStringLiteral("G2"));
    EXPECT_EQ(rules.document, kind::Purchase);
    EXPECT_FALSE(rules.discountable);
    EXPECT_EQ(rules.maxBuyPrice, 0);   // only the purchase order checks it

    // A purchase order line of G1 typed above 11 warns.
    LineFigures line = goodsLine();
    line.setHas(LineField::BuyAmount);
    line.Quantity = 1;
    line.UnitRate = 1;
    // Read again because rules still holds those of the purchase of G2, whose maximum is 0.
    rules = ReadLineRules(conn(), kind::PurchaseOrder, QStringLiteral("G1"));
    const LineEdit edit = applyEdit(line, LineField::Price, 11.5, rules);
    // Must stop the test on failure, since the next line indexes the first message. 11.5 is above
    // the 11 of G1, which gives exactly one message.
    ASSERT_EQ(edit.messages.size(), 1);
    EXPECT_EQ(edit.messages[0].text, QStringLiteral("价格大于最高进价,最高进价为：11"));
}

// A line's fill reads the goods once with the columns of its rules and
// prices: the proposals and rules made from that row are those the reads
// make, under every rule; a line that shows no last price goes without it.
TEST_F(LinePrices, TheGoodsRowReadWithTheLineGivesWhatTheReadsGive)
{
    // Reads the columns the rules need in one statement. Unknown goods give a result without a
    // row, which the last two checks rely on.
    const auto row = [&](const char* goods) {
        db::Parameters p;
        p.set(QStringLiteral("GoodsNo"), QString::fromLatin1(goods));
        return *db::query(conn(), QStringLiteral("Select ") + GoodsRuleColumns + QStringLiteral(" From JBGoods Where GoodsNo=:GoodsNo"),
                          &p);
    };
    for (int source : {0, 1, 2, 3}) {
        common::PurchasePriceSource = source;
        common::SalePriceSource = source;
        for (const LineDocumentRules& document : {kind::PurchaseOrder, kind::Sale, kind::Transfer, kind::MaterialIssue})
            for (const char* goods : {"G1", "G2", "G3"}) {
                // The partner must belong to the side of the document: a supplier's number would
                // find no client's level or sale.
                const QString partner = document.priceSide == PriceSide::Sale ? QStringLiteral("C1") : QStringLiteral("S1");
                const QString goodsNo = QString::fromLatin1(goods);
                SCOPED_TRACE(QStringLiteral("rule %1, goods %2, side %3").arg(source).arg(goodsNo).arg(int(document.priceSide)).toStdString());
                const db::Result read = row(goods);
                const std::optional<GoodsPrices> known = GoodsPricesOf(read);
                // The options below carry a pointer into known, so it must hold a value and
                // outlive both calls.
                ASSERT_TRUE(known);
                const DefaultPrices expected = GetDefaultPrices(conn(), document, partner, goodsNo);
                for (bool withLastPrice : {true, false}) {
                    const DefaultPrices held =
                        GetDefaultPrices(conn(), document, partner, goodsNo, {.known = &*known, .withLastPrice = withLastPrice});
                    EXPECT_EQ(held.line.OrigPrice, expected.line.OrigPrice);
                    EXPECT_EQ(held.line.Price, expected.line.Price);
                    // Leaving out the last price empties this field alone. The line's own price
                    // must stay even where the rule takes it from the last price: under rule 1 a
                    // purchase order of G1 from S1 still proposes 9.8.
                    EXPECT_EQ(held.LastPrice, withLastPrice ? expected.LastPrice : std::nullopt);
                    EXPECT_EQ(held.CPrice, expected.CPrice);
                    EXPECT_EQ(held.CKPrice, expected.CKPrice);
                }
            }
    }
    for (const char* goods : {"G1", "G2"})
        for (const LineDocumentRules& document : {kind::PurchaseOrder, kind::Purchase}) {
            const LineRules held = LineRulesOf(document, row(goods));
            const LineRules expected = ReadLineRules(conn(), document, QString::fromLatin1(goods));
            EXPECT_EQ(held.document, expected.document);
            EXPECT_EQ(held.discountable, expected.discountable) << goods;
            EXPECT_EQ(held.maxBuyPrice, expected.maxBuyPrice) << goods;
            // Compared before the units are dereferenced below.
            ASSERT_EQ(held.units.has_value(), expected.units.has_value());
            EXPECT_EQ(held.units->BigUnit, expected.units->BigUnit);
            EXPECT_EQ(held.units->BigUnitQty, expected.units->BigUnitQty);
            EXPECT_EQ(held.units->SUBRefPrice, expected.units->SUBRefPrice);
        }
    EXPECT_FALSE(GoodsPricesOf(row("G404")));
    // Without a row the prices are empty as a whole, whereas the rules still come back, only
    // without units.
    EXPECT_FALSE(LineRulesOf(kind::Purchase, row("G404")).units);
}
