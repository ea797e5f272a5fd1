// Rights answers for the administrator, a granted operator and an unknown
// module; client visibility tokens; cost masking.

#include "common/ProcessValues.h"
#include "common/Rights.h"
#include "support/AccountFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

namespace {

// Checks how rows in the rights tables turn into answers for a user: rights on modules, module
// names, passwords, masked cost columns and the filter that hides clients. SetUp grants operator
// 007 two rights on one probe module, and the tests ask about these or about names that do not
// exist. The fixture starts out logged in as the administrator. Tests that need the operator's
// view call account.login first, because some functions go by the process-wide current user and
// take no user argument. The cost and client tests run in steps that build on the rows of earlier
// ones.
const QString Module = QStringLiteral("frmRightsProbe");

class Rights : public ::testing::Test {
protected:
    // A right needs three linked rows: the module, the right type and a grant in XTOPRight naming
    // user, module and type. Grants refer to the module by its ModuleId, T900000001, whereas the
    // tests ask by its ModuleNo, frmRightsProbe.
    void SetUp() override
    {
        // Operator "007" (code op7) with the open right and bAdd on the probe module.
        account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,Password,SystemFlag) "
                                    "Values('007','op7','Operator Seven','Pw',0)"));
        account.exec(QStringLiteral("Insert Into XTModule(ModuleId,ModuleNo,ModuleName,IsMain) "
                                    "Values('T900000001','frmRightsProbe','权限探针',1)"));
        account.exec(QStringLiteral("Insert Into XTSysRight(RightTypeNo,AsRightName,RightTypeName,SysFlag) "
                                    "Values('T91','bOpenProbe','打开',1)"));
        account.exec(QStringLiteral("Insert Into XTSysRight(RightTypeNo,AsRightName,RightTypeName,SysFlag) "
                                    "Values('T92','bAdd','新增',0)"));
        for (const char* right : {"T91", "T92"})
            account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('007','T900000001','%1')")
                             .arg(QString::fromLatin1(right)));
    }
    testing_support::AccountFixture account;
};

TEST_F(Rights, AdministratorHoldsEveryRight)
{
    // The checks below mean nothing unless the current user is the administrator, so a failure
    // here ends the test.
    ASSERT_TRUE(common::IsSystemUser(account.connection(), common::CurrentUserCode));
    EXPECT_TRUE(common::IsSystemUserName(account.connection(), common::CurrentUserName));
    // SetUp grants bDelete to nobody and the module asked for next does not exist, yet both
    // answers are true: the administrator's rights do not rest on grants. The filter is
    // accordingly a condition that holds for any client.
    EXPECT_TRUE(common::HasRight(account.connection(), common::CurrentUserNo, Module, QStringLiteral("bDelete")));
    EXPECT_TRUE(common::HasModuleRight(account.connection(), QStringLiteral("frmNoSuchModule")));
    EXPECT_EQ(common::ClientRightFilter(account.connection(), common::CurrentUserNo, common::CurrentUserCode, false), QStringLiteral(" 1=1 "));
}

TEST_F(Rights, OperatorHoldsWhatWasGranted)
{
    // HasModuleRight takes no user, so the operator must be logged in before it is asked. HasRight
    // is given the user number and does not need this.
    account.login(QStringLiteral("op7"));
    EXPECT_FALSE(common::IsSystemUser(account.connection(), QStringLiteral("op7")));
    EXPECT_FALSE(common::IsSystemUserName(account.connection(), QStringLiteral("Operator Seven")));
    struct Case {
        QString userNo, module, right;
        bool expected;
    };
    // The first row matches the grant for bAdd. Each of the others changes one part of it, the
    // right, the module or the user, so all three are shown to count.
    const Case cases[] = {
        {QStringLiteral("007"), Module, QStringLiteral("bAdd"), true},
        {QStringLiteral("007"), Module, QStringLiteral("bEdit"), false},
        {QStringLiteral("007"), QStringLiteral("frmNoSuchModule"), QStringLiteral("bAdd"), false},
        {QStringLiteral("7"), Module, QStringLiteral("bAdd"), false},   // keys compare as text
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::HasRight(account.connection(), c.userNo, c.module, c.right), c.expected)
            << c.userNo.toStdString() << " " << c.module.toStdString() << " " << c.right.toStdString();
    EXPECT_TRUE(common::HasModuleRight(account.connection(), Module));
    EXPECT_FALSE(common::HasModuleRight(account.connection(), QStringLiteral("frmNoSuchModule")));
}

TEST_F(Rights, ModuleNamesAndPasswords)
{
    EXPECT_EQ(common::GetModuleName(account.connection(), Module), QStringLiteral("权限探针"));
    EXPECT_EQ(common::GetModuleName(account.connection(), QStringLiteral("frmNoSuchModule")), QString());
    EXPECT_TRUE(common::CheckPassword(account.connection(), QStringLiteral("op7"), QStringLiteral("Pw")));
    // The quotes would end a text literal early if the value were pasted into a statement as it
    // is. It has to count as one ordinary wrong password.
    EXPECT_FALSE(common::CheckPassword(account.connection(), QStringLiteral("op7"), QStringLiteral("x' or '1'='1")));
    // SQL Server compares text without regard to trailing blanks and, under many collations, to
    // case, so this and the next check need a stricter comparison than a plain equals sign.
    EXPECT_FALSE(common::CheckPassword(account.connection(), QStringLiteral("op7"), QStringLiteral("pw"))) << "case counts";
    EXPECT_FALSE(common::CheckPassword(account.connection(), QStringLiteral("op7"), QStringLiteral("Pw "))) << "blanks count";
}

TEST_F(Rights, CostPricesAreMaskedWithoutTheCostRight)
{
    account.login(QStringLiteral("op7"));
    db::DataSet goods(&account.connection());
    // Amount is worked out in the query and has no declared column behind it, which is why its
    // format differs from that of CostPrice once the mask is lifted.
    goods.setCommandText(QStringLiteral("Select CostPrice, 3.25 As Amount From JBGoods"));
    goods.open();
    common::ApplyCostVisibility(account.connection(), goods, QStringLiteral("CostPrice"), QString(), QStringLiteral("Amount"));
    EXPECT_EQ(goods.fieldByName(QStringLiteral("CostPrice")).displayFormat(), QStringLiteral("******"));
    EXPECT_EQ(goods.fieldByName(QStringLiteral("Amount")).displayFormat(), QStringLiteral("******"));

    // The cost right is a module of its own, CostPriceView, and a grant on it lifts the mask. The
    // same open data set is passed in again, so the call must replace the formats it set before.
    account.exec(QStringLiteral("Insert Into XTModule(ModuleId,ModuleNo,ModuleName,IsMain) "
                                "Values('T900000002','CostPriceView','成本价',1)"));
    account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('007','T900000002','T92')"));
    common::ApplyCostVisibility(account.connection(), goods, QStringLiteral("CostPrice"), QString(), QStringLiteral("Amount"));
    EXPECT_EQ(goods.fieldByName(QStringLiteral("CostPrice")).displayFormat(), QStringLiteral("0.0000"))
        << "shown at the places its column declares";
    EXPECT_EQ(goods.fieldByName(QStringLiteral("Amount")).displayFormat(), QStringLiteral("0.###")) << "a worked-out figure";
}

TEST_F(Rights, ClientSharingAddsATokenOnceAndTheFilterHonoursIt)
{
    account.exec(QStringLiteral("Insert Into JBClient(ClientNo,ClientCode,ClientName) Values('C1','C1','甲')"));
    account.exec(QStringLiteral("Insert Into JBClient(ClientNo,ClientCode,ClientName,OperatorRight) Values('C2','C2','乙','P009P')"));
    // The filter is condition text, not a list of clients, so it can be built once and still
    // follow the later changes to OperatorRight.
    const QString filter = common::ClientRightFilter(account.connection(), QStringLiteral("007"), QStringLiteral("op7"), false);
    // Returns which of the two test clients pass a condition, in the order of ClientNo. The
    // condition is appended directly after And, so it has to bring its own leading blank.
    auto visible = [&](const QString& condition) {
        QStringList clients;
        db::DataSet rows(&account.connection());
        rows.setCommandText(QStringLiteral("Select ClientNo From JBClient Where ClientNo In ('C1','C2') And") + condition
                            + QStringLiteral(" Order By ClientNo"));
        rows.open();
        for (rows.first(); !rows.eof(); rows.next())
            clients << rows.fieldByName(QStringLiteral("ClientNo")).asString();
        return clients;
    };
    EXPECT_EQ(visible(filter), QStringList{QStringLiteral("C1")});   // no OperatorRight: everyone sees it

    // Sharing twice must add one token: P009P becomes P009PP007P. The P on both sides of the
    // number keeps 007 from matching inside a longer one such as P1007P.
    common::SetClientSharing(account.connection(), QStringLiteral("C2"), QStringLiteral("007"), false);
    common::SetClientSharing(account.connection(), QStringLiteral("C2"), QStringLiteral("007"), false);
    EXPECT_EQ(account.scalar(QStringLiteral("Select OperatorRight From JBClient Where ClientNo='C2'")).toString(),
              QStringLiteral("P009PP007P"));
    EXPECT_EQ(visible(filter), (QStringList{QStringLiteral("C1"), QStringLiteral("C2")}));

    // Removing takes away the logged-in operator's token.
    account.login(QStringLiteral("op7"));
    // Although 009 is passed, P009P stays and P007P goes, so the number argument does not choose
    // the token when removing.
    common::SetClientSharing(account.connection(), QStringLiteral("C2"), QStringLiteral("009"), true);
    EXPECT_EQ(account.scalar(QStringLiteral("Select OperatorRight From JBClient Where ClientNo='C2'")).toString(),
              QStringLiteral("P009P"));

    // With true as last argument the quotes come doubled, as needed inside another SQL literal.
    // IsNull puts the pattern itself in place of a missing OperatorRight, so such a client passes
    // the Like.
    EXPECT_EQ(common::ClientRightFilter(account.connection(), QStringLiteral("007"), QStringLiteral("op7"), true),
              QStringLiteral(" IsNull(OperatorRight,''%P007P%'') Like ''%P007P%''"));

    // Wildcard characters of an operator number match only themselves.
    const QString odd = common::ClientRightFilter(account.connection(), QStringLiteral("0_7"), QStringLiteral("op7"), false);
    EXPECT_EQ(visible(odd), QStringList{QStringLiteral("C1")});
    account.exec(QStringLiteral("Update JBClient Set OperatorRight='P0x7P' Where ClientNo='C2'"));
    EXPECT_EQ(visible(odd), QStringList{QStringLiteral("C1")});
    account.exec(QStringLiteral("Update JBClient Set OperatorRight='P0_7P' Where ClientNo='C2'"));
    EXPECT_EQ(visible(odd), (QStringList{QStringLiteral("C1"), QStringLiteral("C2")}));
}

} // namespace
