-- Bills of materials: the components and the routing of a finished goods.

Create Table JBBOM (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    GoodsNo varchar(20) Not Null,
    VersionNo varchar(20) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    Constraint FK_JBBOM_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

Create Table JBBOMGoods (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    FGoodsNo varchar(20) Null,
    GoodsNo varchar(20) Not Null,
    Quantity numeric(18,4) Null Default 0,
    LoseRate numeric(18,2) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    CVersionNo varchar(20) Null,
    Memo varchar(255) Null,
    Constraint PK_JBBOMGoods Primary Key (OrderNo, SerialNo),
    Constraint FK_JBBOMGoods_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

Create Table JBBOMProcess (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    FGoodsNo varchar(20) Null,
    PrcessSerial int Null,
    ProcessNo varchar(20) Not Null,
    WCenterNo varchar(20) Null,
    LabourRate numeric(18,4) Null Default 0,
    OnePrice numeric(18,4) Null Default 0,
    ReadyTime numeric(18,4) Null Default 0,
    WorkTime numeric(18,4) Null Default 0,
    MoveTime numeric(18,4) Null Default 0,
    PMachine varchar(50) Null,
    PPerson varchar(50) Null,
    Memo varchar(255) Null,
    Constraint PK_JBBOMProcess Primary Key (OrderNo, SerialNo),
    Constraint FK_JBBOMProcess_JBProcess Foreign Key (ProcessNo) References JBProcess(ProcessNo)
)
GO

-- The explosion walks from a parent to its components, the cycle test from
-- a component to the parents it is used in.
Create Index IX_JBBOMGoods_FGoodsNo On JBBOMGoods (FGoodsNo)
GO
Create Index IX_JBBOMGoods_GoodsNo On JBBOMGoods (GoodsNo)
GO
Create Index IX_JBBOM_GoodsNo On JBBOM (GoodsNo)
GO
