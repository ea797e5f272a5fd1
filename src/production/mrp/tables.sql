-- MRP runs: the run header with its approval and finish flags per
-- suggestion kind, and the production, purchase and outsourcing suggestions
-- (line key OrderNo, SerialNo).

-- SCFinishFlag, CGFinishFlag, WWFinishFlag: every suggestion line of that
-- kind taken by master plans, purchase orders or outsourcing orders.
Create Table SCMrp (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    BeginDate datetime Null,
    EndDate datetime Null,
    Memo varchar(255) Null,
    MrpSCCheckFlag bit Null Default 0,
    MrpCGCheckFlag bit Null Default 0,
    MrpWWCheckFlag bit Null Default 0,
    SCFinishFlag bit Null Default 0,
    CGFinishFlag bit Null Default 0,
    WWFinishFlag bit Null Default 0
)
GO

-- Production suggestions of a run; OrderQty: the quantity documents took.
Create Table SCMrpManufacture (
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
    Price numeric(18,4) Null Default 0,
    BuyAmount numeric(18,2) Null Default 0,
    SuggestDate datetime Null,
    FinishDate datetime Null,
    SCQtyCheck varchar(10) Null,
    QtyCheckOK bit Null Default 0,
    OrderQty numeric(18,4) Null Default 0,
    FinishFlag bit Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_SCMrpManufacture Primary Key (OrderNo, SerialNo),
    Constraint FK_SCMrpManufacture_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- Purchase suggestions of a run; OrderQty: the quantity documents took.
Create Table SCMrpBuy (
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
    Price numeric(18,4) Null Default 0,
    BuyAmount numeric(18,2) Null Default 0,
    SuggestDate datetime Null,
    FinishDate datetime Null,
    OrderQty numeric(18,4) Null Default 0,
    FinishFlag bit Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_SCMrpBuy Primary Key (OrderNo, SerialNo),
    Constraint FK_SCMrpBuy_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- Outsourcing suggestions of a run; OrderQty: the quantity documents took.
Create Table SCMrpWW (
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
    Price numeric(18,4) Null Default 0,
    BuyAmount numeric(18,2) Null Default 0,
    SuggestDate datetime Null,
    FinishDate datetime Null,
    CGQtyCheck varchar(10) Null,
    QtyCheckOK bit Null Default 0,
    OrderQty numeric(18,4) Null Default 0,
    FinishFlag bit Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_SCMrpWW Primary Key (OrderNo, SerialNo),
    Constraint FK_SCMrpWW_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO


-- The log of each run: every dated quantity in or out of a goods that the
-- netting saw (stock, demand, receipts, its own suggestions).
Create Table SCMrpAccount (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Not Null,
    LogDate datetime Null,
    Kind varchar(20) Null,
    SourceNo varchar(30) Null,
    InQty numeric(18,4) Null Default 0,
    OutQty numeric(18,4) Null Default 0,
    Constraint PK_SCMrpAccount Primary Key (OrderNo, SerialNo)
)
GO

-- Requirement balances of goods: per goods, its stock on hand (当前库存,
-- with IsSafe when safety stock was considered), its dated demand
-- (InOutFlag 1) and receipts (0) named by document kind, and the production
-- suggested where the projection falls short (建议生产). IsZhengHe 0: the
-- last computation; 1: the balance of a confirmed integration.
Create Table SCMrpPlanBala (
    ID int Identity(1,1) Not Null Primary Key,
    GoodsNo varchar(20) Not Null,
    OrderName varchar(20) Null,
    OrderNo varchar(30) Null,
    WorkDate datetime Null,
    Quantity numeric(18,4) Null Default 0,
    InOutFlag smallint Null Default 0,
    IsZhengHe bit Null Default 0,
    IsSafe bit Null Default 0
)
GO

Create Index IX_SCMrpPlanBala_Goods On SCMrpPlanBala (GoodsNo, IsZhengHe, WorkDate)
GO

-- The sales orders listed but not ticked in the last integration, which its
-- balances leave out.
Create Table SCMrpOrder_Temp (
    OrderNo varchar(30) Not Null
)
GO
