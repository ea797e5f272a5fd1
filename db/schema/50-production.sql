-- Production structures: bills of materials with their components and
-- routing, and production orders with their lines, material rows and process
-- rows (line key AutoOrderNo = order number-line-row).

Create Table JBBOM (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    GoodsNo varchar(20) Not Null,
    VersionNo varchar(20) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    Constraint FK_JBBOM_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

Create Table JBBOMGoods (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    FGoodsNo varchar(20) Null,
    GoodsNo varchar(20) Not Null,
    Quantity numeric(18,4) Null Default 0,
    LoseRate numeric(18,2) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    CVersionNo varchar(20) Null,
    Memo varchar(255) Null,
    Constraint PK_JBBOMGoods Primary Key (OrderNo, SerialNo),
    Constraint FK_JBBOMGoods_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

Create Table JBBOMProcess (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    FGoodsNo varchar(20) Null,
    PrcessSerial int Null,
    ProcessNo varchar(20) Not Null,
    WCenterNo varchar(20) Null,
    LabourRate numeric(18,4) Null Default 0,
    OnePrice numeric(18,4) Null Default 0,
    ReadyTime numeric(18,4) Null Default 0,
    WorkTime numeric(18,4) Null Default 0,
    MoveTime numeric(18,4) Null Default 0,
    PMachine varchar(50) Null,
    PPerson varchar(50) Null,
    Memo varchar(255) Null,
    Constraint PK_JBBOMProcess Primary Key (OrderNo, SerialNo),
    Constraint FK_JBBOMProcess_JBProcess Foreign Key (ProcessNo) References JBProcess(ProcessNo)
)
GO

Create Table SCOrder (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    OrderType varchar(20) Null,
    StoreNo varchar(20) Null,
    StoreName varchar(50) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    MPlanOrderNo varchar(30) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    QtyCheckFlag bit Null Default 0,
    StopFlag bit Null Default 0,
    IsFinish bit Null Default 0,
    Constraint FK_SCOrder_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_SCOrder_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_SCOrder_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Table SCOrderDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    BarCode varchar(30) Null,
    Model varchar(100) Null,
    BaseUnit varchar(10) Null,
    SmallUnit varchar(10) Null,
    SmallUnitQty numeric(18,4) Null Default 0,
    BigUnit varchar(10) Null,
    BigUnitQty numeric(18,4) Null Default 0,
    ProduceArea varchar(50) Null,
    ProduceName varchar(100) Null,
    Quantity numeric(18,4) Null Default 0,
    Unit varchar(10) Null,
    UnitRate numeric(18,4) Null Default 1,
    UnitQuantity numeric(18,4) Null Default 0,
    MixUnit varchar(30) Null,
    SUnitQuantity numeric(18,4) Null Default 0,
    MUnitQuantity numeric(18,4) Null Default 0,
    BeginDate datetime Null,
    EndDate datetime Null,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    SCQtyCheck varchar(10) Null,
    QtyCheckOK bit Null Default 0,
    MPlanOrderNo varchar(30) Null,
    MPlanSerialNo int Null Default 0,
    InStoreQty numeric(18,4) Null Default 0,
    HasTake numeric(18,4) Null Default 0,
    PGQty numeric(18,4) Null Default 0,
    LYQty numeric(18,4) Null Default 0,
    BGQty numeric(18,4) Null Default 0,
    HasChQty numeric(18,4) Null Default 0,
    HGQty numeric(18,4) Null Default 0,
    ZJHGQty numeric(18,4) Null Default 0,
    HasMoveFinish bit Null Default 0,
    HasCanMove bit Null Default 0,
    HasMoveTake bit Null Default 0,
    FinishFlag bit Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_SCOrderDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_SCOrderDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

Create Table SCOrderMaterial (
    OrderNo varchar(30) Not Null,
    AutoOrderNo varchar(50) Not Null Primary Key,
    GSerialNo int Null,
    SerialNo int Null,
    FGoodsNo varchar(20) Null,
    GoodsNo varchar(20) Not Null,
    QtyRate numeric(18,4) Null Default 0,
    LoseRate numeric(18,2) Null Default 0,
    FGoodsQty numeric(18,4) Null Default 0,
    Quantity numeric(18,4) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    TakeQty numeric(18,4) Null Default 0,
    Constraint FK_SCOrderMaterial_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

Create Table SCOrderProcess (
    OrderNo varchar(30) Not Null,
    AutoOrderNo varchar(50) Not Null Primary Key,
    GSerialNo int Null,
    SerialNo int Null,
    FGoodsNo varchar(20) Null,
    PrcessSerial int Null,
    ProcessNo varchar(20) Not Null,
    FGoodsQty numeric(18,4) Null Default 0,
    Quantity numeric(18,4) Null Default 0,
    BLabourRate numeric(18,4) Null Default 0,
    BOnePrice numeric(18,4) Null Default 0,
    BReadyTime numeric(18,4) Null Default 0,
    BWorkTime numeric(18,4) Null Default 0,
    BMoveTime numeric(18,4) Null Default 0,
    LabourRate numeric(18,4) Null Default 0,
    OnePrice numeric(18,4) Null Default 0,
    ReadyTime numeric(18,4) Null Default 0,
    WorkTime numeric(18,4) Null Default 0,
    MoveTime numeric(18,4) Null Default 0,
    BeginDate datetime Null,
    EndDate datetime Null,
    WCenterNo varchar(20) Null,
    PMachine varchar(50) Null,
    PPerson varchar(50) Null,
    HasWorkQty numeric(18,4) Null Default 0,
    ReciveQty numeric(18,4) Null Default 0,
    HasMoveQty numeric(18,4) Null Default 0,
    HBQuantity numeric(18,4) Null Default 0,
    QualifiedQty numeric(18,4) Null Default 0,
    UnQualifiedQty numeric(18,4) Null Default 0,
    ScrapQty numeric(18,4) Null Default 0,
    Constraint FK_SCOrderProcess_JBProcess Foreign Key (ProcessNo) References JBProcess(ProcessNo)
)
GO
