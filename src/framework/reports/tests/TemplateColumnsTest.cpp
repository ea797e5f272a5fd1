// Where a report template's column comes from, as its condition can name it:
// found in the select list of the SELECT whose WHERE holds the "%s", a
// group's Max or Min taken as the lines' value, a sum, count or average a
// total that no condition on the lines names, a column no item names taken
// from the list's one star.
#include "framework/reports/TemplateColumns.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* sql;
    const char* column;
    const char* expression;   // null: no such column; "TOTAL": a total
};

} // namespace

TEST(TemplateColumns, FindsTheExpressionTheConditionNames)
{
    const Case cases[] = {
        {"Select a.OrderNo,a.OrderDate From Orders a Where %s", "OrderDate", "a.OrderDate"},
        {"Select OrderNo From Orders Where %s", "orderno", "OrderNo"},
        {"Select Distinct Top 10 a.GoodsCode From Items a Where %s", "GoodsCode", "a.GoodsCode"},
        {"Select a.No, IsNull(a.Qty,0)*a.Price As Amount From T a Where %s", "Amount", "IsNull(a.Qty,0)*a.Price"},
        {"Select a.No, Amount = a.Qty*a.Price From T a Where %s", "Amount", "a.Qty*a.Price"},
        {"Select a.No, Case When a.Flag=1 Then 'a,b' Else 'c' End Kind From T a Where %s", "Kind",
         "Case When a.Flag=1 Then 'a,b' Else 'c' End"},
        // The SELECT of the condition, not the outer one.
        {"Select x.* From (Select b.Code As GoodsCode From Items b Where %s) x", "GoodsCode", "b.Code"},
        {"Select a.No,Max(a.ClientName) As ClientName,Sum(a.Qty) As Qty From (Select h.No,h.ClientName,d.Qty From H h "
         "Join D d On d.No=h.No) a Where %s Group By a.No",
         "ClientName", "a.ClientName"},
        {"Select a.No,Sum(a.Qty) As Qty From T a Where %s Group By a.No", "Qty", "TOTAL"},
        {"Select a.No,IsNull(Max(a.Qty),0) As Qty From T a Where %s Group By a.No", "Qty", "TOTAL"},
        {"Select a.No,Max(a.Qty)-Min(a.Qty) As Spread From T a Where %s Group By a.No", "Spread", "TOTAL"},
        {"Select a.No,Count(*) As Lines From T a Where %s Group By a.No", "Lines", "TOTAL"},
        {"Select a.No,Row_Number() Over (Order By a.No) As RowNo From T a Where %s", "RowNo", "TOTAL"},
        {"Select a.No From T a Where %s", "Missing", nullptr},
        // A column of the list's one star; a named item goes first; two stars name no table.
        {"Select a.* From Pay a\n where %s", "SupplierName", "a.SupplierName"},
        {"Select * From Pay Where %s", "Amount", "Amount"},
        {"Select a.*, b.Name As SupplierName From T a Join S b On b.No=a.No Where %s", "SupplierName", "b.Name"},
        {"Select a.*, b.* From T a Join S b On b.No=a.No Where %s", "Name", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto found = framework::templateColumn(QString::fromUtf8(c.sql), QString::fromUtf8(c.column));
        if (!c.expression) {
            EXPECT_FALSE(found.has_value());
            continue;
        }
        ASSERT_TRUE(found.has_value());
        if (QByteArray(c.expression) == "TOTAL") {
            EXPECT_EQ(found->kind, framework::TemplateColumn::Total);
        } else {
            EXPECT_EQ(found->kind, framework::TemplateColumn::Expression);
            EXPECT_EQ(found->expression, QString::fromUtf8(c.expression));
        }
    }
}
