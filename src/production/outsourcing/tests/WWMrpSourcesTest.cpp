// The MRP run nets what the outsourcing orders still have to issue and the
// outsourcing receipts not yet audited, each under its switch, on the
// bicycle run of production/mrp (MrpRunFixture.h).
#include "production/mrp/tests/MrpRunFixture.h"

namespace {

using namespace mrptest;
using WWMrpSources = MrpRunFixture;

TEST_F(WWMrpSources, NetsOutsourcingMaterialAndReceiptsUnderTheirSwitches)
{
    // An audited order of 5 wheels starting 04-08 that has issued 30 of its
    // 180 spokes; a finished order's material counts no more.
    const std::vector<QString> material = {
        "Insert Into WWOrder(OrderNo,OrderDate,CheckFlag,IsFinish,StopFlag) Values('WW1','2024-03-28',1,0,0)",
        QStringLiteral("Insert Into WWOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,InStoreQty,BeginDate,EndDate) "
                       "Values('WW1',1,'%1',5,0,'2024-04-08','2024-04-12')").arg(Wheel),
        QStringLiteral("Insert Into WWOrderMaterial(OrderNo,AutoOrderNo,GSerialNo,SerialNo,FGoodsNo,GoodsNo,Quantity,TakeQty) "
                       "Values('WW1','WW1-1-1',1,1,'%1','%2',180,30)").arg(Wheel, Spoke),
        "Insert Into WWOrder(OrderNo,OrderDate,CheckFlag,IsFinish,StopFlag) Values('WW2','2024-03-28',1,1,0)",
        QStringLiteral("Insert Into WWOrderMaterial(OrderNo,AutoOrderNo,GSerialNo,SerialNo,FGoodsNo,GoodsNo,Quantity,TakeQty) "
                       "Values('WW2','WW2-1-1',1,1,'%1','%2',99,0)").arg(Wheel, Spoke)};
    // 6 tyres received on 04-05, not audited; an audited receipt counts no more.
    const std::vector<QString> receipts = {
        "Insert Into WWInStoreOrder(OrderNo,OrderDate,CheckFlag) Values('WR1','2024-04-05',0)",
        QStringLiteral("Insert Into WWInStoreOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('WR1',1,'%1',6)").arg(Tyre),
        "Insert Into WWInStoreOrder(OrderNo,OrderDate,CheckFlag) Values('WR2','2024-04-05',1)",
        QStringLiteral("Insert Into WWInStoreOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('WR2',1,'%1',9)").arg(Tyre)};
    runCases(*this,
             {{"the material still to issue", "ChkWWMaterial", material,
               {"SC 1 CP01 10 04-18 04-20", "SC 2 BJ01 10 04-15 04-18", "SC 3 BJ02 20 04-17 04-18",
                "CG 1 YL01 30 04-15 04-15", "CG 2 YL02 150 04-08 04-08", "CG 3 YL02 720 04-17 04-17",
                "CG 4 YL04 60 04-15 04-15", "CG 5 YL04 40 04-17 04-17", "WW 1 YL03 20 04-13 04-17"}},
              {"the material left out while its switch is off", "", material, plain},
              {"an unaudited receipt of tyres", "ChkWWCheck", receipts,
               {"SC 1 CP01 10 04-18 04-20", "SC 2 BJ01 10 04-15 04-18", "SC 3 BJ02 20 04-17 04-18",
                "CG 1 YL01 30 04-15 04-15", "CG 2 YL02 720 04-17 04-17", "CG 3 YL04 60 04-15 04-15",
                "CG 4 YL04 40 04-17 04-17", "WW 1 YL03 14 04-13 04-17"}},
              {"receipts left out while their switch is off", "", receipts, plain}},
             {"WWOrderMaterial", "WWOrderDetail", "WWOrder", "WWInStoreOrderDetail", "WWInStoreOrder"});
}

} // namespace
