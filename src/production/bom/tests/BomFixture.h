#pragma once
// A three-level bill of materials on a test account, for the bills' own
// tests and for the production documents that read approved bills:
//
//   自行车 CP01 (1111000001)             bill BM-0001: 车架 x1, 车轮 x2;
//   ├─ 车架 BJ01 (1111000002)                          steps 10 装配
//   │  ├─ 钢管 YL01 (1111000004) x3       bill BM-0002: steps 10 下料, 20 焊接
//   │  └─ 螺栓 YL04 (1111000007) x6
//   └─ 车轮 BJ02 (1111000003)            bill BM-0003: step 10 装配
//      ├─ 辐条 YL02 (1111000005) x36
//      ├─ 轮胎 YL03 (1111000006) x1
//      └─ 螺栓 YL04 (1111000007) x2     (a component under two parents)
//
// and 童车 CP02 (1111000008), composite and made in-house, without a bill.
// The goods made in-house are composite; the raw materials are bought. The
// processes 下料 P01, 焊接 P02 and 装配 P03 work in 总装车间 C01.
//
//   bomfixture::addGoods(account);
//   bomfixture::storeBicycle(account, /*approved=*/true);

#include "platform/db/DataSet.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"

#include <QString>
#include <utility>
#include <vector>

namespace bomfixture {

// The dialog script for as long as it lives, noting at each message box
// whether the routing was browsing again, its edited row stored.
struct PostedAtMessage : testing_support::ScriptedDialogs {
    explicit PostedAtMessage(db::DataSet& routing) : routing(routing) {}
    ui::Answer message(const ui::MessageRequest& request) override
    {
        posted.push_back(routing.state() == db::DataSetState::Browse);
        return ScriptedDialogs::message(request);
    }
    db::DataSet& routing;
    std::vector<bool> posted;
};

inline const QString Bicycle = QStringLiteral("1111000001");
inline const QString Frame = QStringLiteral("1111000002");
inline const QString Wheel = QStringLiteral("1111000003");
inline const QString Tube = QStringLiteral("1111000004");
inline const QString Spoke = QStringLiteral("1111000005");
inline const QString Tyre = QStringLiteral("1111000006");
inline const QString Bolt = QStringLiteral("1111000007");
inline const QString Tricycle = QStringLiteral("1111000008");
inline const QString Cutting = QStringLiteral("1111000001");    // 下料
inline const QString Welding = QStringLiteral("1111000002");    // 焊接
inline const QString Assembly = QStringLiteral("1111000003");   // 装配

// One goods: key, code, name; composite and made in-house when made.
inline void addGoods(testing_support::AccountFixture& account, const QString& goodsNo, const QString& code,
                     const QString& name, bool made)
{
    account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,StopFlag,CombineFlag,"
                                "IsSelfWork,CostPrice) Values('%1','%2','%3','%2型','%4',0,%5,%5,%6)")
                     .arg(goodsNo, code, name, made ? QStringLiteral("台") : QStringLiteral("个"))
                     .arg(made ? 1 : 0)
                     .arg(made ? 0 : 2.5));
}

inline void addGoods(testing_support::AccountFixture& account)
{
    const auto u = [](const char* text) { return QString::fromUtf8(text); };
    addGoods(account, Bicycle, QStringLiteral("CP01"), u("自行车"), true);
    addGoods(account, Frame, QStringLiteral("BJ01"), u("车架"), true);
    addGoods(account, Wheel, QStringLiteral("BJ02"), u("车轮"), true);
    addGoods(account, Tube, QStringLiteral("YL01"), u("钢管"), false);
    addGoods(account, Spoke, QStringLiteral("YL02"), u("辐条"), false);
    addGoods(account, Tyre, QStringLiteral("YL03"), u("轮胎"), false);
    addGoods(account, Bolt, QStringLiteral("YL04"), u("螺栓"), false);
    addGoods(account, Tricycle, QStringLiteral("CP02"), u("童车"), true);
    account.exec(u("Insert Into JBWCenter(WCenterNo,WCenterCode,WCenterName) Values('1111000001','C01','总装车间')"));
    const char* processes[][3] = {{"1111000001", "P01", "下料"}, {"1111000002", "P02", "焊接"}, {"1111000003", "P03", "装配"}};
    for (const auto& p : processes)
        account.exec(QStringLiteral("Insert Into JBProcess(ProcessNo,ProcessCode,ProcessName,LabourRate,WorkTime,WCenterNo,"
                                    "StopFlag) Values('%1','%2','%3',1.5,2,'1111000001',0)")
                         .arg(QString::fromLatin1(p[0]), QString::fromLatin1(p[1]), u(p[2])));
}

struct Component {
    QString goodsNo;
    double quantity = 1;
};
struct Step {
    QString processNo;
    int serial = 10;
};

// One stored bill, its rows stamped with the parent as the save stamps them.
inline void storeBill(testing_support::AccountFixture& account, const QString& orderNo, const QString& parentNo,
                      const std::vector<Component>& components, const std::vector<Step>& steps = {},
                      bool approved = false)
{
    account.exec(QStringLiteral("Insert Into JBBOM(OrderNo,OrderDate,Operator,GoodsNo,CheckFlag,CheckMan,CheckDate) "
                                "Values('%1','2024-03-01','Admin','%2',%3,%4,%5)")
                     .arg(orderNo, parentNo)
                     .arg(approved ? 1 : 0)
                     .arg(approved ? QStringLiteral("'Admin'") : QStringLiteral("Null"),
                          approved ? QStringLiteral("'2024-03-02'") : QStringLiteral("Null")));
    int serial = 0;
    for (const Component& c : components)
        account.exec(QStringLiteral("Insert Into JBBOMGoods(OrderNo,SerialNo,FGoodsNo,GoodsNo,Quantity,LoseRate) "
                                    "Values('%1',%2,'%3','%4',%5,0)")
                         .arg(orderNo)
                         .arg(++serial)
                         .arg(parentNo, c.goodsNo)
                         .arg(c.quantity));
    for (const Step& s : steps)
        account.exec(QStringLiteral("Insert Into JBBOMProcess(OrderNo,SerialNo,FGoodsNo,PrcessSerial,ProcessNo,WCenterNo,"
                                    "LabourRate,WorkTime) Values('%1',%2,'%3',%4,'%5','1111000001',1.5,2)")
                         .arg(orderNo)
                         .arg(++serial)
                         .arg(parentNo)
                         .arg(s.serial)
                         .arg(s.processNo));
}

// The three bills of the bicycle (the goods first: addGoods).
inline void storeBicycle(testing_support::AccountFixture& account, bool approved)
{
    storeBill(account, QStringLiteral("BM-0001"), Bicycle, {{Frame, 1}, {Wheel, 2}}, {{Assembly, 10}}, approved);
    storeBill(account, QStringLiteral("BM-0002"), Frame, {{Tube, 3}, {Bolt, 6}}, {{Cutting, 10}, {Welding, 20}}, approved);
    storeBill(account, QStringLiteral("BM-0003"), Wheel, {{Spoke, 36}, {Tyre, 1}, {Bolt, 2}}, {{Assembly, 10}}, approved);
}

} // namespace bomfixture
