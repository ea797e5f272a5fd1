-- The loss document: the store written off, the inspection it came from
-- (its kind in ZJTypeName, its number in ZJOrderBill) and its lines, each
-- naming the inspection line (OrderBill, SerialNoBill) it writes off.
Create Table CKLose (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    StoreNo varchar(20) Null,
    StoreCode varchar(30) Null,
    StoreName varchar(50) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    ZJTypeName varchar(20) Null,
    ZJOrderBill varchar(30) Null,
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
    Constraint FK_CKLose_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_CKLose_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_CKLose_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Table CKLoseDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    BarCode varchar(30) Null,
    Model varchar(100) Null,
    BaseUnit varchar(10) Null,
    SmallUnit varchar(10) Null,
    SmallUnitQty numeric(18,4) Null,
    BigUnit varchar(10) Null,
    BigUnitQty numeric(18,4) Null,
    ProduceArea varchar(50) Null,
    ProduceName varchar(100) Null,
    IsLotLotNo bit Null Default 0,
    LotNo varchar(50) Null,
    InDate datetime Null,
    ValiDay int Null Default 0,
    Unit varchar(10) Null,
    UnitRate numeric(18,4) Null Default 1,
    UnitQuantity numeric(18,4) Null Default 0,
    MixUnit varchar(40) Null,
    Quantity numeric(18,4) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    OrderBill varchar(30) Null,
    SerialNoBill int Null,
    Memo varchar(255) Null,
    Constraint PK_CKLoseDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_CKLoseDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- The stocktake of one store by lots: book quantity (AccountQuantity),
-- counted quantity (RealQuantity) and their difference (Quantity) per line;
-- BeginTime is the last save, EndTime the audit.
Create Table CKCheck (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    StoreNo varchar(20) Null,
    StoreCode varchar(30) Null,
    StoreName varchar(50) Null,
    BeginTime varchar(20) Null,
    EndTime varchar(20) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    Amount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    StockMoved varchar(26) Null,
    Constraint FK_CKCheck_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_CKCheck_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_CKCheck_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Table CKCheckDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    BarCode varchar(30) Null,
    Model varchar(100) Null,
    BaseUnit varchar(10) Null,
    SmallUnit varchar(10) Null,
    SmallUnitQty numeric(18,4) Null,
    BigUnit varchar(10) Null,
    BigUnitQty numeric(18,4) Null,
    ProduceArea varchar(50) Null,
    ProduceName varchar(100) Null,
    IsLotLotNo bit Null Default 0,
    LotNo varchar(50) Null,
    InDate datetime Null,
    ValiDay int Null Default 0,
    AccountQuantity numeric(18,4) Null Default 0,
    RealQuantity numeric(18,4) Null Default 0,
    Quantity numeric(18,4) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    Unit varchar(10) Null,
    UnitRate numeric(18,4) Null Default 1,
    UnitQuantity numeric(18,4) Null Default 0,
    MixUnit varchar(40) Null,
    Memo varchar(255) Null,
    Constraint PK_CKCheckDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_CKCheckDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

Create Index IX_CKCheckDetail_GoodsNo On CKCheckDetail (GoodsNo)
GO

-- The whole-store stocktake: a line per goods of the store, counted on the
-- count sheets (CKSaveCheck) that name it in WholeOrderNo.
Create Table CKWholeCheck (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    StoreNo varchar(20) Null,
    StoreCode varchar(30) Null,
    StoreName varchar(50) Null,
    BeginTime varchar(20) Null,
    EndTime varchar(20) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    Amount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    StockMoved varchar(26) Null,
    Constraint FK_CKWholeCheck_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_CKWholeCheck_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_CKWholeCheck_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Table CKWholeCheckDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    BarCode varchar(30) Null,
    Model varchar(100) Null,
    BaseUnit varchar(10) Null,
    SmallUnit varchar(10) Null,
    SmallUnitQty numeric(18,4) Null,
    BigUnit varchar(10) Null,
    BigUnitQty numeric(18,4) Null,
    ProduceArea varchar(50) Null,
    ProduceName varchar(100) Null,
    AccountQuantity numeric(18,4) Null Default 0,
    RealQuantity numeric(18,4) Null,
    Quantity numeric(18,4) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null,
    Memo varchar(255) Null,
    Constraint PK_CKWholeCheckDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_CKWholeCheckDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

Create Index IX_CKWholeCheckDetail_GoodsNo On CKWholeCheckDetail (OrderNo, GoodsNo)
GO

-- A count sheet of a whole-store stocktake (WholeOrderNo): goods and counted
-- quantities; approved sheets are summed by the stocktake.
Create Table CKSaveCheck (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    WholeOrderNo varchar(30) Null,
    StoreNo varchar(20) Null,
    StoreName varchar(50) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    Constraint FK_CKSaveCheck_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_CKSaveCheck_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_CKSaveCheck_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Index IX_CKSaveCheck_WholeOrderNo On CKSaveCheck (WholeOrderNo)
GO

Create Table CKSaveCheckDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    Model varchar(100) Null,
    BaseUnit varchar(10) Null,
    Quantity numeric(18,4) Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_CKSaveCheckDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_CKSaveCheckDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- The cost price adjustment: per goods its stock over all stores (Quantity),
-- the price before (CkOPrice) and after (CkNPrice), the change per unit
-- (Price) and in value (Amount).
Create Table CKAdjustPc (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    Amount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    Constraint FK_CKAdjustPc_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_CKAdjustPc_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Table CKAdjustPcDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    Model varchar(100) Null,
    BaseUnit varchar(10) Null,
    Quantity numeric(18,4) Null Default 0,
    CkOPrice numeric(18,4) Null Default 0,
    CkNPrice numeric(18,4) Null Default 0,
    Price numeric(18,4) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_CKAdjustPcDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_CKAdjustPcDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO
