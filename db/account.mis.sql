-- The account registry of the server: one row per account database.
-- Run on a connection to MSDB when MSDB.dbo.AccountInfo does not exist yet.
-- A new row reads as "no options set": false, 0 or empty.

Create Table MSDB.dbo.AccountInfo (
    AccountNo int Not Null Primary Key,
    AccountName varchar(50) Not Null,
    DBName varchar(50) Not Null,
    SqlPath varchar(255) Null,
    VersionFlag int Null,
    PosFlag bit Not Null Default 0,
    HideFlag bit Null Default 0,
    OrgDptNo varchar(20) Null Default '',
    StorageCountType int Not Null Default 0,
    GetBillType int Not Null Default 0,
    OrderNoLength int Not Null Default 0,
    MinusStorage bit Not Null Default 0,
    UnderCostSale bit Not Null Default 0,
    PrintPrivew bit Not Null Default 0,
    USeOA bit Not Null Default 0,
    DayAlarm bit Not Null Default 0,
    BirthAlarm bit Not Null Default 0,
    AlarmBeforeDay int Not Null Default 0,
    SGetPriceType int Not Null Default 0,
    BuyPriceType int Not Null Default 0,
    CPriceX numeric(18,4) Not Null Default 0,
    CPriceY numeric(18,4) Not Null Default 0,
    Constraint UQ_AccountInfo_AccountName Unique (AccountName),
    Constraint UQ_AccountInfo_DBName Unique (DBName)
)
GO
