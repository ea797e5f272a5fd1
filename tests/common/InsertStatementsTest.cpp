// Building and running the document INSERT statements: the values reach the
// table exactly as they stand, whatever quotes, colons or flags they hold.

#include "common/InsertStatements.h"
#include "support/AccountFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

namespace {

class InsertStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        // There is no primary key, so the rows of one test can share an order number. SerialNo has
        // no counterpart in the data set and must drop out of the built statement.
        account.exec(QStringLiteral("Create Table TLines (OrderNo varchar(20), SerialNo int, Memo varchar(100), "
                                    "Done bit, InDate datetime, Price numeric(18,2))"));
        // The fields are declared in a different order from the table columns, so a statement that
        // followed the data set would fail the column order test.
        lines.addLocalField(QStringLiteral("Price"), db::FieldType::Float);
        lines.addLocalField(QStringLiteral("Memo"), db::FieldType::String, 100);
        lines.addLocalField(QStringLiteral("Extra"), db::FieldType::String, 10);   // not in the table
        lines.addLocalField(QStringLiteral("OrderNo"), db::FieldType::String, 20);
        lines.addLocalField(QStringLiteral("Done"), db::FieldType::Boolean);
        lines.addLocalField(QStringLiteral("InDate"), db::FieldType::DateTime);
        lines.open();
    }
    // The price comes as a db::Value, so a caller can pass a null one; the other columns apart
    // from memo and done are the same for each line.
    void addLine(const QString& memo, bool done, const db::Value& price)
    {
        lines.append();
        lines.fieldByName(QStringLiteral("OrderNo")).setAsString(QStringLiteral("JH20240305-0001"));
        lines.fieldByName(QStringLiteral("Memo")).setAsString(memo);
        lines.fieldByName(QStringLiteral("Done")).setAsBoolean(done);
        lines.fieldByName(QStringLiteral("InDate")).setAsDateTime(QDateTime(QDate(2024, 3, 5), QTime(8, 30, 0)));
        lines.fieldByName(QStringLiteral("Price")).setValue(price);
        lines.post();
    }
    testing_support::AccountFixture account;
    db::DataSet lines;
};

TEST_F(InsertStatements, StatementListsSharedColumnsInTableOrder)
{
    EXPECT_EQ(common::BuildInsertSql(account.connection(), QStringLiteral("TLines"), lines),
              QStringLiteral("insert into TLines(OrderNo,Memo,Done,InDate,Price) values(:OrderNo,:Memo,:Done,:InDate,:Price)"));
    // With no column in common the result is an empty string and not an insert with empty
    // brackets.
    db::DataSet unrelated;
    unrelated.addLocalField(QStringLiteral("Other"), db::FieldType::String, 10);
    unrelated.open();
    EXPECT_EQ(common::BuildInsertSql(account.connection(), QStringLiteral("TLines"), unrelated), QString());
}

TEST_F(InsertStatements, RowParametersKeepNullsAndWriteFlagsAsNumbers)
{
    addLine(QStringLiteral("plain"), true, db::Value());
    // The marker is written :memo while the field is Memo, so the binding has to match names
    // without regard to case.
    const db::Parameters params = common::BindRowParams(
        QStringLiteral("insert into TLines(Memo,Done,Price) values(:memo,:Done,:Price)"), lines);
    // Stops the test here if the parameter is missing, since the next line dereferences the
    // pointer.
    ASSERT_NE(params.find(QStringLiteral("Memo")), nullptr);
    EXPECT_EQ(params.find(QStringLiteral("Memo"))->value.toString(), QStringLiteral("plain"));
    EXPECT_EQ(params.find(QStringLiteral("Done"))->value.type(), db::Value::Type::Integer);
    EXPECT_EQ(params.find(QStringLiteral("Done"))->value.toInt(), 1);
    EXPECT_TRUE(params.find(QStringLiteral("Price"))->value.isNull());
}

TEST_F(InsertStatements, RowsRoundTripWithQuotesColonsAndFlags)
{
    // Each memo would break a statement built by pasting text: quotes of both kinds, words that
    // look like parameter markers, a text that closes the literal and starts another statement,
    // and a null string.
    const QStringList memos{QStringLiteral("O'Brien's \"best\""), QStringLiteral("see :Done, then :Price)"),
                            QStringLiteral("x'); Delete From TLines; --"), QString()};
    addLine(memos[0], true, 12.345);
    addLine(memos[1], false, 0.0);
    addLine(memos[2], true, db::Value());
    addLine(memos[3], false, -3.5);

    const QString sql = common::BuildInsertSql(account.connection(), QStringLiteral("TLines"), lines);
    // The cursor stands on the last added line at this point, so ExecInsertRows has to start from
    // the first row itself; it then leaves the set at its end.
    common::ExecInsertRows(account.connection(), sql, lines);
    EXPECT_TRUE(lines.eof());

    db::DataSet stored(&account.connection());
    // The prices differ, so sorting by them puts the rows in a known order, with the null price
    // expected first.
    stored.setCommandText(QStringLiteral("Select * From TLines Order By Price"));
    stored.open();
    ASSERT_EQ(stored.recordCount(), 4);
    struct Expected {
        QString memo;
        bool done;
        bool priceNull;
        double price;
    };
    // The 12.345 added above comes back as 12.35 because the column keeps two decimals. The null
    // price is expected to read as 0 through asFloat(), which is why isNull() is checked
    // separately.
    const Expected expected[] = {{memos[2], true, true, 0},
                                 {memos[3], false, false, -3.5},
                                 {memos[1], false, false, 0},
                                 {memos[0], true, false, 12.35}};   // numeric(18,2) rounds
    stored.first();
    for (const Expected& e : expected) {
        EXPECT_EQ(stored.fieldByName(QStringLiteral("Memo")).asString(), e.memo);
        EXPECT_EQ(stored.fieldByName(QStringLiteral("Done")).asBoolean(), e.done);
        EXPECT_EQ(stored.fieldByName(QStringLiteral("Price")).isNull(), e.priceNull);
        EXPECT_DOUBLE_EQ(stored.fieldByName(QStringLiteral("Price")).asFloat(), e.price);
        EXPECT_EQ(stored.fieldByName(QStringLiteral("InDate")).asDateTime(), QDateTime(QDate(2024, 3, 5), QTime(8, 30, 0)));
        stored.next();
    }
}

TEST_F(InsertStatements, AnEmptyDataSetRunsNothing)
{
    // The statement names a table that was not created, so running it even once would raise an
    // error; a set without rows must not reach the server with it.
    common::ExecInsertRows(account.connection(), QStringLiteral("insert into NoSuchTable(A) values(:A)"), lines);
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From TLines")).toInt(), 0);
}

} // namespace
