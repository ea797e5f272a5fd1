#pragma once
// A document window's lines as the grid shows and writes them: a cell typed
// as the grid's editor writes it, and a cell read back. Rows are 0-based.

#include "platform/db/DataSet.h"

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

} // namespace testing_support
