// The own company's organisation mark is locked once a stock document's
// number carries it, as once a record's key does. The company window is
// opened through the form registry by its class name.

#include "support/AccountFixture.h"
#include "support/FormFixture.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(OrganisationMark, TheMarkIsLockedOnceRecordsOrDocumentsCarryIt)
{
    testing_support::AccountFixture account;
    testing_support::ScriptedDialogs script;
    EXPECT_TRUE(account.column(QStringLiteral("Select* From V_CheckUsedFlag")).isEmpty())
        << "a new account's shipped rows do not lock the mark";
    const char* carriers[] = {
        "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('1111000001','001','原料仓')",
        "Insert Into CKJHCheck(OrderNo,OrderDate) Values('1111JH000001','2024-03-05')",
    };
    for (const char* carrier : carriers) {
        SCOPED_TRACE(carrier);
        account.exec(QStringLiteral("Delete From JBStore"));
        account.exec(QStringLiteral("Delete From CKJHCheck"));
        account.exec(QString::fromUtf8(carrier));
        EXPECT_FALSE(account.column(QStringLiteral("Select* From V_CheckUsedFlag")).isEmpty());
        testing_support::runModalFormByName(script, QStringLiteral("TfrmOrgan"), [&](forms::TfrmRootDialog& organ) {
            QApplication::setActiveWindow(organ.window());
            EXPECT_TRUE(organ.findChild<QLineEdit*>(QStringLiteral("suidbOrganCode"))->isReadOnly());
            testing_support::typeInto(organ.findChild<QLineEdit*>(QStringLiteral("suidbAddress")), QStringLiteral("上海市"));
            organ.findChild<QPushButton*>(QStringLiteral("suidbSave"))->click();
        });
        EXPECT_EQ(account.column(QStringLiteral("Select OrganCode+'|'+Address From JBOrgan")), QStringList{"1111|上海市"});
    }
    // Keys under an earlier mark do not lock a new one.
    account.exec(QStringLiteral("Delete From CKJHCheck"));
    account.exec(QStringLiteral("Update JBOrgan Set OrganCode='1222'"));
    account.exec(QStringLiteral("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('1111000001','001','原料仓')"));
    EXPECT_TRUE(account.column(QStringLiteral("Select* From V_CheckUsedFlag")).isEmpty());
}
