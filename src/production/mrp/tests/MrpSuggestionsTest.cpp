// The three suggestion documents of a run over its one header: deleting a
// kind, approving and withdrawing approval per kind, the finders' status
// conditions and the date rule.
#include "production/mrp/MrpSuggestions.h"
#include "support/AccountFixture.h"

#include "platform/db/Connection.h"

#include <gtest/gtest.h>

namespace {

using namespace mrp;

// The lookup's result is dereferenced at once, so the form name must be one the lookup knows; the
// tests pass TfrmMrpSC, TfrmMrpCG and TfrmMrpWW.
const SuggestionKind& kindOf(const char* form)
{
    return *suggestionKindOfForm(QString::fromLatin1(form));
}

class MrpSuggestions : public ::testing::Test {
protected:
    // Run R1 starts with its three flags at 0, one manufacturing line and one purchase line, and
    // no outsourcing line. The deletion test depends on that missing third line.
    void SetUp() override
    {
        account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G1','G1','G1')");
        account.exec("Insert Into SCMrp(OrderNo,MrpSCCheckFlag,MrpCGCheckFlag,MrpWWCheckFlag) Values('R1',0,0,0)");
        for (const char* table : {"SCMrpManufacture", "SCMrpBuy"})
            account.exec(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,Quantity) Values('R1',1,'G1',3)")
                             .arg(QLatin1String(table)));
        account.exec("Insert Into SCMrpAccount(OrderNo,SerialNo,GoodsNo) Values('R1',1,'G1')");
    }
    int flag(const char* column)
    {
        return account.scalar(QStringLiteral("Select %1 From SCMrp Where OrderNo='R1'").arg(QLatin1String(column))).toInt();
    }
    testing_support::AccountFixture account;
};

// The purchase approval comes first so that its flag can serve as a witness: as long as it reads
// 1, the header row is still the one written in SetUp.
TEST_F(MrpSuggestions, TheHeaderGoesWithTheRunsLastLine)
{
    EXPECT_EQ(approveSuggestions(account.connection(), kindOf("TfrmMrpCG"), "R1"), QString());
    deleteSuggestions(account.connection(), kindOf("TfrmMrpSC"), "R1");
    EXPECT_EQ(account.scalar("Select Count(*) From SCMrpManufacture").toInt(), 0);
    EXPECT_EQ(flag("MrpCGCheckFlag"), 1);
    // An edit-save of the last kind replaces its lines and keeps the header and its flags.
    deleteSuggestions(account.connection(), kindOf("TfrmMrpCG"), "R1", /*keepHeader=*/true);
    EXPECT_EQ(flag("MrpCGCheckFlag"), 1);
    // This kind has no lines to lose, but after the two deletions above the whole run has none, so
    // the call takes the header and the SCMrpAccount row with it.
    deleteSuggestions(account.connection(), kindOf("TfrmMrpWW"), "R1");
    EXPECT_EQ(account.scalar("Select Count(*) From SCMrp").toInt(), 0);
    EXPECT_EQ(account.scalar("Select Count(*) From SCMrpAccount").toInt(), 0);
}

TEST_F(MrpSuggestions, EachKindIsApprovedOnItsOwn)
{
    // An empty refusal means the step must succeed; sc, cg and ww are the header's flags expected
    // after it.
    struct Step { const char* form; bool approve; const char* refusal; int sc, cg, ww; };
    // The steps run in order on one header, so each starts from the flags the one before left. The
    // second repeats the first and must be refused with 0, 1, 0 unchanged.
    const Step steps[] = {
        {"TfrmMrpCG", true, "", 0, 1, 0},
        {"TfrmMrpCG", true, "该单已审核，不能再次审核。", 0, 1, 0},
        {"TfrmMrpSC", false, "该单未审核，不能反审核。", 0, 1, 0},
        {"TfrmMrpWW", true, "", 0, 1, 1},
        {"TfrmMrpSC", true, "", 1, 1, 1},
        {"TfrmMrpCG", false, "", 1, 0, 1},
        {"TfrmMrpSC", false, "", 0, 0, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.form) + (s.approve ? " approved" : " withdrawn"));
        const QString refusal = s.approve ? approveSuggestions(account.connection(), kindOf(s.form), "R1")
                                          : unapproveSuggestions(account.connection(), kindOf(s.form), "R1");
        EXPECT_EQ(refusal, QString::fromUtf8(s.refusal));
        EXPECT_EQ(flag("MrpSCCheckFlag"), s.sc);
        EXPECT_EQ(flag("MrpCGCheckFlag"), s.cg);
        EXPECT_EQ(flag("MrpWWCheckFlag"), s.ww);
    }
    EXPECT_EQ(approveSuggestions(account.connection(), kindOf("TfrmMrpSC"), ""), QStringLiteral("空单不能审核！"));
}

TEST(MrpSuggestionRules, FinderConditions)
{
    // Status 0 sets no condition, 1 asks for unapproved and 2 for approved runs. The kind picks
    // the flag column, and a null flag counts as 0.
    EXPECT_EQ(finderStatusCondition(kindOf("TfrmMrpWW"), 0), QStringLiteral(" 1=1 "));
    EXPECT_EQ(finderStatusCondition(kindOf("TfrmMrpWW"), 1), QStringLiteral(" IsNull(MrpWWCheckFlag,0)=0 "));
    EXPECT_EQ(finderStatusCondition(kindOf("TfrmMrpCG"), 2), QStringLiteral(" IsNull(MrpCGCheckFlag,0)=1 "));
}

} // namespace
