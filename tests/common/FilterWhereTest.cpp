/*
 * Builds filter rows in memory, hands them to common::BuildFilterWhere and compares both returned
 * texts, the SQL condition and the explanation shown to the user, with exact expected strings. The
 * fixture tests also run the condition against a small table, so the text and the rows it selects
 * are judged together. A separate test feeds field names to db::isOneReadingExpression and to the
 * builder, which must agree: a refused name makes the builder throw db::Error. The last test
 * covers the number and date text checks without a database.
 */
#include "common/FilterWhere.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/ReadingExpression.h"
#include "support/AccountFixture.h"

#include <gtest/gtest.h>

namespace {

// One filter row, written in the order the case tables list their braces. In the cases below,
// dataType 1 compares text, 2 numbers, 3 dates, 4 a code prefix, and 5 and 6 a quoted key.
struct Row {
    const char* andOr;
    const char* field;
    const char* caption;
    int dataType;
    const char* op;
    // The text the explanation shows. It can differ from what is compared: the category row shows
    // 五金 while its condition searches for '0001%'.
    const char* value;   // CValue
    const char* value1;  // CValue1
    // Filled just for the date range, where it holds the last day; the other rows leave it empty.
    const char* value2;  // CValue2
};

// A data set shaped like XTFilterTemp, held in memory as a form's dtsQuery is.
std::unique_ptr<db::DataSet> filterRows(const std::vector<Row>& rows)
{
    // The set has no connection. Its fields are declared before open(), and the rows are appended
    // after it.
    auto set = std::make_unique<db::DataSet>();
    for (const char* name : {"AndOr", "FieldsName", "CFieldName", "Operator", "CValue", "CValue1", "CValue2"})
        set->addLocalField(QString::fromLatin1(name), db::FieldType::String);
    // Added apart from the loop because it is the one field that is not a string.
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
    // The cursor is not moved back to the first row here, so BuildFilterWhere has to cover the
    // rows from wherever the last post() left it.
    return set;
}

} // namespace

TEST(BuildFilterWhere, NoRowsGiveAnEmptyConditionAndExplanation)
{
    // The set is open but holds no row. A null and an empty QString compare equal, so the builder
    // may return either.
    auto rows = filterRows({});
    const common::FilterWhere r = common::BuildFilterWhere(*rows);
    EXPECT_EQ(r.where, QString());
    EXPECT_EQ(r.explain, QString());
}

// The conditions run through the translator on a table of the account, so a
// condition that reads right but selects the wrong rows (or does not run) fails.
class FilterWhereOnAccount : public ::testing::Test {
protected:
    void SetUp() override
    {
        account.exec(QStringLiteral("Create Table FilterProbe (ProbeNo varchar(10) Not Null Primary Key, "
                                    "GoodsName varchar(50) Null, Quantity numeric(18,2) Null, Price numeric(18,2) Null, "
                                    "OrderDate datetime Null, AutoCode varchar(40) Null, ClientNo varchar(20) Null, "
                                    "StoreNo varchar(20) Null)"));
        // The rows are chosen so that wrong operators select different rows. 螺丝 is the whole of
        // P1's name, the end of P2's and the start of P3's; P4 lacks it and holds a quote.
        // AutoCode 00010002 lies under 0001 but 0002 does not. StoreNo 001 and 1 are equal as
        // numbers but differ as text.
        for (const char* row : {
                 "'P1','螺丝',10,2,'2024-03-05 09:30:00','0001','001','001'",
                 "'P2','六角螺丝',12.5,5,'2024-03-01','00010002','002','1'",
                 "'P3','螺丝刀',3,1,'2024-03-31','0002','001','002'",
                 "'P4','O''Neil垫片',20,3,'2024-02-28','0003','003','003'",
             })
            account.exec(QStringLiteral("Insert Into FilterProbe Values(") + QString::fromUtf8(row) + QLatin1Char(')'));
    }

    // The rows the condition selects, its leading conjunction removed as the
    // filter dialog does; no condition selects every row.
    QStringList rowsWhere(const QString& where)
    {
        QString condition = where;
        // The match is case-sensitive, so the two spellings must be those the builder writes. "
        // and Quantity>=10" becomes "Quantity>=10"; a bare " and " becomes empty, and the query
        // then runs without a Where.
        for (const QString& conj : {QStringLiteral(" and "), QStringLiteral(" Or ")})
            if (condition.startsWith(conj))
                condition = condition.mid(conj.size());
        try {
            // The order matters because the result is compared with the expected list element by
            // element.
            return account.column(QStringLiteral("Select ProbeNo From FilterProbe")
                                  + (condition.trimmed().isEmpty() ? QString() : QStringLiteral(" Where ") + condition)
                                  + QStringLiteral(" Order By ProbeNo"));
        } catch (const db::Error&) {
            // A number compared with text that is no number: PostgreSQL
            // refuses it as SQL Server does, where the embedded server
            // finds no row; neither selects any.
            if (!account.connection().onPostgres())
                throw;
            // An empty list still fails a case that expects rows. Among the cases run through
            // here, the '1 or 1=1' row is the one that expects none.
            return {};
        }
    }

    testing_support::AccountFixture account;
};

TEST_F(FilterWhereOnAccount, EachRowKindGivesItsConditionAndExplanation)
{
    struct Case {
        Row row;
        const char* where;
        const char* explain;
        QStringList selected;
    };
    // The texts must match to the space, including the two spaces before some likes and the
    // trailing space of the date conditions. A single row starts with " and " even though its
    // AndOr is empty. In the date range, P1 gives DateDiff values of -4 and 26 and passes; P4, on
    // 2024-02-28, is 2 days before the first day and fails the <=0 test.
    const Case cases[] = {
        {{"", "GoodsName", "商品名称", 1, "等于", "螺丝", "螺丝", ""}, " and GoodsName='螺丝'", "【商品名称 等于 螺丝】 ", {"P1"}},
        {{"", "GoodsName", "商品名称", 1, "不等于", "螺丝", "螺丝", ""}, " and GoodsName<>'螺丝'", "【商品名称 不等于 螺丝】 ",
         {"P2", "P3", "P4"}},
        {{"", "GoodsName", "商品名称", 1, "包含", "螺丝", "螺丝", ""}, " and GoodsName like '%螺丝%'", "【商品名称 包含 螺丝】 ",
         {"P1", "P2", "P3"}},
        {{"", "GoodsName", "商品名称", 1, "不包含", "螺丝", "螺丝", ""}, " and GoodsName Not like '%螺丝%'",
         "【商品名称 不包含 螺丝】 ", {"P4"}},
        // 左包含: ends with the text; 右包含: begins with it.
        {{"", "GoodsName", "商品名称", 1, "左包含", "螺丝", "螺丝", ""}, " and GoodsName  like '%螺丝'",
         "【商品名称 左包含 螺丝】 ", {"P1", "P2"}},
        {{"", "GoodsName", "商品名称", 1, "右包含", "螺丝", "螺丝", ""}, " and GoodsName  like '螺丝%'",
         "【商品名称 右包含 螺丝】 ", {"P1", "P3"}},
        {{"", "Quantity", "数量", 2, "大于等于", "10", "10", ""}, " and Quantity>=10", "【数量 大于等于 10】 ",
         {"P1", "P2", "P4"}},
        {{"", "Quantity", "数量", 2, "不等于", "12.5", "12.5", ""}, " and Quantity<>12.5", "【数量 不等于 12.5】 ",
         {"P1", "P3", "P4"}},
        // A time of day inside the last day still counts.
        {{"", "OrderDate", "日期", 3, "属于", "2024-03-01至2024-03-31", "2024-03-01", "2024-03-31"},
         " and DateDiff(day,OrderDate,'2024-03-01')<=0 and DateDiff(day,OrderDate,'2024-03-31')>=0 ",
         "【时间段：2024-03-01至2024-03-31】 ", {"P1", "P2", "P3"}},
        // A single day as the last row: no dangling " and ".
        {{"", "OrderDate", "日期", 3, "等于", "2024-03-05", "2024-03-05", ""},
         " and DateDiff(day,OrderDate,'2024-03-05')=0 ", "【日期 等于 2024-03-05】 ", {"P1"}},
        {{"", "AutoCode", "商品类别", 4, "等于", "五金", "0001", ""}, " and AutoCode like '0001%'", "【商品类别 属于 五金】 ",
         {"P1", "P2"}},
        {{"", "ClientNo", "客户", 5, "等于", "华为", "001", ""}, " and ClientNo='001'", "【客户：华为】 ", {"P1", "P3"}},
        // Keys compared unquoted in type 6 are quoted as well: "1" is not the key "001".
        {{"", "StoreNo", "仓库", 6, "等于", "总仓", "001", ""}, " and StoreNo='001'", "【仓库：总仓】 ", {"P1"}},
        // Quotes in typed values are doubled, never closing the literal.
        {{"", "GoodsName", "商品名称", 1, "包含", "O'Neil", "O'Neil", ""}, " and GoodsName like '%O''Neil%'",
         "【商品名称 包含 O'Neil】 ", {"P4"}},
        {{"", "Quantity", "数量", 2, "大于", "1 or 1=1", "1 or 1=1", ""}, " and Quantity>'1 or 1=1'",
         "【数量 大于 1 or 1=1】 ", {}},
        // An unknown comparison adds only the conjunction and the brackets.
        {{"", "GoodsName", "商品名称", 1, "大于", "x", "x", ""}, " and ", "【】 ", {"P1", "P2", "P3", "P4"}},
    };
    for (const Case& c : cases) {
        // The cases share the same EXPECT lines, so the trace is what tells which operator and
        // field failed.
        SCOPED_TRACE(std::string(c.row.op) + " " + c.row.field);
        auto rows = filterRows({c.row});
        const common::FilterWhere r = common::BuildFilterWhere(*rows);
        EXPECT_EQ(r.where, QString::fromUtf8(c.where));
        EXPECT_EQ(r.explain, QString::fromUtf8(c.explain));
        // Runs the text just compared, which catches a condition that matches its expected string
        // but cannot be executed or selects other rows.
        EXPECT_EQ(rowsWhere(r.where), c.selected);
    }
}

TEST_F(FilterWhereOnAccount, LaterRowsShowTheirConjunctionAndTheFirstNever)
{
    // Like the single-row case, but with a list of rows, since conjunctions show up in the
    // explanation from the second row on.
    struct Case {
        const char* name;
        std::vector<Row> rows;
        const char* where;
        const char* explain;
        QStringList selected;
    };
    // In the first case the leading 或者 still gives " Or " in the condition but is left out of the
    // explanation. And binds tighter than Or, so P2 passes by name and quantity 12.5 and P3 by its
    // price of 1, while P1 fails with quantity 10 and price 2. A date condition ends in a space
    // and the next conjunction starts with one, hence the double space between them.
    const Case cases[] = {
        {"and, or",
         {{"或者", "GoodsName", "商品名称", 1, "包含", "螺丝", "螺丝", ""},
          {"并且", "Quantity", "数量", 2, "大于", "10", "10", ""},
          {"或者", "Price", "单价", 2, "小于", "2", "2", ""}},
         " Or GoodsName like '%螺丝%' and Quantity>10 Or Price<2",
         "【商品名称 包含 螺丝】 并且【数量 大于 10】 或者【单价 小于 2】 ",
         {"P2", "P3"}},
        {"a single day followed by an and-row",
         {{"", "OrderDate", "日期", 3, "等于", "2024-03-05", "2024-03-05", ""},
          {"并且", "GoodsName", "商品名称", 1, "包含", "螺丝", "螺丝", ""}},
         " and DateDiff(day,OrderDate,'2024-03-05')=0  and GoodsName like '%螺丝%'",
         "【日期 等于 2024-03-05】 并且【商品名称 包含 螺丝】 ",
         {"P1"}},
        {"a single day followed by an or-row",
         {{"", "OrderDate", "日期", 3, "等于", "2024-03-05", "2024-03-05", ""},
          {"或者", "Quantity", "数量", 2, "大于等于", "20", "20", ""}},
         " and DateDiff(day,OrderDate,'2024-03-05')=0  Or Quantity>=20",
         "【日期 等于 2024-03-05】 或者【数量 大于等于 20】 ",
         {"P1", "P4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rows = filterRows(c.rows);
        const common::FilterWhere r = common::BuildFilterWhere(*rows);
        EXPECT_EQ(r.where, QString::fromUtf8(c.where));
        EXPECT_EQ(r.explain, QString::fromUtf8(c.explain));
        EXPECT_EQ(rowsWhere(r.where), c.selected);
    }
}

// A stored field name is pasted into the lists' conditions: it must be one
// expression that reads, never the end of one statement and the start of
// another. Every field the account ships passes.
TEST_F(FilterWhereOnAccount, AFieldNameIsOneExpressionThatOnlyReads)
{
    struct Case {
        const char* name;
        bool reads;
    };
    // Several words are judged by their place, not banned outright: Left passes as a function but
    // not in "Left Join", As passes inside Cast but not as an alias, and End passes when it closes
    // a Case but not alone. Unbalanced brackets or quotes and blank names are refused too.
    const Case cases[] = {
        {"GoodsName", true},
        {"a.GoodsName", true},
        {"[商品名称]", true},
        {"dbo.FilterProbe.GoodsName", true},
        {"datediff(dd,OrderDate,Getdate())", true},
        {"IsNull(Quantity,0)*Price", true},
        {"Convert(varchar(10),OrderDate,120)", true},
        {"Cast(Quantity As int)", true},
        {"Left(GoodsName,2)", true},
        {"Case When Quantity>10 Then '多' Else '少' End", true},
        {"GoodsName+'x'", true},
        {"a.ClientName='') update XTUserLog set ActionContent='HACKED' where (1=1 or ActionContent", false},
        {"GoodsName; delete from XTUserLog", false},
        {"GoodsName -- the rest is gone", false},
        {"GoodsName /* hidden */", false},
        {"(Select Max(Password) From JBUser)", false},
        {"GoodsName) union select Password from (JBUser", false},
        {"GoodsName Order By 1", false},
        {"GoodsName As Name", false},
        {"Exists(Select 1)", false},
        {"@@version", false},
        {"GoodsName=:Name", false},
        {"#Temp.GoodsName", false},
        {"End", false},
        {"Left Join", false},
        {"(GoodsName", false},
        {"GoodsName'", false},
        {"", false},
        {"  ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(db::isOneReadingExpression(QString::fromUtf8(c.name)), c.reads);
        // The rest of the row is an ordinary text comparison, so a throw can be put down to the
        // field name.
        auto rows = filterRows({{"", c.name, "名称", 1, "包含", "x", "x", ""}});
        if (c.reads)
            EXPECT_NO_THROW(common::BuildFilterWhere(*rows));
        else
            EXPECT_THROW(common::BuildFilterWhere(*rows), db::Error);
    }
    // The shipped fields, datediff(dd,OrderDate,Getdate()) among them.
    const QStringList shipped = account.column(QStringLiteral("Select Distinct FieldsName From XTFCondition"));
    // Without this, an empty result would let the loop below pass without checking a single name.
    ASSERT_FALSE(shipped.isEmpty());
    for (const QString& name : shipped)
        EXPECT_TRUE(db::isOneReadingExpression(name.trimmed())) << name.toStdString();
}

TEST(FilterTexts, NumericAndDateChecks)
{
    struct Case { const char* text; bool numeric; };
    // Spaces are tolerated, even around the decimal point. Being well formed is not enough: -5
    // passes, while -99999999 and 99999999999 are refused.
    const Case numbers[] = {{"12", true}, {"12.5", true}, {" 7 . 25 ", true}, {"12a", false}, {"", false},
                            {"-99999999", false}, {"-5", true}, {"1.x", false}, {"99999999999", false}};
    for (const Case& c : numbers)
        EXPECT_EQ(common::IsNumericText(QString::fromLatin1(c.text)), c.numeric) << c.text;

    // The pair of 29 February dates shows that the calendar is checked and not just the shape:
    // 2024 is a leap year, 2023 is not. The slashed date below is a real day but has the wrong
    // separator.
    EXPECT_TRUE(common::IsDateText(QStringLiteral("2024-02-29")));
    EXPECT_FALSE(common::IsDateText(QStringLiteral("2023-02-29")));
    EXPECT_FALSE(common::IsDateText(QStringLiteral("2024/03/01")));
    EXPECT_FALSE(common::IsDateText(QString()));
}
