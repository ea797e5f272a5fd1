// The walks over the stored bills: the explosion P_Addtree (rows, levels and
// depth-first order, a component under two parents, a four-level chain, a
// cycle left in an unapproved bill, goods keys with letters and leading
// zeros) and the cycle test P_CheckBom.

#include "production/bom/BomTree.h"
#include "production/bom/tests/BomFixture.h"

#include "platform/db/DataSet.h"
#include "platform/db/StoredProc.h"
#include "support/AccountFixture.h"
#include "support/Text.h"

#include <gtest/gtest.h>

namespace {

using testing_support::u;

// Each test starts with the approved bicycle bills; chains and cycles are added by the tests that
// need them.
struct BomTreeTest : ::testing::Test {
    testing_support::AccountFixture account;

    void SetUp() override
    {
        bomfixture::addGoods(account);
        bomfixture::storeBicycle(account, true);
    }

    // The rows of "Exec P_Addtree" as "level name parent bill", one a row.
    QStringList explosion(const QString& goodsNo)
    {
        // Goes through the procedure by name instead of calling ExplodeBom, so its registration
        // and its column names are tested too.
        db::DataSet rows(&account.connection());
        rows.setCommandText(QStringLiteral("Exec P_Addtree :GoodsNo"));
        rows.parameters().set(QStringLiteral("GoodsNo"), goodsNo);
        rows.open();
        EXPECT_EQ(rows.fieldIndex(QStringLiteral("GoodsCode")), 2);
        EXPECT_EQ(rows.fieldIndex(QStringLiteral("CVersionNo")), 6);
        QStringList out;
        // The top row has an empty parent, which leaves two blanks between its name and its bill;
        // trimmed takes off the blanks at the end when there is no bill either.
        for (rows.first(); !rows.eof(); rows.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(rows.fieldByName(QStringLiteral("L")).asString(),
                            rows.fieldByName(QStringLiteral("GoodsName")).asString(),
                            rows.fieldByName(QStringLiteral("FGoodsNo")).asString(),
                            rows.fieldByName(QStringLiteral("OrderNo")).asString())
                       .trimmed();
        return out;
    }

    // Parent first, as in P_CheckBom; BomContains has the two the other way round.
    int checkBom(const QString& parent, const QString& child)
    {
        db::StoredProc check(&account.connection());
        check.setProcedureName(QStringLiteral("P_CheckBom"));
        check.addParameter(QStringLiteral("@ParentGoodsNo"), db::FieldType::String, false, parent);
        check.addParameter(QStringLiteral("@ChildGoodsNo"), db::FieldType::String, false, child);
        // Starts at 0, the value for no cycle, so a 2 can only come from the procedure.
        check.addParameter(QStringLiteral("@IsOK"), db::FieldType::Integer, true, db::Value(0));
        check.execute();
        return int(check.value(QStringLiteral("@IsOK")).toInt());
    }

    // A chain of bills with text keys: each goods the only component of the one before.
    void storeChain(const QStringList& keys, bool approved = false)
    {
        // The goods go in first, because an explosion starts from the row in JBGoods and takes its
        // names there.
        for (const QString& key : keys)
            bomfixture::addGoods(account, key, QStringLiteral("K-") + key, QStringLiteral("件") + key, true);
        // Four keys give three bills, CH-A1, CH-007 and CH-0B; the last key stays without one.
        for (int i = 0; i + 1 < keys.size(); ++i)
            bomfixture::storeBill(account, QStringLiteral("CH-") + keys[i], keys[i], {{keys[i + 1], 1}}, {}, approved);
    }
};

} // namespace

TEST_F(BomTreeTest, TheExplosionListsEveryComponentDepthFirstUnderEachOfItsParents)
{
    // The two lines of 螺栓 differ only in parent and bill: a component under two parents is listed
    // under each and not merged.
    EXPECT_EQ(explosion(bomfixture::Bicycle),
              (QStringList{u("1 自行车  BM-0001"),
                           u("2 车架 1111000001 BM-0001"),
                           u("3 钢管 1111000002 BM-0002"),
                           u("3 螺栓 1111000002 BM-0002"),
                           u("2 车轮 1111000001 BM-0001"),
                           u("3 辐条 1111000003 BM-0003"),
                           u("3 轮胎 1111000003 BM-0003"),
                           u("3 螺栓 1111000003 BM-0003")}));
    EXPECT_EQ(explosion(bomfixture::Wheel),
              (QStringList{u("1 车轮  BM-0003"), u("2 辐条 1111000003 BM-0003"), u("2 轮胎 1111000003 BM-0003"),
                           u("2 螺栓 1111000003 BM-0003")}));
    // Level and name are all that is left, as parent and bill are both empty.
    EXPECT_EQ(explosion(bomfixture::Bolt), QStringList{u("1 螺栓")}) << "a goods without a bill: itself alone";
    EXPECT_TRUE(explosion(QString()).isEmpty()) << "no goods: no rows";
    EXPECT_TRUE(explosion(QStringLiteral("9999")).isEmpty());

    // The walk as a function gives the same rows.
    const std::vector<bom::BomNode> nodes = bom::ExplodeBom(account.connection(), bomfixture::Bicycle);
    // One top row, 2 components, then 2 under 车架 and 3 under 车轮 make 8; index 3 is the 螺栓 under
    // 车架.
    ASSERT_EQ(nodes.size(), 8u);
    EXPECT_EQ(nodes[3].goodsCode, QStringLiteral("YL04"));
    EXPECT_EQ(nodes[3].level, 3);
    EXPECT_EQ(nodes[3].parentNo, bomfixture::Frame);
}

TEST_F(BomTreeTest, AChainWithTextKeysGoesToItsLastLevelAndACycleStopsWhereItCloses)
{
    // Letters and leading zeros stay as they are.
    storeChain({QStringLiteral("A1"), QStringLiteral("007"), QStringLiteral("0B"), QStringLiteral("C")});
    // A top row carries its own bill and the others the bill they stand on, so CH-A1 appears
    // twice.
    EXPECT_EQ(explosion(QStringLiteral("A1")),
              (QStringList{u("1 件A1  CH-A1"), u("2 件007 A1 CH-A1"), u("3 件0B 007 CH-007"), u("4 件C 0B CH-0B")}));
    EXPECT_EQ(checkBom(QStringLiteral("C"), QStringLiteral("A1")), 2) << "A1 contains C three levels down";
    EXPECT_EQ(checkBom(QStringLiteral("C"), QStringLiteral("007")), 2);
    EXPECT_EQ(checkBom(QStringLiteral("A1"), QStringLiteral("C")), 0) << "C contains nothing";
    // Both keys become 0B, so the child counts as the parent itself.
    EXPECT_EQ(checkBom(QStringLiteral("0B"), QStringLiteral("0b")), 2) << "keys compare as the server compares them";

    // An unapproved bill closes the chain into a cycle, as two bills saved at
    // the same time can: the explosion ends where a goods comes round again.
    bomfixture::storeBill(account, QStringLiteral("CH-C"), QStringLiteral("C"), {{QStringLiteral("A1"), 1}});
    // The second A1 is listed at level 5 and closed there: its path already holds A1, so 007 does
    // not follow again.
    EXPECT_EQ(explosion(QStringLiteral("A1")),
              (QStringList{u("1 件A1  CH-A1"), u("2 件007 A1 CH-A1"), u("3 件0B 007 CH-007"), u("4 件C 0B CH-0B"),
                           u("5 件A1 C CH-C")}));
    // The same cycle entered at 0B closes at 0B: the end depends on the goods the walk starts
    // from.
    EXPECT_EQ(explosion(QStringLiteral("0B")),
              (QStringList{u("1 件0B  CH-0B"), u("2 件C 0B CH-0B"), u("3 件A1 C CH-C"), u("4 件007 A1 CH-A1"),
                           u("5 件0B 007 CH-007")}));
    // The same question gave 0 above; only the new bill CH-C has changed the answer.
    EXPECT_EQ(checkBom(QStringLiteral("A1"), QStringLiteral("C")), 2) << "unapproved bills count";
}

TEST_F(BomTreeTest, TheCycleTestFindsTheParentAtAnyDepthThroughStoredBills)
{
    struct Case {
        const char* what;
        QString parent;
        QString child;
        int isOK;
    };
    // Parent comes before child in each row. For 辐条 and 自行车 the walk goes up from 辐条 to 车轮 and
    // then to 自行车, which gives 2. From 车架 it reaches 自行车 alone, so the sibling 车轮 gives 0. 童车 is a
    // component of nothing, so its walks end after one query.
    const Case cases[] = {
        {"the child is the parent", bomfixture::Frame, bomfixture::Frame, 2},
        {"the child's bill holds the parent", bomfixture::Frame, bomfixture::Bicycle, 2},
        {"two levels down", bomfixture::Bolt, bomfixture::Bicycle, 2},
        {"down the second branch of the diamond", bomfixture::Spoke, bomfixture::Bicycle, 2},
        {"a sibling", bomfixture::Frame, bomfixture::Wheel, 0},
        {"a raw material", bomfixture::Tricycle, bomfixture::Bolt, 0},
        {"a composite goods of another tree", bomfixture::Tricycle, bomfixture::Bicycle, 0},
        {"an unknown goods", bomfixture::Frame, QStringLiteral("9999"), 0},
        {"no child", bomfixture::Frame, QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(checkBom(c.parent, c.child), c.isOK);
    }
}

TEST_F(BomTreeTest, TheExplosionRunsInsideACallersTransactionAndAgain)
{
    db::Connection& connection = account.connection();
    connection.beginTrans();
    // 车架 itself, 钢管 and 螺栓.
    EXPECT_EQ(explosion(bomfixture::Frame).size(), 3);
    EXPECT_EQ(explosion(bomfixture::Frame).size(), 3) << "the temporary table is made afresh";
    connection.rollbackTrans();
    // The rollback also takes back a temporary table made within the transaction, so this call may
    // find none to drop; the Object_Id test in FillBomTree allows for that.
    EXPECT_EQ(explosion(bomfixture::Wheel).size(), 4);
}
