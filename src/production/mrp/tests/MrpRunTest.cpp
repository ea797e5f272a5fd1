// The MRP run on the three-level bicycle (MrpRunFixture.h), under the
// switches of the documents this module reaches.
#include "production/mrp/tests/MrpRunFixture.h"

namespace {

using namespace mrptest;
using MrpRun = MrpRunFixture;


// Runs each case on its own data: runCases empties the tables, resets the safety stock, stores the
// order of 10 bicycles again, adds the case's rows and compares all the suggestions of the run.
// Several switches are tested in pairs, with the same rows once while it is on and once while it
// is off, where the result must equal `plain`.
TEST_F(MrpRun, NetsEveryLevelUnderEachSwitch)
{
    // A template filled by three arg() calls in order: store number, goods, quantity.
    // store.arg(1).arg(Frame).arg(4) puts 4 frames in store S1.
    const QString store = QStringLiteral("Insert Into CKCurrStore(StoreNo,GoodsNo,Quantity) Values('S%1','%2',%3)");
    // 30 tubes to come in on 04-02 and 5 bolts to go out on 04-10, not audited;
    // an audited issue of bolts counts no more.
    const std::vector<QString> otherInOut = {
        "Insert Into CKOtherInOut(OrderNo,OrderDate,StoreNo,InOutFlag,CheckFlag) Values('QT1','2024-04-02','S1',0,0)",
        QStringLiteral("Insert Into CKOtherInOutDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('QT1',1,'%1',30)").arg(Tube),
        "Insert Into CKOtherInOut(OrderNo,OrderDate,StoreNo,InOutFlag,CheckFlag) Values('QT2','2024-04-10','S1',1,0)",
        QStringLiteral("Insert Into CKOtherInOutDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('QT2',1,'%1',5)").arg(Bolt),
        "Insert Into CKOtherInOut(OrderNo,OrderDate,StoreNo,InOutFlag,CheckFlag) Values('QT3','2024-04-10','S1',1,1)",
        QStringLiteral("Insert Into CKOtherInOutDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('QT3',1,'%1',7)").arg(Bolt)};
    // 4 wheels to come in on 04-03, not audited; an audited stock-in counts no more.
    const std::vector<QString> scStockIn = {
        "Insert Into SCInStoreOrder(OrderNo,OrderDate,StoreNo,CheckFlag) Values('SR1','2024-04-03','S1',0)",
        QStringLiteral("Insert Into SCInStoreOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('SR1',1,'%1',4)").arg(Wheel),
        "Insert Into SCInStoreOrder(OrderNo,OrderDate,StoreNo,CheckFlag) Values('SR2','2024-04-03','S1',1)",
        QStringLiteral("Insert Into SCInStoreOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('SR2',1,'%1',9)").arg(Wheel)};
    // Stock of 3 + 1 frames leaves 6 to make, needing 18 tubes and 36 bolts; of the 50 bolts in
    // stock 14 remain for the wheels' 40, so 26 are bought. Loss turns 720 spokes into 720 × 1.05
    // = 756. The purchase order still brings 15 - 3 = 12 tubes, so 30 becomes 18. The production
    // order's 8 wheels leave 12 to make, with 432 spokes and 24 bolts, and its own open 5 tyres,
    // needed on 04-05, start four days earlier. Serial numbers close up when a line falls away, as
    // with the tubes fully covered by a stock-in.
    const std::vector<RunCase> cases = {
        {"the sales order alone", "", {}, plain},
        {"stock left out while its switch is off", "", {store.arg(1).arg(Frame).arg(4)}, plain},
        {"stock of every store nets each level", "ChkCurrStock",
         {store.arg(1).arg(Frame).arg(3), store.arg(2).arg(Frame).arg(1), store.arg(1).arg(Bolt).arg(50)},
         {"SC 1 CP01 10 04-18 04-20", "SC 2 BJ01 6 04-15 04-18", "SC 3 BJ02 20 04-17 04-18",
          "CG 1 YL01 18 04-15 04-15", "CG 2 YL02 720 04-17 04-17", "CG 3 YL04 26 04-17 04-17",
          "WW 1 YL03 20 04-13 04-17"}},
        {"safety stock short on the first day", "ChkSafeStock",
         {QStringLiteral("Update JBGoods Set MinStorage=10 Where GoodsNo='%1'").arg(Bolt)},
         {"SC 1 CP01 10 04-18 04-20", "SC 2 BJ01 10 04-15 04-18", "SC 3 BJ02 20 04-17 04-18",
          "CG 1 YL01 30 04-15 04-15", "CG 2 YL02 720 04-17 04-17", "CG 3 YL04 10 04-01 04-01",
          "CG 4 YL04 60 04-15 04-15", "CG 5 YL04 40 04-17 04-17", "WW 1 YL03 20 04-13 04-17"}},
        {"loss rate of the spokes", "ChkLoseRate", {},
         {"SC 1 CP01 10 04-18 04-20", "SC 2 BJ01 10 04-15 04-18", "SC 3 BJ02 20 04-17 04-18",
          "CG 1 YL01 30 04-15 04-15", "CG 2 YL02 756 04-17 04-17", "CG 3 YL04 60 04-15 04-15",
          "CG 4 YL04 40 04-17 04-17", "WW 1 YL03 20 04-13 04-17"}},
        {"an open purchase order arriving before the need", "ChkBuyOrder",
         {"Insert Into JHOrder(OrderNo,OrderDate,DeliveryDate,CheckFlag,FinishFlag,StopFlag) Values('CG1','2024-03-28','2024-04-10',1,0,0)",
          QStringLiteral("Insert Into JHOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,InStoreQty) Values('CG1',1,'%1',15,3)").arg(Tube)},
         {"SC 1 CP01 10 04-18 04-20", "SC 2 BJ01 10 04-15 04-18", "SC 3 BJ02 20 04-17 04-18",
          "CG 1 YL01 18 04-15 04-15", "CG 2 YL02 720 04-17 04-17", "CG 3 YL04 60 04-15 04-15",
          "CG 4 YL04 40 04-17 04-17", "WW 1 YL03 20 04-13 04-17"}},
        {"an open purchase order left out while its switch is off", "",
         {"Insert Into JHOrder(OrderNo,OrderDate,DeliveryDate,CheckFlag,FinishFlag,StopFlag) Values('CG1','2024-03-28','2024-04-10',1,0,0)",
          QStringLiteral("Insert Into JHOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,InStoreQty) Values('CG1',1,'%1',15,3)").arg(Tube)},
         plain},
        {"an open production order of wheels and its remaining material", "ChkSCOrder",
         {"Insert Into SCOrder(OrderNo,OrderDate,CheckFlag,IsFinish,StopFlag) Values('SC1','2024-03-28',1,0,0)",
          QStringLiteral("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,InStoreQty,BeginDate,EndDate) "
                         "Values('SC1',1,'%1',8,0,'2024-04-05','2024-04-12')").arg(Wheel),
          QStringLiteral("Insert Into SCOrderMaterial(OrderNo,AutoOrderNo,GSerialNo,SerialNo,FGoodsNo,GoodsNo,Quantity,TakeQty) "
                         "Values('SC1','SC1-1-1',1,1,'%1','%2',8,3)").arg(Wheel, Tyre)},
         {"SC 1 CP01 10 04-18 04-20", "SC 2 BJ01 10 04-15 04-18", "SC 3 BJ02 12 04-17 04-18",
          "CG 1 YL01 30 04-15 04-15", "CG 2 YL02 432 04-17 04-17", "CG 3 YL04 60 04-15 04-15",
          "CG 4 YL04 24 04-17 04-17", "WW 1 YL03 5 04-01 04-05", "WW 2 YL03 12 04-13 04-17"}},
        {"an unaudited purchase stock-in of tubes", "ChkJHCheck",
         {"Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag) Values('RK1','2024-04-02','S1',1,0)",
          QStringLiteral("Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('RK1',1,'%1',30)").arg(Tube)},
         {"SC 1 CP01 10 04-18 04-20", "SC 2 BJ01 10 04-15 04-18", "SC 3 BJ02 20 04-17 04-18",
          "CG 1 YL02 720 04-17 04-17", "CG 2 YL04 60 04-15 04-15", "CG 3 YL04 40 04-17 04-17", "WW 1 YL03 20 04-13 04-17"}},
        {"open sales lines as allocation without the sales demand", "ChkSaleORder",
         {},
         {"SC 1 CP01 10 03-30 04-01", "SC 2 BJ01 10 03-29 04-01", "SC 3 BJ02 20 03-31 04-01",
          "CG 1 YL01 30 04-01 04-01", "CG 2 YL02 720 04-01 04-01", "CG 3 YL04 100 04-01 04-01",
          "WW 1 YL03 20 03-28 04-01"}},
        {"unaudited other receipts and issues", "ChkOtherInOut", otherInOut,
         {"SC 1 CP01 10 04-18 04-20", "SC 2 BJ01 10 04-15 04-18", "SC 3 BJ02 20 04-17 04-18",
          "CG 1 YL02 720 04-17 04-17", "CG 2 YL04 5 04-10 04-10", "CG 3 YL04 60 04-15 04-15",
          "CG 4 YL04 40 04-17 04-17", "WW 1 YL03 20 04-13 04-17"}},
        {"other receipts and issues left out while their switch is off", "", otherInOut, plain},
        {"an unaudited production stock-in of wheels", "ChkSCCheck", scStockIn,
         {"SC 1 CP01 10 04-18 04-20", "SC 2 BJ01 10 04-15 04-18", "SC 3 BJ02 16 04-17 04-18",
          "CG 1 YL01 30 04-15 04-15", "CG 2 YL02 576 04-17 04-17", "CG 3 YL04 60 04-15 04-15",
          "CG 4 YL04 32 04-17 04-17", "WW 1 YL03 16 04-13 04-17"}},
        {"production stock-ins left out while their switch is off", "", scStockIn, plain},
    };
    // A table a case writes to must be named here, or its rows would count in the cases after it;
    // the goods' safety stock is reset by runCases itself. Details come before their headers. For
    // the case whose switch is ChkSaleORder, runCases also turns the sales demand off: the order
    // then counts as due on the first day, 04-01, and the bolts' two needs of 60 and 40 meet there
    // in one line of 100.
    runCases(*this, cases,
             {"CKCurrStore", "JHOrderDetail", "JHOrder", "SCOrderMaterial", "SCOrderDetail", "SCOrder", "CKJHCheckDetail",
              "CKJHCheck", "CKOtherInOutDetail", "CKOtherInOut", "SCInStoreOrderDetail", "SCInStoreOrder"});
}

TEST_F(MrpRun, DemandBeforeThePeriodFallsOnItsFirstDay)
{
    // Due a week before the period opens, so its 4 bicycles are needed on 04-01. The lead time of
    // 2 days is still taken off, which puts the start at 03-30, outside the period.
    salesOrder(QStringLiteral("XS1"), QStringLiteral("2024-03-25"), 4);
    salesOrder(QStringLiteral("XS2"), QStringLiteral("2024-04-20"), 1);
    salesOrder(QStringLiteral("XS3"), QStringLiteral("2024-05-02"), 7);   // after the period: not planned
    run();
    const QStringList lines = suggestions(account);
    // An assertion, because the next lines index the first two suggestions.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "SC 1 CP01 4 03-30 04-01");
    // The two orders fall on different days and stay separate lines, sorted by day: 1 bicycle due
    // 04-20 starts on 04-18.
    EXPECT_EQ(lines[1], "SC 2 CP01 1 04-18 04-20");
}

// Checks what a run stores beside the quantities: the header with its period and operator, the
// units and prices of the lines, and the log that explains each suggestion.
TEST_F(MrpRun, WritesTheHeaderLinesAndLog)
{
    salesOrder(QStringLiteral("XS1"), QStringLiteral("2024-04-20"), 10);
    run();
    const auto header = rowsOf(account, "Select Operator, Convert(varchar(10),BeginDate,120), Convert(varchar(10),EndDate,120), "
                                     "MrpSCCheckFlag, MrpCGCheckFlag, MrpWWCheckFlag From SCMrp Where OrderNo='R1'");
    // One row must exist before its columns are indexed.
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0][0].toString(), "Admin");
    EXPECT_EQ(header[0][1].toString(), "2024-04-01");
    EXPECT_EQ(header[0][2].toString(), "2024-04-30");
    // Columns 3 to 5 are the approval flags of the production, purchase and outsourcing
    // suggestions. They start at 0 and not null, since a new run has nothing approved.
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(header[0][i].toInt(), 0);
    // A bolt line: base unit, unit quantity, the last purchase price and its amount.
    const auto bolt = rowsOf(account, "Select BaseUnit, Unit, UnitRate, UnitQuantity, Price, BuyAmount, GoodsName From SCMrpBuy "
                                   "Where OrderNo='R1' And SerialNo=3");
    ASSERT_EQ(bolt.size(), 1u);
    EXPECT_EQ(bolt[0][0].toString(), QString::fromUtf8("个"));
    EXPECT_EQ(bolt[0][1].toString(), QString::fromUtf8("个"));
    // The line is in the base unit, so the rate is 1 and the unit quantity equals the quantity,
    // 60.
    EXPECT_DOUBLE_EQ(bolt[0][2].toDouble(), 1);
    EXPECT_DOUBLE_EQ(bolt[0][3].toDouble(), 60);
    EXPECT_DOUBLE_EQ(bolt[0][4].toDouble(), 0.8);
    // 60 bolts × 0.8, the last purchase price the fixture gave them, makes 48.
    EXPECT_DOUBLE_EQ(bolt[0][5].toDouble(), 48);
    // The tube has no purchase price: its cost price.
    EXPECT_DOUBLE_EQ(account.scalar("Select Price From SCMrpBuy Where OrderNo='R1' And SerialNo=1").toDouble(), 2.5);
    // The first production line is the bicycle; its quality check is filled in by the run.
    EXPECT_EQ(account.scalar("Select SCQtyCheck From SCMrpManufacture Where OrderNo='R1' And SerialNo=1").toString(),
              QString::fromUtf8("免检"));
    // The log: the bolt's two needs and its two purchase suggestions.
    const auto log = rowsOf(account, QStringLiteral("Select Convert(varchar(10),LogDate,120), Kind, InQty, OutQty From SCMrpAccount "
                                                 "Where OrderNo='R1' And GoodsNo='%1' Order By SerialNo").arg(Bolt));
    // Two needs, 60 for the frames and 40 for the wheels, and one suggestion for each make four
    // rows.
    ASSERT_EQ(log.size(), 4u);
    // The quantities are summed over all rows, so the check does not depend on whether a need or
    // its suggestion is logged first on a day.
    double in = 0, out = 0;
    for (const auto& r : log) {
        in += r[2].toDouble();
        out += r[3].toDouble();
    }
    // Needs go out and suggestions come in, 60 + 40 = 100 on each side: without stock or other
    // documents the run suggests exactly what is missing.
    EXPECT_DOUBLE_EQ(in, 100);
    EXPECT_DOUBLE_EQ(out, 100);
    // OutQty>0 picks the bicycle's demand and leaves out its suggestion. The demand must name the
    // sales order as its source.
    EXPECT_EQ(account.scalar(QStringLiteral("Select Kind From SCMrpAccount Where OrderNo='R1' And GoodsNo='%1' And OutQty>0")
                                 .arg(Bicycle)).toString(), QString::fromUtf8("销售订单"));
}

} // namespace
