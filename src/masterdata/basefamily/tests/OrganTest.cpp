// The own company: the organisation mark's rules, and the company row and
// the registry written together or not at all (on the embedded server: the
// company row first, and the registry brought in line at the next start
// when a stop came between the two). (The mark's lock once records
// or documents carry it is tested with the stock documents.)

#include "common/ProcessValues.h"
#include "masterdata/basefamily/Organ.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "common/RecordKeys.h"
#include "common/ServerAccess.h"
#include "support/FailingWrites.h"
#include "support/PgTestServer.h"
#include "support/Screenshots.h"
#include "masterdata/basefamily/tests/BaseFamilyFixture.h"

#include <QKeyEvent>
#include <algorithm>
#include <QPushButton>

using basefamily::TfrmOrgan;
using basefamily_test::BaseFamilyFixture;
using basefamily_test::typeInto;

namespace {

struct OrganFixture : BaseFamilyFixture {
    void SetUp() override
    {
        BaseFamilyFixture::SetUp();
        // A new account: nothing carries the mark yet.
        account.exec(QStringLiteral("Delete From JBWCenter"));
        account.exec(QStringLiteral("Delete From JBEmployee"));
    }
    // Shows the dialog; body drives it.
    void runOrgan(TfrmOrgan& organ, const std::function<void()>& body)
    {
        script.modal([&](QDialog& frame) {
            frame.show();
            QApplication::setActiveWindow(&frame);
            body();
            return 0;
        });
        organ.ShowModal();
    }
    QString registryMark()
    {
        return account.scalar(QStringLiteral("Select OrgDptNo From MSDB.dbo.AccountInfo Where AccountNo=%1")
                                  .arg(common::CurrentAccountNo))
            .toString();
    }
    QString companyRow() { return account.column(QStringLiteral("Select OrganCode+'|'+OrganName From JBOrgan")).join(';'); }
};

} // namespace

TEST_F(OrganFixture, TheMarkIsFourDigitsFrom1000To1999)
{
    struct Case {
        const char* mark;
        const char* message;   // "" accepted; "-" refused without a message
    };
    const Case cases[] = {{"0999", "机构标志第一位数不能为0 ！"}, {"2000", "机构标志不能大于1999！"},
                          {"123", "机构标志应为4位数！"},         {"12a4", "-"},
                          {"-999", "-"},                           {"1000", ""},
                          {"1999", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        const QString before = companyRow();
        TfrmOrgan organ;
        runOrgan(organ, [&] {
            EXPECT_FALSE(organ.suidbOrganCode->isReadOnly());
            typeInto(organ.suidbOrganCode, QString::fromLatin1(c.mark));   // pasted: nothing filters it
            typeInto(organ.suidbOrganName, QStringLiteral("柯沃机械"));
            if (*c.message && QString::fromLatin1(c.message) != QLatin1String("-"))
                script.answer(ui::Answer::Ok, QString::fromUtf8(c.message));
            organ.suidbSave->click();
            if (*c.message)
                EXPECT_EQ(QApplication::focusWidget(), organ.suidbOrganCode);
        });
        if (*c.message) {
            EXPECT_EQ(companyRow(), before) << "nothing written";
            continue;
        }
        EXPECT_EQ(companyRow(), QString::fromLatin1(c.mark) + QStringLiteral("|柯沃机械"));
        EXPECT_EQ(registryMark(), QString::fromLatin1(c.mark));
        EXPECT_EQ(common::OrganisationMark, QString::fromLatin1(c.mark));
    }
    const auto refusal = *std::find_if(script.shown().begin(), script.shown().end(),
                                       [](const testing_support::ShownDialog& d) { return d.kind == QLatin1String("message"); });
    EXPECT_EQ(refusal.text, QStringLiteral("机构标志第一位数不能为0 ！"));
    EXPECT_EQ(refusal.caption, QString());
    EXPECT_EQ(refusal.icon, ui::MessageIcon::Information);
}

TEST_F(OrganFixture, OnlyDigitsCanBeTypedIntoTheMark)
{
    TfrmOrgan organ;
    runOrgan(organ, [&] {
        organ.suidbOrganCode->setFocus();
        organ.suidbOrganCode->clear();
        const std::pair<int, const char*> keys[] = {{Qt::Key_1, "1"}, {Qt::Key_A, "a"},     {Qt::Key_2, "2"},
                                                    {Qt::Key_Minus, "-"}, {Qt::Key_3, "3"}, {Qt::Key_4, "4"},
                                                    {Qt::Key_5, "5"}};
        for (const auto& [code, key] : keys) {
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString::fromLatin1(key));
            QApplication::sendEvent(organ.suidbOrganCode, &press);
        }
        EXPECT_EQ(organ.suidbOrganCode->text(), QStringLiteral("1234"));
        testing_support::saveScreenshot(&organ, QStringLiteral("frmOrgan"));
    });
}

TEST_F(OrganFixture, ARefusedRegistryWriteLeavesTheCompanyRowAsItWas)
{
    const QString before = companyRow();
    // Another program holds the registry while the dialog saves.
    auto other = std::make_unique<db::Connection>();
    other->setConnectionString(account.connection().connectionString().replace(
        QStringLiteral("Initial Catalog=") + account.options().dbName, QStringLiteral("Initial Catalog=MSDB")));
    other->open();
    ASSERT_EQ(other->currentDatabase().toUpper(), QStringLiteral("MSDB"));
    other->beginTrans();
    other->execute(QStringLiteral("Update MSDB.dbo.AccountInfo Set OrgDptNo=OrgDptNo"));
    account.connection().setCommandTimeout(1);

    TfrmOrgan organ;
    runOrgan(organ, [&] {
        typeInto(organ.suidbOrganCode, QStringLiteral("1234"));
        typeInto(organ.suidbOrganName, QStringLiteral("柯沃机械"));
        script.answer(ui::Answer::Ok, QStringLiteral("保存失败"));
        organ.suidbSave->click();
        EXPECT_EQ(common::OrganisationMark, QStringLiteral("1111"));
        other->rollbackTrans();
        EXPECT_EQ(companyRow(), before);
        EXPECT_EQ(registryMark(), QStringLiteral("1111"));
        // Once the registry is free the same changes are saved, both together.
        organ.suidbSave->click();
    });
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(companyRow(), QStringLiteral("1234|柯沃机械"));
    EXPECT_EQ(registryMark(), QStringLiteral("1234"));
    EXPECT_EQ(common::OrganisationMark, QStringLiteral("1234"));
}

// The embedded server commits the transaction file by file, the account's
// first: when MSDB's commit fails after it (as a stop between the two files
// leaves them) the account holds the new mark and the registry the old one,
// and the account's next choice brings the registry in line.
TEST_F(OrganFixture, AStopBetweenTheCompanyRowAndTheRegistryIsRepairedAtTheNextStart)
{
    KORVEX_EMBEDDED_ONLY("PostgreSQL commits the account's schema and msdb as one");
    testing_support::FailingWrites disk(QStringLiteral("msdb.db-wal"));
    db::Connection& shared = account.connection();
    shared.close();
    shared.open();
    common::UseDatabase(shared, account.options().dbName);

    TfrmOrgan organ;
    runOrgan(organ, [&] {
        typeInto(organ.suidbOrganCode, QStringLiteral("1234"));
        typeInto(organ.suidbOrganName, QStringLiteral("柯沃机械"));
        script.answer(ui::Answer::Ok, QStringLiteral("保存失败"));
        disk.setFailing(true);
        organ.suidbSave->click();
        disk.setFailing(false);
        organ.suidbCancel->click();
    });
    EXPECT_EQ(companyRow(), QStringLiteral("1234|柯沃机械")) << "the account's file committed first";
    EXPECT_EQ(registryMark(), QStringLiteral("1111"));

    common::FollowAccountOrganisationMark(shared);   // what the next choice of the account runs
    EXPECT_EQ(registryMark(), QStringLiteral("1234"));
    EXPECT_EQ(common::OrganisationMark, QStringLiteral("1234"));
}
