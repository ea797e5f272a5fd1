-- Outsourcing: orders with their material lists, the material issued and
-- returned against them, and the receipt of outsourced goods (whose header
-- supplier payments settle).
-- Documents refer to partners, stores, staff, accounts and goods by foreign
-- key; lines carry none to their header (the document base deletes lines first).

-- Outsourcing receipts. InOrderNo: the outsourcing order received against;
-- CollateType 1: settled at audit by the payment JHPayOrderNO.
Create Table WWInStoreOrder (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    SupplierNo varchar(20) Null,
    SupplierName varchar(100) Null,
    StoreNo varchar(20) Null,
    StoreName varchar(50) Null,
    DepartMentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    ContractNo varchar(50) Null,
    InOrderNo varchar(30) Null,
    BillOrderNo varchar(30) Null,
    CollateType smallint Null Default 0,
    RePayType varchar(20) Null,
    RePayName varchar(50) Null,
    JHPayOrderNO varchar(30) Null,
    Amount numeric(18,2) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    PayAmount numeric(18,2) Null Default 0,
    AdjustAmount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    StockMoved varchar(26) Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    Constraint FK_WWInStoreOrder_JBSupplier Foreign Key (SupplierNo) References JBSupplier(SupplierNo),
    Constraint FK_WWInStoreOrder_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_WWInStoreOrder_JBDepartMent Foreign Key (DepartMentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_WWInStoreOrder_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

-- Outsourcing orders. SettleTypeFlag 2: prepaid (预付) by the payment
-- JHPayOrderNO generated at the audit. IsFinish: every line received; ChFinishFlag: every
-- inspected line inspected.
Create Table WWOrder (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    SupplierNo varchar(20) Null,
    SupplierName varchar(100) Null,
    ContractNo varchar(50) Null,
    StoreNo varchar(20) Null,
    StoreName varchar(50) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    SettleTypeFlag smallint Null Default 0,
    PreAmount numeric(18,2) Null Default 0,
    RePayType varchar(20) Null,
    RePayName varchar(50) Null,
    Amount numeric(18,2) Null Default 0,
    BuyAmount numeric(18,2) Null Default 0,
    TaxAmount numeric(18,2) Null Default 0,
    JHPayOrderNO varchar(30) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    QtyCheckFlag bit Null Default 0,
    ChFinishFlag bit Null Default 0,
    StopFlag bit Null Default 0,
    IsFinish bit Null Default 0,
    Constraint FK_WWOrder_JBSupplier Foreign Key (SupplierNo) References JBSupplier(SupplierNo),
    Constraint FK_WWOrder_JBStore Foreign Key (StoreNo) References JBStore(StoreNo)
)
GO

-- Outsourcing order lines. InStoreQty: received so far; HasChQty and HGQty:
-- inspected and passed; HasTake: the material issued for the line, net of
-- returns; OrderBill/SerialBill: the MRP suggestion line.
Create Table WWOrderDetail (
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
    Quantity numeric(18,4) Null Default 0,
    OrigPrice numeric(18,4) Null Default 0,
    Price numeric(18,4) Null Default 0,
    UnitPrice numeric(18,4) Null Default 0,
    Discount numeric(18,2) Null Default 100,
    BuyAmount numeric(18,2) Null Default 0,
    TaxRate numeric(18,2) Null Default 0,
    TaxAmount numeric(18,2) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    BeginDate datetime Null,
    EndDate datetime Null,
    WWQtyCheck varchar(10) Null,
    QtyCheckOK bit Null Default 0,
    InStoreQty numeric(18,4) Null Default 0,
    HasTake numeric(18,4) Null Default 0,
    HasChQty numeric(18,4) Null Default 0,
    HGQty numeric(18,4) Null Default 0,
    FinishFlag bit Null Default 0,
    OrderBill varchar(30) Null,
    SerialBill int Null,
    Memo varchar(255) Null,
    Constraint PK_WWOrderDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_WWOrderDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- The material list of an outsourcing order: its products' approved bills
-- of materials exploded at every save, numbered (SerialNo) over the whole
-- order; AutoOrderNo = order-line-row. TakeQty: issued net of returns.
Create Table WWOrderMaterial (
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
    Constraint FK_WWOrderMaterial_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- Lines of outsourcing receipts: RelatedOrderNo/OrderSerialNo the order line
-- received against; SCQuantity what the order offered, HasInStoreQty what it
-- had received before.
Create Table WWInStoreOrderDetail (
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
    Quantity numeric(18,4) Null Default 0,
    OrigPrice numeric(18,4) Null Default 0,
    Price numeric(18,4) Null Default 0,
    UnitPrice numeric(18,4) Null Default 0,
    DisCount numeric(18,2) Null Default 100,
    BuyAmount numeric(18,2) Null Default 0,
    TaxRate numeric(18,2) Null Default 0,
    TaxAmount numeric(18,2) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    LotNo varchar(30) Null,
    InDate datetime Null,
    ValiDay int Null Default 0,
    RelatedOrderNo varchar(30) Null,
    OrderSerialNo int Null,
    SCQuantity numeric(18,4) Null Default 0,
    HasInStoreQty numeric(18,4) Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_WWInStoreOrderDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_WWInStoreOrderDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- Outsourced material issues: WWOrderNo the order whose material list the
-- lines come from (AutoOrderNo, RelatedOrderNo/OrderSerialNo its rows).
Create Table WWTakeMaterial (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    StoreNo varchar(20) Null,
    StoreName varchar(50) Null,
    DepartMentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    WWOrderNo varchar(30) Null,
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
    Constraint FK_WWTakeMaterial_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_WWTakeMaterial_JBDepartMent Foreign Key (DepartMentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_WWTakeMaterial_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Table WWTakeMaterialDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    Model varchar(100) Null,
    BaseUnit varchar(10) Null,
    Unit varchar(10) Null,
    UnitRate numeric(18,4) Null Default 1,
    MixUnit varchar(30) Null,
    UnitQuantity numeric(18,4) Null Default 0,
    Quantity numeric(18,4) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    CPrice numeric(18,4) Null Default 0,
    CAmount numeric(18,2) Null Default 0,
    LotNo varchar(30) Null,
    IsLotLotNo bit Null Default 0,
    InDate datetime Null,
    ValiDay int Null Default 0,
    AutoOrderNo varchar(50) Null,
    RelatedOrderNo varchar(30) Null,
    OrderSerialNo int Null,
    Memo varchar(255) Null,
    Constraint PK_WWTakeMaterialDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_WWTakeMaterialDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- Outsourced material returns: WWOrderNo the order whose material list the
-- lines come from (AutoOrderNo, RelatedOrderNo/OrderSerialNo its rows).
Create Table WWReturnMaterial (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    StoreNo varchar(20) Null,
    StoreName varchar(50) Null,
    DepartMentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    WWOrderNo varchar(30) Null,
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
    Constraint FK_WWReturnMaterial_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_WWReturnMaterial_JBDepartMent Foreign Key (DepartMentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_WWReturnMaterial_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Table WWReturnMaterialDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    Model varchar(100) Null,
    BaseUnit varchar(10) Null,
    Unit varchar(10) Null,
    UnitRate numeric(18,4) Null Default 1,
    MixUnit varchar(30) Null,
    UnitQuantity numeric(18,4) Null Default 0,
    Quantity numeric(18,4) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    CPrice numeric(18,4) Null Default 0,
    CAmount numeric(18,2) Null Default 0,
    LotNo varchar(30) Null,
    IsLotLotNo bit Null Default 0,
    InDate datetime Null,
    ValiDay int Null Default 0,
    AutoOrderNo varchar(50) Null,
    RelatedOrderNo varchar(30) Null,
    OrderSerialNo int Null,
    Memo varchar(255) Null,
    Constraint PK_WWReturnMaterialDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_WWReturnMaterialDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO
