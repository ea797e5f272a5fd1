-- Master production plans and their lines (line key OrderNo, SerialNo).
-- Documents refer to staff and goods by foreign key; lines carry none to
-- their header (the document base deletes lines first).

-- FinishFlag: every line covered by production orders (ManuQuantity reached
-- Quantity).
Create Table SCMPlan (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    SaleORder varchar(30) Null,
    SCOrderBill varchar(30) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    FinishFlag bit Null Default 0,
    StopFlag bit Null Default 0,
    IsZhengHe bit Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    Constraint FK_SCMPlan_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_SCMPlan_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

-- ManuQuantity: the quantity audited production orders cover; RelatedOrderNo
-- and RelatedSerialNo: the MRP production suggestion the line came from.
Create Table SCMPlanDetail (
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
    UnitQuantity numeric(18,4) Null Default 0,
    MixUnit varchar(30) Null,
    SUnitQuantity numeric(18,4) Null Default 0,
    MUnitQuantity numeric(18,4) Null Default 0,
    Quantity numeric(18,4) Null Default 0,
    BeginDate datetime Null,
    EndDate datetime Null,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    SCQtyCheck varchar(10) Null,
    QtyCheckOK bit Null Default 0,
    ManuQuantity numeric(18,4) Null Default 0,
    RelatedOrderNo varchar(30) Null,
    RelatedSerialNo int Null,
    SOrderNo varchar(30) Null,
    SOrderSerialNo int Null,
    Memo varchar(255) Null,
    Constraint PK_SCMPlanDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_SCMPlanDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO
