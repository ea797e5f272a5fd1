// Reading, testing and adding to single values of a table.

#include "common/SingleValues.h"
#include "support/AccountFixture.h"

#include "platform/db/Connection.h"

#include <gtest/gtest.h>

namespace {

// Checks the helpers that look up, test for and add to one field, against a small table the test
// creates itself. The steps share its rows, so the final reads of Qty see the sum of the changes
// before them.
TEST(SingleValues, LookupTestAndAdd)
{
    testing_support::AccountFixture account;
    account.exec(QStringLiteral("Create Table TValues (Code varchar(20), Name varchar(20), Qty numeric(18,4))"));
    account.exec(QStringLiteral("Insert Into TValues Values('007','O''Neil',Null)"));
    account.exec(QStringLiteral("Insert Into TValues Values('7','Seven',10)"));

    EXPECT_EQ(common::LookupValue(account.connection(), QStringLiteral("TValues"), QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("007")),
              QStringLiteral("O'Neil"));
    EXPECT_EQ(common::LookupValue(account.connection(), QStringLiteral("TValues"), QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("8")),
              QString());
    EXPECT_TRUE(common::RecordExists(account.connection(), QStringLiteral("TValues"), QStringLiteral("Name"), QStringLiteral("O'Neil")));
    // Put into the SQL unescaped, this text would give Name='x' Or '1'='1', which is true for
    // every row.
    EXPECT_FALSE(common::RecordExists(account.connection(), QStringLiteral("TValues"), QStringLiteral("Name"), QStringLiteral("x' Or '1'='1")));
    // As a number 07 would equal both stored codes; as text it equals neither.
    EXPECT_FALSE(common::RecordExists(account.connection(), QStringLiteral("TValues"), QStringLiteral("Code"), QStringLiteral("07")));

    // This Qty starts as Null, and Null+2.5 stays Null in SQL, so the expected 2.5 needs Null
    // counted as 0.
    common::AddToField(account.connection(), QStringLiteral("TValues"), QStringLiteral("Qty"), QStringLiteral("Code='007'"), true, 2.5);
    // The flag picks the sign, true adding and false subtracting: 10 - 0.125 + 0.0001 = 9.8751.
    common::AddToField(account.connection(), QStringLiteral("TValues"), QStringLiteral("Qty"), QStringLiteral("Code='7'"), false, 0.125);
    common::AddToField(account.connection(), QStringLiteral("TValues"), QStringLiteral("Qty"), QStringLiteral("Code='7'"), true, 1e-4);
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select Qty From TValues Where Code='007'")).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select Qty From TValues Where Code='7'")).toDouble(), 9.8751);
}

} // namespace
