-- Purchasing: the lines of purchase orders and returns, purchase expenses and
-- supplier payments.
-- Documents refer to partners, stores, staff, accounts and goods by foreign
-- key; lines carry none to their header (the document base deletes lines first).

-- Purchase orders. FinishFlag: every line received (InStoreQty reached
-- Quantity); ChFinishFlag: every inspected line inspected.
Create Table JHOrder (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    SupplierNo varchar(20) Null,
    SupplierName varchar(100) Null,
    StoreNo varchar(20) Null,
    StoreName varchar(50) Null,
    DeliveryDate datetime Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    Memo varchar(255) Null,
    SettleTypeFlag smallint Null Default 0,
    PreAmount numeric(18,2) Null Default 0,
    RePayType varchar(20) Null,
    RePayName varchar(50) Null,
    Discount numeric(18,2) Null,
    TaxRate numeric(18,2) Null Default 0,
    BuyAmount numeric(18,2) Null Default 0,
    TaxAmount numeric(18,2) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    QtyCheckFlag bit Null Default 0,
    ChFinishFlag bit Null Default 0,
    CKJHCheckOrderNO varchar(30) Null,
    JHPayOrderNO varchar(30) Null,
    FinishFlag bit Null Default 0,
    StopFlag bit Null Default 0,
    RecordCount int Null Default 0,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    Constraint FK_JHOrder_JBSupplier Foreign Key (SupplierNo) References JBSupplier(SupplierNo),
    Constraint FK_JHOrder_JBStore Foreign Key (StoreNo) References JBStore(StoreNo)
)
GO

-- Purchase returns. FinishFlag: every line shipped out.
Create Table JHReOrder (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    SupplierNo varchar(20) Null,
    SupplierName varchar(100) Null,
    StoreNo varchar(20) Null,
    StoreName varchar(50) Null,
    ReturnOrderNo varchar(30) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    Memo varchar(255) Null,
    SettleTypeFlag smallint Null Default 0,
    PreAmount numeric(18,2) Null Default 0,
    RePayType varchar(20) Null,
    RePayName varchar(50) Null,
    Discount numeric(18,2) Null,
    TaxRate numeric(18,2) Null Default 0,
    BuyAmount numeric(18,2) Null Default 0,
    TaxAmount numeric(18,2) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    QtyCheckFlag bit Null Default 0,
    ChFinishFlag bit Null Default 0,
    CKJHCheckOrderNO varchar(30) Null,
    JHPayOrderNO varchar(30) Null,
    FinishFlag bit Null Default 0,
    StopFlag bit Null Default 0,
    RecordCount int Null Default 0,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    Constraint FK_JHReOrder_JBSupplier Foreign Key (SupplierNo) References JBSupplier(SupplierNo),
    Constraint FK_JHReOrder_JBStore Foreign Key (StoreNo) References JBStore(StoreNo)
)
GO

-- Purchase order lines. InStoreQty and ReturnQty: received and returned so far;
-- HasChQty and HGQty: inspected and passed; OrderBill/SerialBill: the MRP suggestion line.
Create Table JHOrderDetail (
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
    BuyAmount numeric(18,2) Null Default 0,
    TaxRate numeric(18,2) Null Default 0,
    TaxAmount numeric(18,2) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    CGQtyCheck varchar(10) Null,
    QtyCheckOK bit Null Default 0,
    InStoreQty numeric(18,4) Null Default 0,
    ReturnQty numeric(18,4) Null Default 0,
    HasChQty numeric(18,4) Null Default 0,
    HGQty numeric(18,4) Null Default 0,
    OrderBill varchar(30) Null,
    SerialBill int Null,
    Memo varchar(255) Null,
    Constraint PK_JHOrderDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_JHOrderDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- Purchase return lines: the purchase order line returned, and the quantity
-- already shipped out by stock-outs.
Create Table JHReOrderDetail (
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
    BuyAmount numeric(18,2) Null Default 0,
    TaxRate numeric(18,2) Null Default 0,
    TaxAmount numeric(18,2) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    RelateOrderNo varchar(30) Null,
    OrderSerialNo int Null,
    InStoreQty numeric(18,4) Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_JHReOrderDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_JHReOrderDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- Purchase expenses. ExpenseType: 对方垫付, 我方垫付 or 自营费用; CollateType 1: settled
-- at audit by the payment JHPayOrderNO. PayAmount and AdjustAmount: settled so far.
Create Table JHExpense (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    SupplierNo varchar(20) Null,
    SupplierName varchar(100) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    ExpenseType varchar(20) Null,
    CollateType smallint Null Default 0,
    RePayType varchar(20) Null,
    RePayName varchar(50) Null,
    Amount numeric(18,2) Null Default 0,
    PayAmount numeric(18,2) Null Default 0,
    AdjustAmount numeric(18,2) Null Default 0,
    JHPayOrderNO varchar(30) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    Constraint FK_JHExpense_JBSupplier Foreign Key (SupplierNo) References JBSupplier(SupplierNo),
    Constraint FK_JHExpense_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_JHExpense_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

-- Purchase expense lines.
Create Table JHExpenseDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    ExpenseNo varchar(20) Null,
    ExpenseCode varchar(20) Null,
    ExpenseName varchar(50) Null,
    Amount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_JHExpenseDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_JHExpenseDetail_JBExpense Foreign Key (ExpenseNo) References JBExpense(ExpenseNo)
)
GO

-- Supplier payments. PayType: 1 应付款, 2 预付款, 3 预付冲应付, 4 应付转预付,
-- 5 直接付款. BillOrderNo: the document whose audit wrote the payment.
Create Table JHPay (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    SupplierNo varchar(20) Null,
    SupplierName varchar(100) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    PayType smallint Null Default 1,
    RePayType varchar(20) Null,
    RePayName varchar(50) Null,
    BankNo varchar(50) Null,
    Amount numeric(18,2) Null Default 0,
    TAdjustAmount numeric(18,2) Null Default 0,
    BillOrderNo varchar(30) Null,
    LastAmount numeric(18,2) Null Default 0,
    RecordCount int Null Default 0,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    Constraint FK_JHPay_JBSupplier Foreign Key (SupplierNo) References JBSupplier(SupplierNo),
    Constraint FK_JHPay_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_JHPay_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

-- Payment lines: the settled document PayOrderNo of the kind TableType (1 purchase
-- stock-in, 2 purchase expense, 3 outsourcing receipt); Amount = NowCollated + Adjust.
Create Table JHPayDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    PayOrderNo varchar(30) Null,
    TableType smallint Null,
    NowCollated numeric(18,2) Null Default 0,
    Adjust numeric(18,2) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_JHPayDetail Primary Key (OrderNo, SerialNo)
)
GO
