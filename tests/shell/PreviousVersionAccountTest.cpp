// Accounts of earlier versions, as the builds of those versions made them,
// brought up to date by the program's own upgrade on start. The shapes are
// every version's outline but the newest's (db/schema; 1.00's made from the
// release's own account files) and those of earlier builds of a version
// (tests/shell/earlier-builds: 1.00 before the dispatch and stock-in named
// their transfer, and before the stocktake and attendance figures were fixed
// decimals). Each is made from a new account taken back to its outline
// (columns, views), taken to the newest version by one helper and compared
// with a new account; what a version converts is tested in that version's
// own test.

#include "production/shopfloor/tests/ShopfloorFixture.h"

#include "AccountVersions.h"
#include "admin/upgrade/UpgradeDatabase.h"
#include "common/ServerAccess.h"
#include "framework/documents/DocumentController.h"
#include "platform/db/Rows.h"
#include "platform/db/SchemaOutline.h"
#include "production/shopfloor/ShopfloorPostings.h"
#include "shell/StockKindRun.h"
#include "support/PreviousVersion.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

using shopfloor::TransferPostings;
using testing_support::u;

struct PreviousVersionAccount : shopfloortest::ShopfloorFixture {
    TransferPostings postings;

    QString audit(const QString& orderNo) { return auditFrame(postings, QStringLiteral("SCMove"), orderNo); }
    QString unaudit(const QString& orderNo) { return unauditFrame(postings, QStringLiteral("SCMove"), orderNo); }
    void upgradeToNewest();
    void delivery(const QString& number, const QString& fromStep, double quantity, int audited)
    {
        account.exec(QStringLiteral("Insert Into SCMove(OrderNo,OrderDate,MoveType,OutAutoOrderNo,SCOrderNo,Quantity,LabourRate,"
                                    "OnePrice,Operator,CheckFlag) Values('%1','2024-03-06',3,'%2','SC1',%3,1.5,0.8,'Admin',%4)")
                         .arg(number, fromStep)
                         .arg(quantity)
                         .arg(audited));
    }
};

// Upgrades the account as the program does after the login, to the newest version.
void PreviousVersionAccount::upgradeToNewest()
{
    script.answer(ui::Answer::Yes, QStringLiteral("系统检测到新版本，将升级到新版本。"));
    ASSERT_EQ(upgrade::UpgradeDatabase(account.connection(), nullptr, {}), upgrade::UpgradeResult::Upgraded)
        << script.messageTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(script.allUsed());
}

struct EarlierShape : PreviousVersionAccount, ::testing::WithParamInterface<testing_support::AccountShape> {};

// Every shape the project keeps is taken to the newest version: it then
// holds the tables, defaults, keys, checks, indexes, views and system rows
// of a new account; every version's steps run a second time (the account
// declaring its version again) leave every table and every row as the
// first left them; and its process transfers and every kind of stock
// document audit and un-audit.
TEST_P(EarlierShape, UpgradesToANewAccountOnceOverAndItsDocumentsAuditAndUnaudit)
{
    const testing_support::AccountShape& shape = GetParam();
    const QStringList list = testing_support::accountVersions(account.connection());
    ASSERT_TRUE(list.contains(shape.version)) << "a new account carries its version and those before";
    const QString newest = list.back();
    const QStringList newOutline = dbbuild::accountOutline(account.connection());
    ASSERT_EQ(dbbuild::outlineDifference(newOutline, dbbuild::readSchemaOutline(QStringLiteral(KORVEX_SOURCE_DIR), newest)),
              QString());

    order(QStringLiteral("SC1"), {{10, 3}});
    const QString last = step(QStringLiteral("SC1"), 1, 3);
    account.exec(QStringLiteral("Update SCOrderProcess Set QualifiedQty=3 Where AutoOrderNo='%1'").arg(last));
    ASSERT_NO_THROW(testing_support::takeAccountBackTo(account.connection(), shape));
    // System rows of that build: the upgrade brings the newest.
    account.exec(QStringLiteral("Delete From XTFCondition Where ModuleNo='frmGoodsInfo'"));

    upgradeToNewest();
    EXPECT_EQ(common::GetDatabaseVersion(account.connection()).toDouble(), newest.toDouble());
    EXPECT_EQ(dbbuild::outlineDifference(dbbuild::accountOutline(account.connection()), newOutline), QString());

    const QStringList upgraded = testing_support::accountState(account.connection());
    account.exec(QStringLiteral("Delete From XTUpgrade Where CurrVersion>") + shape.version);
    upgradeToNewest();
    EXPECT_EQ(dbbuild::outlineDifference(testing_support::accountState(account.connection()), upgraded), QString())
        << "the steps run a second time";

    // A delivery with the stock-in option: its audit writes the stock-in, its un-audit takes it back.
    common::AutoReceiptOnCompletion = true;
    delivery(QStringLiteral("YJ9"), last, 2, 0);
    ASSERT_EQ(audit(QStringLiteral("YJ9")), QString());
    const QString stockIn = QStringLiteral("Select Count(*) From SCInStoreOrder Where CreatedBy='YJ9'");
    EXPECT_EQ(account.scalar(stockIn).toInt(), 1);
    EXPECT_EQ(unaudit(QStringLiteral("YJ9")), QString());
    EXPECT_EQ(account.scalar(stockIn).toInt(), 0);
    EXPECT_DOUBLE_EQ(stepFigure(last, "HasMoveQty"), 0);
    common::AutoReceiptOnCompletion = false;

    // Every kind of stock document, through its window.
    stockkinds::auditEachStockKind(account);
}

INSTANTIATE_TEST_SUITE_P(KeptShapes, EarlierShape, ::testing::ValuesIn(testing_support::earlierShapes()),
                         [](const ::testing::TestParamInfo<testing_support::AccountShape>& info) {
                             std::string name = info.param.name.toStdString();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return "v" + name;
                         });

// A new account, which has every version's tables already, declaring each
// earlier version: the steps since change nothing, no table and no row.
TEST_F(PreviousVersionAccount, StepsOfEveryVersionChangeNothingOnAnAccountThatHoldsThemAlready)
{
    const QStringList list = testing_support::accountVersions(account.connection());
    ASSERT_GE(list.size(), 2);
    order(QStringLiteral("SC1"), {{10, 3}});
    step(QStringLiteral("SC1"), 1, 3);
    const QStringList made = testing_support::accountState(account.connection());
    for (qsizetype i = 0; i + 1 < list.size(); ++i) {
        SCOPED_TRACE(list[i].toStdString());
        account.exec(QStringLiteral("Delete From XTUpgrade Where CurrVersion>") + list[i]);
        upgradeToNewest();
        EXPECT_EQ(dbbuild::outlineDifference(testing_support::accountState(account.connection()), made), QString());
    }
}

// Version 1.01: the dispatch and the stock-in a process transfer's audit
// wrote name it (CreatedBy), found for those the release wrote by their memo;
// the stocktake's and the attendance's figures are fixed decimals.
TEST_F(PreviousVersionAccount, Version101NamesTheTransfersOfTheReleasesDocumentsAndFixesTheirDecimals)
{
    order(QStringLiteral("SC1"), {{10, 3}});
    const QString last = step(QStringLiteral("SC1"), 1, 3);
    ASSERT_NO_THROW(testing_support::takeAccountBackTo(account.connection(), QStringLiteral("1.00")));
    account.exec(QStringLiteral("Insert Into CKCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('PD1',1,'%1',1.23456789)")
                     .arg(bomfixture::Tricycle));
    delivery(QStringLiteral("YJ0"), last, 1, 1);
    account.exec(QStringLiteral("Insert Into SCInStoreOrder(OrderNo,OrderDate,StoreNo,InOrderNo,Memo,CheckFlag) "
                                "Values('RK0','2024-03-06','S1','SC1','%1',0)")
                     .arg(TransferPostings::stockInMemo(QStringLiteral("YJ0"))));
    account.exec(u("Insert Into SCInStoreOrder(OrderNo,OrderDate,StoreNo,InOrderNo,Memo,CheckFlag) "
                   "Values('RK1','2024-03-06','S1','SC1','由工序移交单的报工交料[YJ404]生成！',0)"));

    upgradeToNewest();
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select Quantity From CKCheckDetail Where OrderNo='PD1'")).toDouble(), 1.2346);
    // The stock-in of a delivery the release audited is the delivery's; one
    // whose memo names no delivery stays nobody's.
    EXPECT_EQ(account.scalar(QStringLiteral("Select CreatedBy From SCInStoreOrder Where OrderNo='RK0'")).toString(),
              QStringLiteral("YJ0"));
    EXPECT_TRUE(account.scalar(QStringLiteral("Select CreatedBy From SCInStoreOrder Where OrderNo='RK1'")).isNull());
}

// An account of the release the program has not upgraded (its
// administrator answered 否), whose stock documents lack the column their
// moves are stamped in: the program goes on, but every stock document's
// audit, un-audit and red reversal is refused before anything is written,
// with no column error.
TEST_F(PreviousVersionAccount, AnAccountNotUpgradedRefusesEveryStockKindsAuditAndUnaudit)
{
    ASSERT_NO_THROW(testing_support::takeAccountBackTo(account.connection(), QStringLiteral("1.01")));
    script.answer(ui::Answer::No, QStringLiteral("系统检测到新版本，将升级到新版本。"));
    ASSERT_EQ(upgrade::UpgradeDatabase(account.connection(), nullptr, {}), upgrade::UpgradeResult::NothingDone);
    stockkinds::expectEachStockKindRefused(account, QStringLiteral("本帐套尚未升级，请由系统管理员登录升级后再操作。"));
}

// Version 1.02: the table where a cost document's approval keeps the values
// of the production stock-in lines it reprices is made, and listed for the
// rebuild; an approval and its withdrawal work on it.
TEST_F(PreviousVersionAccount, Version102KeepsWhatACostApprovalRepriced)
{
    ASSERT_NO_THROW(testing_support::takeAccountBackTo(account.connection(), QStringLiteral("1.01")));
    const QString listed = QStringLiteral("Select Count(*) From XTTables Where TableName='CBInStoreValue'");
    account.exec(QStringLiteral("Delete From XTTables Where TableName='CBInStoreValue'"));

    upgradeToNewest();
    EXPECT_EQ(account.scalar(listed).toInt(), 1);

    // 4 童车 received at 70 in March, costed at 80.125.
    account.exec(QStringLiteral("Insert Into SCInStoreOrder(OrderNo,OrderDate,StoreNo,CKAmount,CheckFlag) "
                                "Values('RK1','2024-03-20','S1',280,1)"));
    account.exec(QStringLiteral("Insert Into SCInStoreOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice,CKAmount) "
                                "Values('RK1',1,'%1',4,70,280)")
                     .arg(bomfixture::Tricycle));
    account.exec(QStringLiteral("Insert Into CBMain(OrderNo,BeginDate,EndDate,CheckFlag) "
                                "Values('CB1','2024-03-01','2024-03-31 23:59:59',0)"));
    account.exec(QStringLiteral("Insert Into CBDetail(OrderNo,SerialNo,DepartmentNo,GoodsNo,TotalAmount,Quantity) "
                                "Values('CB1',1,'D1','%1',320.5,4)")
                     .arg(bomfixture::Tricycle));
    const QString line = QStringLiteral("Select Cast(CKPrice As varchar(20))+' '+Cast(CKAmount As varchar(20)) "
                                        "From SCInStoreOrderDetail Where OrderNo='RK1'");
    account.exec(QStringLiteral("Exec P_UpdateCBCurrCost 'CB1',0"));
    EXPECT_EQ(account.scalar(line).toString(), QStringLiteral("80.1250 320.50"));
    account.exec(QStringLiteral("Exec P_UpdateCBCurrCost 'CB1',1"));
    EXPECT_EQ(account.scalar(line).toString(), QStringLiteral("70.0000 280.00"));
}

// Version 1.02: stock documents of an account of 1.01 recorded no moment
// of their moves; the upgrade adds the column, leaving it empty on them, and
// changes no value and no cost price.
TEST_F(PreviousVersionAccount, Version102UpgradesStockDocumentsThatRecordedNoMomentKeepingEveryValue)
{
    ASSERT_NO_THROW(testing_support::takeAccountBackTo(account.connection(), QStringLiteral("1.01")));
    EXPECT_EQ(account.scalar("Select Count(*) From SysColumns Where id=Object_Id('CKJHCheck') And name='StockMoved'").toInt(), 0);
    // A stock-in and an other issue audited on one day by the previous build.
    account.exec(QStringLiteral("Update JBGoods Set CostPrice=7.5 Where GoodsNo='%1'").arg(bomfixture::Tube));
    account.exec("Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag,CheckDate,CKAmount) "
                 "Values('JH1','2024-03-06','S1',1,1,'2024-03-06',37.5)");
    account.exec(QStringLiteral("Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,CKPrice,CKAmount) "
                                "Values('JH1',1,'%1',5,8,7.5,37.5)").arg(bomfixture::Tube));

    upgradeToNewest();
    EXPECT_TRUE(account.scalar("Select StockMoved From CKJHCheck Where OrderNo='JH1'").isNull());
    EXPECT_DOUBLE_EQ(account.scalar("Select CKPrice From CKJHCheckDetail Where OrderNo='JH1'").toDouble(), 7.5)
        << "the upgrade changes no value";
    EXPECT_DOUBLE_EQ(account.scalar("Select CKAmount From CKJHCheck Where OrderNo='JH1'").toDouble(), 37.5);
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='%1'").arg(bomfixture::Tube)).toDouble(),
                     7.5)
        << "nor any cost price";
}

// Version 1.03: the purchase stock-in lines the release audited carry no
// value (CKPrice 0, CKAmount Null); the upgrade values them at their price,
// their document's total following, and leaves a document not audited, a
// line valued already and every cost price as they were. Its second run
// changes nothing (the run-twice test of every shape).
TEST_F(PreviousVersionAccount, Version103ValuesThePurchaseLinesTheReleaseLeftWithoutValue)
{
    ASSERT_NO_THROW(testing_support::takeAccountBackTo(account.connection(), QStringLiteral("1.01")));
    account.exec(QStringLiteral("Update JBGoods Set CostPrice=7.5 Where GoodsNo='%1'").arg(bomfixture::Tube));
    account.exec("Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag,CheckDate) "
                 "Values('JH1','2024-03-06','S1',1,1,'2024-03-06')");
    account.exec(QStringLiteral("Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,CKPrice,CKAmount) "
                                "Values('JH1',1,'%1',5,8,0,Null)").arg(bomfixture::Tube));
    account.exec(QStringLiteral("Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,CKPrice,CKAmount) "
                                "Values('JH1',2,'%1',3,2.5,0,Null)").arg(bomfixture::Tube));
    // Valued already by a later build, and one not audited.
    account.exec("Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag,CheckDate,CKAmount) "
                 "Values('JH2','2024-03-07','S1',1,1,'2024-03-07',20)");
    account.exec(QStringLiteral("Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,CKPrice,CKAmount) "
                                "Values('JH2',1,'%1',2,10,10,20)").arg(bomfixture::Tube));
    account.exec("Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag) Values('JH3','2024-03-08','S1',1,0)");
    account.exec(QStringLiteral("Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,CKPrice,CKAmount) "
                                "Values('JH3',1,'%1',4,9,0,Null)").arg(bomfixture::Tube));

    upgradeToNewest();
    const auto line = [&](const char* orderNo, int serial) {
        return account.scalar(QStringLiteral("Select Cast(CKPrice As varchar(20))+' '+IsNull(Cast(CKAmount As varchar(20)),'null') "
                                             "From CKJHCheckDetail Where OrderNo='%1' And SerialNo=%2")
                                  .arg(QLatin1String(orderNo))
                                  .arg(serial))
            .toString();
    };
    EXPECT_EQ(line("JH1", 1), QStringLiteral("8.0000 40.00"));
    EXPECT_EQ(line("JH1", 2), QStringLiteral("2.5000 7.50"));
    EXPECT_DOUBLE_EQ(account.scalar("Select CKAmount From CKJHCheck Where OrderNo='JH1'").toDouble(), 47.5);
    EXPECT_EQ(line("JH2", 1), QStringLiteral("10.0000 20.00"));
    EXPECT_DOUBLE_EQ(account.scalar("Select CKAmount From CKJHCheck Where OrderNo='JH2'").toDouble(), 20);
    EXPECT_EQ(line("JH3", 1), QStringLiteral("0.0000 null")) << "a document not audited keeps its lines";
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='%1'").arg(bomfixture::Tube)).toDouble(),
                     7.5)
        << "no cost price moves";
}

} // namespace
