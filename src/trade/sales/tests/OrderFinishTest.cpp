// The sales orders and returns keep their shipped quantities through the
// trade orders' progress procedure P_UpdateJXOrderFinishi (JXFlag 2 and 3).
#include "support/OrderProgressCheck.h"

#include "framework/posting/Posting.h"

#include <gtest/gtest.h>

TEST(SalesOrderFinish, AddsAndTakesBackProgressAndKeepsTheFinishFlag)
{
    testing_support::AccountFixture account;
    account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G1','G1','G1')");
    testing_support::expectOrderProgress(account, {{2, "XSOrder", "XSOrderDetail", "OutStoreQty"},
                                                   {3, "XSReOrder", "XSReOrderDetail", "OutStoreQty"}});
}

// An order's own stored lines, moved at its audit by one statement, end as
// the procedure's call for each line would leave them: each line by its own
// quantity (red ones taking back), the lines the condition leaves out and
// other orders untouched, the finish flag kept.
TEST(SalesOrderFinish, AnOrdersOwnStoredLinesMoveAsEachLineWouldMove)
{
    testing_support::AccountFixture account;
    account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G1','G1','G1')");
    account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G2','G2','G2')");
    struct Case {
        const char* what;
        int addFlag;
        const char *progress1, *progress3;   // the stored progress of lines 1 and 3 before
        QStringList after;                   // each line's progress, then the order's FinishFlag
    };
    const std::vector<Case> cases = {
        {"added to nothing, a red line taking back", 0, "Null", "Null", {"10", "5", "-2", "0", "0", "1"}},
        {"added to what was moved", 0, "4", "Null", {"14", "5", "-2", "0", "0", "1"}},
        {"taken back reopens the order", 1, "10", "-2", {"0", "5", "0", "0", "0", "0"}},
    };
    db::Connection& c = account.connection();
    const auto stateOf = [&](const QString& orderNo) {
        QStringList state;
        for (int serialNo = 1; serialNo <= 5; ++serialNo)
            state << QString::number(
                account.scalar(QStringLiteral("Select IsNull(OutStoreQty,0) From XSOrderDetail Where OrderNo='%1' And SerialNo=%2")
                                   .arg(orderNo)
                                   .arg(serialNo))
                    .toDouble());
        state << account.scalar(QStringLiteral("Select FinishFlag From XSOrder Where OrderNo='%1'").arg(orderNo)).toString();
        return state;
    };
    const auto addLine = [&](const QString& orderNo, int serialNo, const char* goodsNo, const char* quantity,
                             const char* progress) {
        account.exec(QStringLiteral("Insert Into XSOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,OutStoreQty) "
                                    "Values('%1',%2,'%3',%4,%5)")
                         .arg(orderNo)
                         .arg(serialNo)
                         .arg(QString::fromLatin1(goodsNo), QString::fromLatin1(quantity), QString::fromLatin1(progress)));
    };
    int round = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The same order twice: moved through its stored lines, and line by line.
        ++round;
        QStringList orders;
        for (int copy = 0; copy < 2; ++copy) {
            const QString no = QStringLiteral("O%1-%2").arg(round).arg(copy);
            orders << no;
            account.exec(QStringLiteral("Insert Into XSOrder(OrderNo,FinishFlag) Values('%1',%2)")
                             .arg(no, k.addFlag == 1 ? QStringLiteral("1") : QStringLiteral("0")));
            addLine(no, 1, "G1", "10", k.progress1);
            addLine(no, 2, "G2", "5", "5");   // left out by the condition
            addLine(no, 3, "G1", "-2", k.progress3);
            addLine(no, 4, "G1", "0", "Null");
            addLine(no, 5, "G1", "Null", "Null");
        }
        const QString other = QStringLiteral("O%1-x").arg(round);
        addLine(other, 1, "G1", "10", "1");
        const posting::StoredLines stored{QStringLiteral("XSOrderDetail"), orders[0], QStringLiteral("GoodsNo<>'G2'")};
        posting::updateOrderFinish(c, stored, posting::readLines(c, stored.table, stored.orderNo, stored.where), k.addFlag, 2);
        posting::updateOrderFinish(c, posting::readLines(c, stored.table, orders[1], stored.where), k.addFlag, 2,
                                   posting::OwnLine);
        EXPECT_EQ(stateOf(orders[0]), k.after);
        EXPECT_EQ(stateOf(orders[1]), k.after);
        EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select OutStoreQty From XSOrderDetail Where OrderNo='%1'").arg(other)).toDouble(), 1);
    }
}
