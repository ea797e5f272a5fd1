/*
 * Works out the prices a goods line is proposed and reads from the goods record what the line
 * arithmetic needs. The purchase and the sales side share one set of helpers, told apart by a
 * constant that holds the table and column names of its side. GetDefaultPrices picks the side, or
 * the cost-price source where the document has none, and defaultPrice picks the rule and falls
 * back from one price to the next. The last price comes from a function another module registers,
 * so that registration has to come before the first price that asks for it. Goods prices the
 * caller has already read travel along as a pointer and take the place of the queries for them.
 */
#include "framework/documents/lines/LinePrices.h"

#include "common/GoodsQueries.h"
#include "common/ProcessValues.h"
#include "platform/db/Registrations.h"
#include "platform/db/Rows.h"

#include <utility>

namespace framework {

namespace {

using Bindings = std::initializer_list<std::pair<const char*, db::Value>>;

// The first column of the first row the statement gives, as a number; 0 when
// it gives no row (a null reads 0 too).
double firstNumber(db::Connection& connection, const QString& sql, Bindings bindings)
{
    // The initializer list only refers to values that live until the caller's statement ends, so
    // the bindings are used up here and must not be kept.
    db::Parameters params;
    for (const auto& [name, value] : bindings)
        params.set(QString::fromLatin1(name), value);
    double number = 0;
    bool first = true;
    db::forEachRow(
        connection, sql,
        [&](const db::Row& row) {
            // The callback is called for each row, so the flag keeps a later row from overwriting
            // the first one.
            if (first)
                number = row.toDouble(0);
            first = false;
        },
        &params);
    return number;
}

// The two sides of the default price: the partner table and the goods'
// columns each reads, and whose last price it asks for.
struct PartnerPrices {
    const char* refPriceColumn;      // BRefPrice / SRefPrice
    const char* levelColumn;         // BPriceLevel / SPriceLevel
    const char* partnerTable;        // JBSupplier / JBClient
    const char* partnerColumn;       // SupplierNo / ClientNo
    // Names the factor column of the account registry that costPrice multiplies by.
    const char* costFactorColumn;    // CPriceX / CPriceY
    bool sale;                       // the last price of the client's deliveries, else the supplier's receipts
};

// Table and column names cannot be bound as parameters, so these are put into the statement text
// itself. They have to stay constants written here, never input.
constexpr PartnerPrices purchaseSide{"BRefPrice", "BPriceLevel", "JBSupplier", "SupplierNo", "CPriceX", false};
constexpr PartnerPrices saleSide{"SRefPrice", "SPriceLevel", "JBClient", "ClientNo", "CPriceY", true};

// The goods' price levels are 1 to 4.
constexpr int PriceLevels = 4;

double refPrice(db::Connection& connection, const PartnerPrices& side, const QString& goodsNo,
                const GoodsPrices* known = nullptr)
{
    // Prices already read with the goods answer without a statement, and a 0 among them is taken
    // as the price, not as a reason to query.
    if (known)
        return side.sale ? known->SRefPrice : known->BRefPrice;
    // IsNull covers a goods row whose price is null; for a goods number without a row it is
    // firstNumber that gives the 0.
    return firstNumber(connection,
                       QStringLiteral("Select  IsNull(%1,0)As Price From JBGoods Where GoodsNo=:GoodsNo")
                           .arg(QLatin1String(side.refPriceColumn)),
                       {{"GoodsNo", goodsNo}});
}

LastPriceLookup& registeredLastPrice()
{
    // Built on the first call, so a registration made while the program's static objects are still
    // being set up finds it ready. It stays empty until then.
    static LastPriceLookup lookup;
    return lookup;
}

// The partner's last price, from the registered lookup (the receipts and
// deliveries are the stock module's).
double lastPrice(db::Connection& connection, const PartnerPrices& side, const QString& partnerNo, const QString& goodsNo)
{
    // Calling an empty std::function would throw std::bad_function_call; the check turns that into
    // the db::Error that callers of the price functions already have to expect.
    if (!registeredLastPrice())
        throw db::Error(db::ErrorCode::BadArgument, QStringLiteral("No module keeps the partners' last prices."));
    return registeredLastPrice()(connection, side.sale, partnerNo, goodsNo);
}

// The goods' price of the partner's level; 0 for a partner without a level
// (0, null, or none of the goods' levels).
double levelPrice(db::Connection& connection, const PartnerPrices& side, const QString& partnerNo, const QString& goodsNo)
{
    const auto level = static_cast<int>(firstNumber(
        connection,
        QStringLiteral(" Select IsNull(PriceLevel,0)As PriceLevel FRom %1 Where %2=:PartnerNo ")
            .arg(QLatin1String(side.partnerTable), QLatin1String(side.partnerColumn)),
        {{"PartnerNo", partnerNo}}));
    // The level becomes part of a column name below, so the range is checked first: level 3 on the
    // purchase side reads BPriceLevel3, while 0 or 5 would name no price column of the goods.
    if (level < 1 || level > PriceLevels)
        return 0;
    return firstNumber(connection,
                       QStringLiteral("Select %1%2  from JBGoods Where GoodsNo=:GoodsNo")
                           .arg(QLatin1String(side.levelColumn))
                           .arg(level),
                       {{"GoodsNo", goodsNo}});
}

double goodsCostPrice(db::Connection& connection, const QString& goodsNo, const GoodsPrices* known)
{
    return known ? known->CostPrice : common::GetGoodsPrice(connection, QString(), goodsNo, common::CostPriceKind);
}

// The cost price times the current account's factor in the server's account
// registry (null counts as 1).
double costPrice(db::Connection& connection, const PartnerPrices& side, const QString& goodsNo,
                 const GoodsPrices* known = nullptr)
{
    // IsNull gives 1 only for an account row whose factor is null. An account without a row gives
    // factor 0, and with it a price of 0. With cost price 20 and factor 1.5 the result is 30.
    const double factor = firstNumber(
        connection,
        QStringLiteral(" Select Isnull(%1,1)As %1  From msdb.dbo.AccountInfo Where AccountNo=:AccountNo")
            .arg(QLatin1String(side.costFactorColumn)),
        {{"AccountNo", static_cast<std::int64_t>(common::CurrentAccountNo)}});
    return goodsCostPrice(connection, goodsNo, known) * factor;
}

// The rule numbers are those of the account settings. Only the branch chosen runs its statements,
// so a missing last price lookup is noticed only when a rule gets as far as asking for it.
double defaultPrice(db::Connection& connection, const PartnerPrices& side, int source, const QString& partnerNo,
                    const QString& goodsNo, const GoodsPrices* known = nullptr)
{
    switch (source) {
    case 0:
        return refPrice(connection, side, goodsNo, known);
    case 1:
        return lastPrice(connection, side, partnerNo, goodsNo);
    case 2:
        // Here 0 means "no price", so each step runs only when the one before gave 0. With level
        // price 0 and reference price 8.5 the result is 8.5 and the last price is not asked for.
        if (const double level = levelPrice(connection, side, partnerNo, goodsNo); level != 0)
            return level;
        if (const double ref = refPrice(connection, side, goodsNo, known); ref != 0)
            return ref;
        return lastPrice(connection, side, partnerNo, goodsNo);
    default:
        return costPrice(connection, side, goodsNo, known);
    }
}

} // namespace

void registerLastPriceLookup(LastPriceLookup lookup)
{
    // The check comes before the move, so a second registration leaves the lookup in use
    // untouched.
    if (registeredLastPrice())
        return registry::duplicateRegistration("last price lookup", QStringLiteral("last price lookup"));
    registeredLastPrice() = std::move(lookup);
}

double GetBuyRefPrice(db::Connection& connection, const QString& goodsNo)
{
    return refPrice(connection, purchaseSide, goodsNo);
}

double GetLastBuyPrice(db::Connection& connection, const QString& supplierNo, const QString& goodsNo)
{
    return lastPrice(connection, purchaseSide, supplierNo, goodsNo);
}

double GetSupplierLevelPrice(db::Connection& connection, const QString& supplierNo, const QString& goodsNo)
{
    return levelPrice(connection, purchaseSide, supplierNo, goodsNo);
}

double GetCostPriceX(db::Connection& connection, const QString& goodsNo)
{
    return costPrice(connection, purchaseSide, goodsNo);
}

double GetSaleRefPrice(db::Connection& connection, const QString& goodsNo)
{
    return refPrice(connection, saleSide, goodsNo);
}

double GetLastSalePrice(db::Connection& connection, const QString& clientNo, const QString& goodsNo)
{
    return lastPrice(connection, saleSide, clientNo, goodsNo);
}

double GetClientLevelPrice(db::Connection& connection, const QString& clientNo, const QString& goodsNo)
{
    return levelPrice(connection, saleSide, clientNo, goodsNo);
}

double GetCostPriceY(db::Connection& connection, const QString& goodsNo)
{
    return costPrice(connection, saleSide, goodsNo);
}

double GetDefaultBuyPrice(db::Connection& connection, const QString& supplierNo, const QString& goodsNo,
                          std::optional<int> source)
{
    // The account's rule is read at the time of the call and only when no source is given; an
    // explicit 0 is a rule of its own, the reference price.
    return defaultPrice(connection, purchaseSide, source.value_or(common::PurchasePriceSource), supplierNo, goodsNo);
}

double GetDefaultSalePrice(db::Connection& connection, const QString& clientNo, const QString& goodsNo,
                           std::optional<int> source)
{
    return defaultPrice(connection, saleSide, source.value_or(common::SalePriceSource), clientNo, goodsNo);
}

DefaultPrices GetDefaultPrices(db::Connection& connection, const LineDocumentRules& document, const QString& partnerNo,
                               const QString& goodsNo, DefaultPriceReads reads)
{
    DefaultPrices prices;
    // A partner side returns from within this switch, so the cost-price source below counts only
    // for documents without one.
    switch (document.priceSide) {
    case PriceSide::Purchase: {
        const double p =
            defaultPrice(connection, purchaseSide, common::PurchasePriceSource, partnerNo, goodsNo, reads.known);
        // OrigPrice and Price get the same value, so the proposal starts without a discount.
        prices.line = {p, p};
        if (reads.withLastPrice)
            prices.LastPrice = common::GetGoodsPrice(connection, partnerNo, goodsNo, common::LastPurchasePriceKind);
        return prices;
    }
    case PriceSide::Sale: {
        const double p = defaultPrice(connection, saleSide, common::SalePriceSource, partnerNo, goodsNo, reads.known);
        prices.line = {p, p};
        // This goes through the registered lookup whatever the sales rule is, so with
        // withLastPrice set a missing registration throws even where the price itself is the
        // reference price.
        if (reads.withLastPrice)
            prices.LastPrice = GetLastSalePrice(connection, partnerNo, goodsNo);
        return prices;
    }
    case PriceSide::None:
        break;
    }
    switch (document.costPriceSource) {
    case CostPriceSource::SalesReference:
        // OrigPrice is left empty here, so only Price is proposed.
        prices.line.Price = refPrice(connection, saleSide, goodsNo, reads.known);
        break;
    case CostPriceSource::GoodsCost: {
        const double cost = goodsCostPrice(connection, goodsNo, reads.known);
        prices.CPrice = cost;
        prices.CKPrice = cost;
        break;
    }
    case CostPriceSource::None:
        break;
    }
    return prices;
}

std::optional<GoodsUnits> ReadGoodsUnits(db::Connection& connection, const QString& goodsNo)
{
    db::Parameters params;
    params.set(QStringLiteral("GoodsNo"), goodsNo);
    std::optional<GoodsUnits> units;
    db::forEachRow(
        connection,
        QStringLiteral("Select BaseUnit,SmallUnit,BigUnit,SmallUnitQty,BigUnitQty,SUBRefPRice,SUSRefPrice,BUBRefPRice,"
                       "BUSRefPrice From JBGoods Where GoodsNo=:GoodsNo"),
        [&](const db::Row& row) {
            // Filled by position: the order of the selected columns, these indexes and the member
            // order of GoodsUnits must change together. Without a row the optional stays empty,
            // which tells unknown goods from goods without units.
            units = GoodsUnits{row.toString(0), row.toString(1), row.toString(2), row.toDouble(3), row.toDouble(4),
                               row.toDouble(5), row.toDouble(6), row.toDouble(7), row.toDouble(8)};
        },
        &params);
    return units;
}

// The readers below look the values up by name, so a caller may select further columns beside
// these, in any order, but each of these names has to be in the result.
const QString GoodsRuleColumns = QStringLiteral(
    "BaseUnit,SmallUnit,BigUnit,SmallUnitQty,BigUnitQty,SUBRefPRice,SUSRefPrice,BUBRefPRice,BUSRefPrice,DiscountFlag,"
    "MaxBPrice,BRefPrice,SRefPrice,CostPrice");

LineRules LineRulesOf(const LineDocumentRules& document, const db::Result& goods)
{
    LineRules rules;
    rules.document = document;
    // Has to come before the values of row 0 are read. Unknown goods keep the defaults: no units,
    // discounts allowed, no highest price.
    if (goods.rows.empty())
        return rules;
    const auto value = [&](const char* name) { return goods.value(0, QString::fromLatin1(name)); };
    rules.units = GoodsUnits{value("BaseUnit").toString(),      value("SmallUnit").toString(),
                             value("BigUnit").toString(),       value("SmallUnitQty").toDouble(),
                             value("BigUnitQty").toDouble(),    value("SUBRefPRice").toDouble(),
                             value("SUSRefPrice").toDouble(),   value("BUBRefPRice").toDouble(),
                             value("BUSRefPrice").toDouble()};
    rules.discountable = value("DiscountFlag").toInt() != 1;
    // Otherwise the limit stays 0, which the arithmetic takes as no limit.
    if (rules.document.warnsAboveHighestPrice)
        rules.maxBuyPrice = value("MaxBPrice").toDouble();
    return rules;
}

std::optional<GoodsPrices> GoodsPricesOf(const db::Result& goods)
{
    // Nothing is returned rather than three zeros, because zeros handed on as known prices would
    // be proposed as they are.
    if (goods.rows.empty())
        return std::nullopt;
    return GoodsPrices{goods.value(0, QStringLiteral("BRefPrice")).toDouble(),
                       goods.value(0, QStringLiteral("SRefPrice")).toDouble(),
                       goods.value(0, QStringLiteral("CostPrice")).toDouble()};
}

LineRules ReadLineRules(db::Connection& connection, const LineDocumentRules& document, const QString& goodsNo)
{
    db::Parameters params;
    params.set(QStringLiteral("GoodsNo"), goodsNo);
    const std::optional<db::Result> goods = db::query(
        connection, QStringLiteral("Select ") + GoodsRuleColumns + QStringLiteral(" From JBGoods Where GoodsNo=:GoodsNo"),
        &params);
    // A query that gives no result is treated like unknown goods: the document's rules with the
    // defaults for the rest.
    return goods ? LineRulesOf(document, *goods) : LineRules{document};
}

} // namespace framework
