-- The follow-up records of a client and the history of its operators.

Create Table KHContactMan (
    LinkManNo varchar(20) Not Null Primary Key,
    ClientNo varchar(20) Not Null,
    LinkManCode varchar(20) Null,
    LinkManName varchar(30) Null,
    Department varchar(50) Null,
    Sex varchar(4) Null,
    Duty varchar(30) Null,
    TelePhone varchar(30) Null,
    BirthDate datetime Null,
    MobilPhone varchar(30) Null,
    Email varchar(50) Null,
    QQ varchar(20) Null,
    MSN varchar(50) Null,
    Address varchar(100) Null,
    Memo varchar(255) Null,
    MainFlag bit Null Default 0,
    Constraint FK_KHContactMan_JBClient Foreign Key (ClientNo) References JBClient(ClientNo)
)
GO

Create Index IX_KHContactMan_ClientNo On KHContactMan(ClientNo)
GO

Create Table KHContact (
    ContactNo varchar(20) Not Null Primary Key,
    ClientNo varchar(20) Not Null,
    ContactDate datetime Null,
    CMeansNo varchar(20) Null,
    CKindNo varchar(20) Null,
    Content varchar(500) Null,
    BackMsg varchar(500) Null,
    NextDdate datetime Null,
    LinkManNo varchar(20) Null,
    Constraint FK_KHContact_JBClient Foreign Key (ClientNo) References JBClient(ClientNo),
    Constraint FK_KHContact_KHContactMeans Foreign Key (CMeansNo) References KHContactMeans(CMeansNo),
    Constraint FK_KHContact_KHContactKind Foreign Key (CKindNo) References KHContactKind(CKindNo),
    Constraint FK_KHContact_KHContactMan Foreign Key (LinkManNo) References KHContactMan(LinkManNo)
)
GO

Create Index IX_KHContact_ClientNo On KHContact(ClientNo)
GO

Create Table KHSaleChance (
    SaleChanceNo varchar(20) Not Null Primary Key,
    ClientNo varchar(20) Not Null,
    Theme varchar(100) Null,
    ChanceLevelNo varchar(20) Null,
    UserNo varchar(20) Null,
    LinkManNo varchar(20) Null,
    PreDate datetime Null,
    PreAmount numeric(18,2) Null Default 0,
    DiffAmount numeric(18,2) Null Default 0,
    CreateDate datetime Null,
    FinishFlag bit Null Default 0,
    Description varchar(500) Null,
    Constraint FK_KHSaleChance_JBClient Foreign Key (ClientNo) References JBClient(ClientNo),
    Constraint FK_KHSaleChance_KHBChanceLevel Foreign Key (ChanceLevelNo) References KHBChanceLevel(ChanceLevelNo),
    Constraint FK_KHSaleChance_KHContactMan Foreign Key (LinkManNo) References KHContactMan(LinkManNo)
)
GO

Create Index IX_KHSaleChance_ClientNo On KHSaleChance(ClientNo)
GO

-- The goods of an opportunity, one line per goods.
Create Table KHSaleChanceDetail (
    SaleChanceNo varchar(20) Not Null,
    GoodsNo varchar(20) Not Null,
    CPrice numeric(18,4) Null Default 0,
    Quantity numeric(18,3) Null Default 0,
    CAmount numeric(18,2) Null Default 0,
    WePrice numeric(18,4) Null Default 0,
    WeAmount numeric(18,2) Null Default 0,
    ClientPrice numeric(18,4) Null Default 0,
    ClientAmount numeric(18,2) Null Default 0,
    DiffAmount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_KHSaleChanceDetail Primary Key (SaleChanceNo, GoodsNo),
    Constraint FK_KHSaleChanceDetail_KHSaleChance Foreign Key (SaleChanceNo) References KHSaleChance(SaleChanceNo),
    Constraint FK_KHSaleChanceDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

Create Table KHServer (
    KHSeverNo varchar(20) Not Null Primary Key,
    ClientNo varchar(20) Not Null,
    ServerDate datetime Null,
    LinkManNo varchar(20) Null,
    UserNo varchar(20) Null,
    ContactPhone varchar(30) Null,
    MobilePohne varchar(30) Null,
    ServerDays numeric(18,1) Null,
    ServerContent varchar(500) Null,
    Method varchar(500) Null,
    Constraint FK_KHServer_JBClient Foreign Key (ClientNo) References JBClient(ClientNo),
    Constraint FK_KHServer_KHContactMan Foreign Key (LinkManNo) References KHContactMan(LinkManNo)
)
GO

Create Index IX_KHServer_ClientNo On KHServer(ClientNo)
GO

Create Table KHInterview (
    InteviewNo varchar(20) Not Null Primary Key,
    ClientNo varchar(20) Not Null,
    InterviewDate datetime Null,
    UserNo varchar(20) Null,
    LinkManNo varchar(20) Null,
    InterViewTime varchar(20) Null,
    InterviewContent varchar(500) Null,
    BackMSG varchar(500) Null,
    InteviewTypeNo varchar(20) Null,
    Constraint FK_KHInterview_JBClient Foreign Key (ClientNo) References JBClient(ClientNo),
    Constraint FK_KHInterview_KHContactMan Foreign Key (LinkManNo) References KHContactMan(LinkManNo),
    Constraint FK_KHInterview_KHBInterviewType Foreign Key (InteviewTypeNo) References KHBInterviewType(InteviewTypeNo)
)
GO

Create Index IX_KHInterview_ClientNo On KHInterview(ClientNo)
GO

Create Table KHCompact (
    CompactNo varchar(20) Not Null Primary Key,
    ClientNo varchar(20) Not Null,
    EndorseDate datetime Null,
    UserNo varchar(20) Null,
    LinkManNo varchar(20) Null,
    ExcueDate datetime Null,
    EndDate datetime Null,
    CompactName varchar(100) Null,
    CompactContent varchar(1000) Null,
    Constraint FK_KHCompact_JBClient Foreign Key (ClientNo) References JBClient(ClientNo),
    Constraint FK_KHCompact_KHContactMan Foreign Key (LinkManNo) References KHContactMan(LinkManNo)
)
GO

Create Index IX_KHCompact_ClientNo On KHCompact(ClientNo)
GO

Create Table KHStop (
    StopNo varchar(20) Not Null Primary Key,
    ClientNo varchar(20) Not Null,
    StopDate datetime Null,
    Reasons varchar(500) Null,
    Constraint FK_KHStop_JBClient Foreign Key (ClientNo) References JBClient(ClientNo)
)
GO

Create Index IX_KHStop_ClientNo On KHStop(ClientNo)
GO

-- Who handed a client to whom: a row per client and target operator.
Create Table KHOPChange (
    KHOPChangeNo varchar(20) Not Null Primary Key,
    ChangeDate datetime Null,
    ClientNo varchar(20) Not Null,
    OldOpName varchar(30) Null,
    NewOpName varchar(30) Null,
    Reasons varchar(500) Null,
    ChangeType varchar(10) Null,
    Constraint FK_KHOPChange_JBClient Foreign Key (ClientNo) References JBClient(ClientNo)
)
GO

Create Index IX_KHOPChange_ClientNo On KHOPChange(ClientNo)
GO

-- The CRM code tables keep their codes and names unique, so a second code
-- or name is refused by the database and its editor says so.
Create Unique Index UX_KHBSourece_Code On KHBSourece(KHSoureceCode)
GO
Create Unique Index UX_KHBSourece_Name On KHBSourece(KHSoureceName)
GO
Create Unique Index UX_KHBStatus_Code On KHBStatus(KHStatusCode)
GO
Create Unique Index UX_KHBStatus_Name On KHBStatus(KHStatusNAme)
GO
Create Unique Index UX_KHBClientKind_Name On KHBClientKind(ClientKindName)
GO
Create Unique Index UX_KHBIndustry_Name On KHBIndustry(IndustryName)
GO
Create Unique Index UX_KHBCreditLevel_Name On KHBCreditLevel(CreaditNAme)
GO
Create Unique Index UX_KHContactMeans_Name On KHContactMeans(CMeansName)
GO
Create Unique Index UX_KHContactKind_Name On KHContactKind(CKindNAme)
GO
Create Unique Index UX_KHBChanceLevel_Name On KHBChanceLevel(ChanceLeveName)
GO
Create Unique Index UX_KHBInterviewType_Name On KHBInterviewType(InteviewTypeName)
GO
