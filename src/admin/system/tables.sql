-- System tables of an account: version history, SQL templates and their grid
-- columns, modules and rights, print templates, filter fields, the table list,
-- document numbering, operators, the own company and the user log.
-- Rows of these tables ship with the account (see the rows files beside this one).

Create Table XTUpgrade (
    UpgradeID int Not Null Primary Key,
    CurrVersion numeric(18,2) Not Null,
    UpgradeDate datetime Null,
    Description text Null,
    TableSQL text Null,
    ProceViewSQL text Null
)
GO

Create Table XTModuleGroup (
    GroupNo varchar(20) Not Null Primary Key,
    GropName varchar(50) Not Null,
    ParentNo varchar(20) Not Null Default '0',
    AutoCode varchar(100) Not Null,
    VisableFlag bit Null Default 0
)
GO

Create Table XTModule (
    ModuleId varchar(20) Not Null Primary Key,
    ModuleNo varchar(50) Not Null,
    ModuleName varchar(50) Null,
    MenuName varchar(50) Null,
    GroupNo varchar(20) Null,
    SerialNo int Null,
    IsMain bit Null Default 0,
    IsLeft varchar(1) Null Default '0',
    IsNotVisable varchar(1) Null Default '0',
    Constraint FK_XTModule_XTModuleGroup Foreign Key (GroupNo) References XTModuleGroup(GroupNo)
)
GO

Create Table XTSysRight (
    RightTypeNo varchar(20) Not Null Primary Key,
    AsRightName varchar(30) Not Null,
    RightTypeName varchar(50) Not Null,
    SysFlag bit Not Null Default 0
)
GO

-- The right types a module group offers in the rights editor.
Create Table XTGroupRight (
    GroupNo varchar(20) Not Null,
    RightTypeNo varchar(20) Not Null,
    Constraint PK_XTGroupRight Primary Key (GroupNo, RightTypeNo),
    Constraint FK_XTGroupRight_XTModuleGroup Foreign Key (GroupNo) References XTModuleGroup(GroupNo),
    Constraint FK_XTGroupRight_XTSysRight Foreign Key (RightTypeNo) References XTSysRight(RightTypeNo)
)
GO

Create Table XTSqlData (
    DataNo varchar(50) Not Null Primary Key,
    Name varchar(100) Null,
    DataType varchar(20) Not Null,
    DataSql text Null,
    ClientUseFlag bit Null Default 0,
    ModuleId varchar(20) Null,
    StopFlag bit Null Default 0
)
GO

Create Table XTSqlField (
    DataNo varchar(50) Not Null,
    SerialNo int Not Null,
    SqFieldName varchar(50) Not Null,
    SqCFieldName varchar(50) Null,
    FieldWidth int Null Default 90,
    ReadFlag bit Null Default 1,
    VisibleFlag bit Null Default 1,
    FixFlag bit Null Default 0,
    KeyFlag bit Null Default 0,
    CClientName varchar(50) Null,
    ClientWidth int Null Default 90,
    ClientVisibleFlag bit Null Default 1,
    Constraint PK_XTSqlField Primary Key (DataNo, SerialNo),
    Constraint FK_XTSqlField_XTSqlData Foreign Key (DataNo) References XTSqlData(DataNo)
)
GO

-- Print templates: the layout bytes of the report engine per module.
Create Table XTReport (
    ReportNo int Identity(1,1) Not Null Primary Key,
    ModuleNo varchar(50) Not Null,
    ReportName varchar(100) Not Null,
    Report image Null,
    IsDefault bit Null Default 0
)
GO

-- Fields a module's advanced filter dialog offers.
Create Table XTFCondition (
    FilterID varchar(20) Not Null Primary Key,
    ModuleNo varchar(50) Not Null,
    FieldsName varchar(100) Not Null,
    CFieldName varchar(50) Not Null,
    DataType int Not Null,
    TypeValue int Null,
    DemandFlag bit Null Default 0
)
GO

-- The shape of a filter row; the rows themselves live in the client's memory.
Create Table XTFilterTemp (
    FilterTempID int Identity(1,1) Not Null Primary Key,
    AndOr varchar(10) Null,
    FieldsName varchar(100) Null,
    CFieldName varchar(50) Null,
    DataType int Null,
    TypeValue int Null,
    Operator varchar(20) Null,
    CValue varchar(255) Null,
    CValue1 varchar(255) Null,
    CValue2 varchar(255) Null
)
GO

Create Table XTSetField (
    SetFieldID int Identity(1,1) Not Null Primary Key,
    ModuleNo varchar(50) Null,
    FieldName varchar(50) Null,
    SetValue varchar(255) Null
)
GO

-- Every table of the account with its deletion level: parents stand on lower
-- levels than the tables that refer to them.
Create Table XTTables (
    TableNo int Not Null Primary Key,
    TableName varchar(30) Not Null,
    CTableName varchar(50) Null,
    TLevel smallint Not Null,
    TType smallint Not Null Default 0,
    SysDefault smallint Not Null Default 0,
    Memo varchar(50) Null,
    Constraint UQ_XTTables_TableName Unique (TableName)
)
GO

-- Simple-query fields of user-defined reports.
Create Table XTJDQry (
    QryId varchar(20) Not Null Primary Key,
    ModuleId varchar(20) Null,
    FileName varchar(50) Null,
    tag int Null,
    HelpContext int Null,
    Helpkeyword varchar(50) Null,
    btFlag bit Null Default 0,
    btHelpContext int Null,
    DateFlag bit Null Default 0,
    dtMemo varchar(20) Null,
    StopFlag bit Null Default 0
)
GO

-- Document numbering, one row per document type.
Create Table JBBill (
    BillName varchar(30) Not Null Primary Key,
    Memo varchar(50) Null,
    PreNo varchar(10) Null,
    OrderNo int Null Default 0,
    BillLine int Null Default 0,
    BillDate datetime Null,
    BillCount int Null
)
GO

-- Operators. The password is compared as typed; an operator without one has ''.
Create Table JBUser (
    UserNo varchar(20) Not Null Primary Key,
    UserCode varchar(20) Not Null,
    UserName varchar(30) Not Null,
    Password varchar(30) Null Default '',
    StopFlag bit Null Default 0,
    SystemFlag bit Null Default 0,
    Memo varchar(100) Null,
    DownLogNo int Null,
    Constraint UQ_JBUser_UserCode Unique (UserCode),
    Constraint UQ_JBUser_UserName Unique (UserName)
)
GO

Create Table XTOPRight (
    UserNo varchar(20) Not Null,
    ModuleID varchar(20) Not Null,
    RightTypeNo varchar(20) Not Null,
    Constraint PK_XTOPRight Primary Key (UserNo, ModuleID, RightTypeNo),
    Constraint FK_XTOPRight_JBUser Foreign Key (UserNo) References JBUser(UserNo)
)
GO

Create Table XTUserLog (
    LogID int Identity(1,1) Not Null Primary Key,
    UserNo varchar(30) Null,
    ActionDate datetime Null,
    Computer varchar(30) Null,
    ActionContent varchar(255) Null
)
GO

-- The own company; its code is the account's organisation mark.
Create Table JBOrgan (
    OrganNO varchar(20) Not Null Primary Key,
    OrganCode varchar(20) Null,
    OrganName varchar(100) Null,
    Address varchar(100) Null,
    Telephone varchar(30) Null,
    Fax varchar(30) Null,
    Email varchar(50) Null,
    Url varchar(100) Null,
    LegMan varchar(30) Null,
    Memo varchar(255) Null
)
GO
