-- Base data: categories, stores, partners, employees, finance codes,
-- work centres and processes, and the client-relationship code tables.
-- Category tables carry ParentNo ('0' at the top) and the id path AutoCode.
-- Records used by documents are protected by the foreign keys of the
-- document tables: a delete of a used record is refused.

Create Table JBGoodsType (
    GoodsTypeNo varchar(20) Not Null Primary Key,
    GoodsTypeCode varchar(20) Null,
    GoodsTypeName varchar(50) Not Null,
    ParentNo varchar(20) Not Null Default '0',
    AutoCode varchar(100) Null
)
GO

Create Table JBBrand (
    BrandNo varchar(20) Not Null Primary Key,
    BrandCode varchar(20) Null,
    BrandName varchar(50) Not Null,
    ProduceArea varchar(50) Null,
    ProducerName varchar(100) Null,
    LegName varchar(30) Null,
    Email varchar(50) Null,
    Telephone varchar(30) Null,
    Fax varchar(30) Null,
    Url varchar(100) Null,
    StopFlag bit Null Default 0,
    Memo varchar(255) Null,
    DownLogNo int Null
)
GO

Create Table JBDepartMent (
    DepartmentNo varchar(20) Not Null Primary Key,
    DepartmentCode varchar(20) Null,
    DepartmentName varchar(50) Not Null,
    ParentNo varchar(20) Not Null Default '0',
    AutoCode varchar(100) Null
)
GO

Create Table JBEmployee (
    EmployeeNo varchar(20) Not Null Primary Key,
    EmployeeCode varchar(20) Null,
    EmployeeName varchar(30) Not Null,
    DepartmentNo varchar(20) Null,
    Age int Null,
    Sex varchar(4) Null,
    Diploma varchar(20) Null,
    BirthDay datetime Null,
    JoinDate datetime Null,
    Telephoe varchar(30) Null,
    Fax varchar(30) Null,
    IdCard varchar(30) Null,
    Email varchar(50) Null,
    MobilePhone varchar(30) Null,
    Duty varchar(30) Null,
    Address varchar(100) Null,
    Wage numeric(18,2) Null Default 0,
    TSRate numeric(18,2) Null Default 0,
    CountermanFlag bit Null Default 0,
    StopFlag bit Null Default 0,
    IsKq bit Null Default 0,
    QTEmployeeFlag bit Null Default 0,
    ShopNo varchar(20) Null,
    ShopTemNo varchar(20) Null,
    Memo varchar(255) Null,
    DownLogNo int Null,
    Constraint FK_JBEmployee_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo)
)
GO

Create Table JBStore (
    StoreNo varchar(20) Not Null Primary Key,
    StoreCode varchar(20) Not Null,
    StoreName varchar(50) Not Null,
    Place varchar(100) Null,
    LAndHeight varchar(30) Null,
    MrpFlag bit Null Default 0,
    EmployeeNo varchar(20) Null,
    StopFlag bit Null Default 0,
    Memo varchar(255) Null,
    DownLogNo int Null,
    Constraint FK_JBStore_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Table JBSupplierType (
    SupplierTypeNo varchar(20) Not Null Primary Key,
    SupplierTypeCode varchar(20) Null,
    SupplierTypeName varchar(50) Not Null,
    ParentNo varchar(20) Not Null Default '0',
    AutoCode varchar(100) Null
)
GO

Create Table JBSupplier (
    SupplierNo varchar(20) Not Null Primary Key,
    SupplierCode varchar(20) Not Null,
    SupplierName varchar(100) Not Null,
    SupplierTypeNo varchar(20) Null,
    EmployeeNo varchar(20) Null,
    TelePhone varchar(30) Null,
    Fax varchar(30) Null,
    LinkMan varchar(30) Null,
    MobilePhone varchar(30) Null,
    PostNo varchar(10) Null,
    Email varchar(50) Null,
    Address varchar(100) Null,
    SendAddress varchar(100) Null,
    Url varchar(100) Null,
    PDayMax int Null Default 0,
    PAmountMax numeric(18,2) Null Default 0,
    PriceLevel smallint Null Default 0,
    AccounType smallint Null Default 0,
    BankNo varchar(50) Null,
    BankAccount varchar(50) Null,
    PreAmount numeric(18,2) Null Default 0,
    NeedPay numeric(18,2) Null Default 0,
    AdvanceAmount numeric(18,2) Null Default 0,
    BuyAmount numeric(18,2) Null Default 0,
    SplusAmount numeric(18,2) Null Default 0,
    BuyCount int Null Default 0,
    StopFlag bit Null Default 0,
    Memo varchar(255) Null,
    DownLogNo int Null,
    Constraint FK_JBSupplier_JBSupplierType Foreign Key (SupplierTypeNo) References JBSupplierType(SupplierTypeNo),
    Constraint FK_JBSupplier_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

Create Table JBClientType (
    TypeNo varchar(20) Not Null Primary Key,
    TypeCode varchar(20) Null,
    TypeName varchar(50) Not Null,
    ParentNo varchar(20) Not Null Default '0',
    AutoCode varchar(100) Null
)
GO

Create Table JBClientLevel (
    ClientLevelNo varchar(20) Not Null Primary Key,
    LevelCode varchar(20) Null,
    LevelName varchar(50) Not Null,
    Memo varchar(255) Null,
    DownLogNo int Null
)
GO

Create Table KHBSourece (
    KHSoureceNo varchar(20) Not Null Primary Key,
    KHSoureceCode varchar(20) Null,
    KHSoureceName varchar(50) Not Null,
    Memo varchar(255) Null
)
GO

Create Table KHBStatus (
    KHStatusNo varchar(20) Not Null Primary Key,
    KHStatusCode varchar(20) Null,
    KHStatusNAme varchar(50) Not Null,
    Memo varchar(255) Null
)
GO

Create Table KHBClientKind (
    ClientKindNo varchar(20) Not Null Primary Key,
    ClientKindName varchar(50) Not Null,
    Memo varchar(255) Null
)
GO

Create Table KHBIndustry (
    IndustryNo varchar(20) Not Null Primary Key,
    IndustryName varchar(50) Not Null,
    Memo varchar(255) Null
)
GO

Create Table KHBCreditLevel (
    CreditNo varchar(20) Not Null Primary Key,
    CreaditNAme varchar(50) Not Null,
    Memo varchar(255) Null
)
GO

Create Table KHContactMeans (
    CMeansNo varchar(20) Not Null Primary Key,
    CMeansName varchar(50) Not Null,
    Memo varchar(255) Null
)
GO

Create Table KHContactKind (
    CKindNo varchar(20) Not Null Primary Key,
    CKindNAme varchar(50) Not Null,
    Memo varchar(255) Null
)
GO

Create Table KHBChanceLevel (
    ChanceLevelNo varchar(20) Not Null Primary Key,
    ChanceLeveName varchar(50) Not Null,
    Memo varchar(255) Null
)
GO

Create Table KHBInterviewType (
    InteviewTypeNo varchar(20) Not Null Primary Key,
    InteviewTypeName varchar(50) Not Null,
    Memo varchar(255) Null
)
GO

Create Table JBClient (
    ClientNo varchar(20) Not Null Primary Key,
    ClientCode varchar(20) Not Null,
    ClientName varchar(100) Not Null,
    TypeNo varchar(20) Null,
    EmployeeNo varchar(20) Null,
    TelePhone varchar(30) Null,
    Fax varchar(30) Null,
    LinkMan varchar(30) Null,
    MobilePhone varchar(30) Null,
    PostNo varchar(10) Null,
    Email varchar(50) Null,
    Address varchar(100) Null,
    SendAddress varchar(100) Null,
    Url varchar(100) Null,
    LegMan varchar(30) Null,
    ClientLevelNo varchar(20) Null,
    SDayMax int Null Default 0,
    SAmountMax numeric(18,2) Null Default 0,
    PriceLevel smallint Null Default 0,
    AccounType smallint Null Default 0,
    BankNo varchar(50) Null,
    BankAccount varchar(50) Null,
    PreAmount numeric(18,2) Null Default 0,
    NeedRecive numeric(18,2) Null Default 0,
    AdvanceAmount numeric(18,2) Null Default 0,
    SaleAmount numeric(18,2) Null Default 0,
    SplusAmount numeric(18,2) Null Default 0,
    SaleCount int Null Default 0,
    KHSoureceNo varchar(20) Null,
    KHStatusNo varchar(20) Null,
    CreditNo varchar(20) Null,
    ClientKindNo varchar(20) Null,
    IndustryNo varchar(20) Null,
    Demand varchar(255) Null,
    InDate datetime Null,
    OperatorRight varchar(255) Null,
    StopFlag bit Null Default 0,
    NewFlag bit Null Default 0,
    Memo varchar(255) Null,
    DownLogNo int Null,
    Constraint FK_JBClient_JBClientType Foreign Key (TypeNo) References JBClientType(TypeNo),
    Constraint FK_JBClient_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo),
    Constraint FK_JBClient_JBClientLevel Foreign Key (ClientLevelNo) References JBClientLevel(ClientLevelNo),
    Constraint FK_JBClient_KHBSourece Foreign Key (KHSoureceNo) References KHBSourece(KHSoureceNo),
    Constraint FK_JBClient_KHBStatus Foreign Key (KHStatusNo) References KHBStatus(KHStatusNo),
    Constraint FK_JBClient_KHBCreditLevel Foreign Key (CreditNo) References KHBCreditLevel(CreditNo),
    Constraint FK_JBClient_KHBClientKind Foreign Key (ClientKindNo) References KHBClientKind(ClientKindNo),
    Constraint FK_JBClient_KHBIndustry Foreign Key (IndustryNo) References KHBIndustry(IndustryNo)
)
GO

-- Account titles (a category tree).
Create Table JBAccountObj (
    TypeNo varchar(20) Not Null Primary Key,
    TypeCode varchar(20) Null,
    TypeName varchar(50) Not Null,
    ParentNo varchar(20) Not Null Default '0',
    AutoCode varchar(100) Null,
    SysFlag bit Null Default 0,
    Memo varchar(255) Null
)
GO

-- Settlement methods and accounts; Amount is the running balance.
Create Table JBAccountDetail (
    AccSubjectNo varchar(20) Not Null Primary Key,
    AccSubjectCode varchar(20) Null,
    AccSubjectName varchar(50) Not Null,
    TypeNo varchar(20) Null,
    BankNo varchar(50) Null,
    BeginAmount numeric(18,2) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    SysFlag bit Null Default 0,
    StopFlag bit Null Default 0,
    Memo varchar(255) Null,
    DownLogNo int Null
)
GO

Create Table JBBank (
    BankNo varchar(20) Not Null Primary Key,
    BankName varchar(50) Null,
    BankAccount varchar(50) Null,
    BeginAmount numeric(18,2) Null Default 0,
    NowAmount numeric(18,2) Null Default 0,
    Memo varchar(255) Null
)
GO

Create Table JBExpenseType (
    TypeNo varchar(20) Not Null Primary Key,
    TypeCode varchar(20) Null,
    TypeName varchar(50) Not Null,
    ParentNo varchar(20) Not Null Default '0',
    AutoCode varchar(100) Null
)
GO

Create Table JBExpense (
    ExpenseNo varchar(20) Not Null Primary Key,
    ExpenseCode varchar(20) Null,
    ExpenseName varchar(50) Not Null,
    TypeNo varchar(20) Null,
    CostType smallint Null Default 0,
    StopFlag bit Null Default 0,
    Memo varchar(255) Null,
    DownLogNo int Null,
    Constraint FK_JBExpense_JBExpenseType Foreign Key (TypeNo) References JBExpenseType(TypeNo)
)
GO

-- Kinds of other stock receipts and issues: InOutFlag 0 in, 1 out.
Create Table JBSTInOutType (
    STInOutTypeNo int Not Null Primary Key,
    Name varchar(50) Not Null,
    InOutFlag smallint Not Null Default 0,
    SysFlag bit Null Default 0
)
GO

Create Table JBWCenter (
    WCenterNo varchar(20) Not Null Primary Key,
    WCenterCode varchar(20) Null,
    WCenterName varchar(50) Not Null,
    WorkerNum int Null Default 0,
    MachineNum int Null Default 0,
    WPowver varchar(50) Null,
    StopFlag bit Null Default 0,
    Memo varchar(255) Null,
    DownLogNo int Null
)
GO

Create Table JBProcess (
    ProcessNo varchar(20) Not Null Primary Key,
    ProcessCode varchar(20) Null,
    ProcessName varchar(50) Not Null,
    LabourRate numeric(18,4) Null Default 0,
    ReadyTime numeric(18,4) Null Default 0,
    WorkTime numeric(18,4) Null Default 0,
    MoveTime numeric(18,4) Null Default 0,
    WCenterNo varchar(20) Null,
    EmployeeNo varchar(20) Null,
    StopFlag bit Null Default 0,
    Memo varchar(255) Null,
    DownLogNo int Null,
    Constraint FK_JBProcess_JBWCenter Foreign Key (WCenterNo) References JBWCenter(WCenterNo),
    Constraint FK_JBProcess_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

-- Lookups find a record by its code or name as typed; pickers list
-- them in that order.
Create Index IX_JBEmployee_EmployeeCode On JBEmployee (EmployeeCode)
GO
Create Index IX_JBEmployee_EmployeeName On JBEmployee (EmployeeName)
GO
Create Index IX_JBSupplier_SupplierCode On JBSupplier (SupplierCode)
GO
Create Index IX_JBSupplier_SupplierName On JBSupplier (SupplierName)
GO
Create Index IX_JBClient_ClientCode On JBClient (ClientCode)
GO
Create Index IX_JBClient_ClientName On JBClient (ClientName)
GO
