// The type catalogue keeps the columns it read, and reads them again when
// they may have changed: this connection's DDL, another connection's, a
// rolled-back transaction.
#include "DbFixture.h"

#include "platform/db/TypeCatalogue.h"
#include "platform/db/tsql/Translator.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace dbtest {
namespace {

int scaleOf(const db::Connection& c, const QString& table, const QString& column)
{
    for (const auto& col : c.catalogue().columns(table))
        if (col.name.compare(column, Qt::CaseInsensitive) == 0)
            return col.scale;
    return -1;
}

TEST_F(DbFixture, KeptColumnsFollowEveryChangeOfTheTable)
{
    auto mine = connect();
    auto other = connect();
    mine->execute("Create Table Price(GoodsNo varchar(20) primary key, P numeric(18,2))");
    EXPECT_EQ(scaleOf(*mine, "Price", "P"), 2);
    EXPECT_EQ(scaleOf(*mine, "Later", "Q"), -1);

    other->execute("alter table Price alter column P numeric(18,4)");
    other->execute("Create Table Later(Q numeric(18,3))");
    EXPECT_EQ(scaleOf(*mine, "Price", "P"), 4) << "another connection's change";
    EXPECT_EQ(scaleOf(*mine, "Later", "Q"), 3) << "a table another connection made";

    mine->beginTrans();
    mine->execute("alter table Price alter column P numeric(18,1)");
    EXPECT_EQ(scaleOf(*mine, "Price", "P"), 1);
    mine->rollbackTrans();
    EXPECT_EQ(scaleOf(*mine, "Price", "P"), 4) << "the rolled-back change is gone";

    // What the connection rounds to follows the catalogue.
    mine->execute("insert into Price values('G1', 1.23456)");
    EXPECT_DOUBLE_EQ(scalar(*mine, "select P from Price").toDouble(), 1.2346);
}

// A query run again describes its result columns as the table stands now:
// after this connection's change and after another's.
TEST_F(DbFixture, RepeatedQueryDescribesItsColumnsAsTheTableStands)
{
    auto mine = connect();
    auto other = connect();
    mine->execute("Create Table Price(GoodsNo varchar(20) primary key, P numeric(18,2))");
    const auto scale = [&] { return query(*mine, "select GoodsNo, P from Price").columns.at(1).scale; };
    EXPECT_EQ(scale(), 2);
    EXPECT_EQ(scale(), 2);
    other->execute("alter table Price alter column P numeric(18,4)");
    EXPECT_EQ(scale(), 4) << "another connection's change";
    mine->execute("alter table Price alter column P numeric(18,1)");
    EXPECT_EQ(scale(), 1) << "this connection's change";
    mine->execute("alter table Price add Q int");
    EXPECT_EQ(query(*mine, "select * from Price").columns.size(), 3u);
}

// The same text run again after a column was added gives the new column at
// once, with its values: added by this connection or by another.
TEST_F(DbFixture, RepeatedStarQueryHasAColumnAddedSinceItRan)
{
    auto mine = connect();
    auto other = connect();
    mine->execute("Create Table Price(GoodsNo varchar(20) primary key, P numeric(18,2))");
    mine->execute("insert into Price values('G1', 1)");
    const auto names = [&] {
        QStringList found;
        for (const auto& column : query(*mine, "select * from Price").columns)
            found << column.name;
        return found;
    };
    EXPECT_EQ(names(), (QStringList{"GoodsNo", "P"}));
    EXPECT_EQ(names(), (QStringList{"GoodsNo", "P"}));
    mine->execute("alter table Price add Q numeric(18,3)");
    mine->execute("update Price set Q=2.5");
    EXPECT_EQ(names(), (QStringList{"GoodsNo", "P", "Q"})) << "this connection's column";
    EXPECT_DOUBLE_EQ(query(*mine, "select * from Price").rows.at(0).at(2).toDouble(), 2.5);
    other->execute("alter table Price add R int");
    EXPECT_EQ(names(), (QStringList{"GoodsNo", "P", "Q", "R"})) << "another connection's column";
}

// Inside a transaction no other program can change the tables, so a query
// run again there keeps its columns; the next transaction looks again.
TEST_F(DbFixture, RepeatedQueryInANewTransactionSeesAnotherProgramsChange)
{
    auto mine = connect();
    mine->execute("Create Table Price(GoodsNo varchar(20) primary key, P numeric(18,2))");
    const QString file = serverFolder() + "/Data/Acc1.db";
    ASSERT_TRUE(QFileInfo::exists(file));
    // Another program writes the file: nothing of this process hears of it.
    const auto otherProgramSetsScale = [&](int scale) {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const QByteArray sql = QByteArray("UPDATE __columns SET scale=") + QByteArray::number(scale)
            + " WHERE tbl='Price' AND col='P'";
        EXPECT_EQ(sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        sqlite3_close(h);
    };
    const auto scale = [&] { return query(*mine, "select GoodsNo, P from Price").columns.at(1).scale; };
    mine->beginTrans();
    mine->execute("insert into Price values('G1', 1)");
    EXPECT_EQ(scale(), 2);
    EXPECT_EQ(scale(), 2);
    mine->commitTrans();
    otherProgramSetsScale(4);
    mine->beginTrans();
    mine->execute("insert into Price values('G2', 1)");
    EXPECT_EQ(scale(), 4) << "changed between two transactions";
    mine->rollbackTrans();
    otherProgramSetsScale(3);
    mine->beginTrans();
    mine->execute("insert into Price values('G3', 1)");
    EXPECT_EQ(scale(), 3) << "changed after a rolled-back transaction";
    mine->rollbackTrans();
}

// A translation asks whether the database changed once per batch: a batch
// that failed halfway does not keep later ones from seeing another
// connection's change.
TEST_F(DbFixture, EveryTranslatedBatchSeesChangesMadeBeforeIt)
{
    auto mine = connect();
    auto other = connect();
    mine->execute("Create Table Price(GoodsNo varchar(20) primary key, P numeric(18,2))");
    const auto copyDefinition = [&](const char* tsql) {
        const auto batch = db::tsql::translate(QString::fromLatin1(tsql), &mine->catalogue());
        return batch->steps.front().server.definition;
    };
    EXPECT_TRUE(copyDefinition("Select P Into #Copy1 From Price").contains("numeric(18,2)"));
    EXPECT_THROW(db::tsql::translate("Select P, NoSuchFunction(1) From Price", &mine->catalogue()), db::Error);

    other->execute("alter table Price alter column P numeric(18,4)");
    EXPECT_TRUE(copyDefinition("Select P Into #Copy2 From Price").contains("numeric(18,4)"));
}

// A wide table's columns are found by name in any case, letters beyond
// ASCII too, and keep their own types.
TEST_F(DbFixture, WideTableColumnsAreFoundByNameInAnyCase)
{
    auto mine = connect();
    QString ddl = QStringLiteral("Create Table Wide(Code varchar(20) primary key, \u00c4rger numeric(18,3), \u540d\u79f0 nvarchar(40)");
    for (int k = 1; k <= 20; ++k)
        ddl += QStringLiteral(", Amount%1 numeric(18,%2)").arg(k).arg(k % 5);
    mine->execute(ddl + QLatin1Char(')'));
    const auto batch = db::tsql::translate(
        QStringLiteral("Select \u00e4RGER, \u540d\u79f0, amount17, CODE Into #W From Wide"), &mine->catalogue());
    EXPECT_EQ(batch->steps.front().server.definition,
              QStringLiteral("Create Table #W ([\u00e4RGER] numeric(18,3), [\u540d\u79f0] nvarchar(40), [amount17] numeric(18,2), "
                             "[CODE] varchar(20))"));
}

// Within one action of a user the connection asks once whether another
// changed the column types; a transaction begun or ended in it, and the
// next action, ask again.
TEST_F(DbFixture, OneActionLooksForAnotherConnectionsChangesAgainAtItsTransactions)
{
    auto mine = connect();
    auto other = connect();
    mine->execute("Create Table Price(GoodsNo varchar(20) primary key, P numeric(18,2))");
    const auto stored = [&](const char* goods) {
        mine->execute(QStringLiteral("insert into Price values('%1', 1.23456)").arg(QLatin1String(goods)));
        return scalar(*mine, QStringLiteral("select P from Price where GoodsNo='%1'").arg(QLatin1String(goods))).toDouble();
    };
    {
        db::Connection::OneLook once(*mine);
        EXPECT_DOUBLE_EQ(stored("G1"), 1.23);
        other->execute("alter table Price alter column P numeric(18,4)");
        mine->beginTrans();
        EXPECT_DOUBLE_EQ(stored("G2"), 1.2346) << "the transaction begun in the action";
        mine->commitTrans();
        other->execute("alter table Price alter column P numeric(18,1)");
        EXPECT_DOUBLE_EQ(stored("G3"), 1.2) << "after the action's commit";
    }
    other->execute("alter table Price alter column P numeric(18,3)");
    EXPECT_DOUBLE_EQ(stored("G4"), 1.235) << "the next action";
}

// The look-up of a reading select's tables follows tables made and dropped
// since, by this connection or another.
TEST_F(DbFixture, AReadingSelectLooksAgainForTablesMadeOrDroppedSince)
{
    auto mine = connect();
    auto other = connect();
    const QString read = QStringLiteral("Select Q From Later Where Q>0");
    mine->execute("Create Table Later(Q int)");
    EXPECT_TRUE(db::isOneReadingSelect(*mine, read));
    EXPECT_TRUE(db::isOneReadingSelect(*mine, read)) << "asked again";
    other->execute("Drop Table Later");
    EXPECT_FALSE(db::isOneReadingSelect(*mine, read)) << "another connection dropped it";
    other->execute("Create Table Later(Q int)");
    EXPECT_TRUE(db::isOneReadingSelect(*mine, read)) << "another connection made it again";
    mine->execute("Drop Table Later");
    EXPECT_FALSE(db::isOneReadingSelect(*mine, read)) << "this connection dropped it";
}

} // namespace
} // namespace dbtest
