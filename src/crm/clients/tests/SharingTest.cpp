// Who sees which client, the client search of the wizards, and sharing and
// transferring clients with their tokens and history rows, on a real account:
// the changes as functions and through the wizards.
#include "crm/clients/ClientSharing.h"
#include "crm/clients/ShareClient.h"
#include "crm/clients/tests/ClientsFixture.h"

#include "common/Rights.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "support/Screenshots.h"

#include <QComboBox>
#include <QLineEdit>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

using namespace clients;
using clients_test::ClientsFixture;
using testing_support::u;

namespace {

// Helpers for reading back what a change did. Two keys name the same client here: found() returns
// the ClientCode ("K01"), while rightOf() and history() work with the ClientNo ("K1").
struct SharingTest : ClientsFixture {
    // The client codes P_MoveShareClient finds for the logged-in operator.
    QStringList found(const ClientSearch& search = {})
    {
        // The filter is built from the common:: globals at the moment of the call, so a login has
        // to come before found() for its result to be that operator's.
        const QString condition = ClientSearchCondition(
            search, common::ClientRightFilter(c(), common::CurrentUserNo, common::CurrentUserCode, false));
        db::DataSet rows(&c());
        rows.setLockType(db::LockType::ReadOnly);
        rows.setCommandText(MoveShareClientSql(condition));
        rows.open();
        QStringList codes;
        for (rows.first(); !rows.eof(); rows.next()) {
            EXPECT_FALSE(rows.fieldByName(u("SelectFlag")).asBoolean()) << "found unticked";
            codes << rows.fieldByName(u("ClientCode")).asString();
        }
        return codes;
    }

    QString rightOf(const char* clientNo)
    {
        // IsNull keeps a null right apart from an empty one. The tests need the difference: a
        // client with a null right is found by every operator, one with an empty right by the
        // administrator alone.
        return text(u("Select IsNull(OperatorRight,'<null>') From JBClient Where ClientNo='") + u(clientNo) + u("'"));
    }

    QStringList history()
    {
        // Ordering by the key makes the rows comparable as one list: client by client, and within
        // a client target by target.
        return column("Select ClientNo+'|'+ChangeType+'|'+OldOpName+'|'+NewOpName From KHOPChange Order By KHOPChangeNo");
    }
};

} // namespace

TEST_F(SharingTest, EachOperatorFindsTheClientsHeOwnsOrNobodyOwns)
{
    struct Case {
        const char* userCode;
        QStringList codes;
    };
    const Case cases[] = {
        {"system", {"K01", "K02", "K03", "K04", "K05"}},   // an administrator: all, the empty right too
        {"A", {"K01", "K02", "K05"}},                      // his own and the null one
        {"B", {"K02", "K04"}},
        {"C", {"K02"}},                                    // nobody's only; the empty right is nobody's to see
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.userCode);
        // Switches the globals that found() reads, so each pass runs the same search as another
        // operator.
        account.login(u(k.userCode));
        EXPECT_EQ(found(), k.codes);
    }
}

TEST_F(SharingTest, TheSearchQuotesItsValuesAndTheProcedureRunsOnlyACondition)
{
    // No login here, so the fixture's administrator searches and all five clients are within his
    // rights; whatever is missing from a result was excluded by the search values.
    EXPECT_EQ(found({.name = u("O'Brien")}), QStringList{"K05"});
    EXPECT_EQ(found({.name = u("' or 1=1 --")}), QStringList{}) << "the text is a value, not SQL";
    EXPECT_EQ(found({.code = u("K0"), .type = u("上海")}), (QStringList{"K01", "K02", "K03", "K04", "K05"}));
    // Taken as a wildcard, the sign would match all five codes; the empty result shows it was
    // escaped.
    EXPECT_EQ(found({.code = u("%")}), QStringList{}) << "a wildcard typed is a character searched for";

    // What reaches the procedure is one condition over its own query, nothing more.
    const char* refused[] = {"1=1; Delete From JBClient", "1=1 --", "1=1) Or (1=1", "a.ClientNo In (Select ClientNo From JBClient)",
                             "a.ClientName='x", "1=1 /* */"};
    // In turn: a second statement, a line comment, brackets that close and reopen the surrounding
    // ones, a subquery, an unclosed quote and a block comment. They go straight into
    // MoveShareClientSql, past ClientSearchCondition, so it is the procedure that has to refuse
    // them.
    for (const char* condition : refused) {
        SCOPED_TRACE(condition);
        EXPECT_ANY_THROW(account.exec(MoveShareClientSql(u(condition))));
    }
    // All five rows are still there, so the Delete in the first condition did not run before the
    // refusal.
    EXPECT_EQ(number(u("Select Count(*) From JBClient")), 5);
}

TEST_F(SharingTest, ATransferHandsTheClientToEveryTargetAndSharingAddsTokens)
{
    account.login(u("A"));
    const QString mark = common::OrganisationMark;
    ChangeClientOperators(c(), ClientChange::Transfer, {u("K1")}, {{u("003"), u("乙操作员")}, {u("004"), u("丙操作员")}},
                          u("搬迁"), {u("002"), u("甲操作员")});
    // A token is the operator number between two P's. K1 held P002P; the transfer drops it and
    // writes P003P and P004P one after the other.
    EXPECT_EQ(rightOf("K1"), u("P003PP004P"));
    // One client with two targets gives two rows, both naming the same former owner.
    EXPECT_EQ(history(), (QStringList{u("K1|转移|甲操作员|乙操作员"), u("K1|转移|甲操作员|丙操作员")}));
    EXPECT_EQ(text(u("Select Min(KHOPChangeNo) From KHOPChange")), mark + u("0001")) << "keys of four digits";
    EXPECT_EQ(text(u("Select Max(Reasons) From KHOPChange")), u("搬迁"));
    EXPECT_EQ(common::CurrentUserNo, u("002"));

    // Sharing with an owner writes no second token but a history row; a null
    // right shared keeps only the target's token.
    ChangeClientOperators(c(), ClientChange::Share, {u("K5"), u("K2")}, {{u("002"), u("甲操作员")}}, u(""),
                          {u("002"), u("甲操作员")});
    EXPECT_EQ(rightOf("K5"), u("P002P"));
    EXPECT_EQ(rightOf("K2"), u("P002P"));
    // Counts by change type because the two transfer rows from above are still in the table. K5
    // gets its row although its right did not change.
    EXPECT_EQ(number(u("Select Count(*) From KHOPChange Where ChangeType='共享'")), 2);
}

TEST_F(SharingTest, AnAdministratorTransfersTheClientsOfTheOwnerHeChose)
{
    // The expectations below rest on the administrator being logged in by default, so the test
    // stops here if he is not.
    ASSERT_EQ(common::CurrentUserCode, u("system"));
    // The last argument names the owner whose clients are moved, here operator 002 rather than the
    // administrator who is logged in.
    ChangeClientOperators(c(), ClientChange::Transfer, {u("K1"), u("K5")}, {{u("003"), u("乙操作员")}}, u(""),
                          {u("002"), u("甲操作员")});
    EXPECT_EQ(rightOf("K1"), u("P003P"));
    EXPECT_EQ(rightOf("K5"), u("P003P"));
    // The history names the chosen owner as the old operator, not the administrator who made the
    // change.
    EXPECT_EQ(column("Select Distinct OldOpName From KHOPChange"), QStringList{u("甲操作员")});
    EXPECT_EQ(common::CurrentUserNo, u("001")) << "the administrator is himself again";
}

TEST_F(SharingTest, AFailureLeavesEveryClientAndOperatorAsItWas)
{
    // The second client does not exist: its history row is refused after
    // the first client's tokens were written.
    EXPECT_ANY_THROW(ChangeClientOperators(c(), ClientChange::Share, {u("K2"), u("NOPE")},
                                           {{u("003"), u("乙操作员")}, {u("004"), u("丙操作员")}}, u(""),
                                           {u("001"), u("系统管理员")}));
    // K2 comes first in the list, so tokens kept from a half-finished change would show here as
    // P003PP004P instead of null.
    EXPECT_EQ(rightOf("K2"), u("<null>"));
    EXPECT_EQ(number(u("Select Count(*) From KHOPChange")), 0);
}

TEST_F(SharingTest, TheShareWizardTicksClientsChoosesOperatorsAndShares)
{
    testing_support::ProgramSkin skin;
    account.login(u("A"));
    auto* wizard = open<TfrmShareClient>();
    // The same three clients found() gives for operator A: K01, K02 and K05.
    EXPECT_EQ(wizard->dtsClient->recordCount(), 3);

    // The answer is queued before the click, since the message comes up while the click is being
    // handled.
    script.answer(ui::Answer::Ok, u("请选择客户"));
    wizard->suibtNext->click();
    EXPECT_EQ(wizard->pgcWizard->currentIndex(), 0) << "nothing ticked: page 1 stays";

    // Takes off any filter first, so that ticking all and locating K02 work on the three rows and
    // not on a narrowed list.
    wizard->dtsClient->setFiltered(false);
    wizard->btSelectAll->click();
    ASSERT_TRUE(wizard->dtsClient->locate(u("ClientCode"), db::Value(u("K02"))));
    // Three ticked less K02 leaves two, which page 2 must show and the final rights must reflect.
    wizard->dtsClient->fieldByName(u("SelectFlag")).setAsBoolean(false);
    wizard->dtsClient->post();
    wizard->suibtNext->click();
    EXPECT_EQ(wizard->pgcWizard->currentIndex(), 1);
    EXPECT_EQ(wizard->dtsClient->recordCount(), 2) << "only the ticked clients";
    EXPECT_EQ(wizard->memReason->toPlainText(), u("操作员：甲操作员  共享客户"));

    script.answer(ui::Answer::Ok, u("请选择需共享的目的操作员"));
    wizard->suiButton2->click();

    ASSERT_TRUE(wizard->dtsUser->locate(u("UserCode"), db::Value(u("B"))));
    wizard->btMoveOne->click();
    EXPECT_EQ(wizard->dtsChosen->recordCount(), 1);
    // Moving everything over and back must restore the full list of three operators, without
    // losing or doubling the one moved singly before.
    wizard->btMoveAll->click();
    wizard->btBackAll->click();
    EXPECT_EQ(wizard->dtsChosen->recordCount(), 0);
    EXPECT_EQ(wizard->dtsUser->recordCount(), 3) << "甲, 乙 and 丙, never the administrator";
    ASSERT_TRUE(wizard->dtsUser->locate(u("UserCode"), db::Value(u("B"))));
    wizard->btMoveOne->click();
    wizard->resize(900, 560);
    testing_support::saveScreenshot(wizard, u("crm_share_wizard"));

    script.answer(ui::Answer::Ok, u("共享完毕"));
    wizard->suiButton2->click();
    testing_support::settle();
    // Sharing keeps the owner's token and appends the target's: P002P becomes P002PP003P.
    EXPECT_EQ(rightOf("K1"), u("P002PP003P"));
    EXPECT_EQ(rightOf("K5"), u("P002PP003P"));
    // K02 was unticked on page 1, so its null right must survive the change.
    EXPECT_EQ(rightOf("K2"), u("<null>"));
    EXPECT_EQ(history(), (QStringList{u("K1|共享|甲操作员|乙操作员"), u("K5|共享|甲操作员|乙操作员")}));
}

TEST_F(SharingTest, AnAdministratorsTransferWizardAsksAndNamesTheChosenOwner)
{
    auto* wizard = open<TfrmMoveClient>();
    // isHidden tells whether the box itself was hidden, whatever the state of its parents, which
    // isVisible would mix in.
    EXPECT_FALSE(wizard->grpOwner->isHidden());
    ASSERT_EQ(wizard->cmbOwner->currentText(), u("甲操作员"));
    // Narrows the list to one client, so that selecting all ticks K01 and nothing else.
    wizard->edtClientCode->setText(u("K01"));
    wizard->suiButton1->click();
    ASSERT_EQ(wizard->dtsClient->recordCount(), 1);
    wizard->btSelectAll->click();
    {
        // The skin lives for this block, just long enough for the screenshot.
        testing_support::ProgramSkin skin;
        wizard->resize(900, 560);
        testing_support::saveScreenshot(wizard, u("crm_move_wizard_clients"));
    }
    wizard->suibtNext->click();
    EXPECT_EQ(wizard->memReason->toPlainText(), u("操作员：系统管理员  转移客户"));
    wizard->btMoveAll->click();

    // After No the wizard keeps its page and its choices, so the second click below needs no new
    // selection.
    script.answer(ui::Answer::No, u("确实要转移客户资料？"));
    wizard->suiButton2->click();
    EXPECT_EQ(rightOf("K1"), u("P002P")) << "No stops";

    script.answer(ui::Answer::Yes, u("确实要转移客户资料？")).answer(ui::Answer::Ok, u("转移资料完毕"));
    wizard->suiButton2->click();
    testing_support::settle();
    // Moving all operators over yields tokens for 003 and 004, and none for the former owner 002.
    EXPECT_EQ(rightOf("K1"), u("P003PP004P"));
    // The reason text names the administrator, but the history must name the owner picked in the
    // combo box.
    EXPECT_EQ(column("Select Distinct OldOpName From KHOPChange"), QStringList{u("甲操作员")});
    EXPECT_EQ(common::CurrentUserName, u("系统管理员"));
}
