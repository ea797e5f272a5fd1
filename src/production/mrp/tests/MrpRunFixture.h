#pragma once
// The MRP run on the three-level bicycle: a sales order of 10 bicycles due
// 2024-04-20, netted over April under each switch. Lead times: bicycle 2
// days, frame 3, wheel 1; the tyre is outsourced, the rest of the raw
// materials bought; the spokes lose 5%. By hand, with nothing but the sales
// order (`plain`):
//   bicycle 10 (04-18 → 04-20); frame 10 (04-15 → 04-18); wheel 20 (04-17 → 04-18)
//   tube 30 at 04-15; bolt 60 at 04-15 (frame) and 40 at 04-17 (wheel);
//   spoke 720 at 04-17; tyre 20 outsourced at 04-17.
// Modules whose documents the run nets test their switches with the same
// fixture and cases.

#include "production/bom/tests/BomFixture.h"
#include "production/mrp/MrpRun.h"

#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace mrptest {

using namespace bomfixture;

inline std::vector<std::vector<db::Value>> rowsOf(testing_support::AccountFixture& account, const QString& sql)
{
    const auto result = db::query(account.connection(), sql);
    return result ? result->rows : std::vector<std::vector<db::Value>>{};
}

// The suggestion lines of run R1, one text each: kind, code, quantity, start, due.
inline QStringList suggestions(testing_support::AccountFixture& account)
{
    QStringList lines;
    for (const auto& [kind, table] : {std::pair{"SC", "SCMrpManufacture"}, {"CG", "SCMrpBuy"}, {"WW", "SCMrpWW"}}) {
        const auto rows = rowsOf(account, QStringLiteral("Select SerialNo, GoodsCode, Quantity, Convert(varchar(10),SuggestDate,120), "
                                                      "Convert(varchar(10),FinishDate,120) From %1 Where OrderNo='R1' Order By SerialNo")
                                           .arg(QLatin1String(table)));
        for (const auto& r : rows)
            lines << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(QLatin1String(kind), r[0].toString(), r[1].toString(),
                                                              QString::number(r[2].toDouble()), r[3].toString().mid(5),
                                                              r[4].toString().mid(5));
    }
    return lines;
}

class MrpRunFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        addGoods(account);
        storeBicycle(account, true);
        account.exec(QStringLiteral("Update JBGoods Set SCLateDate=2 Where GoodsNo='%1'").arg(Bicycle));
        account.exec(QStringLiteral("Update JBGoods Set SCLateDate=3 Where GoodsNo='%1'").arg(Frame));
        account.exec(QStringLiteral("Update JBGoods Set SCLateDate=1 Where GoodsNo='%1'").arg(Wheel));
        account.exec(QStringLiteral("Update JBGoods Set IsOutWork=1, SCLateDate=4 Where GoodsNo='%1'").arg(Tyre));
        account.exec(QStringLiteral("Update JBGoods Set LastBuyPrice=0.8 Where GoodsNo='%1'").arg(Bolt));
        account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','S1')");
        account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S2','S2','S2')");
        account.exec(QStringLiteral("Update JBBOMGoods Set LoseRate=5 Where GoodsNo='%1'").arg(Spoke));
    }
    void salesOrder(const QString& no, const QString& due, double qty)
    {
        account.exec(QStringLiteral("Insert Into XSOrder(OrderNo,OrderDate,DeliveryDate,CheckFlag,FinishFlag,StopFlag) "
                                    "Values('%1','2024-03-20','%2',1,0,0)").arg(no, due));
        account.exec(QStringLiteral("Insert Into XSOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,OutStoreQty) "
                                    "Values('%1',1,'%2',%3,0)").arg(no, Bicycle).arg(qty));
    }
    // A run of April with the sales demand and the switches named.
    void run(QStringList on = {})
    {
        on << QStringLiteral("RefSaleOrder");
        for (const QString& off : std::as_const(switchedOff))
            on.removeAll(off);
        mrp::createRun(account.connection(), QStringLiteral("R1"), QDate(2024, 4, 1), QDate(2024, 4, 30),
                       QStringLiteral("Admin"), [on](const QString& column) { return on.contains(column, Qt::CaseInsensitive); });
    }
    QStringList switchedOff;
    testing_support::AccountFixture account;
};

inline const QStringList plain = {
    "SC 1 CP01 10 04-18 04-20", "SC 2 BJ01 10 04-15 04-18", "SC 3 BJ02 20 04-17 04-18",
    "CG 1 YL01 30 04-15 04-15", "CG 2 YL02 720 04-17 04-17", "CG 3 YL04 60 04-15 04-15", "CG 4 YL04 40 04-17 04-17",
    "WW 1 YL03 20 04-13 04-17",
};

// One hand-computed run: the switches set besides RefSaleOrder, the rows
// added to the sales order XS1 of 10 bicycles due 04-20, and the
// suggestions expected. `tables` are emptied before each case.
struct RunCase {
    const char* what;
    const char* switches;
    std::vector<QString> setup;
    QStringList expected;
};

inline void runCases(MrpRunFixture& f, const std::vector<RunCase>& cases, const QStringList& tables)
{
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& table : tables)
            f.account.exec(QStringLiteral("Delete From %1").arg(table));
        f.account.exec("Delete From SCMrpManufacture; Delete From SCMrpBuy; Delete From SCMrpWW; Delete From SCMrpAccount; "
                       "Delete From SCMrp; Delete From XSOrderDetail; Delete From XSOrder");
        f.account.exec("Update JBGoods Set MinStorage=0");
        f.switchedOff = QString::fromLatin1(c.switches) == QLatin1String("ChkSaleORder") ? QStringList{QStringLiteral("RefSaleOrder")}
                                                                                         : QStringList{};
        f.salesOrder(QStringLiteral("XS1"), QStringLiteral("2024-04-20"), 10);
        for (const QString& statement : c.setup)
            f.account.exec(statement);
        f.run({QString::fromLatin1(c.switches)});
        EXPECT_EQ(suggestions(f.account), c.expected);
    }
}

} // namespace mrptest
