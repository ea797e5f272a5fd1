#include "framework/documents/lines/LineArithmetic.h"

#include "platform/db/DataSet.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace framework {

namespace {

constexpr std::array<const char*, LineFieldCount> columnNames = {
    "Quantity", "Unit",      "UnitRate",   "UnitQuantity", "UnitPrice", "MixUnit",    "OrigPrice",
    "Price",    "Discount",  "TaxRate",    "TaxAmount",    "BuyAmount", "SaleAmount", "Amount",
    "CKPrice",  "CKAmount",  "RealQuantity", "NowCollated", "Adjust",
};

constexpr std::uint32_t bit(LineField field) { return 1u << static_cast<int>(field); }

// A unit of the goods as chosen units to base units: the base unit 1 to 1,
// the small unit SmallUnitQty to 1, the big unit 1 to BigUnitQty; nothing
// for an empty unit, one that is none of the goods', or a factor of 0.
std::optional<std::pair<double, double>> unitPairOf(const QString& unit, const GoodsUnits& units)
{
    if (unit.isEmpty())
        return std::nullopt;
    if (unit == units.BaseUnit)
        return std::pair{1.0, 1.0};
    if (unit == units.SmallUnit)
        return units.SmallUnitQty != 0 ? std::optional(std::pair{units.SmallUnitQty, 1.0}) : std::nullopt;
    if (unit == units.BigUnit)
        return units.BigUnitQty != 0 ? std::optional(std::pair{1.0, units.BigUnitQty}) : std::nullopt;
    return std::nullopt;
}

// ---- One edit at work -------------------------------------------------------

struct Work {
    LineFigures line;
    const LineRules& rules;
    QList<LineMessage> messages;
    // Set by a unit choice: the quantity the unit quantity was made from
    // stays as it is, so a unit change never moves the base quantity.
    bool keepQuantity = false;

    double get(LineField field) const { return line.number(field); }
    bool has(LineField field) const { return line.has(field); }
    // Writes a column the line has; the others are not there to write.
    void set(LineField field, double value)
    {
        if (line.has(field))
            line.setNumber(field, value);
    }
    bool refuse(const QString& message)
    {
        messages.append({LineMessage::Kind::Error, message});
        return false;
    }
    double taxFactor() const { return get(LineField::TaxRate) / 100; }
};

// A step of a row: false stops the row and refuses the edit.
using Step = bool (*)(Work&);

// Totals: each amount without tax the line has gives the tax and the amount
// with tax; a line with both gets those of the sales amount.
bool totals(Work& w)
{
    const double r = w.taxFactor();
    for (LineField net : {LineField::BuyAmount, LineField::SaleAmount}) {
        if (!w.has(net))
            continue;
        const double n = w.get(LineField::Quantity) * w.get(LineField::Price);
        w.set(net, n);
        w.set(LineField::TaxAmount, n * r);
        w.set(LineField::Amount, n * (1 + r));
    }
    return true;
}

bool costAmount(Work& w)
{
    if (w.has(LineField::CKPrice) && w.has(LineField::CKAmount))
        w.set(LineField::CKAmount, w.get(LineField::CKPrice) * w.get(LineField::Quantity));
    return true;
}

bool atPrice(Work& w)
{
    w.line = valuedAtPrice(w.line, w.rules.document);
    return true;
}

bool quantityNotZero(Work& w)
{
    return w.get(LineField::Quantity) != 0 || w.refuse(linemessages::ZeroQuantity);
}

bool quantityNotZeroButCounted(Work& w)
{
    return w.rules.document.keepsZeroQuantities || quantityNotZero(w);
}

bool unitOfQuantity(Work& w)
{
    if (w.has(LineField::Unit))
        w.line = convertUnit(w.line, w.rules.units);
    return true;
}

bool discountFromPrice(Work& w)
{
    const double op = w.get(LineField::OrigPrice);
    w.set(LineField::Discount, op != 0 ? w.get(LineField::Price) / op * 100 : 100);
    return true;
}

bool discountFromPriceWhenListed(Work& w)
{
    const double op = w.get(LineField::OrigPrice);
    if (op != 0)
        w.set(LineField::Discount, w.get(LineField::Price) / op * 100);
    return true;
}

// The line's unit against the base unit as a fraction, chosen units to base
// units: from the goods' units where the line's unit is one of them, exactly
// (a box of 12 is 1 to 12, where the stored rate reads 0.0833); else the
// line's rate as it stands. The quantities and prices of the unit rows come
// from it, so 3 boxes are 36 and 24 a box is 2 each. A line without a
// factor (a rate of 0) has none.
struct UnitFraction {
    double chosen = 1;
    double base = 1;
};

UnitFraction unitFraction(const Work& w)
{
    if (w.get(LineField::UnitRate) != 0 && w.rules.units && w.has(LineField::Unit))
        if (const auto exact = unitPairOf(w.line.Unit, *w.rules.units))
            return {exact->first, exact->second};
    return {w.get(LineField::UnitRate), 1};
}

// UnitPrice := P / UR, when the line has UnitPrice; UR 0 refuses.
bool unitPriceFromPrice(Work& w)
{
    if (!w.has(LineField::UnitPrice))
        return true;
    const UnitFraction ur = unitFraction(w);
    if (ur.chosen == 0)
        return false;
    w.set(LineField::UnitPrice, w.get(LineField::Price) * ur.base / ur.chosen);
    return true;
}

// P := UnitPrice x UR.
bool priceFromUnitPrice(Work& w)
{
    const UnitFraction ur = unitFraction(w);
    w.set(LineField::Price, w.get(LineField::UnitPrice) * ur.chosen / ur.base);
    return true;
}

// Quantity (RealQuantity where the lines count) := UQ / UR; UR 0 refuses.
bool quantityFromUnitQuantity(Work& w)
{
    if (w.keepQuantity)
        return true;
    const UnitFraction ur = unitFraction(w);
    if (ur.chosen == 0)
        return false;
    w.set(w.rules.document.countsUnitQuantity ? LineField::RealQuantity : LineField::Quantity,
          w.get(LineField::UnitQuantity) * ur.base / ur.chosen);
    return true;
}

bool mixUnitFromUnitQuantity(Work& w)
{
    if (w.has(LineField::MixUnit))
        w.line.MixUnit = decimalText(w.get(LineField::UnitQuantity)) + w.line.Unit;
    return true;
}

bool discountAllowed(Work& w)
{
    if (!w.rules.discountable && w.get(LineField::Discount) != 100) {
        w.messages.append({LineMessage::Kind::Info, linemessages::NotDiscountable});
        w.set(LineField::Discount, 100);
    }
    return true;
}

bool priceFromDiscount(Work& w)
{
    const double d = w.get(LineField::Discount);
    if (d != 0)
        w.set(LineField::Price, w.get(LineField::OrigPrice) * d / 100);
    else
        w.set(LineField::Discount, 100);
    return true;
}

// A typed amount without tax: the price back from it, the discount when the
// line has a list price, its tax and amount with tax.
template <LineField Net>
bool fromNetAmount(Work& w)
{
    const double n = w.get(Net);
    w.set(LineField::Price, n / w.get(LineField::Quantity));
    discountFromPriceWhenListed(w);
    const double r = w.taxFactor();
    w.set(LineField::Amount, n * (1 + r));
    w.set(LineField::TaxAmount, n * r);
    return true;
}

bool taxBasePositive(Work& w)
{
    return 1 + w.taxFactor() > 0 || w.refuse(linemessages::NegativeTax);
}

// A typed amount with tax: the net amount, the price, and each amount without
// tax with its tax. The discount stays.
bool fromAmount(Work& w)
{
    const double r = w.taxFactor();
    const double n = w.get(LineField::Amount) / (1 + r);
    w.set(LineField::Price, n / w.get(LineField::Quantity));
    for (LineField net : {LineField::BuyAmount, LineField::SaleAmount}) {
        if (w.has(net)) {
            w.set(net, n);
            w.set(LineField::TaxAmount, r * n);
        }
    }
    return true;
}

bool taxFromRate(Work& w)
{
    const double r = w.taxFactor();
    for (LineField net : {LineField::BuyAmount, LineField::SaleAmount}) {
        if (w.has(net)) {
            w.set(LineField::Amount, (r + 1) * w.get(net));
            w.set(LineField::TaxAmount, r * w.get(net));
        }
    }
    return true;
}

// A zero net amount leaves the rate and the total as they are.
bool rateFromTax(Work& w)
{
    for (LineField net : {LineField::BuyAmount, LineField::SaleAmount}) {
        if (w.has(net) && w.get(net) != 0) {
            w.set(LineField::TaxRate, w.get(LineField::TaxAmount) / w.get(net) * 100);
            w.set(LineField::Amount, w.get(net) + w.get(LineField::TaxAmount));
        }
    }
    return true;
}

bool paymentAmount(Work& w)
{
    w.set(LineField::Amount, w.get(LineField::NowCollated) + w.get(LineField::Adjust));
    return true;
}

// ---- The table: the steps each typed field runs -------------------------------

struct EditRow {
    LineField field;
    std::initializer_list<Step> steps;
    // An amount row: where the document warns above the highest purchase
    // price, it ends with that warning.
    bool amountRow;
};

const EditRow editSteps[] = {
    {LineField::Quantity, {quantityNotZeroButCounted, totals, costAmount, unitOfQuantity}, true},
    {LineField::Price, {discountFromPrice, totals, unitPriceFromPrice}, true},
    {LineField::UnitQuantity, {quantityFromUnitQuantity, mixUnitFromUnitQuantity, totals, costAmount}, true},
    {LineField::UnitPrice, {priceFromUnitPrice, discountFromPrice, totals}, true},
    {LineField::Discount, {discountAllowed, priceFromDiscount, totals, unitPriceFromPrice}, true},
    {LineField::BuyAmount, {quantityNotZero, fromNetAmount<LineField::BuyAmount>, unitPriceFromPrice}, true},
    {LineField::SaleAmount, {quantityNotZero, fromNetAmount<LineField::SaleAmount>, unitPriceFromPrice}, true},
    {LineField::Amount, {taxBasePositive, quantityNotZero, fromAmount, unitPriceFromPrice}, true},
    {LineField::OrigPrice, {}, true},
    {LineField::CKPrice, {costAmount}, false},
    {LineField::TaxRate, {taxFromRate}, false},
    {LineField::TaxAmount, {rateFromTax}, false},
    {LineField::NowCollated, {paymentAmount}, false},
    {LineField::Adjust, {paymentAmount}, false},
};

const EditRow* rowOf(LineField field)
{
    for (const EditRow& row : editSteps)
        if (row.field == field)
            return &row;
    return nullptr;
}

void warnAboveMaxBuyPrice(Work& w)
{
    const double m = w.rules.maxBuyPrice;
    if (w.rules.document.warnsAboveHighestPrice && m != 0 && w.get(LineField::Price) > m)
        w.messages.append({LineMessage::Kind::Info, linemessages::AboveMaxBuyPrice + decimalText(m)});
}

bool allFinite(const LineFigures& line)
{
    for (int i = 0; i < LineFieldCount; ++i)
        if (!std::isfinite(line.number(static_cast<LineField>(i))))
            return false;
    return true;
}

// Runs the row of the field on the line after writing the typed value into
// it; false when the row refused: the line then holds the typed value and
// nothing else changed.
bool runRow(Work& w, LineField field, double typed)
{
    w.set(field, typed);
    const LineFigures typedLine = w.line;
    const EditRow* row = rowOf(field);
    bool done = std::isfinite(typed);
    if (done && row) {
        for (Step step : row->steps) {
            if (!step(w)) {
                done = false;
                break;
            }
        }
    }
    if (done)
        atPrice(w);
    if (done && !allFinite(w.line))
        done = false;
    if (!done) {
        w.line = typedLine;
        return false;
    }
    if (row && row->amountRow)
        warnAboveMaxBuyPrice(w);
    return true;
}

} // namespace

// ---- Columns -----------------------------------------------------------------

QString lineColumnName(LineField field)
{
    // Made once: the arithmetic reads and writes a line's columns by these
    // names for every figure typed.
    static const std::array<QString, LineFieldCount> names = [] {
        std::array<QString, LineFieldCount> made;
        for (int i = 0; i < LineFieldCount; ++i)
            made[static_cast<std::size_t>(i)] = QString::fromLatin1(columnNames[static_cast<std::size_t>(i)]);
        return made;
    }();
    return names[static_cast<std::size_t>(field)];
}

std::optional<LineField> lineFieldOfColumn(const QString& column)
{
    for (int i = 0; i < LineFieldCount; ++i)
        if (column.compare(QLatin1String(columnNames[i]), Qt::CaseInsensitive) == 0)
            return static_cast<LineField>(i);
    return std::nullopt;
}

bool isTextField(LineField field)
{
    return field == LineField::Unit || field == LineField::MixUnit;
}

void LineFigures::setHas(LineField field, bool present)
{
    if (present)
        columns |= bit(field);
    else
        columns &= ~bit(field);
}

double LineFigures::number(LineField field) const
{
    switch (field) {
    case LineField::Quantity: return Quantity;
    case LineField::UnitRate: return UnitRate;
    case LineField::UnitQuantity: return UnitQuantity;
    case LineField::UnitPrice: return UnitPrice;
    case LineField::OrigPrice: return OrigPrice;
    case LineField::Price: return Price;
    case LineField::Discount: return Discount;
    case LineField::TaxRate: return TaxRate;
    case LineField::TaxAmount: return TaxAmount;
    case LineField::BuyAmount: return BuyAmount;
    case LineField::SaleAmount: return SaleAmount;
    case LineField::Amount: return Amount;
    case LineField::CKPrice: return CKPrice;
    case LineField::CKAmount: return CKAmount;
    case LineField::RealQuantity: return RealQuantity;
    case LineField::NowCollated: return NowCollated;
    case LineField::Adjust: return Adjust;
    case LineField::Unit:
    case LineField::MixUnit: return 0;
    }
    return 0;
}

void LineFigures::setNumber(LineField field, double value)
{
    switch (field) {
    case LineField::Quantity: Quantity = value; break;
    case LineField::UnitRate: UnitRate = value; break;
    case LineField::UnitQuantity: UnitQuantity = value; break;
    case LineField::UnitPrice: UnitPrice = value; break;
    case LineField::OrigPrice: OrigPrice = value; break;
    case LineField::Price: Price = value; break;
    case LineField::Discount: Discount = value; break;
    case LineField::TaxRate: TaxRate = value; break;
    case LineField::TaxAmount: TaxAmount = value; break;
    case LineField::BuyAmount: BuyAmount = value; break;
    case LineField::SaleAmount: SaleAmount = value; break;
    case LineField::Amount: Amount = value; break;
    case LineField::CKPrice: CKPrice = value; break;
    case LineField::CKAmount: CKAmount = value; break;
    case LineField::RealQuantity: RealQuantity = value; break;
    case LineField::NowCollated: NowCollated = value; break;
    case LineField::Adjust: Adjust = value; break;
    case LineField::Unit:
    case LineField::MixUnit: break;
    }
}

LineFigures goodsLine()
{
    LineFigures line;
    for (LineField field : {LineField::Quantity, LineField::Unit, LineField::UnitRate, LineField::UnitQuantity,
                            LineField::UnitPrice, LineField::MixUnit, LineField::OrigPrice, LineField::Price,
                            LineField::Discount, LineField::TaxRate, LineField::TaxAmount, LineField::Amount})
        line.setHas(field);
    return line;
}

LineFigures paymentLine()
{
    LineFigures line;
    for (LineField field : {LineField::NowCollated, LineField::Adjust, LineField::Amount})
        line.setHas(field);
    return line;
}

QList<LineField> changedFields(const LineFigures& before, const LineFigures& after)
{
    QList<LineField> changed;
    for (int i = 0; i < LineFieldCount; ++i) {
        const auto field = static_cast<LineField>(i);
        if (!after.has(field))
            continue;
        const bool differs = field == LineField::Unit      ? before.Unit != after.Unit
                             : field == LineField::MixUnit ? before.MixUnit != after.MixUnit
                                                           : before.number(field) != after.number(field);
        if (differs)
            changed.append(field);
    }
    return changed;
}

namespace {

// The columns of the line fields in a data set, found by name once for the
// set's fields as they stand (a line is read and written at every figure
// typed); -1 where the set has no such column.
const std::array<int, LineFieldCount>& lineColumns(const db::DataSet& lines)
{
    static std::uint64_t stamp = 0;
    static std::array<int, LineFieldCount> columns{};
    if (stamp != lines.fieldsStamp()) {
        for (int i = 0; i < LineFieldCount; ++i)
            columns[static_cast<std::size_t>(i)] = lines.fieldIndex(lineColumnName(static_cast<LineField>(i)));
        stamp = lines.fieldsStamp();
    }
    return columns;
}

} // namespace

LineFigures readLineFigures(db::DataSet& lines)
{
    const std::array<int, LineFieldCount>& columns = lineColumns(lines);
    LineFigures line;
    for (int i = 0; i < LineFieldCount; ++i) {
        const int c = columns[static_cast<std::size_t>(i)];
        if (c < 0)
            continue;
        const auto field = static_cast<LineField>(i);
        const db::Field column(&lines, c);
        line.setHas(field);
        if (field == LineField::Unit)
            line.Unit = column.asString();
        else if (field == LineField::MixUnit)
            line.MixUnit = column.asString();
        else
            line.setNumber(field, column.asFloat());
    }
    return line;
}

void writeLineFigures(db::DataSet& lines, const LineFigures& before, const LineFigures& after)
{
    for (LineField field : changedFields(before, after)) {
        // Asked again per write: a write may run a handler that opens the set anew.
        const int c = lineColumns(lines)[static_cast<std::size_t>(field)];
        db::Field column = c >= 0 ? db::Field(&lines, c) : lines.fieldByName(lineColumnName(field));
        if (field == LineField::Unit)
            column.setAsString(after.Unit);
        else if (field == LineField::MixUnit)
            column.setAsString(after.MixUnit);
        else
            column.setAsFloat(after.number(field));
    }
}

QStringList unitChoices(const GoodsUnits& units)
{
    QStringList choices;
    for (const QString& unit : {units.BaseUnit, units.SmallUnit, units.BigUnit})
        if (!unit.isEmpty())
            choices.append(unit);
    return choices;
}

QString decimalText(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0");
    // A whole number of up to 15 digits is written as it stands.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(static_cast<qint64>(value));
    // Rounded to 15 significant digits, then written out in full.
    const double rounded = QString::number(value, 'e', 14).toDouble();
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(rounded))));
    QString text = QString::number(rounded, 'f', std::max(0, 14 - exponent));
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

// ---- Units -------------------------------------------------------------------

namespace {

// The factor of a unit of the goods (chosen units per base unit); nothing for
// an empty unit, a unit that is none of the goods', or a factor of 0.
std::optional<double> unitRateOf(const QString& unit, const GoodsUnits& units)
{
    const auto pair = unitPairOf(unit, units);
    return pair ? std::optional<double>(pair->first / pair->second) : std::nullopt;
}

} // namespace

LineFigures convertUnit(const LineFigures& line, const std::optional<GoodsUnits>& units)
{
    if (!units)
        return line;
    const std::optional<double> rate = unitRateOf(line.Unit, *units);
    if (!rate)
        return line;
    LineFigures after = line;
    // The big unit divides by its quantity rather than multiplying by the
    // rate's reciprocal, so 12 of a 24 unit is exactly 0.5.
    const double uq = quantityInUnit(line.Quantity, line.Unit, *units, *rate);
    if (after.has(LineField::UnitRate))
        after.UnitRate = *rate;
    if (after.has(LineField::MixUnit))
        after.MixUnit = decimalText(uq) + line.Unit;
    if (after.has(LineField::UnitQuantity))
        after.UnitQuantity = uq;
    return after;
}

double quantityInUnit(double quantity, const QString& unit, const GoodsUnits& units, double rate)
{
    if (const auto pair = unitPairOf(unit, units))
        return quantity * pair->first / pair->second;
    return quantity * rate;
}

// ---- Edits -------------------------------------------------------------------

LineFigures valuedAtPrice(const LineFigures& line, const LineDocumentRules& rules)
{
    if (!rules.worthTheirPrice)
        return line;
    LineFigures valued = line;
    if (valued.has(LineField::CKPrice))
        valued.CKPrice = line.Price;
    if (valued.has(LineField::CKAmount))
        valued.CKAmount = line.has(LineField::BuyAmount) ? line.BuyAmount : line.Quantity * line.Price;
    return valued;
}

LineEdit applyEdit(const LineFigures& before, LineField field, double typed, const LineRules& rules)
{
    Work w{before, rules, {}};
    if (isTextField(field))
        return {before, {}, false};
    const bool done = runRow(w, field, typed);
    return {w.line, w.messages, !done};
}

LineEdit applyUnitChoice(const LineFigures& before, const QString& unit, const LineRules& rules)
{
    Work w{before, rules, {}};
    w.line.Unit = unit;
    if (!rules.units)
        return {w.line, {}, false};
    const GoodsUnits& units = *rules.units;
    const std::optional<double> rate = unitRateOf(unit, units);
    if (!rate)
        return {w.line, {}, false};

    // The price of one chosen unit: on the purchase or the sales side the
    // unit's reference price of that side for a small or big unit; else the
    // line's price. Written to the unit price, it runs that row (the price
    // from it by the rate, the discount, the totals).
    double q = w.has(LineField::Price) ? w.line.Price : 0;
    const bool purchase = rules.document.priceSide == PriceSide::Purchase;
    const bool sale = rules.document.priceSide == PriceSide::Sale;
    if (unit != units.BaseUnit && unit == units.SmallUnit) {
        if (purchase)
            q = units.SUBRefPrice;
        else if (sale)
            q = units.SUSRefPrice;
    } else if (unit != units.BaseUnit) {
        if (purchase)
            q = units.BUBRefPrice;
        else if (sale)
            q = units.BUSRefPrice;
    }
    const LineFigures converted = convertUnit(w.line, units);

    w.set(LineField::UnitRate, *rate);
    if (w.has(LineField::UnitPrice))
        runRow(w, LineField::UnitPrice, q);
    // The unit quantity comes from the quantity, which stays as it is.
    w.keepQuantity = true;
    runRow(w, LineField::UnitQuantity, converted.UnitQuantity);
    return {w.line, w.messages, false};
}

LineEdit applyProposedPrices(const LineFigures& before, const ProposedPrices& prices, const LineRules& rules)
{
    Work w{before, rules, {}};
    if (prices.OrigPrice)
        runRow(w, LineField::OrigPrice, *prices.OrigPrice);
    if (prices.Price)
        runRow(w, LineField::Price, *prices.Price);
    if (w.has(LineField::Price) && w.has(LineField::UnitPrice))
        runRow(w, LineField::UnitPrice, w.line.Price);
    // One fill shows a warning once, however many of its writes give it.
    QList<LineMessage> shown;
    for (const LineMessage& message : std::as_const(w.messages))
        if (!shown.contains(message))
            shown.append(message);
    return {w.line, shown, false};
}

} // namespace framework
