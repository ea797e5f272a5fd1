// A stored template that would change data where a window reads it (a
// PostgreSQL function in its select list that moves the log's identity)
// changes nothing there, on either server: the purchase order and the
// operators' list each say why they did not open. (What they read runs in a
// reading scope too, their saves' reads included: platform/db's
// PostgresConnection.AReadingScopeInsideATransaction….)
#include "PurchaseFixture.h"

#include "forms/RootMDI.h"
#include "platform/db/Rows.h"

#include <QRegularExpression>

namespace purchasetest {
namespace {

TEST_F(PurchaseFixture, ATemplateThatWouldWriteChangesNothingWhereItsWindowReadsIt)
{
    const QString writer = QStringLiteral("Select setval(pg_get_serial_sequence('xtuserlog','logid'),900000) As Moved,");
    const QString notReading = QStringLiteral("该模块的SQL语句不是一条查询本账套数据的语句，不能执行！");
    account.exec("Insert Into JHOrder(OrderNo,OrderDate,SupplierNo) Values('JH1','2026-12-01','SP1')");
    const struct {
        const char* window;
        const char* orderNo;
        const char* dataNo;
    } cases[] = {
        {"TfrmBuyOrder", "JH1", "SQLJHOrder"},
        {"TfrmUserInfo", "", "SQLUser"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        db::Parameters key;
        key.set(QStringLiteral("DataNo"), QString::fromLatin1(c.dataNo));
        const std::optional<db::Result> read =
            db::query(account.connection(), QStringLiteral("Select DataSql From XTSqlData Where DataNo=:DataNo"), &key);
        ASSERT_TRUE(read && !read->rows.empty());
        QString sql = read->rows[0][0].toString();
        sql.replace(QRegularExpression(QStringLiteral("^\\s*Select\\s"), QRegularExpression::CaseInsensitiveOption), writer);
        ASSERT_TRUE(sql.startsWith(writer));
        key.set(QStringLiteral("Sql"), sql);
        account.connection().execute(QStringLiteral("Update XTSqlData Set DataSql=:Sql Where DataNo=:DataNo"), &key);
        script.answer(ui::Answer::Ok, notReading);
        openByName<forms::TfrmRootMDI>(QString::fromLatin1(c.window), QString::fromLatin1(c.orderNo));
        EXPECT_TRUE(script.allUsed()) << script.messageTexts().join('|').toStdString();
    }
    account.exec("Insert Into XTUserLog(UserNo,ActionContent) Values('probe','probe')");
    EXPECT_LT(number(QStringLiteral("Select Max(LogID) From XTUserLog")), 900000.0) << "the log's identity was moved";
}

} // namespace
} // namespace purchasetest
