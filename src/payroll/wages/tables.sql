-- Wage items: one numeric column of GZWageOrderDetail (and of the scratch
-- table TextGX) per row, named by SFieldName.
Create Table GZWageItem (
    WageItemId int Not Null Primary Key,
    SFieldName varchar(30) Not Null,
    WageCode varchar(20) Null,
    WageName varchar(30) Null,
    EXPR varchar(2000) Null,
    ADDFLAG smallint Null Default 0,
    ISCALC bit Null Default 0,
    CALCID int Null Default 0,
    CLOSED bit Null Default 0,
    ISBase bit Null Default 0,
    SerialNoID int Null
)
GO

-- The words of a formula as the user writes them (WageName) and the SQL text
-- each stands for (SFieldName), applied in the order of GZChangeId.
Create Table GZChange (
    GZChangeId int Not Null Primary Key,
    WageName varchar(30) Not Null,
    SFieldName varchar(30) Not Null
)
GO

-- The scratch row a line's formulas are evaluated on; the item editor drops
-- and creates it again with a column per item.
Create Table TextGX (
    ID int Null,
    TimeWage numeric(18,5) Null,
    OneWage numeric(18,5) Null,
    Checkamt numeric(18,5) Null,
    Baseamt numeric(18,5) Null,
    Payamt numeric(18,5) Null,
    Minusamt numeric(18,5) Null,
    Truepayamt numeric(18,5) Null
)
GO

-- Wage entry and payment: the wages of a list of employees paid out of one
-- settlement account.
Create Table GZWageOrder (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    Memo varchar(255) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    RePayType varchar(20) Null,
    RePayName varchar(50) Null,
    Amount numeric(18,2) Null Default 0,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null
)
GO

-- One line per employee; a column per wage item (the item editor adds and
-- drops the columns of the items it creates).
Create Table GZWageOrderDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    EmployeeNo varchar(20) Null,
    EmployeeCode varchar(20) Null,
    EmployeeName varchar(30) Null,
    Memo varchar(255) Null,
    TimeWage numeric(18,3) Null,
    OneWage numeric(18,3) Null,
    Checkamt numeric(18,3) Null,
    Baseamt numeric(18,3) Null,
    Payamt numeric(18,3) Null,
    Minusamt numeric(18,3) Null,
    Truepayamt numeric(18,3) Null,
    Constraint PK_GZWageOrderDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_GZWageOrderDetail_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

-- Time and piece-rate wage sheets.
Create Table GZJSJJOrder (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    Memo varchar(255) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    Quantity numeric(18,4) Null Default 0,
    WorkTime numeric(18,4) Null Default 0,
    Amount numeric(18,2) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null
)
GO

-- RelatedOrder, RelatedSerialNo: the wage line that pays the line; IsPay 1
-- once that wage document is audited. SCHBOrderNo, SCHBSerialNo: the work
-- report line the line was summarised from.
Create Table GZJSJJOrderDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    EmployeeNo varchar(20) Null,
    Quantity numeric(18,4) Null Default 0,
    WorkTime numeric(18,4) Null Default 0,
    LabourRate numeric(18,4) Null Default 0,
    OnePrice numeric(18,4) Null Default 0,
    BLabourRate numeric(18,4) Null Default 0,
    BOnePrice numeric(18,4) Null Default 0,
    BeginDate datetime Null,
    EndDate datetime Null,
    TimeWage numeric(18,2) Null Default 0,
    OneWage numeric(18,2) Null Default 0,
    TotalWage numeric(18,2) Null Default 0,
    SCHBOrderNo varchar(30) Null,
    SCHBSerialNo int Null,
    RelatedOrder varchar(30) Null,
    RelatedSerialNo int Null,
    IsPay bit Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_GZJSJJOrderDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_GZJSJJOrderDetail_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Index IX_GZJSJJOrderDetail_Related On GZJSJJOrderDetail (RelatedOrder, RelatedSerialNo)
GO

Create Index IX_GZJSJJOrderDetail_Employee On GZJSJJOrderDetail (EmployeeNo)
GO

-- Attendance wage sheets: the counts and fines of each employee and period.
Create Table GZKQOrder (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    Memo varchar(255) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    Amount numeric(18,2) Null Default 0,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null
)
GO

-- OrderBill, SerialBill: the wage line that pays the line; IsPay 1 once paid.
Create Table GZKQOrderDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    EmployeeNo varchar(20) Null,
    StartDate datetime Null,
    OverDate datetime Null,
    LaterTime numeric(18,2) Null Default 0,
    AheadTime numeric(18,2) Null Default 0,
    leaveTime numeric(18,2) Null Default 0,
    Awaytime numeric(18,2) Null Default 0,
    LaterAmerce numeric(18,2) Null Default 0,
    AheadAmerce numeric(18,2) Null Default 0,
    LeaveAmerce numeric(18,2) Null Default 0,
    AwayAmerce numeric(18,2) Null Default 0,
    TotalAmount numeric(18,2) Null Default 0,
    IsPay bit Null Default 0,
    OrderBill varchar(30) Null,
    SerialBill int Null,
    Memo varchar(255) Null,
    Constraint PK_GZKQOrderDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_GZKQOrderDetail_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Index IX_GZKQOrderDetail_Bill On GZKQOrderDetail (OrderBill, SerialBill)
GO

Create Index IX_GZKQOrderDetail_Employee On GZKQOrderDetail (EmployeeNo)
GO

-- The employees and periods the attendance wage summary has summarised; the
-- dates are dates (no time), as the summary writes them.
Create Table KQtotal (
    EmployeeNo varchar(20) Not Null,
    StartDate datetime Not Null,
    OverDate datetime Not Null,
    Constraint PK_KQtotal Primary Key (EmployeeNo, StartDate, OverDate)
)
GO
