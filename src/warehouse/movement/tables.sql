-- The warehouse's own documents: transfers between stores, other receipts
-- and issues, assembly and dismantling of kits. Each has a master keyed by
-- OrderNo and lines keyed by OrderNo and SerialNo; the lines refer to goods,
-- not to their header (the document base deletes lines first).

-- Transfer: goods move from OutStoreNo to InStoreNo.
Create Table CKMove (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    OutStoreNo varchar(20) Null,
    OutStoreName varchar(50) Null,
    InStoreNo varchar(20) Null,
    InStoreName varchar(50) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    Amount numeric(18,2) Null Default 0,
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
    Constraint FK_CKMove_OutStore Foreign Key (OutStoreNo) References JBStore(StoreNo),
    Constraint FK_CKMove_InStore Foreign Key (InStoreNo) References JBStore(StoreNo),
    Constraint FK_CKMove_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_CKMove_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Table CKMoveDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    Model varchar(100) Null,
    Unit varchar(20) Null,
    UnitRate numeric(18,4) Null Default 1,
    UnitQuantity numeric(18,4) Null Default 0,
    MixUnit varchar(50) Null,
    Quantity numeric(18,4) Null Default 0,
    UnitPrice numeric(18,4) Null Default 0,
    Price numeric(18,4) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    IsLotLotNo bit Null Default 0,
    LotNo varchar(50) Null,
    InDate datetime Null,
    ValiDay int Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_CKMoveDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_CKMoveDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- Other receipt (InOutFlag 0) or issue (1) of one store, for a reason of
-- JBSTInOutType.
Create Table CKOtherInOut (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    InOutFlag smallint Null Default 0,
    InOutTypeNo int Null,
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
    Constraint FK_CKOtherInOut_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_CKOtherInOut_JBSTInOutType Foreign Key (InOutTypeNo) References JBSTInOutType(STInOutTypeNo),
    Constraint FK_CKOtherInOut_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_CKOtherInOut_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Table CKOtherInOutDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    Model varchar(100) Null,
    Unit varchar(20) Null,
    UnitRate numeric(18,4) Null Default 1,
    UnitQuantity numeric(18,4) Null Default 0,
    MixUnit varchar(50) Null,
    Quantity numeric(18,4) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    IsLotLotNo bit Null Default 0,
    LotNo varchar(50) Null,
    InDate datetime Null,
    ValiDay int Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_CKOtherInOutDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_CKOtherInOutDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- Assembly: the product of the header made in StoreNo from the parts on the lines.
Create Table CKCombine (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    StoreNo varchar(20) Null,
    StoreName varchar(50) Null,
    GoodsNo varchar(20) Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    Model varchar(100) Null,
    BaseUnit varchar(20) Null,
    IsLotLotNo bit Null Default 0,
    Quantity numeric(18,4) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    LotNo varchar(50) Null,
    InDate datetime Null,
    ValiDay int Null Default 0,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    StockMoved varchar(26) Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    Constraint FK_CKCombine_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_CKCombine_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo),
    Constraint FK_CKCombine_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_CKCombine_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Table CKCombineDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    BarCode varchar(30) Null,
    Model varchar(100) Null,
    BaseUnit varchar(20) Null,
    Quantity numeric(18,4) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    IsLotLotNo bit Null Default 0,
    LotNo varchar(50) Null,
    InDate datetime Null,
    ValiDay int Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_CKCombineDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_CKCombineDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- Dismantling: the product of the header taken apart in StoreNo into the parts on the lines.
Create Table CKDepart (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    StoreNo varchar(20) Null,
    StoreName varchar(50) Null,
    GoodsNo varchar(20) Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    Model varchar(100) Null,
    BaseUnit varchar(20) Null,
    IsLotLotNo bit Null Default 0,
    Quantity numeric(18,4) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    LotNo varchar(50) Null,
    InDate datetime Null,
    ValiDay int Null Default 0,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    StockMoved varchar(26) Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    Constraint FK_CKDepart_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_CKDepart_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo),
    Constraint FK_CKDepart_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_CKDepart_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Table CKDepartDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    BarCode varchar(30) Null,
    Model varchar(100) Null,
    BaseUnit varchar(20) Null,
    Quantity numeric(18,4) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    IsLotLotNo bit Null Default 0,
    LotNo varchar(50) Null,
    InDate datetime Null,
    ValiDay int Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_CKDepartDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_CKDepartDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO
