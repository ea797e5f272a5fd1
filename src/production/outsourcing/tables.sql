-- Outsourcing: the receipt of outsourced goods (its header, which supplier
-- payments settle).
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

-- Outsourcing orders. IsFinish: every line received; ChFinishFlag: every
-- inspected line inspected.
Create Table WWOrder (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    SupplierNo varchar(20) Null,
    SupplierName varchar(100) Null,
    StoreNo varchar(20) Null,
    StoreName varchar(50) Null,
    DepartmentNo varchar(20) Null,
    EmployeeNo varchar(20) Null,
    SettleTypeFlag smallint Null Default 0,
    PreAmount numeric(18,2) Null Default 0,
    RePayType varchar(20) Null,
    Amount numeric(18,2) Null Default 0,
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
-- inspected and passed; OrderBill/SerialBill: the MRP suggestion line.
Create Table WWOrderDetail (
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
    Quantity numeric(18,4) Null Default 0,
    Price numeric(18,4) Null Default 0,
    BuyAmount numeric(18,2) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    WWQtyCheck varchar(10) Null,
    QtyCheckOK bit Null Default 0,
    InStoreQty numeric(18,4) Null Default 0,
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
