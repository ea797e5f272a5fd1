-- The documents of this module: a line's source is a production order's
-- material row (AutoOrderNo, with RelatedOrderNo and OrderSerialNo naming
-- the order and the row) or a manufacture order's line, and a stock-in line's
-- the production order line it receives.

-- Material issued from StoreNo to production (生产领料单).
Create Table SCTakeMaterial (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    SCOrderNo varchar(30) Null,
    StoreNo varchar(20) Null,
    StoreName varchar(50) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    CKAmount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    StockMoved varchar(26) Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    Constraint FK_SCTakeMaterial_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_SCTakeMaterial_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_SCTakeMaterial_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Table SCTakeMaterialDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    BarCode varchar(30) Null,
    Model varchar(100) Null,
    BaseUnit varchar(10) Null,
    Unit varchar(10) Null,
    UnitRate numeric(18,4) Null Default 1,
    UnitQuantity numeric(18,4) Null Default 0,
    MixUnit varchar(50) Null,
    Quantity numeric(18,4) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    CPrice numeric(18,4) Null Default 0,
    CAmount numeric(18,2) Null Default 0,
    AutoOrderNo varchar(50) Null,
    RelatedOrderNo varchar(30) Null,
    OrderSerialNo int Null,
    IsLotLotNo bit Null Default 0,
    LotNo varchar(50) Null,
    InDate datetime Null,
    ValiDay int Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_SCTakeMaterialDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_SCTakeMaterialDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- Material returned from production into StoreNo (生产退料).
Create Table SCReturnMaterial (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    SCOrderNo varchar(30) Null,
    StoreNo varchar(20) Null,
    StoreName varchar(50) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    CKAmount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    StockMoved varchar(26) Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    Constraint FK_SCReturnMaterial_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_SCReturnMaterial_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_SCReturnMaterial_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Table SCReturnMaterialDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    BarCode varchar(30) Null,
    Model varchar(100) Null,
    BaseUnit varchar(10) Null,
    Unit varchar(10) Null,
    UnitRate numeric(18,4) Null Default 1,
    UnitQuantity numeric(18,4) Null Default 0,
    MixUnit varchar(50) Null,
    Quantity numeric(18,4) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    CPrice numeric(18,4) Null Default 0,
    CAmount numeric(18,2) Null Default 0,
    AutoOrderNo varchar(50) Null,
    RelatedOrderNo varchar(30) Null,
    OrderSerialNo int Null,
    IsLotLotNo bit Null Default 0,
    LotNo varchar(50) Null,
    InDate datetime Null,
    ValiDay int Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_SCReturnMaterialDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_SCReturnMaterialDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- Finished goods received into StoreNo from production (生产入库单);
-- InOrderNo: the production order the lines were taken from; CreatedBy: the
-- process transfer whose audit wrote it (empty: made by hand).
Create Table SCInStoreOrder (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    InStoreType varchar(20) Null,
    InOrderNo varchar(30) Null,
    Quantity numeric(18,4) Null Default 0,
    StoreNo varchar(20) Null,
    StoreName varchar(50) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    CKAmount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    CreatedBy varchar(30) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    StockMoved varchar(26) Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    Constraint FK_SCInStoreOrder_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_SCInStoreOrder_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_SCInStoreOrder_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Table SCInStoreOrderDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    BarCode varchar(30) Null,
    Model varchar(100) Null,
    BaseUnit varchar(10) Null,
    Unit varchar(10) Null,
    UnitRate numeric(18,4) Null Default 1,
    UnitQuantity numeric(18,4) Null Default 0,
    MixUnit varchar(50) Null,
    Quantity numeric(18,4) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    SCQuantity numeric(18,4) Null Default 0,
    HasInStoreQty numeric(18,4) Null Default 0,
    RelatedOrderNo varchar(30) Null,
    OrderSerialNo int Null,
    IsLotLotNo bit Null Default 0,
    LotNo varchar(50) Null,
    InDate datetime Null,
    ValiDay int Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_SCInStoreOrderDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_SCInStoreOrderDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO
