// Accounts of earlier versions, as the builds of those versions made them,
// brought up to date by the program's own upgrade on start: the account the
// release made (its outline, db/schema/1.00.txt, made from the release's own
// account files), those of two earlier builds of that version
// (tests/shell/earlier-builds: before the dispatch and stock-in named their
// transfer, and before the stocktake and attendance figures were fixed
// decimals) and one of the version before the newest. Each is made from a
// new account taken back to its outline (columns, views), upgraded, and then
// holds the tables, defaults, keys, indexes and views of a new account, its
// rows converted once, and its process transfers and every kind of stock
// document audit and un-audit.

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

namespace {

using shopfloor::TransferPostings;
using testing_support::u;

struct PreviousVersionAccount : shopfloortest::ShopfloorFixture {
    TransferPostings postings;

    QString audit(const QString& orderNo) { return auditFrame(postings, QStringLiteral("SCMove"), orderNo); }
    QString unaudit(const QString& orderNo) { return unauditFrame(postings, QStringLiteral("SCMove"), orderNo); }
    void delivery(const QString& number, const QString& fromStep, double quantity, int audited)
    {
        account.exec(QStringLiteral("Insert Into SCMove(OrderNo,OrderDate,MoveType,OutAutoOrderNo,SCOrderNo,Quantity,LabourRate,"
                                    "OnePrice,Operator,CheckFlag) Values('%1','2024-03-06',3,'%2','SC1',%3,1.5,0.8,'Admin',%4)")
                         .arg(number, fromStep)
                         .arg(quantity)
                         .arg(audited));
    }
};

// An account as one build left it: the version it declared and the outline
// of its tables and views (below the source tree).
struct Shape {
    const char* name;
    const char* version;
    const char* outline;
};

void PrintTo(const Shape& shape, std::ostream* out)
{
    *out << shape.name;
}

struct EarlierBuildAccount : PreviousVersionAccount, ::testing::WithParamInterface<Shape> {};

TEST_P(EarlierBuildAccount, UpgradesToANewAccountsTablesAndViewsAndItsDocumentsAuditAndUnaudit)
{
    const Shape& shape = GetParam();
    const QString version = QString::fromUtf8(shape.version);
    const QStringList list = testing_support::accountVersions(account.connection());
    ASSERT_GE(list.size(), 2) << "a new account carries its version and those before";
    ASSERT_TRUE(list.contains(version));
    const QString newest = list.back();
    const QStringList newOutline = db::schemaOutline(account.connection());
    ASSERT_EQ(dbbuild::outlineDifference(newOutline, dbbuild::readSchemaOutline(QStringLiteral(KORVEX_SOURCE_DIR), newest)),
              QString());

    order(QStringLiteral("SC1"), {{10, 3}});
    const QString last = step(QStringLiteral("SC1"), 1, 3);
    account.exec(QStringLiteral("Update SCOrderProcess Set QualifiedQty=3 Where AutoOrderNo='%1'").arg(last));

    // The account as that build left it: its tables and views, a count of
    // many places and, before 1.01, the stock-in an audited delivery wrote,
    // named by its memo only.
    ASSERT_NO_THROW(testing_support::takeAccountBackTo(
        account.connection(), version, dbbuild::readOutlineFile(QStringLiteral(KORVEX_SOURCE_DIR "/") + QString::fromUtf8(shape.outline))))
        << shape.name;
    const bool namedByMemo = version == QStringLiteral("1.00");
    account.exec(QStringLiteral("Insert Into CKCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('PD1',1,'%1',1.23456789)")
                     .arg(bomfixture::Tricycle));
    if (namedByMemo) {
        delivery(QStringLiteral("YJ0"), last, 1, 1);
        account.exec(QStringLiteral("Insert Into SCInStoreOrder(OrderNo,OrderDate,StoreNo,InOrderNo,Memo,CheckFlag) "
                                    "Values('RK0','2024-03-06','S1','SC1','%1',0)")
                         .arg(TransferPostings::stockInMemo(QStringLiteral("YJ0"))));
        account.exec(u("Insert Into SCInStoreOrder(OrderNo,OrderDate,StoreNo,InOrderNo,Memo,CheckFlag) "
                       "Values('RK1','2024-03-06','S1','SC1','由工序移交单的报工交料[YJ404]生成！',0)"));
    }
    // Its goods list offered no advanced-query fields.
    account.exec(QStringLiteral("Delete From XTFCondition Where ModuleNo='frmGoodsInfo'"));

    script.answer(ui::Answer::Yes, QStringLiteral("系统检测到新版本，将升级到新版本。"));
    ASSERT_EQ(upgrade::UpgradeDatabase(account.connection(), nullptr, {}), upgrade::UpgradeResult::Upgraded)
        << script.messageTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(script.allUsed());

    EXPECT_EQ(common::GetDatabaseVersion(account.connection()).toDouble(), newest.toDouble());
    EXPECT_EQ(dbbuild::outlineDifference(db::schemaOutline(account.connection()), newOutline), QString());
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select Quantity From CKCheckDetail Where OrderNo='PD1'")).toDouble(), 1.2346);
    if (namedByMemo) {
        // The stock-in of a delivery the previous build audited is the
        // delivery's; one whose memo names no delivery stays nobody's.
        EXPECT_EQ(account.scalar(QStringLiteral("Select CreatedBy From SCInStoreOrder Where OrderNo='RK0'")).toString(),
                  QStringLiteral("YJ0"));
        EXPECT_TRUE(account.scalar(QStringLiteral("Select CreatedBy From SCInStoreOrder Where OrderNo='RK1'")).isNull());
    }
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From XTFCondition Where ModuleNo='frmGoodsInfo'")).toInt(), 15)
        << "the system rows come with the upgrade";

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

INSTANTIATE_TEST_SUITE_P(
    BuildsOfEarlierVersions, EarlierBuildAccount,
    ::testing::Values(Shape{"TheRelease", "1.00", "db/schema/1.00.txt"},
                      Shape{"BeforeTheTransfersColumns", "1.00", "tests/shell/earlier-builds/1.00-before-createdby.txt"},
                      Shape{"BeforeTheFixedDecimals", "1.00", "tests/shell/earlier-builds/1.00-before-numeric.txt"},
                      Shape{"Version101", "1.01", "db/schema/1.01.txt"}),
    [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

// An account of the version before the newest: the table where a cost
// document's approval keeps the values of the production stock-in lines it
// reprices is made, and listed for the rebuild; an approval and its
// withdrawal work on it.
TEST_F(PreviousVersionAccount, UpgradedAccountKeepsWhatACostApprovalRepriced)
{
    const QStringList list = testing_support::accountVersions(account.connection());
    ASSERT_GE(list.size(), 2);
    const QStringList newOutline = db::schemaOutline(account.connection());
    ASSERT_NO_THROW(testing_support::takeAccountBackTo(account.connection(), list.at(list.size() - 2)));
    const QString listed = QStringLiteral("Select Count(*) From XTTables Where TableName='CBInStoreValue'");
    account.exec(QStringLiteral("Delete From XTTables Where TableName='CBInStoreValue'"));

    script.answer(ui::Answer::Yes, QStringLiteral("系统检测到新版本，将升级到新版本。"));
    ASSERT_EQ(upgrade::UpgradeDatabase(account.connection(), nullptr, {}), upgrade::UpgradeResult::Upgraded);
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(dbbuild::outlineDifference(db::schemaOutline(account.connection()), newOutline), QString());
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

// An account of the previous version, whose stock documents recorded no
// moment of their moves: the upgrade adds the column, leaving it empty on
// them, and changes no value and no cost price.
TEST_F(PreviousVersionAccount, UpgradesStockDocumentsThatRecordedNoMomentKeepingEveryValue)
{
    const QStringList list = testing_support::accountVersions(account.connection());
    ASSERT_GE(list.size(), 2) << "a new account carries its version and the one before";
    const QString newest = list.back(), previous = list.at(list.size() - 2);
    const QStringList newOutline = db::schemaOutline(account.connection());
    ASSERT_NO_THROW(testing_support::takeAccountBackTo(account.connection(), previous));
    EXPECT_EQ(account.scalar("Select Count(*) From SysColumns Where id=Object_Id('CKJHCheck') And name='StockMoved'").toInt(), 0);
    // A stock-in and an other issue audited on one day by the previous build.
    account.exec(QStringLiteral("Update JBGoods Set CostPrice=7.5 Where GoodsNo='%1'").arg(bomfixture::Tube));
    account.exec("Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag,CheckDate,CKAmount) "
                 "Values('JH1','2024-03-06','S1',1,1,'2024-03-06',37.5)");
    account.exec(QStringLiteral("Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,CKPrice,CKAmount) "
                                "Values('JH1',1,'%1',5,8,7.5,37.5)").arg(bomfixture::Tube));

    script.answer(ui::Answer::Yes, QStringLiteral("系统检测到新版本，将升级到新版本。"));
    ASSERT_EQ(upgrade::UpgradeDatabase(account.connection(), nullptr, {}), upgrade::UpgradeResult::Upgraded);
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(common::GetDatabaseVersion(account.connection()).toDouble(), newest.toDouble());
    EXPECT_EQ(dbbuild::outlineDifference(db::schemaOutline(account.connection()), newOutline), QString());
    EXPECT_TRUE(account.scalar("Select StockMoved From CKJHCheck Where OrderNo='JH1'").isNull());
    EXPECT_DOUBLE_EQ(account.scalar("Select CKPrice From CKJHCheckDetail Where OrderNo='JH1'").toDouble(), 7.5)
        << "the upgrade changes no value";
    EXPECT_DOUBLE_EQ(account.scalar("Select CKAmount From CKJHCheck Where OrderNo='JH1'").toDouble(), 37.5);
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='%1'").arg(bomfixture::Tube)).toDouble(),
                     7.5)
        << "nor any cost price";
}

} // namespace
