-- The shop floor: the dispatch of a process step to its workers, the work
-- they report, and the transfer of pieces into, between and out of the
-- steps. A step is a production order's process row, named by its
-- AutoOrderNo (SCOrderProcess).

-- A step's work given to workers (派工单), one line per worker.
-- CreatedBy: the transfer whose audit wrote it (empty: made by hand).
Create Table SCProcess (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    AutoOrderNo varchar(50) Null,
    TQuantity numeric(18,4) Null Default 0,
    OpQuantity numeric(18,4) Null Default 0,
    WorkQualifiedQty numeric(18,4) Null Default 0,
    WorkUnQualifiedQty numeric(18,4) Null Default 0,
    WorkScrapQty numeric(18,4) Null Default 0,
    Operator varchar(30) Null,
    LabourRate numeric(18,4) Null Default 0,
    OnePrice numeric(18,4) Null Default 0,
    CreatedBy varchar(30) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    RedFlag bit Null Default 0,
    HasRed bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null
)
GO

Create Table SCProcessDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    EmployeeNo varchar(20) Null,
    EmployeeCode varchar(30) Null,
    EmployeeName varchar(30) Null,
    Quantity numeric(18,4) Null Default 0,
    BeginDate datetime Null,
    EndDate datetime Null,
    SUnitQuantity numeric(18,4) Null Default 0,
    MUnitQuantity numeric(18,4) Null Default 0,
    UnitQuantity numeric(18,4) Null Default 0,
    BLabourRate numeric(18,4) Null Default 0,
    LabourRate numeric(18,4) Null Default 0,
    BOnePrice numeric(18,4) Null Default 0,
    OnePrice numeric(18,4) Null Default 0,
    BReadyTime numeric(18,4) Null Default 0,
    ReadyTime numeric(18,4) Null Default 0,
    BWorkTime numeric(18,4) Null Default 0,
    WorkTime numeric(18,4) Null Default 0,
    BMoveTime numeric(18,4) Null Default 0,
    MoveTime numeric(18,4) Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_SCProcessDetail Primary Key (OrderNo, SerialNo)
)
GO

-- What the workers of a dispatch made (工序汇报单), one line per worker;
-- WageFlag 1: a wage sheet was made from the line.
Create Table SCHB (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    ProcessOrderNo varchar(30) Null,
    AutoOrder varchar(50) Null,
    TQuantity numeric(18,4) Null Default 0,
    TQualifiedQty numeric(18,4) Null Default 0,
    TUnQualifiedQty numeric(18,4) Null Default 0,
    TScrapQty numeric(18,4) Null Default 0,
    TReadyTime numeric(18,4) Null Default 0,
    TWorkTime numeric(18,4) Null Default 0,
    TMoveTime numeric(18,4) Null Default 0,
    LabourRate numeric(18,4) Null Default 0,
    OnePrice numeric(18,4) Null Default 0,
    Operator varchar(30) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    RedFlag bit Null Default 0,
    HasRed bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null
)
GO

Create Table SCHBDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    EmployeeNo varchar(20) Null,
    EmployeeCode varchar(30) Null,
    EmployeeName varchar(30) Null,
    SUnitQuantity numeric(18,4) Null Default 0,
    MUnitQuantity numeric(18,4) Null Default 0,
    UnitQuantity numeric(18,4) Null Default 0,
    Quantity numeric(18,4) Null Default 0,
    QualifiedQty numeric(18,4) Null Default 0,
    UnQualifiedQty numeric(18,4) Null Default 0,
    ScrapQty numeric(18,4) Null Default 0,
    BeginDate datetime Null,
    EndDate datetime Null,
    RelatedOrder varchar(30) Null,
    RelatedSerialNo int Null,
    BLabourRate numeric(18,4) Null Default 0,
    LabourRate numeric(18,4) Null Default 0,
    BOnePrice numeric(18,4) Null Default 0,
    OnePrice numeric(18,4) Null Default 0,
    BReadyTime numeric(18,4) Null Default 0,
    ReadyTime numeric(18,4) Null Default 0,
    BWorkTime numeric(18,4) Null Default 0,
    WorkTime numeric(18,4) Null Default 0,
    BMoveTime numeric(18,4) Null Default 0,
    MoveTime numeric(18,4) Null Default 0,
    ProcessMemo varchar(255) Null,
    WageFlag bit Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_SCHBDetail Primary Key (OrderNo, SerialNo)
)
GO

-- Pieces moved (工序交接单): MoveType 1 into the first step (开工领料),
-- 2 from a step to the next (工序交接), 3 out of the last (报工交料).
-- CreatedBy: the work report whose audit wrote it (empty: made by hand).
Create Table SCMove (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    MoveType int Null,
    OutAutoOrderNo varchar(50) Null,
    InAutoOrderNo varchar(50) Null,
    SCOrderNo varchar(30) Null,
    GoodsNo varchar(20) Null,
    Quantity numeric(18,4) Null Default 0,
    LabourRate numeric(18,4) Null Default 0,
    OnePrice numeric(18,4) Null Default 0,
    InOpoperatorNo varchar(20) Null,
    OutOpoperatorNo varchar(20) Null,
    InDepartmentNo varchar(20) Null,
    OutDepartmentNo varchar(20) Null,
    CreatedBy varchar(30) Null,
    Operator varchar(30) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    RedFlag bit Null Default 0,
    HasRed bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null
)
GO
