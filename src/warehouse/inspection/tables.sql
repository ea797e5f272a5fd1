-- Inspections of purchase, sales, production, stock and outsourcing goods:
-- a master and its lines each. A line's LoseQty is the quantity written off by
-- loss documents; the master's LoseFlag is set once no line has anything
-- left to write off.
-- Documents refer to partners, stores and goods by foreign key; lines carry
-- none to their header (the document base deletes lines first).

Create Table ZJJHCheck (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    SupplierNo varchar(20) Null,
    StoreNo varchar(20) Null,
    DepartmentNo varchar(20) Null,
    EmployeeNo varchar(20) Null,
    JHOrderNo varchar(30) Null,
    BillOrderNo varchar(30) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    LoseFlag bit Null Default 0,
    Constraint FK_ZJJHCheck_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_ZJJHCheck_JBSupplier Foreign Key (SupplierNo) References JBSupplier(SupplierNo)
)
GO

Create Table ZJJHCheckDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    Model varchar(100) Null,
    BaseUnit varchar(10) Null,
    UnitRate numeric(18,4) Null Default 1,
    Quantity numeric(18,4) Null Default 0,
    OldQty numeric(18,4) Null Default 0,
    CJQuantity numeric(18,4) Null,
    badQty numeric(18,4) Null Default 0,
    QualifiedQty numeric(18,4) Null Default 0,
    UnQualifiedQty numeric(18,4) Null Default 0,
    QtyCheckOK bit Null Default 0,
    IsLose smallint Null Default 1,
    CostPrice numeric(18,4) Null Default 0,
    LoseQty numeric(18,4) Null Default 0,
    JHOrderNo varchar(30) Null,
    JHOrderSerialNo int Null,
    Memo varchar(255) Null,
    Constraint PK_ZJJHCheckDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_ZJJHCheckDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

Create Table ZJXSCheck (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    ClientNo varchar(20) Null,
    StoreNo varchar(20) Null,
    DepartmentNo varchar(20) Null,
    EmployeeNo varchar(20) Null,
    BillOrderNo varchar(30) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    LoseFlag bit Null Default 0,
    Constraint FK_ZJXSCheck_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_ZJXSCheck_JBClient Foreign Key (ClientNo) References JBClient(ClientNo)
)
GO

Create Table ZJXSCheckDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    Model varchar(100) Null,
    BaseUnit varchar(10) Null,
    UnitRate numeric(18,4) Null Default 1,
    Quantity numeric(18,4) Null Default 0,
    OldQty numeric(18,4) Null Default 0,
    CJQuantity numeric(18,4) Null,
    badQty numeric(18,4) Null Default 0,
    QualifiedQty numeric(18,4) Null Default 0,
    UnQualifiedQty numeric(18,4) Null Default 0,
    QtyCheckOK bit Null Default 0,
    IsLose smallint Null Default 1,
    CostPrice numeric(18,4) Null Default 0,
    LoseQty numeric(18,4) Null Default 0,
    XSOrderNo varchar(30) Null,
    XSOrderSerialNo int Null,
    Memo varchar(255) Null,
    Constraint PK_ZJXSCheckDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_ZJXSCheckDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

Create Table ZJSCCheck (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    StoreNo varchar(20) Null,
    DepartmentNo varchar(20) Null,
    EmployeeNo varchar(20) Null,
    BillOrderNo varchar(30) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    LoseFlag bit Null Default 0,
    Constraint FK_ZJSCCheck_JBStore Foreign Key (StoreNo) References JBStore(StoreNo)
)
GO

Create Table ZJSCCheckDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    Model varchar(100) Null,
    BaseUnit varchar(10) Null,
    UnitRate numeric(18,4) Null Default 1,
    Quantity numeric(18,4) Null Default 0,
    OldQty numeric(18,4) Null Default 0,
    CJQuantity numeric(18,4) Null,
    badQty numeric(18,4) Null Default 0,
    QualifiedQty numeric(18,4) Null Default 0,
    UnQualifiedQty numeric(18,4) Null Default 0,
    QtyCheckOK bit Null Default 0,
    IsLose smallint Null Default 1,
    CostPrice numeric(18,4) Null Default 0,
    LoseQty numeric(18,4) Null Default 0,
    SCOrderNo varchar(30) Null,
    SCOrderSerialNo int Null,
    Memo varchar(255) Null,
    Constraint PK_ZJSCCheckDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_ZJSCCheckDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

Create Table ZJCKCheck (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    StoreNo varchar(20) Null,
    DepartmentNo varchar(20) Null,
    EmployeeNo varchar(20) Null,
    BillOrderNo varchar(30) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    LoseFlag bit Null Default 0,
    Constraint FK_ZJCKCheck_JBStore Foreign Key (StoreNo) References JBStore(StoreNo)
)
GO

Create Table ZJCKCheckDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    Model varchar(100) Null,
    BaseUnit varchar(10) Null,
    UnitRate numeric(18,4) Null Default 1,
    Quantity numeric(18,4) Null Default 0,
    OldQty numeric(18,4) Null Default 0,
    CJQuantity numeric(18,4) Null,
    badQty numeric(18,4) Null Default 0,
    QualifiedQty numeric(18,4) Null Default 0,
    UnQualifiedQty numeric(18,4) Null Default 0,
    QtyCheckOK bit Null Default 0,
    IsLose smallint Null Default 1,
    CostPrice numeric(18,4) Null Default 0,
    LoseQty numeric(18,4) Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_ZJCKCheckDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_ZJCKCheckDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

Create Table ZJWWCheck (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    SupplierNo varchar(20) Null,
    StoreNo varchar(20) Null,
    DepartmentNo varchar(20) Null,
    EmployeeNo varchar(20) Null,
    WWMOrderNo varchar(30) Null,
    BillOrderNo varchar(30) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    LoseFlag bit Null Default 0,
    Constraint FK_ZJWWCheck_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_ZJWWCheck_JBSupplier Foreign Key (SupplierNo) References JBSupplier(SupplierNo)
)
GO

Create Table ZJWWCheckDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    GoodsCode varchar(30) Null,
    GoodsName varchar(100) Null,
    Model varchar(100) Null,
    BaseUnit varchar(10) Null,
    UnitRate numeric(18,4) Null Default 1,
    Quantity numeric(18,4) Null Default 0,
    OldQty numeric(18,4) Null Default 0,
    CJQuantity numeric(18,4) Null,
    badQty numeric(18,4) Null Default 0,
    QualifiedQty numeric(18,4) Null Default 0,
    UnQualifiedQty numeric(18,4) Null Default 0,
    QtyCheckOK bit Null Default 0,
    IsLose smallint Null Default 1,
    CostPrice numeric(18,4) Null Default 0,
    LoseQty numeric(18,4) Null Default 0,
    WWOrderNo varchar(30) Null,
    WWOrderSerialNo int Null,
    Memo varchar(255) Null,
    Constraint PK_ZJWWCheckDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_ZJWWCheckDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO
