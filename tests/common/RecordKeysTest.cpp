// Record keys and numeric codes on a table of the fixture account.

#include "common/ProcessValues.h"
#include "common/RecordKeys.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"

#include "platform/db/Connection.h"

#include <gtest/gtest.h>

namespace {

// Exercises the generation of record keys and numeric codes on a small table, TKeys, that SetUp
// creates in the fixture account. insertKeys writes the same text to KeyNo and Code, so it feeds
// both the NextCode tests, which read KeyNo, and the NextNumericCode test, which reads Code.
// NextCode also depends on the process-wide OrganisationMark, which has to be set before a call
// whose result counts. The last test follows that mark itself from the database into the global.
class RecordKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        account.exec(QStringLiteral("Create Table TKeys (KeyNo varchar(20) Not Null Primary Key, Code varchar(20))"));
    }
    // KeyNo is the primary key, so the server refuses a key that is already there. Rows add up
    // over several calls within a test.
    void insertKeys(const QStringList& keys)
    {
        for (const QString& key : keys)
            account.exec(QStringLiteral("Insert Into TKeys(KeyNo,Code) Values('%1','%1')").arg(key));
    }
    testing_support::AccountFixture account;
};

TEST_F(RecordKeys, NextCodeFollowsTheMarkAndTheHighestKey)
{
    struct Case {
        const char* mark;
        QStringList keys;
        int width;
        const char* expected;
    };
    // With mark 1111, width 6 and the highest key 1111000009 the next code is 1111000010. With
    // mark 2222 and width 4 a code has 8 characters but the highest key has 10, so counting
    // restarts at 22220001. For mark 0012 the key 0001000041 has the right length but another
    // mark, which also restarts the count.
    const Case cases[] = {
        {"1111", {}, 6, "1111000001"},
        {"1111", {}, 4, "11110001"},
        {"1111", {"1111000003", "1111000009"}, 6, "1111000010"},
        // The longest key has another length (the mark changed): start again under the new mark.
        {"2222", {"1111000009"}, 4, "22220001"},
        // Keys beyond 32 bits neither wrap nor fail.
        {"99999", {"99999000041"}, 6, "99999000042"},
        {"999999999", {"999999999999998"}, 6, "999999999999999"},
        // A mark with leading zeros: its keys read as shorter numbers but still count.
        {"0001", {"0001000041"}, 6, "0001000042"},
        {"0012", {"0001000041"}, 6, "0012000001"},
        {"0000", {"0000000009"}, 6, "0000000010"},
    };
    for (const Case& c : cases) {
        // Keys of the previous case would otherwise take part in the search for the highest one.
        account.exec(QStringLiteral("Delete From TKeys"));
        insertKeys(c.keys);
        common::OrganisationMark = QString::fromLatin1(c.mark);
        EXPECT_EQ(common::NextCode(account.connection(), QStringLiteral("TKeys"), QStringLiteral("KeyNo"), c.width), QString::fromLatin1(c.expected))
            << c.mark << " width " << c.width;
    }
}

TEST_F(RecordKeys, NextCodeRefusesMoreThanSixDigits)
{
    testing_support::ScriptedDialogs dialogs;
    // The answer is queued first because the message comes up inside the call. The refusal is
    // returned as an empty string.
    dialogs.answer(ui::Answer::Ok, QStringLiteral("表序号超过6位"));
    EXPECT_EQ(common::NextCode(account.connection(), QStringLiteral("TKeys"), QStringLiteral("KeyNo"), 7), QString());
}

TEST_F(RecordKeys, NextNumericCodeCountsOnlyNumericCodesOfTheWidth)
{
    EXPECT_EQ(common::NextNumericCode(account.connection(), QStringLiteral("TKeys"), QStringLiteral("Code"), 5), QStringLiteral("00001"));
    // Of these only 00012 counts at width 5: 123 is too short, 000777 too long and A0099 not a
    // number. The next code is therefore 00013.
    insertKeys({QStringLiteral("00012"), QStringLiteral("123"), QStringLiteral("A0099"), QStringLiteral("000777")});
    EXPECT_EQ(common::NextNumericCode(account.connection(), QStringLiteral("TKeys"), QStringLiteral("Code"), 5), QStringLiteral("00013"));
    insertKeys({QStringLiteral("99999")});
    // Not cut when the next code is longer.
    EXPECT_EQ(common::NextNumericCode(account.connection(), QStringLiteral("TKeys"), QStringLiteral("Code"), 5), QStringLiteral("100000"));
}

TEST_F(RecordKeys, MaxOfFieldIsZeroOnAnEmptyTable)
{
    account.exec(QStringLiteral("Create Table TCount (N int)"));
    EXPECT_EQ(common::MaxOfField(account.connection(), QStringLiteral("TCount"), QStringLiteral("N")), 0);
    // 3000000000 lies above 2147483647, the signed 32-bit limit, so the result needs a 64-bit
    // type.
    account.exec(QStringLiteral("Insert Into TCount(N) Values(3000000000)"));
    EXPECT_EQ(common::MaxOfField(account.connection(), QStringLiteral("TCount"), QStringLiteral("N")), 3000000000LL);
}

TEST_F(RecordKeys, EnsureOrganisationMarkGivesAnAccountWithoutMarkTheDefaultAndRegistersIt)
{
    // With no JBOrgan row and an empty mark there is nothing to take over, so the default 1111
    // must end up in three places: the global, a JBOrgan row with number 001, and the account's
    // entry in MSDB.
    account.exec(QStringLiteral("Delete From JBOrgan"));
    common::OrganisationMark.clear();
    common::EnsureOrganisationMark(account.connection());
    EXPECT_EQ(common::OrganisationMark, QStringLiteral("1111"));
    EXPECT_EQ(account.scalar(QStringLiteral("Select OrganCode From JBOrgan Where OrganNO='001'")).toString(),
              QStringLiteral("1111"));
    EXPECT_EQ(account.scalar(QStringLiteral("Select OrgDptNo From MSDB.dbo.AccountInfo Where AccountNo=%1")
                                 .arg(common::CurrentAccountNo))
                  .toString(),
              QStringLiteral("1111"));

    // An existing own-company code wins; a mark already set is left alone.
    account.exec(QStringLiteral("Update JBOrgan Set OrganCode='4321'"));
    // The global is cleared because a mark that is set stops the lookup, as the 7777 step shows
    // while the table still holds 4321.
    common::OrganisationMark.clear();
    common::EnsureOrganisationMark(account.connection());
    EXPECT_EQ(common::OrganisationMark, QStringLiteral("4321"));
    common::OrganisationMark = QStringLiteral("7777");
    common::EnsureOrganisationMark(account.connection());
    EXPECT_EQ(common::OrganisationMark, QStringLiteral("7777"));
}

} // namespace
