// SQL templates and their column rows, and the table of a template.

#include "common/SqlTemplates.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

namespace {

// Seeds an account with two SQL templates, one with a key column and one without, and checks how
// the template functions read them back. Faults are expected as message boxes, so those tests
// queue the answers first and then inspect what was shown. The table-name cases at the end work on
// plain text and need no account.
class SqlTemplates : public ::testing::Test {
protected:
    void SetUp() override
    {
        account.exec(QStringLiteral("Insert Into XTSqlData(DataNo,DataType,DataSql) Values('SQLProbe','列表','Select * From JBGoods a Where %s')"));
        // Serial 2 goes in before serial 1, so reading GoodsNo first shows that rows are sorted by
        // SerialNo and not left in insertion order.
        addField(QStringLiteral("SQLProbe"), 2, QStringLiteral("GoodsName"), false);
        addField(QStringLiteral("SQLProbe"), 1, QStringLiteral("GoodsNo"), true);
        account.exec(QStringLiteral("Insert Into XTSqlData(DataNo,DataType,DataSql) Values('SQLNoKey','列表','Select 1 As A')"));
        addField(QStringLiteral("SQLNoKey"), 1, QStringLiteral("A"), false);
    }
    void addField(const QString& dataNo, int serial, const QString& name, bool key)
    {
        // Each arg() fills the lowest marker left, so the calls must keep this order; %3 puts the
        // one name into three columns.
        account.exec(QStringLiteral("Insert Into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName,FieldWidth,ReadFlag,"
                                    "VisibleFlag,FixFlag,KeyFlag,CClientName,ClientWidth,ClientVisibleFlag) "
                                    "Values('%1',%2,'%3','%3',80,0,1,0,%4,'%3',0,1)")
                         .arg(dataNo)
                         .arg(serial)
                         .arg(name)
                         .arg(key ? 1 : 0));
    }
    testing_support::AccountFixture account;
};

TEST_F(SqlTemplates, TemplateTextAndMissingTemplate)
{
    EXPECT_EQ(common::GetModuleSql(account.connection(), QStringLiteral("SQLProbe")), std::optional<QString>(QStringLiteral("Select * From JBGoods a Where %s")));
    testing_support::ScriptedDialogs dialogs;
    dialogs.answer(ui::Answer::Ok, QStringLiteral("该模块没有SQL语句！"));
    // Unescaped, the quote would turn the condition into one that matches every template; no
    // result shows the whole text was taken as a name.
    EXPECT_EQ(common::GetModuleSql(account.connection(), QStringLiteral("SQLMissing' Or '1'='1")), std::nullopt);
    // Stops the test here if nothing was shown, since the next line indexes the first entry.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("错误"));
}

TEST_F(SqlTemplates, ColumnRowsInOrderAndTheKeyColumn)
{
    db::DataSet fields;
    common::OpenModuleFields(account.connection(), QStringLiteral("SQLProbe"), fields);
    ASSERT_EQ(fields.recordCount(), 2);
    EXPECT_EQ(fields.fieldByName(QStringLiteral("SqFieldName")).asString(), QStringLiteral("GoodsNo"));
    EXPECT_EQ(fields.lockType(), db::LockType::BatchOptimistic);
    EXPECT_EQ(common::GetModuleKeyField(account.connection(), QStringLiteral("SQLProbe")), QStringLiteral("GoodsNo"));

    testing_support::ScriptedDialogs dialogs;
    // Three answers serve two calls: the template without a key gives one message, the missing
    // template gives two, first for its SQL and then for its key.
    dialogs.answer(ui::Answer::Ok, QStringLiteral("该模块的SQL语句没有设置主键！"))
        .answer(ui::Answer::Ok, QStringLiteral("该模块没有SQL语句！"))
        .answer(ui::Answer::Ok, QStringLiteral("该模块的SQL语句没有设置主键！"));
    EXPECT_EQ(common::GetModuleKeyField(account.connection(), QStringLiteral("SQLNoKey")), QString());
    EXPECT_EQ(common::GetModuleKeyField(account.connection(), QStringLiteral("SQLMissing")), QString());
}

TEST_F(SqlTemplates, ADatabaseErrorIsShownAndNotRaised)
{
    // The column rows refer to their template by DataNo, so their table is dropped before the one
    // it refers to.
    account.exec(QStringLiteral("Drop Table XTSqlField"));
    account.exec(QStringLiteral("Drop Table XTSqlData"));
    testing_support::ScriptedDialogs dialogs;
    dialogs.answer(ui::Answer::Ok, QStringLiteral("存取数据库错误！")).answer(ui::Answer::Ok, QStringLiteral("存取数据库错误！"));

    // Starts with a value so that the nullopt below must come from the call; after a throw it
    // would still be "kept".
    std::optional<QString> sql = QStringLiteral("kept");
    EXPECT_NO_THROW(sql = common::GetModuleSql(account.connection(), QStringLiteral("SQLProbe")));
    EXPECT_EQ(sql, std::nullopt);
    db::DataSet fields;
    EXPECT_NO_THROW(common::OpenModuleFields(account.connection(), QStringLiteral("SQLProbe"), fields));
    EXPECT_EQ(fields.recordCount(), 0);

    EXPECT_EQ(dialogs.messageTexts(), QStringList({QStringLiteral("存取数据库错误！"), QStringLiteral("存取数据库错误！")}));
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("错误"));
}

TEST(TableFromSql, TheFirstTableOfTheTopLevelFrom)
{
    struct Case {
        const char* sql;
        const char* table;
    };
    // Only a whole word From outside brackets and quotes counts: FromStoreNo, the inner Select and
    // 'from here' are passed over. The name comes back in lower case and ends at a space, line
    // break or comma, so "JBUser,XTModule" gives "jbuser"; without a From it is empty.
    const Case cases[] = {
        {"Select a.*,b.GoodsName From JBGoods a Left Join JBGoodsType b On a.TypeNo=b.TypeNo Where %s", "jbgoods"},
        {"select *\nfrom\nCKCurrStore\nwhere 1=1", "ckcurrstore"},
        {"Select FromStoreNo,ToStoreNo,DateFrom From CKMove a Where %s", "ckmove"},
        {"Select (Select Max(x) From Other) As M, a.* From JBClient a", "jbclient"},
        {"Select 'from here' As T, OrderNo From JHOrder", "jhorder"},
        {"Select a.* From JBUser,XTModule", "jbuser"},
        {"Select GetDate() As ServerTime", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::TableFromSql(QString::fromUtf8(c.sql)), QString::fromUtf8(c.table)) << c.sql;
}

} // namespace
