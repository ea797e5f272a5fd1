// The production options read from SCMrpSys, and the reset of every
// process-wide value.

#include "common/ProcessValues.h"
#include "support/AccountFixture.h"

#include <gtest/gtest.h>

namespace {

// Checks that loading the production options from SCMrpSys gives each process-wide flag the value
// of its own column, and that a reset clears texts, numbers and flags. One table pairs column
// names with the addresses of the flags, and both tests walk it, so a row added there is covered
// by the load and the reset alike. The flags are globals shared by the tests, so they are set to
// true before the call under test; a flag that the call leaves alone then fails the check.
struct ProductionOption {
    const char* column;
    bool* flag;
};

const ProductionOption ProductionOptions[] = {
    {"OverTakeQty", &common::AllowOverIssue},
    {"OverSCOrderQty", &common::AllowOverOrderReceipt},
    {"BGInStore", &common::ReceiptAfterHandIn},
    {"HGInStore", &common::ReceiptByReportedQty},
    {"ZJHGInStore", &common::ReceiptByInspectedQty},
    {"PGOverScQty", &common::DispatchOverOrderQty},
    {"PGOverRecQty", &common::DispatchOverReceivedQty},
    {"HBOverPGQty", &common::ReportOverDispatchQty},
    {"HBOverRecQty", &common::ReportOverReceivedQty},
    {"NoSCMove", &common::SkipProcessHandover},
    {"YJCreatePG", &common::AutoDispatchOnHandover},
    {"WGCreateInStore", &common::AutoReceiptOnCompletion},
    {"PGCreateHB", &common::AutoReportOnDispatch},
    {"HBCreateYJ", &common::AutoHandoverOnReport},
};

// Every option set beforehand, so that a load which leaves one alone shows.
void setEveryOption()
{
    for (const ProductionOption& option : ProductionOptions)
        *option.flag = true;
}

TEST(ProcessValues, EachProductionOptionReadsItsOwnColumn)
{
    testing_support::AccountFixture account;
    // One column is switched to 1 per pass and back to 0 at its end, so just one flag may stay
    // true after each load. With OverSCOrderQty=1 that is AllowOverOrderReceipt; two swapped
    // columns would fail in both of their passes.
    for (const ProductionOption& on : ProductionOptions) {
        const QString column = QString::fromLatin1(on.column);
        account.exec(QStringLiteral("Update SCMrpSys Set %1=1").arg(column));
        setEveryOption();
        common::LoadProductionSettings(account.connection());
        // Comparing flag addresses gives the expected value: true for the row switched on, false
        // for the others.
        for (const ProductionOption& option : ProductionOptions)
            EXPECT_EQ(*option.flag, option.flag == on.flag) << "with " << on.column << " set, " << option.column;
        account.exec(QStringLiteral("Update SCMrpSys Set %1=0").arg(column));
    }

    // With no row at all every option is off.
    account.exec(QStringLiteral("Delete From SCMrpSys"));
    // After the last pass most flags are already false, so without this a load that does nothing
    // on an empty table would pass.
    setEveryOption();
    common::LoadProductionSettings(account.connection());
    for (const ProductionOption& option : ProductionOptions)
        EXPECT_FALSE(*option.flag) << option.column;
}

TEST(ProcessValues, ResetEmptiesTextsNumbersAndFlags)
{
    common::CurrentUserNo = QStringLiteral("007");
    common::OrganisationMark = QStringLiteral("1111");
    common::CurrentAccountNo = 3;
    common::SerialNoLength = 6;
    common::OAEnabled = true;
    setEveryOption();

    common::ResetProcessValues();

    EXPECT_TRUE(common::CurrentUserNo.isEmpty());
    EXPECT_TRUE(common::OrganisationMark.isEmpty());
    EXPECT_EQ(common::CurrentAccountNo, 0);
    EXPECT_EQ(common::SerialNoLength, 0);
    EXPECT_FALSE(common::OAEnabled);
    for (const ProductionOption& option : ProductionOptions)
        EXPECT_FALSE(*option.flag) << option.column;
}

} // namespace
