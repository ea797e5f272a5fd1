-- Goods: the goods record with its components and extra barcodes. Records
-- used by documents are protected by the foreign keys of the document
-- tables: a delete of a used goods is refused.

Create Table JBGoods (
    GoodsNo varchar(20) Not Null Primary Key,
    GoodsCode varchar(30) Not Null,
    GoodsName varchar(100) Not Null,
    GoodsTypeNo varchar(20) Null,
    BrandNo varchar(20) Null,
    BarCode varchar(30) Null,
    Model varchar(100) Null,
    ProduceArea varchar(50) Null,
    ProduceName varchar(100) Null,
    Clolor varchar(30) Null,
    Weight varchar(30) Null,
    BaseUnit varchar(10) Null,
    SmallUnit varchar(10) Null,
    SmallUnitQty numeric(18,4) Null Default 0,
    BigUnit varchar(10) Null,
    BigUnitQty numeric(18,4) Null Default 0,
    Memo varchar(255) Null,
    BRefPrice numeric(18,4) Null Default 0,
    SRefPrice numeric(18,4) Null Default 0,
    IsBuy bit Null Default 0,
    IsSelfWork bit Null Default 0,
    IsOutWork bit Null Default 0,
    MaxBPrice numeric(18,4) Null Default 0,
    MinSPrice numeric(18,4) Null Default 0,
    BPriceLevel1 numeric(18,4) Null Default 0,
    BPriceLevel2 numeric(18,4) Null Default 0,
    BPriceLevel3 numeric(18,4) Null Default 0,
    BPriceLevel4 numeric(18,4) Null Default 0,
    SPriceLevel1 numeric(18,4) Null Default 0,
    SPriceLevel2 numeric(18,4) Null Default 0,
    SPriceLevel3 numeric(18,4) Null Default 0,
    SPriceLevel4 numeric(18,4) Null Default 0,
    CostPrice numeric(18,4) Null Default 0,
    MemberPrice numeric(18,4) Null Default 0,
    LastBuyPrice numeric(18,4) Null Default 0,
    LastBuyDate datetime Null,
    SBeginDate datetime Null,
    SEndDate datetime Null,
    SalesQty numeric(18,4) Null Default 0,
    SalesPrice numeric(18,4) Null Default 0,
    FinishSaleQty numeric(18,4) Null Default 0,
    SalesType smallint Null,
    MaxStorage numeric(18,4) Null Default 0,
    MinStorage numeric(18,4) Null Default 0,
    Picture image Null,
    ValiDay int Null Default 0,
    SUBRefPrice numeric(18,4) Null Default 0,
    SUSRefPrice numeric(18,4) Null Default 0,
    BUBRefPrice numeric(18,4) Null Default 0,
    BUSRefPrice numeric(18,4) Null Default 0,
    SUMemberPrice numeric(18,4) Null Default 0,
    BMemberPrice numeric(18,4) Null Default 0,
    SCLateDate int Null Default 0,
    CGLateDate int Null Default 0,
    WWLateDate int Null Default 0,
    CGQtyCheck smallint Null Default 0,
    XSQtyCheck smallint Null Default 0,
    SCQtyCheck smallint Null Default 0,
    WWQtyCheck smallint Null Default 0,
    KCQtyCheck smallint Null Default 0,
    CGYSRate numeric(18,2) Null Default 0,
    CGJSRate numeric(18,2) Null Default 0,
    XSYSRate numeric(18,2) Null Default 0,
    XSJSRate numeric(18,2) Null Default 0,
    SCYSRate numeric(18,2) Null Default 0,
    SCJSRate numeric(18,2) Null Default 0,
    WWYSRate numeric(18,2) Null Default 0,
    WWJSRate numeric(18,2) Null Default 0,
    KCYSRate numeric(18,2) Null Default 0,
    KCJSRate numeric(18,2) Null Default 0,
    StopFlag bit Null Default 0,
    NewFlag bit Null Default 0,
    StoreFlag bit Null Default 0,
    DiscountFlag bit Null Default 0,
    CombineFlag bit Null Default 0,
    IsLotLotNo bit Null Default 0,
    SysFlag bit Null Default 0,
    DownLogNo int Null,
    Constraint UQ_JBGoods_GoodsCode Unique (GoodsCode),
    Constraint FK_JBGoods_JBGoodsType Foreign Key (GoodsTypeNo) References JBGoodsType(GoodsTypeNo),
    Constraint FK_JBGoods_JBBrand Foreign Key (BrandNo) References JBBrand(BrandNo)
)
GO

Create Table JBGoodsCombine (
    GoodsNo varchar(20) Not Null,
    CGoodsNo varchar(20) Not Null,
    Quantity numeric(18,4) Null Default 0,
    LoseRate numeric(18,2) Null Default 0,
    Constraint PK_JBGoodsCombine Primary Key (GoodsNo, CGoodsNo),
    Constraint FK_JBGoodsCombine_Goods Foreign Key (GoodsNo) References JBGoods(GoodsNo),
    Constraint FK_JBGoodsCombine_Component Foreign Key (CGoodsNo) References JBGoods(GoodsNo)
)
GO

Create Table JBGoodsBarCode (
    GoodsNo varchar(20) Not Null,
    BarCode varchar(30) Not Null,
    UnitType smallint Null Default 0,
    Constraint PK_JBGoodsBarCode Primary Key (GoodsNo, BarCode),
    Constraint FK_JBGoodsBarCode_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- Lookups find a goods by its code, name or barcode as typed; pickers list
-- them in that order.
Create Index IX_JBGoods_GoodsCode On JBGoods (GoodsCode)
GO
Create Index IX_JBGoods_GoodsName On JBGoods (GoodsName)
GO
Create Index IX_JBGoods_BarCode On JBGoods (BarCode)
GO
Create Index IX_JBGoods_GoodsTypeNo On JBGoods (GoodsTypeNo)
GO
