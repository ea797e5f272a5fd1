// The arithmetic of a document line: what each typed field recomputes, the
// refusals and warnings, the unit conversions and the unit choice. Every
// figure is compared exactly: nothing is rounded.

#include "framework/documents/lines/LineArithmetic.h"
#include "framework/documents/tests/LineKinds.h"
#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <variant>
#include <vector>

using namespace framework;
using F = LineField;

namespace framework {

// Lives in namespace framework because googletest finds a PrintTo overload by argument-dependent
// lookup. A failed comparison then prints the row as name=value pairs instead of raw bytes.
void PrintTo(const LineFigures& line, std::ostream* os)
{
    for (int i = 0; i < LineFieldCount; ++i) {
        const auto field = static_cast<LineField>(i);
        // A column the line does not have is left out, which keeps it apart from a column that is
        // present and holds 0.
        if (!line.has(field))
            continue;
        *os << lineColumnName(field).toStdString() << '=';
        // Unit and MixUnit hold text, so they are read from their own members. The rest go through
        // number(), printed with 17 significant digits: enough to tell apart two doubles that
        // differ only in the last bit, which an exact comparison can fail on.
        if (field == LineField::Unit)
            *os << line.Unit.toStdString();
        else if (field == LineField::MixUnit)
            *os << line.MixUnit.toStdString();
        else
            *os << QString::number(line.number(field), 'g', 17).toStdString();
        *os << ' ';
    }
}

void PrintTo(const LineMessage& message, std::ostream* os)
{
    *os << (message.kind == LineMessage::Kind::Error ? "error " : "info ") << message.text.toStdString();
}

} // namespace framework

namespace {

// A column and its value: a number, or the text of Unit and MixUnit.
struct Set {
    LineField field;
    // The literal picks the alternative: 80.0 is stored as a double, "个" as a pointer to its text.
    // Numbers are written with a decimal point because int to double counts as a narrowing
    // conversion, which the variant's converting constructor rejects under the current standard.
    std::variant<double, const char*> value;
};

// Works on its own copy of the line, so one base line can serve many cases. The sets are applied
// in order; if a field is listed twice, the later value wins.
LineFigures with(LineFigures line, const std::vector<Set>& sets)
{
    for (const Set& set : sets) {
        // Marks the column as present before its value is stored, so a set of 0.0 means a column
        // that exists and is zero, not a missing one.
        line.setHas(set.field);
        // get_if yields null when the variant holds a number. Text given for a field other than
        // Unit lands in MixUnit, so text may only be paired with those two fields.
        if (const auto* text = std::get_if<const char*>(&set.value)) {
            (set.field == F::Unit ? line.Unit : line.MixUnit) = QString::fromUtf8(*text);
        } else {
            // Cannot throw: the variant has two alternatives, and the text one was handled above.
            line.setNumber(set.field, std::get<double>(set.value));
        }
    }
    return line;
}

// Goods with a base unit 个, a small unit 支 (12 in one 个) and a big unit 箱
// (24 个 in one); one 支 is proposed at 0.5 bought and 0.6 sold, one 箱 at 90
// and 100.
GoodsUnits goodsUnits()
{
    // The two factors run in opposite directions: 12 small units make one base unit, but 24 base
    // units make one big unit. The unit rate, units per base unit, is therefore 12 for 支 and 1/24
    // for 箱.
    return {QStringLiteral("个"), QStringLiteral("支"), QStringLiteral("箱"), 12, 24, 0.5, 0.6, 90, 100};
}

// Sets only the document's rules and the units. The discount permission and the highest purchase
// price keep their defaults until a test changes them.
LineRules rulesOf(const LineDocumentRules& document)
{
    LineRules rules;
    rules.document = document;
    rules.units = goodsUnits();
    return rules;
}

// A purchase line: 10 个 listed at 5, paid 4 (80%), tax 25%.
LineFigures purchaseLine()
{
    // The figures agree with each other: 10 × 4 = 40 net, 25% of 40 = 10 tax, 40 + 10 = 50 in
    // total, and 4 / 5 = 80%. Keep them consistent when changing one, since the cases list only
    // the columns an edit moves. With a unit rate of 1, unit quantity and unit price equal
    // quantity and price.
    return with(goodsLine(), {{F::BuyAmount, 40.0},
                              {F::Quantity, 10.0},
                              {F::Unit, "个"},
                              {F::UnitRate, 1.0},
                              {F::UnitQuantity, 10.0},
                              {F::MixUnit, "10个"},
                              {F::OrigPrice, 5.0},
                              {F::Price, 4.0},
                              {F::UnitPrice, 4.0},
                              {F::Discount, 80.0},
                              {F::TaxRate, 25.0},
                              {F::TaxAmount, 10.0},
                              {F::Amount, 50.0}});
}

// The same figures on a sales line.
LineFigures saleLine()
{
    // Swaps the net amount column: the sales line carries the 40 in SaleAmount and has no
    // BuyAmount at all, so the purchase amount cannot take part in a sales case.
    LineFigures line = purchaseLine();
    line.setHas(F::BuyAmount, false);
    // Presence and value are stored separately, so the number is cleared as well and no 40 stays
    // behind the removed column.
    line.BuyAmount = 0;
    return with(line, {{F::SaleAmount, 40.0}});
}

} // namespace

// Runs each table row through applyEdit: a starting line, the field typed into and the value
// typed. The row names only the columns expected to differ afterwards, and the check on the whole
// line covers the rest.
TEST(LineArithmetic, EachTypedFieldRecomputesItsRow)
{
    const QString notDiscountable = linemessages::NotDiscountable;
    struct Case {
        const char* name;
        LineDocumentRules document;
        LineFigures before;
        LineField field;
        double typed;
        std::vector<Set> after;   // every column that changes, the typed one included
        // This member and those below have defaults, so a plain row can stop after its changed
        // columns. The rows are positional: one that sets maxBuyPrice must also spell out
        // messages, refused and discountable.
        std::vector<LineMessage> messages = {};
        bool refused = false;
        bool discountable = true;
        double maxBuyPrice = 0;
    };
    const LineMessage zeroQuantity{LineMessage::Kind::Error, linemessages::ZeroQuantity};
    // The purchase line at its full list price: 10 × 5 = 50 net, 12.5 tax, 62.5 in total. Typing
    // discount 80 must bring it back to the figures of purchaseLine().
    const LineFigures undiscounted = with(purchaseLine(), {{F::Discount, 100.0},
                                                           {F::Price, 5.0},
                                                           {F::UnitPrice, 5.0},
                                                           {F::BuyAmount, 50.0},
                                                           {F::TaxAmount, 12.5},
                                                           {F::Amount, 62.5}});
    // With no tax the total equals the net amount of 40; typing 25% must restore 10 and 50.
    const LineFigures untaxed = with(purchaseLine(), {{F::TaxRate, 0.0}, {F::TaxAmount, 0.0}, {F::Amount, 40.0}});
    // The same goods counted in 支: 10 × 12 = 120 units at 4 / 12 each. Quantity, Price and the
    // amounts still refer to the base unit, so they do not change.
    const LineFigures smallUnit = with(purchaseLine(), {{F::Unit, "支"}, {F::UnitRate, 12.0},
                                                        {F::UnitQuantity, 120.0}, {F::UnitPrice, 4.0 / 12},
                                                        {F::MixUnit, "120支"}});
    // Unit price is price divided by the rate, and quantity is unit quantity divided by the rate.
    // A rate of 0 leaves neither with a result, and the cases expect a refusal without a message.
    const LineFigures noUnitFactor = with(purchaseLine(), {{F::UnitRate, 0.0}});
    // Adds the counted quantity as a column that is present and 0. In the stocktake's unit
    // quantity case it is this column that receives 24 / 12 = 2, while Quantity and the amounts
    // stay as they were.
    const LineFigures nothingCounted = with(purchaseLine(), {{F::RealQuantity, 0.0}});
    // The cost price of 3 differs from the price of 4 on purpose of the stock-in cases: there the
    // cost follows the price, so quantity 2 gives cost 4 and 8, while a purchase keeps 3 and gives
    // 6.
    const LineFigures costed = with(purchaseLine(), {{F::CKPrice, 3.0}, {F::CKAmount, 30.0}});
    // Carries both net amount columns, so an edit has to write the same net figure to each of
    // them.
    const LineFigures bothAmounts = with(purchaseLine(), {{F::SaleAmount, 40.0}});
    // The payment total is the settled part plus a signed adjustment: 100 + (-5) = 95.
    const LineFigures payment = with(paymentLine(), {{F::NowCollated, 100.0}, {F::Adjust, -5.0}, {F::Amount, 95.0}});

    // The typed field decides the direction of the calculation. Amount 125 works backwards: 125 /
    // 1.25 = 100 net, 100 / 10 = price 10, and the discount stays 80. BuyAmount 30 gives price 3
    // and does move the discount, to 3 / 5 = 60. UnitPrice 0.5 in 支 gives 0.5 × 12 = price 6,
    // discount 120. A refused row changes nothing but the typed column, which keeps what was
    // typed.
    const Case cases[] = {
        {"a discount prices the line from its list price", kind::Purchase, undiscounted, F::Discount, 80,
         {{F::Discount, 80.0}, {F::Price, 4.0}, {F::UnitPrice, 4.0}, {F::BuyAmount, 40.0}, {F::TaxAmount, 10.0},
          {F::Amount, 50.0}}},
        {"the amount with tax gives the net amount and the price; the discount stays", kind::Purchase,
         purchaseLine(), F::Amount, 125,
         {{F::Amount, 125.0}, {F::Price, 10.0}, {F::UnitPrice, 10.0}, {F::BuyAmount, 100.0}, {F::TaxAmount, 25.0}}},
        {"the tax amount gives the rate and the total", kind::Purchase, purchaseLine(), F::TaxAmount, 8,
         {{F::TaxAmount, 8.0}, {F::TaxRate, 20.0}, {F::Amount, 48.0}}},
        {"a zero net amount leaves rate and total", kind::Purchase, with(purchaseLine(), {{F::BuyAmount, 0.0}}),
         F::TaxAmount, 8, {{F::TaxAmount, 8.0}}},
        {"a tax rate recomputes tax and total", kind::Purchase, untaxed, F::TaxRate, 25,
         {{F::TaxRate, 25.0}, {F::TaxAmount, 10.0}, {F::Amount, 50.0}}},
        {"discount 0 keeps the price and shows 100", kind::Purchase, purchaseLine(), F::Discount, 0,
         {{F::Discount, 100.0}}},
        {"the list price alone recomputes nothing", kind::Purchase, purchaseLine(), F::OrigPrice, 8,
         {{F::OrigPrice, 8.0}}},
        {"a price gives the discount, the amounts and the unit price", kind::Purchase, purchaseLine(), F::Price,
         2.5, {{F::Price, 2.5}, {F::Discount, 50.0}, {F::UnitPrice, 2.5}, {F::BuyAmount, 25.0}, {F::TaxAmount, 6.25},
               {F::Amount, 31.25}}},
        {"a price without a list price is no discount", kind::Purchase,
         with(purchaseLine(), {{F::OrigPrice, 0.0}}), F::Price, 2.5,
         {{F::Price, 2.5}, {F::Discount, 100.0}, {F::UnitPrice, 2.5}, {F::BuyAmount, 25.0}, {F::TaxAmount, 6.25},
          {F::Amount, 31.25}}},
        {"a unit price in the small unit gives the base price", kind::Purchase, smallUnit, F::UnitPrice, 0.5,
         {{F::UnitPrice, 0.5}, {F::Price, 6.0}, {F::Discount, 120.0}, {F::BuyAmount, 60.0}, {F::TaxAmount, 15.0},
          {F::Amount, 75.0}}},
        {"a quantity recomputes amounts and the unit quantity", kind::Purchase, smallUnit, F::Quantity, 2,
         {{F::Quantity, 2.0}, {F::UnitQuantity, 24.0}, {F::MixUnit, "24支"}, {F::BuyAmount, 8.0},
          {F::TaxAmount, 2.0}, {F::Amount, 10.0}}},
        {"a quantity in the big unit", kind::Purchase, with(purchaseLine(), {{F::Unit, "箱"}}), F::Quantity,
         12, {{F::Quantity, 12.0}, {F::UnitRate, 1.0 / 24}, {F::UnitQuantity, 0.5}, {F::MixUnit, "0.5箱"},
              {F::BuyAmount, 48.0}, {F::TaxAmount, 12.0}, {F::Amount, 60.0}}},
        {"a unit quantity shows at most 15 significant digits", kind::Purchase,
         with(purchaseLine(), {{F::Unit, "箱"}}), F::Quantity, 8,
         {{F::Quantity, 8.0}, {F::UnitRate, 1.0 / 24}, {F::UnitQuantity, 8.0 / 24}, {F::MixUnit, "0.333333333333333箱"},
          {F::BuyAmount, 32.0}, {F::TaxAmount, 8.0}, {F::Amount, 40.0}}},
        {"a unit that is none of the goods' converts nothing", kind::Purchase,
         with(purchaseLine(), {{F::Unit, "Box"}}), F::Quantity, 2,
         {{F::Quantity, 2.0}, {F::BuyAmount, 8.0}, {F::TaxAmount, 2.0}, {F::Amount, 10.0}}},
        {"a unit quantity gives the quantity back", kind::Purchase, smallUnit, F::UnitQuantity, 24,
         {{F::UnitQuantity, 24.0}, {F::Quantity, 2.0}, {F::MixUnit, "24支"}, {F::BuyAmount, 8.0},
          {F::TaxAmount, 2.0}, {F::Amount, 10.0}}},
        {"a quantity recomputes the cost amount", kind::Purchase, costed, F::Quantity, 2,
         {{F::Quantity, 2.0}, {F::UnitQuantity, 2.0}, {F::MixUnit, "2个"}, {F::BuyAmount, 8.0}, {F::TaxAmount, 2.0},
          {F::Amount, 10.0}, {F::CKAmount, 6.0}}},
        {"a typed cost price recomputes the cost amount", kind::Purchase, costed, F::CKPrice, 2.5,
         {{F::CKPrice, 2.5}, {F::CKAmount, 25.0}}},
        {"a stock-in line is worth its price: a quantity", kind::StockIn, costed, F::Quantity, 2,
         {{F::Quantity, 2.0}, {F::UnitQuantity, 2.0}, {F::MixUnit, "2个"}, {F::BuyAmount, 8.0}, {F::TaxAmount, 2.0},
          {F::Amount, 10.0}, {F::CKPrice, 4.0}, {F::CKAmount, 8.0}}},
        {"a stock-in line is worth its price: a price", kind::StockIn, costed, F::Price, 2.5,
         {{F::Price, 2.5}, {F::Discount, 50.0}, {F::UnitPrice, 2.5}, {F::BuyAmount, 25.0}, {F::TaxAmount, 6.25},
          {F::Amount, 31.25}, {F::CKPrice, 2.5}, {F::CKAmount, 25.0}}},
        {"a stock-in line is worth its price: an amount without tax", kind::StockIn, costed, F::BuyAmount, 30,
         {{F::BuyAmount, 30.0}, {F::Price, 3.0}, {F::Discount, 60.0}, {F::UnitPrice, 3.0}, {F::TaxAmount, 7.5},
          {F::Amount, 37.5}, {F::CKPrice, 3.0}, {F::CKAmount, 30.0}}},
        {"a stock-in line is worth its price: a typed cost price gives way to it", kind::StockIn, costed, F::CKPrice,
         2.5, {{F::CKPrice, 4.0}, {F::CKAmount, 40.0}}},
        {"quantity 0 is refused and stays typed", kind::Purchase, purchaseLine(), F::Quantity, 0,
         {{F::Quantity, 0.0}}, {zeroQuantity}, true},
        {"the stocktake accepts quantity 0", kind::Stocktake, nothingCounted, F::Quantity, 0,
         {{F::Quantity, 0.0}, {F::UnitQuantity, 0.0}, {F::MixUnit, "0个"}, {F::BuyAmount, 0.0}, {F::TaxAmount, 0.0},
          {F::Amount, 0.0}}},
        {"a stocktake unit quantity is the counted quantity", kind::Stocktake,
         with(smallUnit, {{F::RealQuantity, 0.0}}), F::UnitQuantity, 24,
         {{F::UnitQuantity, 24.0}, {F::RealQuantity, 2.0}, {F::MixUnit, "24支"}}},
        {"an amount without tax on quantity 0 is refused", kind::Purchase,
         with(purchaseLine(), {{F::Quantity, 0.0}}), F::BuyAmount, 40, {{F::BuyAmount, 40.0}}, {zeroQuantity}, true},
        {"an amount without tax gives price, discount, tax and total", kind::Purchase, purchaseLine(),
         F::BuyAmount, 30,
         {{F::BuyAmount, 30.0}, {F::Price, 3.0}, {F::Discount, 60.0}, {F::UnitPrice, 3.0}, {F::TaxAmount, 7.5},
          {F::Amount, 37.5}}},
        {"after a rate change the sales amount recomputes price and tax", kind::Sale,
         with(saleLine(), {{F::TaxRate, 10.0}, {F::TaxAmount, 4.0}, {F::Amount, 44.0}}), F::SaleAmount, 60,
         {{F::SaleAmount, 60.0}, {F::Price, 6.0}, {F::Discount, 120.0}, {F::UnitPrice, 6.0}, {F::TaxAmount, 6.0},
          {F::Amount, 66.0}}},
        {"a tax rate on a sales line", kind::Sale, saleLine(), F::TaxRate, 10,
         {{F::TaxRate, 10.0}, {F::TaxAmount, 4.0}, {F::Amount, 44.0}}},
        {"a line with both net amounts gets both", kind::Purchase, bothAmounts, F::Amount, 125,
         {{F::Amount, 125.0}, {F::Price, 10.0}, {F::UnitPrice, 10.0}, {F::BuyAmount, 100.0}, {F::SaleAmount, 100.0},
          {F::TaxAmount, 25.0}}},
        {"an amount with a rate of -100 is refused", kind::Purchase, with(purchaseLine(), {{F::TaxRate, -100.0}}),
         F::Amount, 125, {{F::Amount, 125.0}}, {{LineMessage::Kind::Error, linemessages::NegativeTax}}, true},
        {"an amount with tax on quantity 0 is refused", kind::Purchase,
         with(purchaseLine(), {{F::Quantity, 0.0}}), F::Amount, 125, {{F::Amount, 125.0}}, {zeroQuantity}, true},
        {"a price on a line without a unit factor is refused", kind::Purchase, noUnitFactor, F::Price, 2.5,
         {{F::Price, 2.5}}, {}, true},
        {"a unit quantity on a line without a unit factor is refused", kind::Purchase, noUnitFactor,
         F::UnitQuantity, 24, {{F::UnitQuantity, 24.0}}, {}, true},
        {"a price that overflows the amounts is refused", kind::Purchase, purchaseLine(), F::Price,
         std::numeric_limits<double>::max(), {{F::Price, std::numeric_limits<double>::max()}}, {}, true},
        {"goods that may not be discounted keep 100", kind::Purchase, purchaseLine(), F::Discount, 90,
         {{F::Discount, 100.0}, {F::Price, 5.0}, {F::UnitPrice, 5.0}, {F::BuyAmount, 50.0}, {F::TaxAmount, 12.5},
          {F::Amount, 62.5}},
         {{LineMessage::Kind::Info, notDiscountable}}, false, false},
        {"the purchase order warns above the highest purchase price and keeps it", kind::PurchaseOrder,
         purchaseLine(), F::Price, 12.5,
         {{F::Price, 12.5}, {F::Discount, 250.0}, {F::UnitPrice, 12.5}, {F::BuyAmount, 125.0},
          {F::TaxAmount, 31.25}, {F::Amount, 156.25}},
         {{LineMessage::Kind::Info, linemessages::AboveMaxBuyPrice + QStringLiteral("12.25")}}, false, true, 12.25},
        {"other purchase documents do not warn", kind::Purchase, purchaseLine(), F::Price, 12.5,
         {{F::Price, 12.5}, {F::Discount, 250.0}, {F::UnitPrice, 12.5}, {F::BuyAmount, 125.0},
          {F::TaxAmount, 31.25}, {F::Amount, 156.25}},
         {}, false, true, 12.25},
        {"a payment line adds the settled part and the adjustment", kind::Other, payment, F::NowCollated, 80,
         {{F::NowCollated, 80.0}, {F::Amount, 75.0}}},
        {"a payment adjustment", kind::Other, payment, F::Adjust, 3, {{F::Adjust, 3.0}, {F::Amount, 103.0}}},
    };
    for (const Case& c : cases) {
        // Adds the case name to each failure in this pass, since the checks below sit on the same
        // lines for the whole table.
        SCOPED_TRACE(c.name);
        // Built anew for each case, so a discount ban or price limit set for one row does not
        // reach the next.
        LineRules rules = rulesOf(c.document);
        rules.discountable = c.discountable;
        rules.maxBuyPrice = c.maxBuyPrice;
        // The typed value is passed beside the line, not stored in it: c.before still holds the
        // figures from before the edit and is used again below.
        const LineEdit edit = applyEdit(c.before, c.field, c.typed, rules);
        // The expectation is the starting line plus the listed changes, so an unlisted column that
        // moves fails the case too.
        EXPECT_EQ(edit.after, with(c.before, c.after));
        EXPECT_EQ(edit.messages, QList<LineMessage>(c.messages.begin(), c.messages.end()));
        // Checked apart from the messages, because neither implies the other: an overflowing price
        // is refused with no message, and the warning about the highest purchase price comes with
        // an edit that is accepted.
        EXPECT_EQ(edit.refused, c.refused);
    }
}

// Choosing a unit keeps Quantity, converts the rate and the unit quantity, then prices the line
// from the unit's reference price. For 2 个 changed to 支 on a purchase: 24 支 at 0.5, price 0.5 × 12
// = 6, net 12, tax 3, total 15.
TEST(LineArithmetic, AChosenUnitTakesItsRateQuantityAndReferencePrice)
{
    struct Case {
        const char* name;
        LineDocumentRules document;
        LineFigures before;
        const char* unit;
        std::vector<Set> after;
    };
    const LineFigures two = with(purchaseLine(), {{F::Quantity, 2.0}, {F::UnitQuantity, 2.0}, {F::MixUnit, "2个"},
                                                  {F::BuyAmount, 8.0}, {F::TaxAmount, 2.0}, {F::Amount, 10.0}});
    // Twelve base units are half a 箱, and 0.5 is exact in binary, so the unit quantity can be
    // compared without rounding doubts.
    const LineFigures twelve = with(purchaseLine(), {{F::Quantity, 12.0}, {F::UnitQuantity, 12.0},
                                                     {F::MixUnit, "12个"}, {F::BuyAmount, 48.0},
                                                     {F::TaxAmount, 12.0}, {F::Amount, 60.0}});
    const LineFigures twoSold = with(saleLine(), {{F::Quantity, 2.0}, {F::UnitQuantity, 2.0}, {F::MixUnit, "2个"},
                                                  {F::SaleAmount, 8.0}, {F::TaxAmount, 2.0}, {F::Amount, 10.0}});
    // 0.1 has no exact binary form, and 0.1 × 12 / 12 need not return the same double. Quantity is
    // missing from this case's changes, so it must come through untouched instead of being derived
    // again from the unit quantity.
    const LineFigures tenth = with(purchaseLine(), {{F::Quantity, 0.1}, {F::UnitQuantity, 0.1}, {F::MixUnit, "0.1个"},
                                                    {F::BuyAmount, 0.4}, {F::TaxAmount, 0.1}, {F::Amount, 0.5}});
    // Written as a multiplication by the rate, since 90 / 24 could differ in the last bit and the
    // comparison is exact. The value is about 3.75 for one base unit, a discount of 75 on the list
    // price of 5.
    const double bigPrice = 90 * (1.0 / 24);
    // The state that choosing 支 would give at an unchanged price of 4, used to test the way back
    // and the choices that convert nothing.
    const LineFigures inSmallUnits = with(two, {{F::Unit, "支"}, {F::UnitRate, 12.0}, {F::UnitQuantity, 24.0},
                                                {F::MixUnit, "24支"}, {F::UnitPrice, 4.0 / 12}});
    // The document decides the reference price: for 支 a purchase takes 0.5 and a sale 0.6, but the
    // transfer takes the line's own price, so one 箱 costs 4 and the base price falls to 4 / 24. An
    // empty or unknown unit changes the Unit text alone and leaves rate, quantities and prices as
    // they were.
    const Case cases[] = {
        {"the small unit on a purchase takes its purchase price", kind::Purchase, two, "支",
         {{F::Unit, "支"}, {F::UnitRate, 12.0}, {F::UnitQuantity, 24.0}, {F::MixUnit, "24支"}, {F::UnitPrice, 0.5},
          {F::Price, 6.0}, {F::Discount, 120.0}, {F::BuyAmount, 12.0}, {F::TaxAmount, 3.0}, {F::Amount, 15.0}}},
        {"a unit change keeps a quantity its rate cannot give back exactly", kind::Purchase, tenth, "支",
         {{F::Unit, "支"}, {F::UnitRate, 12.0}, {F::UnitQuantity, 12 * 0.1}, {F::MixUnit, "1.2支"}, {F::UnitPrice, 0.5},
          {F::Price, 6.0}, {F::Discount, 120.0}, {F::BuyAmount, 0.1 * 6}, {F::TaxAmount, 0.1 * 6 * 0.25},
          {F::Amount, 0.1 * 6 * 1.25}}},
        {"the small unit on a sale takes its sales price", kind::Sale, twoSold, "支",
         {{F::Unit, "支"}, {F::UnitRate, 12.0}, {F::UnitQuantity, 24.0}, {F::MixUnit, "24支"}, {F::UnitPrice, 0.6},
          {F::Price, 0.6 * 12}, {F::Discount, 0.6 * 12 / 5 * 100}, {F::SaleAmount, 2 * (0.6 * 12)},
          {F::TaxAmount, 2 * (0.6 * 12) * 0.25}, {F::Amount, 2 * (0.6 * 12) * 1.25}}},
        {"the big unit keeps the quantity", kind::Purchase, twelve, "箱",
         {{F::Unit, "箱"}, {F::UnitRate, 1.0 / 24}, {F::UnitQuantity, 0.5}, {F::MixUnit, "0.5箱"}, {F::UnitPrice, 90.0},
          {F::Price, bigPrice}, {F::Discount, bigPrice / 5 * 100}, {F::BuyAmount, 12 * bigPrice},
          {F::TaxAmount, 12 * bigPrice * 0.25}, {F::Amount, 12 * bigPrice * 1.25}}},
        {"elsewhere one unit is priced at the line's price", kind::Transfer, twelve, "箱",
         {{F::Unit, "箱"}, {F::UnitRate, 1.0 / 24}, {F::UnitQuantity, 0.5}, {F::MixUnit, "0.5箱"},
          {F::UnitPrice, 4.0}, {F::Price, 4.0 / 24}, {F::Discount, 4.0 / 24 / 5 * 100}, {F::BuyAmount, 12 * (4.0 / 24)},
          {F::TaxAmount, 12 * (4.0 / 24) * 0.25}, {F::Amount, 12 * (4.0 / 24) * 1.25}}},
        {"back to the base unit", kind::Purchase, inSmallUnits, "个",
         {{F::Unit, "个"}, {F::UnitRate, 1.0}, {F::UnitQuantity, 2.0}, {F::MixUnit, "2个"}, {F::UnitPrice, 4.0}}},
        {"no unit chosen leaves the figures", kind::Purchase, inSmallUnits, "", {{F::Unit, ""}}},
        {"a unit that is none of the goods'", kind::Purchase, two, "kg", {{F::Unit, "kg"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table holds the units as UTF-8 bytes, so they are decoded as such before they are
        // matched against the goods' units.
        const LineEdit edit = applyUnitChoice(c.before, QString::fromUtf8(c.unit), rulesOf(c.document));
        EXPECT_EQ(edit.after, with(c.before, c.after));
        // None of these choices may produce a message, not even the unit the goods do not have.
        EXPECT_TRUE(edit.messages.isEmpty());
    }

    // Goods without a big-unit quantity: the big unit converts nothing.
    LineRules noBigQty = rulesOf(kind::Purchase);
    // The units are optional; the arrow is valid here because rulesOf() has filled them. With a
    // quantity of 0, the rate 1 / BigUnitQty has no value.
    noBigQty.units->BigUnitQty = 0;
    // The chosen text is still stored, while rate 1 and unit quantity 12 stay from the old unit.
    EXPECT_EQ(applyUnitChoice(twelve, QStringLiteral("箱"), noBigQty).after, with(twelve, {{F::Unit, "箱"}}));
    EXPECT_EQ(convertUnit(with(twelve, {{F::Unit, "箱"}}), noBigQty.units), with(twelve, {{F::Unit, "箱"}}));
    // A line whose goods have no units at all comes back unchanged as well.
    EXPECT_EQ(convertUnit(with(twelve, {{F::Unit, "箱"}}), std::nullopt), with(twelve, {{F::Unit, "箱"}}));
    // Units compare as exact text.
    const GoodsUnits latin{QStringLiteral("pcs"), QString(), QStringLiteral("BOX"), 0, 24};
    // "box" differs from "BOX" only in case, and that is enough for no unit to match.
    const LineFigures inBoxes = with(twelve, {{F::Unit, "box"}});
    EXPECT_EQ(convertUnit(inBoxes, latin), inBoxes);
    // The exact spelling does match, and 12 base units at 24 to the box give 0.5.
    EXPECT_EQ(convertUnit(with(twelve, {{F::Unit, "BOX"}}), latin).UnitQuantity, 0.5);
    EXPECT_EQ(unitChoices(goodsUnits()), QStringList({"个", "支", "箱"}));
    // An empty unit name is left out of the choices, and the remaining ones keep the order base,
    // small, big.
    EXPECT_EQ(unitChoices({QStringLiteral("个"), QString(), QStringLiteral("箱")}), QStringList({"个", "箱"}));
}

TEST(LineArithmetic, ProposedPricesRunThePriceRows)
{
    // One 个 that has no prices yet but still carries the 25% tax rate from purchaseLine(), so a
    // proposed price must also produce tax.
    LineFigures blank = with(purchaseLine(), {{F::OrigPrice, 0.0}, {F::Price, 0.0}, {F::UnitPrice, 0.0},
                                              {F::Discount, 100.0}, {F::Quantity, 1.0}, {F::UnitQuantity, 1.0},
                                              {F::MixUnit, "1个"}, {F::BuyAmount, 0.0}, {F::TaxAmount, 0.0},
                                              {F::Amount, 0.0}});
    LineEdit edit = applyProposedPrices(blank, {12.5, 12.5}, rulesOf(kind::Purchase));
    // Both proposals are 12.5, so the discount stays 100 and is not listed. Tax is 12.5 × 0.25 =
    // 3.125 and the total 15.625, both exact in binary.
    EXPECT_EQ(edit.after, with(blank, {{F::OrigPrice, 12.5}, {F::Price, 12.5}, {F::UnitPrice, 12.5},
                                       {F::BuyAmount, 12.5}, {F::TaxAmount, 3.125}, {F::Amount, 15.625}}));
    EXPECT_TRUE(edit.messages.isEmpty());

    // On the purchase order a price above the highest purchase price warns once.
    LineRules order = rulesOf(kind::PurchaseOrder);
    // Below the proposed 12.5, so the proposal goes over the limit.
    order.maxBuyPrice = 10;
    edit = applyProposedPrices(blank, {12.5, 12.5}, order);
    // The warning does not lower or reject the price.
    EXPECT_EQ(edit.after.Price, 12.5);
    // Comparing the whole list proves there is a single warning although two prices were proposed.
    // The limit is appended as plain text, "10" and not "10.0".
    EXPECT_EQ(edit.messages,
              QList<LineMessage>({{LineMessage::Kind::Info, linemessages::AboveMaxBuyPrice + QStringLiteral("10")}}));

    // A transfer proposes only the price.
    edit = applyProposedPrices(blank, {std::nullopt, 7.0}, rulesOf(kind::Transfer));
    // The list price stays 0, and a price without a list price counts as no discount, so Discount
    // remains 100. Tax is 7 × 0.25 = 1.75.
    EXPECT_EQ(edit.after, with(blank, {{F::Price, 7.0}, {F::UnitPrice, 7.0}, {F::BuyAmount, 7.0},
                                       {F::TaxAmount, 1.75}, {F::Amount, 8.75}}));
}

TEST(LineArithmetic, NumbersAsTextAndColumnsByName)
{
    // The text has at most 15 significant digits, no exponent, no trailing zeros and no minus sign
    // on zero. So 0.1 + 0.2, stored as slightly more than 0.3, shows as 0.3, and digits of a large
    // number beyond the fifteenth become zeros.
    const std::pair<double, const char*> texts[] = {
        {24, "24"}, {0.5, "0.5"}, {-2.5, "-2.5"}, {0, "0"}, {-0.0, "0"}, {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"}, {2.0 / 3, "0.666666666666667"}, {1e-7, "0.0000001"},
        {1e20, "100000000000000000000"}, {123456789012345678.0, "123456789012346000"}, {12.25, "12.25"},
    };
    for (const auto& [number, text] : texts)
        EXPECT_EQ(decimalText(number), QString::fromLatin1(text)) << number;

    // Takes each field to its column name and back. Two fields sharing a name would fail, as the
    // name could lead back to only one of them.
    for (int i = 0; i < LineFieldCount; ++i) {
        const auto field = static_cast<LineField>(i);
        EXPECT_EQ(lineFieldOfColumn(lineColumnName(field)), field);
    }
    // The round trip would also pass with wrong but distinct names, so one name is pinned as text.
    EXPECT_EQ(lineColumnName(F::CKAmount), QStringLiteral("CKAmount"));
    // A column that is no line field gives an empty result, not an error.
    EXPECT_EQ(lineFieldOfColumn(QStringLiteral("GoodsNo")), std::nullopt);


    const LineFigures before = purchaseLine();
    const LineEdit edit = applyEdit(before, F::Quantity, 2, rulesOf(kind::Purchase));
    // The list is compared in order, so the sequence counts as well as the content. UnitRate is
    // absent because it is 1 before and after; Price and Discount do not depend on the quantity.
    EXPECT_EQ(changedFields(before, edit.after),
              QList<LineField>({F::Quantity, F::UnitQuantity, F::MixUnit, F::TaxAmount, F::BuyAmount, F::Amount}));
}

TEST(LineArithmetic, ALineIsReadAndWrittenByItsColumns)
{
    // A line set with some of the columns, and one the arithmetic does not know.
    db::DataSet lines;
    // Creates only seven of the line's columns, with the type each field needs, so that reading
    // has to cope with the ones that are missing.
    for (LineField field : {F::Quantity, F::Unit, F::UnitRate, F::UnitQuantity, F::MixUnit, F::Price, F::BuyAmount})
        lines.addLocalField(lineColumnName(field), isTextField(field) ? db::FieldType::String : db::FieldType::Float, 20);
    lines.addLocalField(QStringLiteral("GoodsNo"), db::FieldType::String, 20);
    // The columns are declared first, then the set is opened and a row appended; the values below
    // go into that row.
    lines.open();
    lines.append();
    lines.fieldByName(QStringLiteral("Quantity")).setAsFloat(2);
    lines.fieldByName(QStringLiteral("Unit")).setAsString(QStringLiteral("支"));
    lines.fieldByName(QStringLiteral("Price")).setAsFloat(4);

    const LineFigures read = readLineFigures(lines);
    // Columns that exist but were given no value read as present, with 0 or empty text. Fields
    // without a column stay absent, and GoodsNo leaves no trace in the figures.
    EXPECT_EQ(read, with(LineFigures(), {{F::Quantity, 2.0}, {F::Unit, "支"}, {F::UnitRate, 0.0}, {F::UnitQuantity, 0.0},
                                         {F::MixUnit, ""}, {F::Price, 4.0}, {F::BuyAmount, 0.0}}));

    // UnitQuantity stays 0 beside "24支" on purpose: reading and writing carry the figures as they
    // are and do not calculate.
    const LineFigures after = with(read, {{F::UnitRate, 12.0}, {F::MixUnit, "24支"}, {F::BuyAmount, 8.0}});
    // Takes the figures from before and after the change. Reading the row again must give exactly
    // the second set, with numbers and text alike surviving the trip.
    writeLineFigures(lines, read, after);
    EXPECT_EQ(readLineFigures(lines), after);
}
