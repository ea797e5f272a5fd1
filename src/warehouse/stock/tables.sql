-- Stock: the book stock per goods and store (and per lot), the opening stock
-- document and the purchase stock-in. Documents refer to goods, stores and
-- partners by foreign key, so a used base record cannot be deleted.

Create Table CKCurrStore (
    GoodsNo varchar(20) Not Null,
    StoreNo varchar(20) Not Null,
    Quantity numeric(18,4) Null Default 0,
    WillInQty numeric(18,4) Null Default 0,
    WillOutQty numeric(18,4) Null Default 0,
    WillTakeQty numeric(18,4) Null Default 0,
    MoveInQty numeric(18,4) Null Default 0,
    MoveOutQty numeric(18,4) Null Default 0,
    LoseQty numeric(18,4) Null Default 0,
    QTQuantity numeric(18,4) Null Default 0,
    CostPrice numeric(18,4) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    Constraint PK_CKCurrStore Primary Key (GoodsNo, StoreNo),
    Constraint FK_CKCurrStore_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo),
    Constraint FK_CKCurrStore_JBStore Foreign Key (StoreNo) References JBStore(StoreNo)
)
GO

-- Stock per lot: an empty lot is stored as '无', an empty stock-in date as 1999-01-01.
Create Table CKCurrStoreDetail (
    GoodsNo varchar(20) Not Null,
    StoreNo varchar(20) Not Null,
    LotNo varchar(50) Not Null,
    InDate datetime Not Null,
    ValiDay int Null Default 0,
    Quantity numeric(18,4) Null Default 0,
    WillInQty numeric(18,4) Null Default 0,
    WillOutQty numeric(18,4) Null Default 0,
    WillTakeQty numeric(18,4) Null Default 0,
    MoveInQty numeric(18,4) Null Default 0,
    MoveOutQty numeric(18,4) Null Default 0,
    CostPrice numeric(18,4) Null Default 0,
    Constraint PK_CKCurrStoreDetail Primary Key (GoodsNo, StoreNo, LotNo, InDate),
    Constraint FK_CKCurrStoreDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo),
    Constraint FK_CKCurrStoreDetail_JBStore Foreign Key (StoreNo) References JBStore(StoreNo)
)
GO

Create Table CKInitStore (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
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
    Constraint FK_CKInitStore_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_CKInitStore_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_CKInitStore_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Table CKInitStoreDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    Quantity numeric(18,4) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    IsLotLotNo bit Null Default 0,
    LotNo varchar(50) Null,
    InDate datetime Null,
    ValiDay int Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_CKInitStoreDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_CKInitStoreDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- Purchase stock-in: InOutTypeNo 1 received from the supplier, 2 returned to it.
Create Table CKJHCheck (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    SupplierNo varchar(20) Null,
    SupplierName varchar(100) Null,
    StoreNo varchar(20) Null,
    StoreName varchar(50) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    BillOrderNo varchar(30) Null,
    InOutTypeNo smallint Null Default 1,
    CollateType smallint Null Default 0,
    RePayType varchar(20) Null,
    RePayName varchar(50) Null,
    Memo varchar(255) Null,
    Amount numeric(18,2) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    PayAmount numeric(18,2) Null Default 0,
    AdjustAmount numeric(18,2) Null Default 0,
    PatchAmount numeric(18,2) Null Default 0,
    RecordCount int Null Default 0,
    JHPayOrderNO varchar(30) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    StockMoved varchar(26) Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    Constraint FK_CKJHCheck_JBSupplier Foreign Key (SupplierNo) References JBSupplier(SupplierNo),
    Constraint FK_CKJHCheck_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_CKJHCheck_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_CKJHCheck_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Table CKJHCheckDetail (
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
    Unit varchar(10) Null,
    UnitRate numeric(18,4) Null Default 1,
    MixUnit varchar(30) Null,
    UnitQuantity numeric(18,4) Null Default 0,
    UnitPrice numeric(18,4) Null Default 0,
    Quantity numeric(18,4) Null Default 0,
    OrigPrice numeric(18,4) Null Default 0,
    DisCount numeric(18,2) Null,
    Price numeric(18,4) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    BuyAmount numeric(18,2) Null Default 0,
    TaxRate numeric(18,2) Null Default 0,
    TaxAmount numeric(18,2) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    RelatedOrderNo varchar(30) Null,
    OrderSerialNo int Null,
    LotNo varchar(50) Null,
    InDate datetime Null,
    ValiDay int Null Default 0,
    IsLotLotNo bit Null Default 0,
    PatchPrice numeric(18,4) Null Default 0,
    PatchAmount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_CKJHCheckDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_CKJHCheckDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- The last purchase price of a goods is looked up by it.
Create Index IX_CKJHCheckDetail_GoodsNo On CKJHCheckDetail (GoodsNo)
GO

-- Sales stock-out (InOutTypeNo 1 销售出货, 2 销售退回); CollateType 1: collected at
-- audit by the receipt XSReceiveOrderNO; PayAmount and AdjustAmount: collected so far.
Create Table CKXSCheck (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    ClientNo varchar(20) Null,
    ClientName varchar(100) Null,
    StoreNo varchar(20) Null,
    StoreName varchar(50) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    BillOrderNo varchar(30) Null,
    InOutTypeNo smallint Null Default 1,
    CollateType smallint Null Default 0,
    RePayType varchar(20) Null,
    RePayName varchar(50) Null,
    Memo varchar(255) Null,
    Amount numeric(18,2) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    PayAmount numeric(18,2) Null Default 0,
    AdjustAmount numeric(18,2) Null Default 0,
    PatchAmount numeric(18,2) Null Default 0,
    RecordCount int Null Default 0,
    XSReceiveOrderNO varchar(30) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    StockMoved varchar(26) Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    Constraint FK_CKXSCheck_JBClient Foreign Key (ClientNo) References JBClient(ClientNo),
    Constraint FK_CKXSCheck_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_CKXSCheck_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_CKXSCheck_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

-- Sales stock-out lines: the source line RelatedOrderNo/OrderSerialNo and the lot.
Create Table CKXSCheckDetail (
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
    Unit varchar(10) Null,
    UnitRate numeric(18,4) Null Default 1,
    MixUnit varchar(30) Null,
    UnitQuantity numeric(18,4) Null Default 0,
    UnitPrice numeric(18,4) Null Default 0,
    Quantity numeric(18,4) Null Default 0,
    OrigPrice numeric(18,4) Null Default 0,
    DisCount numeric(18,2) Null,
    Price numeric(18,4) Null Default 0,
    SaleAmount numeric(18,2) Null Default 0,
    TaxRate numeric(18,2) Null Default 0,
    TaxAmount numeric(18,2) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    RelatedOrderNo varchar(30) Null,
    OrderSerialNo int Null,
    LotNo varchar(50) Null,
    InDate datetime Null,
    ValiDay int Null Default 0,
    IsLotLotNo bit Null Default 0,
    PatchPrice numeric(18,4) Null Default 0,
    PatchAmount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_CKXSCheckDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_CKXSCheckDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO
