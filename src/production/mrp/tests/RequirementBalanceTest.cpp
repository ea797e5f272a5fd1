// The requirement balance of one goods (P_SrpOneGoods) and its sums per
// period (P_GetTSStoreQty), on the bicycle with the server's today
// 2024-03-05: 5 in stock, 2 of them safety stock; sales orders XS1 (8, due
// 03-01, overdue) and XS2 (6, due 03-20) being integrated, XS3 (50) listed
// but not ticked, XS4 (4, due 03-12) planned already, XS5 (9) neither; an
// open purchase order of 10 due 03-15 and an unaudited other issue of 1 on
// 03-25. By hand: 03-05 5 - 2 - 8 → suggest 5; 03-12 - 4 → suggest 4;
// 03-15 + 10; 03-20 - 6; 03-25 - 1 leaves 3.
#include "production/bom/tests/BomFixture.h"
#include "production/mrp/RequirementBalance.h"

#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using namespace bomfixture;

// Turns each result row into one string with its cells joined by spaces, so a whole result
// compares with a plain list. An empty cell leaves two spaces in a row, as after the opening
// stock's name below.
QStringList rows(testing_support::AccountFixture& account, const QString& sql, db::Parameters* p = nullptr)
{
    QStringList list;
    db::forEachRow(
        account.connection(), sql,
        [&](const db::Row& row) {
            QStringList cells;
            for (int i = 0; i < row.size(); ++i)
            {
            // Numbers as they read (8, not 8.0000).
            bool number = false;
            // Only text that parses as a number as a whole is rewritten; a date such as 2024-03-01
            // does not parse and stays as it is.
            const double value = row.value(i).toString().toDouble(&number);
            cells << (number ? QString::number(value, 'g', 15) : row.value(i).toString());
        }
            list << cells.join(QLatin1Char(' '));
        },
        p);
    return list;
}

TEST(RequirementBalance, NetsTheIntegratedOrdersAgainstStockAndOpenDocuments)
{
    testing_support::AccountFixture account;
    addGoods(account);
    account.exec(QStringLiteral("Update JBGoods Set MinStorage=2 Where GoodsNo='%1'").arg(Bicycle));
    account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','S1')");
    account.exec(QStringLiteral("Insert Into CKCurrStore(StoreNo,GoodsNo,Quantity) Values('S1','%1',5)").arg(Bicycle));
    // Every sales order is audited, unfinished, undelivered and has a single line, so the orders
    // differ only in due date, quantity and plan flag.
    const auto order = [&](const char* no, const char* due, double qty, int planned) {
        account.exec(QStringLiteral("Insert Into XSOrder(OrderNo,OrderDate,DeliveryDate,CheckFlag,FinishFlag,PlanFlag) "
                                    "Values('%1','2024-02-20','%2',1,0,%3)").arg(QLatin1String(no), QLatin1String(due)).arg(planned));
        account.exec(QStringLiteral("Insert Into XSOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,OutStoreQty) Values('%1',1,'%2',%3,0)")
                         .arg(QLatin1String(no), Bicycle).arg(qty));
    };
    order("XS1", "2024-03-01", 8, 0);
    order("XS2", "2024-03-20", 6, 0);
    order("XS3", "2024-03-10", 50, 0);
    order("XS4", "2024-03-12", 4, 1);
    order("XS5", "2024-03-11", 9, 0);
    // Audited, neither finished nor stopped, and with nothing received yet, so the full 10 counts
    // as an open receipt.
    account.exec("Insert Into JHOrder(OrderNo,OrderDate,DeliveryDate,CheckFlag,FinishFlag,StopFlag) Values('JH1','2024-03-01','2024-03-15',1,0,0)");
    account.exec(QStringLiteral("Insert Into JHOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,InStoreQty) Values('JH1',1,'%1',10,0)").arg(Bicycle));
    // InOutFlag 1 makes this an issue and CheckFlag 0 leaves it unaudited, which is the name it
    // gets in the expected balance.
    account.exec("Insert Into CKOtherInOut(OrderNo,OrderDate,StoreNo,InOutFlag,CheckFlag) Values('QT1','2024-03-25','S1',1,0)");
    account.exec(QStringLiteral("Insert Into CKOtherInOutDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('QT1',1,'%1',1)").arg(Bicycle));
    // The integration's orders, and a balance of an earlier integration.
    account.exec("Create Table #TempMRPGoods(OrderNo Varchar(20), GoodsNo Varchar(20))");
    // A local temporary table is visible only to the session that created it, so the computation
    // has to run on the same connection as these statements.
    account.exec(QStringLiteral("Insert Into #TempMRPGoods(OrderNo,GoodsNo) Values('XS1','%1')").arg(Bicycle));
    account.exec(QStringLiteral("Insert Into #TempMRPGoods(OrderNo,GoodsNo) Values('XS2','%1')").arg(Bicycle));
    // XS3 is entered here but not in #TempMRPGoods, so its 50 must not show up in the balance. XS5
    // stands in neither table and must stay out as well.
    account.exec("Insert Into SCMrpOrder_Temp(OrderNo) Values('XS3')");
    account.exec(QStringLiteral("Insert Into SCMrpPlanBala(GoodsNo,OrderName,WorkDate,Quantity,InOutFlag,IsZhengHe) "
                                "Values('%1','x','2024-03-01',1,0,1)").arg(Bicycle));

    // The computation asks for each option by column name; any name not in this list is answered
    // with false.
    const QStringList on = {"ChkCurrStock", "ChkSafeStock", "ChkBuyOrder", "ChkOtherInOut"};
    // If the second run added to the first instead of replacing it, every expected row below would
    // appear twice.
    for (int run = 0; run < 2; ++run)   // a second computation replaces the first
        mrp::BalanceOneGoods(account.connection(), Bicycle, [&](const QString& column) { return on.contains(column); });
    // The ID breaks ties within a day, which puts the stock of 03-05 before the suggestion it
    // leads to. Each suggestion only lifts the running stock back to zero: 5 - 2 - 8 = -5 gives 5,
    // then 0 - 4 gives 4. After the receipt of 10 the stock stays positive and nothing more is
    // suggested.
    EXPECT_EQ(rows(account, "Select Convert(varchar(10),WorkDate,120), OrderName, IsNull(OrderNo,''), Quantity, InOutFlag, IsSafe "
                            "From SCMrpPlanBala Where IsZhengHe=0 Order By WorkDate, ID"),
              (QStringList{QString::fromUtf8("2024-03-01 销售订单 XS1 8 1 1"), QString::fromUtf8("2024-03-05 当前库存  5 0 1"),
                           QString::fromUtf8("2024-03-05 建议生产  5 0 1"), QString::fromUtf8("2024-03-12 销售订单 XS4 4 1 1"),
                           QString::fromUtf8("2024-03-12 建议生产  4 0 1"), QString::fromUtf8("2024-03-15 采购订单 JH1 10 0 1"),
                           QString::fromUtf8("2024-03-20 销售订单 XS2 6 1 1"), QString::fromUtf8("2024-03-25 未审核其他出库 QT1 1 1 1")}));
    // The row of the earlier integration has IsZhengHe=1 and must survive both runs, which replace
    // only the rows with 0.
    EXPECT_EQ(account.scalar("Select Count(*) From SCMrpPlanBala Where IsZhengHe=1").toInt(), 1);

    // The sums of a period, both days included: order demand, other demand,
    // planned receipts, suggested production.
    const auto sums = [&](QDate from, QDate to, int kind) {
        // The last argument selects the rows by their IsZhengHe value, so the two sets of balances
        // are summed apart.
        db::Parameters q;
        q.set(QStringLiteral("GoodsNo"), Bicycle);
        q.set(QStringLiteral("BeginDate"), QDateTime(from, QTime(0, 0)));
        q.set(QStringLiteral("EndDate"), QDateTime(to, QTime(0, 0)));
        q.set(QStringLiteral("IsZhengHe"), kind);
        return rows(account, "Exec P_GetTSStoreQty :GoodsNo,:BeginDate,:EndDate,:IsZhengHe", &q);
    };
    // The begin date lies long before all rows, so this period collects everything overdue on
    // 03-05: the 8 of XS1.
    EXPECT_EQ(sums(QDate(1888, 10, 10), QDate(2024, 3, 4), 0), QStringList{"8 0 0 0"});
    // The opening stock of 5 on this day belongs to none of the four sums; the 5 shown is the
    // suggestion.
    EXPECT_EQ(sums(QDate(2024, 3, 5), QDate(2024, 3, 5), 0), QStringList{"0 0 0 5"});
    // Order demand is 4 from XS4 plus 6 from XS2; the issue of 1, the receipt of 10 and the
    // suggestion of 4 stand in the other sums.
    EXPECT_EQ(sums(QDate(2024, 3, 6), QDate(2024, 3, 31), 0), QStringList{"10 1 10 4"});
    // The only row of this kind is dated 03-01, before the period, so all sums are zero rather
    // than missing.
    EXPECT_EQ(sums(QDate(2024, 3, 6), QDate(2024, 3, 31), 1), QStringList{"0 0 0 0"});
}

} // namespace
