-- The plan's master and its two line tables: the materials (goods lines) and
-- the processes (process lines, each with the goods it works on, and the
-- material line it uses). The references make the order of a delete
-- visible: the processes before the materials, the materials before the plan.

Create Table FxPlan (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    ClientNo varchar(20) Null,
    ClientName varchar(100) Null,
    Address varchar(100) Null,
    Memo varchar(100) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    RedFlag bit Null Default 0,
    HasRed bit Null Default 0
)
GO

Create Table FxPlanGoods (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    BarCode varchar(30) Null,
    Model varchar(50) Null,
    BaseUnit varchar(20) Null,
    SmallUnit varchar(20) Null,
    SmallUnitQty numeric(18,4) Null,
    BigUnit varchar(20) Null,
    BigUnitQty numeric(18,4) Null,
    ProduceArea varchar(50) Null,
    ProduceName varchar(50) Null,
    Unit varchar(20) Null,
    UnitRate numeric(18,4) Null Default 1,
    MixUnit varchar(50) Null,
    UnitQuantity numeric(18,4) Null Default 0,
    Quantity numeric(18,4) Null Default 0,
    Memo varchar(100) Null,
    Constraint PK_FxPlanGoods Primary Key (OrderNo, SerialNo),
    Constraint FK_FxPlanGoods_FxPlan Foreign Key (OrderNo) References FxPlan(OrderNo),
    Constraint FK_FxPlanGoods_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

Create Table FxPlanProcess (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    ProcessNo varchar(20) Null,
    ProcessCode varchar(20) Null,
    ProcessName varchar(50) Null,
    WCenterName varchar(50) Null,
    WorkTime numeric(18,4) Null Default 0,
    GoodsNo varchar(20) Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    UnitQuantity numeric(18,4) Null Default 0,
    Quantity numeric(18,4) Null Default 0,
    MaterialSerialNo int Null,
    Constraint PK_FxPlanProcess Primary Key (OrderNo, SerialNo),
    Constraint FK_FxPlanProcess_FxPlanGoods Foreign Key (OrderNo, MaterialSerialNo) References FxPlanGoods(OrderNo, SerialNo),
    Constraint FK_FxPlanProcess_JBProcess Foreign Key (ProcessNo) References JBProcess(ProcessNo)
)
GO

-- What the plan moves: the materials' quantities per goods, added by the
-- audit and taken back by the un-audit (FxPlan.cpp).
Create Table FxPlanLedger (
    GoodsNo varchar(20) Not Null Primary Key,
    Quantity numeric(18,4) Null Default 0,
    Constraint FK_FxPlanLedger_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO
