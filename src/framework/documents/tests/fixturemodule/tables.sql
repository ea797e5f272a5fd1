-- The document's master and lines. The lines refer to goods, not to their
-- header (the document base deletes lines first).

Create Table FxOrder (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    StoreNo varchar(20) Null,
    Operator varchar(30) Null,
    Amount numeric(18,2) Null Default 0,
    Memo varchar(100) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    FinishFlag bit Null Default 0,
    ReceiptNo varchar(30) Null,
    Constraint FK_FxOrder_JBStore Foreign Key (StoreNo) References JBStore(StoreNo)
)
GO

Create Table FxOrderDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    Quantity numeric(18,4) Null Default 0,
    Price numeric(18,4) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    Memo varchar(100) Null,
    Constraint PK_FxOrderDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_FxOrderDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- What the document moves: a quantity per goods, added by the audit and taken
-- back by the un-audit and the red copy (the document's postings, FxOrder.cpp).
Create Table FxLedger (
    GoodsNo varchar(20) Not Null Primary Key,
    Quantity numeric(18,4) Null Default 0,
    Constraint FK_FxLedger_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- What the document's audit writes, audited, from its lines (its follow-up,
-- FxOrder.cpp): the columns a generated stock document is written with;
-- ReceiptNo of the document names it.
Create Table FxReceipt (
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
    EmployeeName varchar(50) Null,
    BillOrderNo varchar(30) Null,
    InOutTypeNo smallint Null Default 1,
    CollateType smallint Null Default 0,
    RePayType varchar(20) Null,
    RePayName varchar(50) Null,
    Memo varchar(255) Null,
    Amount numeric(18,2) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    PayAmount numeric(18,2) Null Default 0,
    PatchAmount numeric(18,2) Null Default 0,
    RecordCount int Null Default 0,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    StockMoved varchar(26) Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0
)
GO

Create Table FxReceiptDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Null,
    Quantity numeric(18,4) Null Default 0,
    OrigPrice numeric(18,4) Null Default 0,
    Price numeric(18,4) Null Default 0,
    DisCount numeric(18,4) Null,
    GoodsAmount numeric(18,2) Null Default 0,
    TaxRate numeric(18,4) Null Default 0,
    TaxAmount numeric(18,2) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    PatchPrice numeric(18,4) Null Default 0,
    PatchAmount numeric(18,2) Null Default 0,
    Unit varchar(20) Null,
    MixUnit varchar(50) Null,
    UnitRate numeric(18,4) Null Default 1,
    RelatedOrderNo varchar(30) Null,
    OrderSerialNo int Null,
    Memo varchar(255) Null,
    Constraint PK_FxReceiptDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_FxReceiptDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO
