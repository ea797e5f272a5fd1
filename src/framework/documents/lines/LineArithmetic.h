#pragma once
// The arithmetic of a document line, as pure functions over its figures.
//
// A goods line is typed in any of the goods' three units and from any end:
// quantity and price, a discount, an amount without tax, a tax rate or tax
// amount, or the amount with tax; the other columns follow. A payment line
// adds its settled part and its adjustment. The form reads the line into a
// LineFigures, hands the field typed and the typed value to applyEdit, and
// writes back the columns that changed (changedFields) with the field
// handlers of the amount columns detached.
//
// Each typed field runs the steps of its own row of one table (editSteps in
// LineArithmetic.cpp). The figures are the doubles computed; the line's data
// set holds each at its column's scale (db::DataSet), so what the line shows
// is what the save stores. A step that would divide by 0 refuses the whole
// edit, as the refusals with a message do: the typed value stays and nothing
// else changes, so no inf or NaN ever reaches a line.
//
// Columns:
//   Quantity      quantity in the goods' base unit (Q)
//   Unit          the unit chosen for typing
//   UnitRate      chosen units per base unit (UR): 1 base, SmallUnitQty small, 1 / BigUnitQty big
//   UnitQuantity  quantity in the chosen unit (Q x UR)
//   UnitPrice     price of one chosen unit (P / UR)
//   MixUnit       the unit quantity as text followed by the unit
//   OrigPrice     list price per base unit (OP)
//   Price         net price per base unit (P)
//   Discount      percent of the list price paid (D); 100 none
//   TaxRate       percent (TR); r = TR / 100
//   BuyAmount     amount without tax of a purchase line (N)
//   SaleAmount    amount without tax of a sales line (N)
//   TaxAmount     N x r
//   Amount        N x (1 + r); on a payment line NowCollated + Adjust
//   CKPrice, CKAmount   cost price and cost amount (CKPrice x Q, kept so
//                 when either changes); on lines worth their price
//                 Price and the amount without tax
//   RealQuantity  the counted quantity of a line that counts
//   NowCollated, Adjust the settled part and the adjustment of a payment line

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace db { class DataSet; }

namespace framework {

// The columns the arithmetic reads or writes.
enum class LineField : std::uint8_t {
    Quantity,
    Unit,
    UnitRate,
    UnitQuantity,
    UnitPrice,
    MixUnit,
    OrigPrice,
    Price,
    Discount,
    TaxRate,
    TaxAmount,
    BuyAmount,
    SaleAmount,
    Amount,
    CKPrice,
    CKAmount,
    RealQuantity,
    NowCollated,
    Adjust,
};
inline constexpr int LineFieldCount = static_cast<int>(LineField::Adjust) + 1;

// The data-set column of a field ("Quantity", "UnitRate", …).
QString lineColumnName(LineField field);
// The field of a data-set column, its name compared as the server compares
// names (case-insensitively); nothing for other columns.
std::optional<LineField> lineFieldOfColumn(const QString& column);
// Unit and MixUnit are text; every other field is a number.
bool isTextField(LineField field);

// The figures of one line, and which of the columns the line has.
struct LineFigures {
    double Quantity = 0;
    QString Unit;
    double UnitRate = 0;
    double UnitQuantity = 0;
    double UnitPrice = 0;
    QString MixUnit;
    double OrigPrice = 0;
    double Price = 0;
    double Discount = 0;
    double TaxRate = 0;
    double TaxAmount = 0;
    double BuyAmount = 0;
    double SaleAmount = 0;
    double Amount = 0;
    double CKPrice = 0;
    double CKAmount = 0;
    double RealQuantity = 0;
    double NowCollated = 0;
    double Adjust = 0;

    // The line has the column (a goods line has every column but BuyAmount
    // or SaleAmount, CKPrice, CKAmount, RealQuantity; a payment line has
    // NowCollated, Adjust and Amount).
    bool has(LineField field) const { return (columns >> static_cast<int>(field)) & 1u; }
    void setHas(LineField field, bool present = true);
    // A number field (0 for Unit and MixUnit) and its write.
    double number(LineField field) const;
    void setNumber(LineField field, double value);

    std::uint32_t columns = 0;

    bool operator==(const LineFigures&) const = default;
};

// Every column of a goods line: all but BuyAmount, SaleAmount, CKPrice,
// CKAmount, RealQuantity, NowCollated and Adjust; the caller adds those its
// lines have.
LineFigures goodsLine();
// A payment line: NowCollated, Adjust and Amount.
LineFigures paymentLine();

// The columns whose values differ between the two (present in `after`), in
// the order of LineField.
QList<LineField> changedFields(const LineFigures& before, const LineFigures& after);

// The current record of a line data set: every column of LineField the set
// has (a null reads 0 or empty).
LineFigures readLineFigures(db::DataSet& lines);
// Writes into the current record the columns that differ between the two
// (changedFields), putting the set in edit. The caller detaches the handlers
// of those columns around it.
void writeLineFigures(db::DataSet& lines, const LineFigures& before, const LineFigures& after);

// The units of a goods record and their reference prices.
struct GoodsUnits {
    QString BaseUnit;
    QString SmallUnit;
    QString BigUnit;
    double SmallUnitQty = 0;   // small units in one base unit
    double BigUnitQty = 0;     // base units in one big unit
    double SUBRefPrice = 0;    // purchase price of one small unit
    double SUSRefPrice = 0;    // sales price of one small unit
    double BUBRefPrice = 0;    // purchase price of one big unit
    double BUSRefPrice = 0;    // sales price of one big unit
};

// The unit picker's rows: the base, small and big unit, each when not empty.
QStringList unitChoices(const GoodsUnits& units);

// The partner side a document's goods lines are priced on.
enum class PriceSide : std::uint8_t {
    None,       // no partner's prices; a chosen unit's price follows the line's price
    Purchase,   // the supplier's default and last purchase price (SupplierNo); a unit's purchase reference price
    Sale,       // the client's default and last sale price (ClientNo); a unit's sales reference price
};

// What a goods line being filled takes as its price on a document without a
// partner side.
enum class CostPriceSource : std::uint8_t {
    None,
    SalesReference,   // Price: the goods' sales reference price
    GoodsCost,        // CPrice and CKPrice: the goods' cost price
};

// The rules of a document's lines that differ between documents; the
// document's setup states them, the arithmetic and the prices follow them.
struct LineDocumentRules {
    PriceSide priceSide = PriceSide::None;
    CostPriceSource costPriceSource = CostPriceSource::None;
    // A price above the goods' highest purchase price (MaxBPrice) is kept
    // with a warning.
    bool warnsAboveHighestPrice = false;
    // A typed quantity 0 is kept, not refused.
    bool keepsZeroQuantities = false;
    // The lines are counts: a typed unit quantity is the counted quantity
    // (RealQuantity), and the line import reads counts.
    bool countsUnitQuantity = false;
    // The lines are worth their price: the stock they move is valued at the
    // line's Price (the purchase stock-in's, received or returned), so
    // CKPrice is the price and CKAmount the amount without tax, whatever was
    // typed. The document base reads it from the lines' stock declaration.
    bool worthTheirPrice = false;

    bool operator==(const LineDocumentRules&) const = default;
};

// What, besides the figures, decides the arithmetic of one line.
struct LineRules {
    LineDocumentRules document;
    // The goods' units; nothing for unknown goods (no unit is then converted).
    std::optional<GoodsUnits> units;
    // False for goods whose DiscountFlag is 1: a discount other than 100 is
    // refused and set back to 100.
    bool discountable = true;
    // The goods' highest purchase price (MaxBPrice), read where the document
    // warns above it. 0: no limit.
    double maxBuyPrice = 0;
};

// A message an edit shows, in the order it shows them.
struct LineMessage {
    enum class Kind : std::uint8_t { Error, Info };
    Kind kind = Kind::Info;
    QString text;
    bool operator==(const LineMessage&) const = default;
};

namespace linemessages {
inline const QString ZeroQuantity = QStringLiteral("数量不可为0");
inline const QString NegativeTax = QStringLiteral("税率不能为负数");
inline const QString NotDiscountable = QStringLiteral("该商品为非折扣商品，不能打折扣！");
inline const QString AboveMaxBuyPrice = QStringLiteral("价格大于最高进价,最高进价为：");
} // namespace linemessages

// The line after an edit and what it shows.
struct LineEdit {
    LineFigures after;
    QList<LineMessage> messages;
    // The edit was refused (a message, or a division by 0): `after` is the
    // line before with only the typed value written.
    bool refused = false;
};

// The user typed `typed` into `field` of the line `before`: the line after
// the steps of the field's row. Number fields only (a unit choice is
// applyUnitChoice); fields without steps (UnitRate, …) only take the value.
// Every edit ends with the cost columns of a line worth its price set from
// its price (valuedAtPrice).
LineEdit applyEdit(const LineFigures& before, LineField field, double typed, const LineRules& rules);

// The line with its stock value as its document's rules keep it: on a line
// worth its price CKPrice := Price and CKAmount := BuyAmount (Quantity x
// Price where the line has no BuyAmount); any other line as it is.
LineFigures valuedAtPrice(const LineFigures& line, const LineDocumentRules& rules);

// The unit chosen in the picker became the line's Unit: UnitRate, and through
// the UnitPrice and UnitQuantity rows the price, quantity and amounts, from
// the goods' units. On the purchase side a small or big unit takes the
// unit's purchase reference price, on the sales side its sales reference
// price; elsewhere (and for the base unit) the unit price follows the line's
// price. The quantity stays as it is. A unit that is none of the goods' (or
// one whose factor is 0) changes nothing but Unit.
LineEdit applyUnitChoice(const LineFigures& before, const QString& unit, const LineRules& rules);

// UnitRate, UnitQuantity and MixUnit from Quantity for the line's Unit
// (after a quantity change; a document may bind it to the Unit column).
// Units compare as exact, case-sensitive text, base unit first; an empty
// unit, a unit that is none of the goods', unknown goods or a big unit of
// BigUnitQty 0 leave the line as it is.
LineFigures convertUnit(const LineFigures& line, const std::optional<GoodsUnits>& units);

// A quantity of base units in the unit: by the goods' units where the unit
// is one of them, exactly (36 are 3 boxes of 12), else by the rate given
// (chosen units per base unit), for a unit the goods no longer have.
double quantityInUnit(double quantity, const QString& unit, const GoodsUnits& units, double rate);

// A number as text, as MixUnit and the messages show it: the shortest
// decimal text with at most 15 significant digits, never in exponent form
// (24, 0.5, 2.5, 0.333333333333333).
QString decimalText(double value);

// The proposed prices of a goods line being filled (default prices): written
// as typed, OrigPrice first, then Price, then UnitPrice := Price, so that
// each runs its row.
struct ProposedPrices {
    std::optional<double> OrigPrice;
    std::optional<double> Price;
};
LineEdit applyProposedPrices(const LineFigures& before, const ProposedPrices& prices, const LineRules& rules);

} // namespace framework
