// An account made by the previous version's build, as its outline of the
// tables kept as text (db/schema) describes it, brought up to date by the
// program's own upgrade on start: the tables of a new account, its views made
// again, its rows converted, and a process transfer's audit and un-audit
// working on it.

#include "production/shopfloor/tests/ShopfloorFixture.h"

#include "AccountVersions.h"
#include "admin/upgrade/UpgradeDatabase.h"
#include "common/ServerAccess.h"
#include "framework/documents/DocumentController.h"
#include "platform/db/Rows.h"
#include "platform/db/SchemaOutline.h"
#include "platform/db/ScriptRunner.h"
#include "production/shopfloor/ShopfloorPostings.h"

#include <gtest/gtest.h>

namespace {

using shopfloor::TransferPostings;
using testing_support::u;

struct Column {
    QString table, name, type;
    bool nullable = true;
};

// "Table Column type null" (or "not null").
Column columnOf(const QString& line)
{
    const QStringList parts = line.split(QLatin1Char(' '));
    return {parts.value(0), parts.value(1), parts.value(2), !line.endsWith(QStringLiteral(" not null"))};
}

QString keyOf(const Column& c)
{
    return (c.table + QLatin1Char('.') + c.name).toLower();
}

struct PreviousVersionAccount : shopfloortest::ShopfloorFixture {
    TransferPostings postings;

    QString sourceRoot() const { return QStringLiteral(KORVEX_SOURCE_DIR); }
    QStringList versions()
    {
        QStringList list;
        db::forEachRow(account.connection(), QStringLiteral("Select CurrVersion From XTUpgrade Order By CurrVersion"),
                       [&](const db::Row& row) { list << QString::number(row.toDouble(0), 'f', 2); });
        return list;
    }

    QStringList views()
    {
        QStringList names;
        db::forEachRow(account.connection(), QStringLiteral("Select name From SysObjects Where xtype='V'"),
                       [&](const db::Row& row) { names << row.toString(0); });
        return names;
    }
    void runScript(const QString& script)
    {
        for (const QString& batch : db::ScriptRunner::splitBatches(script))
            if (!batch.trimmed().isEmpty())
                account.exec(batch);
    }

    // The account's tables taken back to those of `outline`: columns added
    // since dropped, changed ones given their old type, tables made since
    // dropped; the versions since forgotten. The views are dropped meanwhile
    // (PostgreSQL changes no column a view reads) and made again.
    void takeBackTo(const QString& version, const QStringList& outline)
    {
        const QString makeViews = account.scalar(QStringLiteral("Select ProceViewSQL From XTUpgrade Where CurrVersion=(Select "
                                                                "Max(CurrVersion) From XTUpgrade)")).toString();
        for (QStringList left = views(); !left.isEmpty(); left = views()) {
            // a view another reads goes after it
            for (const QString& view : left)
                try {
                    account.exec(QStringLiteral("Drop View %1").arg(view));
                } catch (const db::Error&) {
                }
            ASSERT_LT(views().size(), left.size());
        }
        QHash<QString, Column> old;
        QSet<QString> oldTables;
        for (const QString& line : outline) {
            const Column c = columnOf(line);
            old.insert(keyOf(c), c);
            oldTables.insert(c.table.toLower());
        }
        QSet<QString> dropped;
        for (const QString& line : db::schemaOutline(account.connection())) {
            const Column now = columnOf(line);
            if (!oldTables.contains(now.table.toLower())) {
                if (!dropped.contains(now.table.toLower()))
                    account.exec(QStringLiteral("Drop Table %1").arg(now.table));
                dropped.insert(now.table.toLower());
            } else if (!old.contains(keyOf(now))) {
                account.exec(QStringLiteral("Alter Table %1 Drop Column %2").arg(now.table, now.name));
            } else if (const Column& was = old.value(keyOf(now)); was.type != now.type || was.nullable != now.nullable) {
                account.exec(QStringLiteral("Alter Table %1 Alter Column %2 %3 %4")
                                 .arg(now.table, now.name, was.type, was.nullable ? QStringLiteral("Null") : QStringLiteral("Not Null")));
            }
        }
        runScript(makeViews);
        account.exec(QStringLiteral("Delete From XTUpgrade Where CurrVersion>") + version);
        ASSERT_EQ(dbbuild::outlineDifference(db::schemaOutline(account.connection()), outline), QString())
            << "the account stands at version " << version.toStdString();
    }

    QStringList viewColumns(const QString& view)
    {
        QStringList names;
        db::forEachRow(account.connection(),
                       QStringLiteral("Select c.name From SysColumns c Join SysObjects o On o.id=c.id Where o.name='%1'").arg(view),
                       [&](const db::Row& row) { names << row.toString(0).toLower(); });
        names.sort();
        return names;
    }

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

TEST_F(PreviousVersionAccount, UpgradesToTheTablesOfANewAccountAndItsTransfersAuditAndUnaudit)
{
    const QStringList list = versions();
    ASSERT_GE(list.size(), 2) << "a new account carries its version and the one before";
    const QString newest = list.back(), previous = list.at(list.size() - 2);
    const QStringList newOutline = db::schemaOutline(account.connection());
    ASSERT_EQ(dbbuild::outlineDifference(newOutline, dbbuild::readSchemaOutline(sourceRoot(), newest)), QString());
    const QStringList stockView = viewColumns(QStringLiteral("V_CKInOutLine"));
    ASSERT_FALSE(stockView.isEmpty());

    order(QStringLiteral("SC1"), {{10, 3}});
    const QString last = step(QStringLiteral("SC1"), 1, 3);
    account.exec(QStringLiteral("Update SCOrderProcess Set QualifiedQty=3 Where AutoOrderNo='%1'").arg(last));

    // The account as the previous build left it: its tables, an older view,
    // a count of many places and the stock-in an audited delivery wrote,
    // named by its memo only.
    takeBackTo(previous, dbbuild::readSchemaOutline(sourceRoot(), previous));
    account.exec(QStringLiteral("Drop View V_CKInOutLine"));
    account.exec(QStringLiteral("Create View V_CKInOutLine As Select OrderNo From SCMove"));
    account.exec(QStringLiteral("Insert Into CKCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('PD1',1,'%1',1.23456789)")
                     .arg(bomfixture::Tricycle));
    delivery(QStringLiteral("YJ0"), last, 1, 1);
    account.exec(QStringLiteral("Insert Into SCInStoreOrder(OrderNo,OrderDate,StoreNo,InOrderNo,Memo,CheckFlag) "
                                "Values('RK0','2024-03-06','S1','SC1','%1',0)")
                     .arg(TransferPostings::stockInMemo(QStringLiteral("YJ0"))));
    account.exec(u("Insert Into SCInStoreOrder(OrderNo,OrderDate,StoreNo,InOrderNo,Memo,CheckFlag) "
                   "Values('RK1','2024-03-06','S1','SC1','由工序移交单的报工交料[YJ404]生成！',0)"));
    // Its goods list offered no advanced-query fields.
    account.exec(QStringLiteral("Delete From XTFCondition Where ModuleNo='frmGoodsInfo'"));

    script.answer(ui::Answer::Yes, QStringLiteral("系统检测到新版本，将升级到新版本。"));
    ASSERT_EQ(upgrade::UpgradeDatabase(account.connection(), nullptr, {}), upgrade::UpgradeResult::Upgraded);
    EXPECT_TRUE(script.allUsed());

    EXPECT_EQ(common::GetDatabaseVersion(account.connection()).toDouble(), newest.toDouble());
    EXPECT_EQ(dbbuild::outlineDifference(db::schemaOutline(account.connection()), newOutline), QString());
    EXPECT_EQ(viewColumns(QStringLiteral("V_CKInOutLine")), stockView) << "the views are made again";
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select Quantity From CKCheckDetail Where OrderNo='PD1'")).toDouble(), 1.2346);
    // The stock-in of a delivery the previous build audited is the delivery's;
    // one whose memo names no delivery stays nobody's.
    EXPECT_EQ(account.scalar(QStringLiteral("Select CreatedBy From SCInStoreOrder Where OrderNo='RK0'")).toString(), QStringLiteral("YJ0"));
    EXPECT_TRUE(account.scalar(QStringLiteral("Select CreatedBy From SCInStoreOrder Where OrderNo='RK1'")).isNull());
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
}

} // namespace
