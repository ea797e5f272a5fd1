-- Office tools (notices, memos, OA messages) and the one-row settings tables.

Create Table FZAffiche (
    AfficheNo varchar(20) Not Null Primary Key,
    AfficheDate datetime Null,
    AfficheMan varchar(30) Null,
    AfficheSubject varchar(100) Not Null,
    AfficheContent text Not Null,
    DownLogNo int Null
)
GO

Create Table FZMemory (
    FZMemoryNo varchar(20) Not Null Primary Key,
    Operator varchar(30) Null,
    MemoryDate datetime Null,
    ExcutDate datetime Not Null,
    MemoryContent text Null,
    ExcuteFlag bit Null Default 0,
    DownLogNo int Null
)
GO

-- One row per message and receiver; sender and receiver are JBUser.UserNo.
Create Table FZOAInfo (
    OAID int Identity(1,1) Not Null Primary Key,
    SendOperaterID varchar(20) Not Null,
    ReceiveOperaterID varchar(20) Not Null,
    SendTime datetime Null,
    SendSubject varchar(100) Null,
    SendMsg text Null,
    Flag bit Null Default 0,
    ReceiveTime datetime Null,
    Constraint FK_FZOAInfo_Sender Foreign Key (SendOperaterID) References JBUser(UserNo),
    Constraint FK_FZOAInfo_Receiver Foreign Key (ReceiveOperaterID) References JBUser(UserNo)
)
GO

-- Production options: the fourteen switches come first, in the order the
-- client copies them; then the MRP switches.
Create Table SCMrpSys (
    OverTakeQty bit Null Default 0,
    OverSCOrderQty bit Null Default 0,
    BGInStore bit Null Default 0,
    HGInStore bit Null Default 0,
    ZJHGInStore bit Null Default 0,
    PGOverScQty bit Null Default 0,
    PGOverRecQty bit Null Default 0,
    HBOverPGQty bit Null Default 0,
    HBOverRecQty bit Null Default 0,
    NoSCMove bit Null Default 0,
    YJCreatePG bit Null Default 0,
    WGCreateInStore bit Null Default 0,
    PGCreateHB bit Null Default 0,
    HBCreateYJ bit Null Default 0,
    RefSaleOrder bit Null Default 0,
    RefPlanOrder bit Null Default 0,
    ChkCurrStock bit Null Default 0,
    ChkSafeStock bit Null Default 0,
    ChkBuyOrder bit Null Default 0,
    ChkSaleORder bit Null Default 0,
    ChkWWOrder bit Null Default 0,
    ChkSCOrder bit Null Default 0,
    ChkOtherInOut bit Null Default 0,
    ChkLoseRate bit Null Default 0,
    ChkXSCheck bit Null Default 0,
    ChkJHCheck bit Null Default 0,
    ChkWWMaterial bit Null Default 0,
    ChkWWCheck bit Null Default 0,
    ChkSCCheck bit Null Default 0,
    SysID int Not Null Primary Key
)
GO

-- Attendance parameters, one row.
Create Table JBHRSysSet (
    OnDutyTime datetime Null,
    OffDutyTime datetime Null,
    LateOnDuty int Null Default 0,
    BeforeOffDuty int Null Default 0,
    AbsentAfter datetime Null,
    AbsentBefore datetime Null,
    LaterAmerce numeric(18,2) Null Default 0,
    AheadAmerce numeric(18,2) Null Default 0,
    AwayAmerce numeric(18,2) Null Default 0,
    LeaveAmerce numeric(18,2) Null Default 0,
    SysID int Not Null Primary Key
)
GO

-- Costing parameters, one row.
Create Table CBSysSet (
    JJCLAllot smallint Null Default 0,
    RGAllot smallint Null Default 0,
    ZZAllot smallint Null Default 0,
    OnProductCost smallint Null Default 0,
    AllotRate numeric(18,2) Null Default 0,
    NoSCTakeAllot bit Null Default 0,
    SysID int Not Null Primary Key
)
GO

-- The navigation's work space lists the notices of a date range every second.
Create Index IX_FZAffiche_AfficheDate On FZAffiche (AfficheDate)
GO
