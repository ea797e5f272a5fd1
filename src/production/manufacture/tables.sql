-- Manufacture orders: the material a production order's work takes, issued
-- by material issues and returns (line key OrderNo, SerialNo).

Create Table SCManuOrder (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    SCOrderNo varchar(30) Null,
    DepartmentNo varchar(20) Null,
    EmployeeNo varchar(20) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    FinishFlag bit Null Default 0,
    -- Set once the order's material is all issued: no longer offered to an issue.
    InAllFlag bit Null Default 0,
    Constraint FK_SCManuOrder_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_SCManuOrder_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

-- TakeQuantity: issued so far by material issues less returns.
Create Table SCManuOrderDetail (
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
    TakeQuantity numeric(18,4) Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_SCManuOrderDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_SCManuOrderDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO
