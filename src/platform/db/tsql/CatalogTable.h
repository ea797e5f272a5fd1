#pragma once
// What the translator knows of a table of the type catalogue: its columns,
// each also as a query gives it, and an index by name. The catalogue keeps
// one per table while its database stands (Catalog::table), so that the
// first translation of a statement finds the table's columns ready.

#include "platform/db/tsql/Translator.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace db::tsql {

enum class ExprType : std::uint8_t { Unknown, Text, Integer, Numeric, DateTime, Boolean };

// The precision and scale of a decimal number (numeric, decimal, money) as
// the server types it. None (precision 0) for floats, whole numbers and
// numbers of unknown type, which compute in doubles as SQLite does.
//
// Decimals are kept as the double nearest to the server's exact value: a
// sum, difference or product of decimals is written rounded to its result
// scale (tsql_decimal), a quotient cut off there (tsql_truncate), and Sum
// and Avg of decimals add exactly (tsql_sum, tsql_avg). Result types follow
// the server: a+b and a-b scale max(s1,s2), precision
// max(s1,s2)+max(p1-s1,p2-s2)+1; a*b scale s1+s2, precision p1+p2+1; a/b
// scale max(6,s1+p2+1), precision p1-s1+s2+max(6,s1+p2+1). A precision above
// 38 becomes 38 and the scale gives up the excess, but keeps 6 decimals (or
// its own scale when smaller). A whole-number column counts as
// numeric(10,0), a whole-number literal as its digits (3 is numeric(1,0));
// money is numeric(19,4), and money beside money or whole numbers stays
// money. Sum gives numeric(38,s), Avg numeric(38,max(s,6)); Avg(Distinct)
// takes at least 6 decimals or the values' own.
struct Decimal {
    std::uint8_t precision = 0;
    std::uint8_t scale = 0;
    bool money = false;      // money or smallmoney, or arithmetic the server keeps in money
    bool known() const { return precision != 0; }
};

// A result column of a query as far as the translation can tell.
struct OutColumn {
    QString name;      // output name; empty when the item has none
    QString type;      // T-SQL type text ("varchar(20)", "bit"); empty when unknown
    ExprType exprType = ExprType::Unknown;
    bool caseSensitive = false;   // of a case-sensitive column, or an expression over one
    bool unicode = false;         // Unicode text (nvarchar, nchar, ntext): two bytes a character
    Decimal decimal;              // of a decimal column or expression
};

class CatalogTable {
public:
    CatalogTable() = default;
    explicit CatalogTable(std::vector<CatalogColumn> columns);

    const std::vector<CatalogColumn>& columns() const { return columns_; }
    // Column k as a query gives it.
    const OutColumn& outColumn(std::size_t k) const { return out_[k]; }
    // The column of that name (any case), its place in *at; null when the
    // table has none. A wide table is searched through a hash of the names.
    const CatalogColumn* find(QStringView name, std::size_t* at) const;

private:
    std::vector<CatalogColumn> columns_;
    std::vector<OutColumn> out_;
    std::vector<int> places_;   // of a wide table: column places by name hash, -1 free
};

} // namespace db::tsql
