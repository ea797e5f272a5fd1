-- Sales: the lines of sales orders and returns, sales expenses and client
-- receipts.
-- Documents refer to partners, stores, staff, accounts and goods by foreign
-- key; lines carry none to their header (the document base deletes lines first).

-- Sales orders. FinishFlag: every line shipped (OutStoreQty reached
-- Quantity); ChFinishFlag: every inspected line inspected.
Create Table XSOrder (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    ClientNo varchar(20) Null,
    ClientName varchar(100) Null,
    StoreNo varchar(20) Null,
    StoreName varchar(50) Null,
    DeliveryDate datetime Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    Memo varchar(255) Null,
    PlanFlag bit Null Default 0,
    SCMPlanOrderBill varchar(30) Null,
    SettleTypeFlag smallint Null Default 0,
    PreAmount numeric(18,2) Null Default 0,
    RePayType varchar(20) Null,
    RePayName varchar(50) Null,
    Discount numeric(18,2) Null,
    TaxRate numeric(18,2) Null Default 0,
    SaleAmount numeric(18,2) Null Default 0,
    TaxAmount numeric(18,2) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    QtyCheckFlag bit Null Default 0,
    ChFinishFlag bit Null Default 0,
    CKXSCheckOrderNO varchar(30) Null,
    XSReceiveOrderNO varchar(30) Null,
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
    CKAmount numeric(18,2) Null Default 0,
    tmpAdjAmount numeric(18,2) Null Default 0,
    Constraint FK_XSOrder_JBClient Foreign Key (ClientNo) References JBClient(ClientNo),
    Constraint FK_XSOrder_JBStore Foreign Key (StoreNo) References JBStore(StoreNo)
)
GO

-- Sales returns. FinishFlag: every line taken back in.
Create Table XSReOrder (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    ClientNo varchar(20) Null,
    ClientName varchar(100) Null,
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
    SaleAmount numeric(18,2) Null Default 0,
    TaxAmount numeric(18,2) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    QtyCheckFlag bit Null Default 0,
    ChFinishFlag bit Null Default 0,
    CKXSCheckOrderNO varchar(30) Null,
    XSReceiveOrderNO varchar(30) Null,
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
    CKAmount numeric(18,2) Null Default 0,
    tmpAdjAmount numeric(18,2) Null Default 0,
    Constraint FK_XSReOrder_JBClient Foreign Key (ClientNo) References JBClient(ClientNo),
    Constraint FK_XSReOrder_JBStore Foreign Key (StoreNo) References JBStore(StoreNo)
)
GO

-- Sales order lines. QtyCheckOK 1: still to be inspected; OutStoreQty and ReturnQty:
-- shipped and returned so far; HasPlanQty: taken into master production plans.
Create Table XSOrderDetail (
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
    CKAmount numeric(18,2) Null Default 0,
    XSQtyCheck varchar(10) Null,
    QtyCheckOK bit Null Default 0,
    OutStoreQty numeric(18,4) Null Default 0,
    ReturnQty numeric(18,4) Null Default 0,
    HasPlanQty numeric(18,4) Null Default 0,
    Memo varchar(255) Null,
    CKPrice numeric(18,4) Null Default 0,
    Constraint PK_XSOrderDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_XSOrderDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- Sales return lines: the sales order line returned, and the quantity already
-- taken back in by stock-outs.
Create Table XSReOrderDetail (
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
    CKAmount numeric(18,2) Null Default 0,
    RelateOrderNo varchar(30) Null,
    OrderSerialNo int Null,
    OutStoreQty numeric(18,4) Null Default 0,
    Memo varchar(255) Null,
    CKPrice numeric(18,4) Null Default 0,
    Constraint PK_XSReOrderDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_XSReOrderDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- Sales expenses; as the purchase expenses, settled by the receipt XSReceiveOrderNO.
Create Table XSExpense (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    ClientNo varchar(20) Null,
    ClientName varchar(100) Null,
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
    XSReceiveOrderNO varchar(30) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    Constraint FK_XSExpense_JBClient Foreign Key (ClientNo) References JBClient(ClientNo),
    Constraint FK_XSExpense_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_XSExpense_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

-- Sales expense lines.
Create Table XSExpenseDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    ExpenseNo varchar(20) Null,
    ExpenseCode varchar(20) Null,
    ExpenseName varchar(50) Null,
    Amount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_XSExpenseDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_XSExpenseDetail_JBExpense Foreign Key (ExpenseNo) References JBExpense(ExpenseNo)
)
GO

-- Client receipts. PayType: 1 应收款, 2 预收款, 3 预收冲应收, 4 应收转预收,
-- 5 直接收款. BillOrderNo: the document whose audit wrote the receipt.
Create Table XSReceive (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    ClientNo varchar(20) Null,
    ClientName varchar(100) Null,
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
    Constraint FK_XSReceive_JBClient Foreign Key (ClientNo) References JBClient(ClientNo),
    Constraint FK_XSReceive_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_XSReceive_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

-- Receipt lines: the settled document PayOrderNo of the kind TableType (1 sales
-- stock-out, 2 sales expense); Amount = NowCollated + Adjust.
Create Table XSReceiveDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    PayOrderNo varchar(30) Null,
    TableType smallint Null,
    NowCollated numeric(18,2) Null Default 0,
    Adjust numeric(18,2) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_XSReceiveDetail Primary Key (OrderNo, SerialNo)
)
GO
