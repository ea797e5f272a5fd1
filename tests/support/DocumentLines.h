#pragma once
// A document window's lines as the grid shows and writes them: a cell typed
// as the grid's editor writes it, and a cell read back. Rows are 0-based.

#include "masterdata/lookups/SelectUnit.h"
#include "platform/db/DataSet.h"
#include "support/ScriptedDialogs.h"

#include <QDialog>
#include <QString>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>
#include <utility>

namespace testing_support {

// Types text into a cell of the line, as the grid's editor writes it, and
// posts the line when asked (as leaving the row does).
inline void typeIntoLine(db::DataSet& lines, int row, const char* field, const QString& text, bool post = false)
{
    lines.setRecNo(row + 1);
    lines.fieldByName(QString::fromLatin1(field)).setAsString(text);
    if (post)
        lines.post();
}

// A cell of a line, as the data set holds it (the edit buffer of the row
// being edited).
inline db::Value lineValue(const db::DataSet& lines, int row, const char* field)
{
    return lines.value(row, lines.fieldIndex(QString::fromLatin1(field)));
}

// Types each field the line arithmetic serves into a line of goods (row,
// one per case from there on) and reads what followed: 2 at a list price of
// 100, no tax; net is the document's amount without tax (BuyAmount or
// SaleAmount). The columns are looked up as the server names them, so a
// column spelled otherwise (DisCount) must still run its row.
inline void expectEachTypedFieldRecomputes(db::DataSet& lines, int row, const char* goods, const char* net)
{
    const QString n = QString::fromLatin1(net);
    const struct {
        const char* field;
        const char* text;
        std::initializer_list<std::pair<const char*, double>> expected;
    } cases[] = {
        {"Discount", "95", {{"Price", 95}, {"UnitPrice", 95}, {"#", 190}, {"Amount", 190}}},
        {"Price", "85", {{"Discount", 85}, {"UnitPrice", 85}, {"#", 170}, {"Amount", 170}}},
        {"Quantity", "3", {{"UnitQuantity", 3}, {"#", 300}, {"Amount", 300}}},
        {"UnitQuantity", "4", {{"Quantity", 4}, {"#", 400}, {"Amount", 400}}},
        {"UnitPrice", "90", {{"Price", 90}, {"Discount", 90}, {"#", 180}, {"Amount", 180}}},
        {"#", "150", {{"Price", 75}, {"Discount", 75}, {"Amount", 150}}},
        {"Amount", "260", {{"Price", 130}, {"#", 260}}},
        {"TaxRate", "10", {{"TaxAmount", 20}, {"Amount", 220}}},
        {"TaxAmount", "40", {{"TaxRate", 20}, {"Amount", 240}}},
        {"OrigPrice", "200", {{"Price", 100}, {"Discount", 100}, {"#", 200}}},
    };
    const auto name = [&](const char* field) { return *field == '#' ? n : QString::fromLatin1(field); };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.field);
        typeIntoLine(lines, row, "GoodsCode", QString::fromLatin1(goods));
        for (const auto& [field, text] : {std::pair{"OrigPrice", "100"}, {"Price", "100"}, {"Quantity", "2"},
                                          {"TaxRate", "0"}})
            typeIntoLine(lines, row, field, QString::fromLatin1(text));
        typeIntoLine(lines, row, k.field == std::string_view("#") ? net : k.field, QString::fromLatin1(k.text));
        for (const auto& [field, value] : k.expected)
            EXPECT_DOUBLE_EQ(lines.fieldByName(name(field)).asFloat(), value) << field;
        lines.post();
        ++row;
    }
}

// Goods U1 "垫片" in three units: base unit 个, small unit 盒 (100 in one
// 个), big unit 箱 (1000 个 in one); one 盒 bought at 0.2 and sold at 0.3,
// one 箱 bought at 900 and sold at 1200; bought from outside.
inline const char* const ThreeUnitGoods =
    "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,SmallUnit,SmallUnitQty,BigUnit,BigUnitQty,SUBRefPRice,"
    "SUSRefPrice,BUBRefPRice,BUSRefPrice,IsBuy,StopFlag) Values('U1','U1','垫片','个','盒',100,'箱',1000,0.2,0.3,900,1200,1,0)";

// Where a chosen unit takes its price of one unit from: the purchase or the
// sales reference price of a small or big unit, or (elsewhere) the line's
// price; the price of the base unit follows by the unit's rate.
enum class UnitPriceSide { Purchase, Sale, LinePrice };

// Each unit of ThreeUnitGoods typed into the Unit cell of a line of 2 at a
// price of 100 (one row each from row): the picker opens on the typed unit,
// Enter takes it, and the line follows it; then 20 typed in that unit give
// the quantity in the base unit.
inline void expectEachUnitFollowsTheLine(ScriptedDialogs& script, db::DataSet& lines, int row, UnitPriceSide side)
{
    const struct {
        const char* unit;
        double rate;        // units per base unit
        double bought, sold;
    } cases[] = {{"个", 1, 100, 100}, {"盒", 100, 0.2, 0.3}, {"箱", 1.0 / 1000, 900, 1200}};
    const auto has = [&](const char* field) { return lines.findField(QString::fromLatin1(field)).isValid(); };
    const auto number = [&](const char* field) { return lines.fieldByName(QString::fromLatin1(field)).asFloat(); };
    for (const auto& k : cases) {
        const QString unit = QString::fromUtf8(k.unit);
        SCOPED_TRACE(unit.toStdString());
        typeIntoLine(lines, row, "GoodsCode", QStringLiteral("U1"));
        if (has("OrigPrice"))
            typeIntoLine(lines, row, "OrigPrice", QStringLiteral("100"));
        typeIntoLine(lines, row, "Price", QStringLiteral("100"));
        typeIntoLine(lines, row, "Quantity", QStringLiteral("2"));
        script.modal([unit](QDialog& frame) {
            auto* picker = frame.findChild<masterdata::TfrmSelectUnit*>();
            EXPECT_NE(picker, nullptr);
            if (!picker)
                return int(QDialog::Rejected);
            EXPECT_EQ(picker->dtsUnit->fieldByName(QStringLiteral("UnitName")).asString(), unit)
                << "the picker opens on the unit typed";
            picker->dbgUnitChoose();
            return int(QDialog::Accepted);
        });
        typeIntoLine(lines, row, "Unit", unit);
        EXPECT_TRUE(script.allUsed());
        const double unitPrice = side == UnitPriceSide::Purchase ? k.bought
                                 : side == UnitPriceSide::Sale   ? k.sold
                                                                 : 100;
        EXPECT_EQ(lines.fieldByName(QStringLiteral("Unit")).asString(), unit);
        EXPECT_DOUBLE_EQ(number("UnitRate"), k.rate);
        EXPECT_DOUBLE_EQ(number("UnitQuantity"), 2 * k.rate);
        EXPECT_EQ(lines.fieldByName(QStringLiteral("MixUnit")).asString(),
                  QString::number(2 * k.rate, 'g', 15) + unit);
        EXPECT_DOUBLE_EQ(number("UnitPrice"), unitPrice);
        EXPECT_DOUBLE_EQ(number("Price"), unitPrice * k.rate);
        EXPECT_DOUBLE_EQ(number("Quantity"), 2);
        if (has("Discount"))
            EXPECT_DOUBLE_EQ(number("Discount"), unitPrice * k.rate);   // of a list price of 100
        typeIntoLine(lines, row, "UnitQuantity", QStringLiteral("20"));
        EXPECT_DOUBLE_EQ(number("Quantity"), 20 / k.rate) << "20 " << k.unit;
        lines.post();
        ++row;
    }

    // The picker closed without a choice: the line goes by the unit typed.
    typeIntoLine(lines, row, "GoodsCode", QStringLiteral("U1"));
    typeIntoLine(lines, row, "Quantity", QStringLiteral("2"));
    script.modal([](QDialog&) { return int(QDialog::Rejected); });
    typeIntoLine(lines, row, "Unit", QString::fromUtf8("盒"));
    EXPECT_TRUE(script.allUsed());
    EXPECT_DOUBLE_EQ(number("UnitRate"), 100);
    EXPECT_DOUBLE_EQ(number("UnitQuantity"), 200);
    EXPECT_DOUBLE_EQ(number("Quantity"), 2);
    lines.post();
}

} // namespace testing_support
