#pragma once
// The progress a trade or plan order's lines receive through
// P_UpdateJXOrderFinishi, for each kind of order a module registers with it:
// progress added and taken back with the order's FinishFlag, red quantities,
// lines without a source and an order that does not exist.
//
//   testing_support::expectOrderProgress(account, {{2, "XSOrder", "XSOrderDetail", "OutStoreQty"}});

#include "support/AccountFixture.h"

#include "platform/db/Connection.h"

#include <gtest/gtest.h>
#include <vector>

namespace testing_support {

struct OrderProgressKind {
    int flag;   // JXFlag
    QString order, lines, column;
};

inline void postOrderProgress(AccountFixture& account, const QString& orderNo, int serialNo, double qty, int addFlag,
                              int jxFlag)
{
    db::Parameters params;
    params.set("OrderNo", orderNo);
    params.set("SerialNo", serialNo);
    params.set("Quantity", qty);
    params.set("AddFlag", addFlag);
    params.set("JXFlag", jxFlag);
    account.connection().execute("Exec P_UpdateJXOrderFinishi :OrderNo,:SerialNo,:Quantity,:AddFlag,:JXFlag", &params);
}

// The account holds the goods G1.
inline void expectOrderProgress(AccountFixture& account, const std::vector<OrderProgressKind>& kinds)
{
    struct Step {
        const char* what;
        int serialNo; double qty; int addFlag;
        double line1, line2; int finished;
    };
    const std::vector<Step> steps = {
        {"first line received in full", 1, 10, 0, 10, 0, 0},
        {"second line received in full finishes the order", 2, 5, 0, 10, 5, 1},
        {"un-audit takes part back and reopens it", 2, 2, 1, 10, 3, 0},
        {"a red copy's negative quantity takes back", 1, -4, 0, 6, 3, 0},
        {"more than ordered finishes it", 1, 4, 0, 10, 3, 0},
        {"the rest", 2, 2.5, 0, 10, 5.5, 1},
        {"a line without a source changes nothing", 0, 99, 0, 10, 5.5, 1},
    };
    for (const OrderProgressKind& k : kinds) {
        SCOPED_TRACE(k.order.toStdString());
        account.exec(QStringLiteral("Insert Into %1(OrderNo,FinishFlag) Values('O1',0)").arg(k.order));
        account.exec(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,Quantity) Values('O1',1,'G1',10)").arg(k.lines));
        account.exec(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,Quantity) Values('O1',2,'G1',5)").arg(k.lines));
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            postOrderProgress(account, s.serialNo ? "O1" : "", s.serialNo, s.qty, s.addFlag, k.flag);
            auto progress = [&](int serialNo) {
                return account.scalar(QStringLiteral("Select %1 From %2 Where OrderNo='O1' And SerialNo=%3")
                                          .arg(k.column, k.lines).arg(serialNo))
                    .toDouble();
            };
            EXPECT_DOUBLE_EQ(progress(1), s.line1);
            EXPECT_DOUBLE_EQ(progress(2), s.line2);
            EXPECT_EQ(account.scalar(QStringLiteral("Select FinishFlag From %1 Where OrderNo='O1'").arg(k.order)).toInt(),
                      s.finished);
        }
        postOrderProgress(account, "O9", 1, 3, 0, k.flag);   // no such order
        EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From %1 Where OrderNo='O9'").arg(k.lines)).toInt(), 0);
    }
}

} // namespace testing_support
