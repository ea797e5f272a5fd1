#include "common/FilterWhere.h"
#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    const char* andOr;
    const char* field;
    const char* caption;
    int dataType;
    const char* op;
    const char* value;   // CValue
    const char* value1;  // CValue1
    const char* value2;  // CValue2
};

// A data set shaped like XTFilterTemp, held in memory as a form's dtsQuery is.
std::unique_ptr<db::DataSet> filterRows(std::initializer_list<Row> rows)
{
    auto set = std::make_unique<db::DataSet>();
    for (const char* name : {"AndOr", "FieldsName", "CFieldName", "Operator", "CValue", "CValue1", "CValue2"})
        set->addLocalField(QString::fromLatin1(name), db::FieldType::String);
    set->addLocalField(QStringLiteral("DataType"), db::FieldType::Integer);
    set->open();
    for (const Row& r : rows) {
        set->append();
        set->fieldByName("AndOr").setAsString(QString::fromUtf8(r.andOr));
        set->fieldByName("FieldsName").setAsString(QString::fromUtf8(r.field));
        set->fieldByName("CFieldName").setAsString(QString::fromUtf8(r.caption));
        set->fieldByName("DataType").setAsInteger(r.dataType);
        set->fieldByName("Operator").setAsString(QString::fromUtf8(r.op));
        set->fieldByName("CValue").setAsString(QString::fromUtf8(r.value));
        set->fieldByName("CValue1").setAsString(QString::fromUtf8(r.value1));
        set->fieldByName("CValue2").setAsString(QString::fromUtf8(r.value2));
        set->post();
    }
    return set;
}

} // namespace

TEST(BuildFilterWhere, NoRowsGiveAnEmptyConditionAndExplanation)
{
    auto rows = filterRows({});
    const common::FilterWhere r = common::BuildFilterWhere(*rows);
    EXPECT_EQ(r.where, QString());
    EXPECT_EQ(r.explain, QString());
}

TEST(BuildFilterWhere, EachRowKindGivesItsConditionAndExplanation)
{
    struct Case {
        Row row;
        const char* where;
        const char* explain;
    };
    const Case cases[] = {
        {{"", "GoodsName", "商品名称", 1, "等于", "螺丝", "螺丝", ""}, " and GoodsName='螺丝'", "【商品名称 等于 螺丝】 "},
        {{"", "GoodsName", "商品名称", 1, "不等于", "螺丝", "螺丝", ""}, " and GoodsName<>'螺丝'", "【商品名称 不等于 螺丝】 "},
        {{"", "GoodsName", "商品名称", 1, "包含", "螺丝", "螺丝", ""}, " and GoodsName like '%螺丝%'", "【商品名称 包含 螺丝】 "},
        {{"", "GoodsName", "商品名称", 1, "不包含", "螺丝", "螺丝", ""}, " and GoodsName Not like '%螺丝%'", "【商品名称 不包含 螺丝】 "},
        {{"", "GoodsName", "商品名称", 1, "左包含", "螺丝", "螺丝", ""}, " and GoodsName  like '%螺丝'", "【商品名称 左包含 螺丝】 "},
        {{"", "GoodsName", "商品名称", 1, "右包含", "螺丝", "螺丝", ""}, " and GoodsName  like '螺丝%'", "【商品名称 右包含 螺丝】 "},
        {{"", "Quantity", "数量", 2, "大于等于", "10", "10", ""}, " and Quantity>=10", "【数量 大于等于 10】 "},
        {{"", "Quantity", "数量", 2, "不等于", "12.5", "12.5", ""}, " and Quantity<>12.5", "【数量 不等于 12.5】 "},
        {{"", "OrderDate", "日期", 3, "属于", "2024-03-01至2024-03-31", "2024-03-01", "2024-03-31"},
         " and DateDiff(day,OrderDate,'2024-03-01')<=0 and DateDiff(day,OrderDate,'2024-03-31')>=0 ",
         "【时间段：2024-03-01至2024-03-31】 "},
        {{"", "OrderDate", "日期", 3, "等于", "2024-03-05", "2024-03-05", ""},
         " and DateDiff(day,OrderDate,'2024-03-05')=0 ", "【日期 等于 2024-03-05】 "},
        {{"", "AutoCode", "商品类别", 4, "等于", "五金", "0001", ""}, " and AutoCode like '0001%'", "【商品类别 属于 五金】 "},
        {{"", "ClientNo", "客户", 5, "等于", "华为", "001", ""}, " and ClientNo='001'", "【客户：华为】 "},
        {{"", "StoreNo", "仓库", 6, "等于", "总仓", "001", ""}, " and StoreNo='001'", "【仓库：总仓】 "},
        // Quotes in typed values are doubled, never closing the literal.
        {{"", "GoodsName", "商品名称", 1, "包含", "O'Neil", "O'Neil", ""}, " and GoodsName like '%O''Neil%'", "【商品名称 包含 O'Neil】 "},
        {{"", "Quantity", "数量", 2, "大于", "1 or 1=1", "1 or 1=1", ""}, " and Quantity>'1 or 1=1'", "【数量 大于 1 or 1=1】 "},
        // An unknown comparison adds only the conjunction and the brackets.
        {{"", "GoodsName", "商品名称", 1, "大于", "x", "x", ""}, " and ", "【】 "},
    };
    for (const Case& c : cases) {
        auto rows = filterRows({c.row});
        const common::FilterWhere r = common::BuildFilterWhere(*rows);
        EXPECT_EQ(r.where, QString::fromUtf8(c.where)) << c.row.op << " " << c.row.field;
        EXPECT_EQ(r.explain, QString::fromUtf8(c.explain)) << c.row.op << " " << c.row.field;
    }
}

TEST(BuildFilterWhere, LaterRowsShowTheirConjunctionAndTheFirstNever)
{
    auto rows = filterRows({
        {"或者", "GoodsName", "商品名称", 1, "包含", "螺丝", "螺丝", ""},
        {"并且", "Quantity", "数量", 2, "大于", "10", "10", ""},
        {"或者", "Price", "单价", 2, "小于", "3", "3", ""},
    });
    const common::FilterWhere r = common::BuildFilterWhere(*rows);
    EXPECT_EQ(r.where, QStringLiteral(" Or GoodsName like '%螺丝%' and Quantity>10 Or Price<3"));
    EXPECT_EQ(r.explain, QStringLiteral("【商品名称 包含 螺丝】 并且【数量 大于 10】 或者【单价 小于 3】 "));
}

TEST(FilterTexts, NumericAndDateChecks)
{
    struct Case { const char* text; bool numeric; };
    const Case numbers[] = {{"12", true}, {"12.5", true}, {" 7 . 25 ", true}, {"12a", false}, {"", false},
                            {"-99999999", false}, {"-5", true}, {"1.x", false}, {"99999999999", false}};
    for (const Case& c : numbers)
        EXPECT_EQ(common::IsNumericText(QString::fromLatin1(c.text)), c.numeric) << c.text;

    EXPECT_TRUE(common::IsDateText(QStringLiteral("2024-02-29")));
    EXPECT_FALSE(common::IsDateText(QStringLiteral("2023-02-29")));
    EXPECT_FALSE(common::IsDateText(QStringLiteral("2024/03/01")));
    EXPECT_FALSE(common::IsDateText(QString()));
}
