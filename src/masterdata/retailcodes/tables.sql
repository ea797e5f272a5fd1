-- Retail shops, counter groups, cashiers and cards. Keys are made by NextCode
-- (organisation mark + six digits). A shop sells from one store; counter
-- groups and cashiers belong to a shop.

Create Table QTShop (
    ShopNo varchar(20) Not Null Primary Key,
    ShopCode varchar(8) Not Null,
    ShopNAme varchar(50) Not Null,
    StoreNo varchar(20) Null,
    Memo varchar(255) Null,
    IsRegist bit Null Default 0,
    DownLogNo int Null,
    Constraint FK_QTShop_JBStore Foreign Key (StoreNo) References JBStore(StoreNo)
)
GO

Create Table QTShopTem (
    ShopTemNo varchar(20) Not Null Primary Key,
    ShopTemCode varchar(20) Not Null,
    ShopTemName varchar(50) Not Null,
    ShopNo varchar(20) Null,
    DownLogNo int Null,
    Constraint FK_QTShopTem_QTShop Foreign Key (ShopNo) References QTShop(ShopNo)
)
GO

-- PremiumType: the cashier's bonus is figured on gross (0) or net (1) sales.
Create Table QTCashier (
    CashierNo varchar(20) Not Null Primary Key,
    CashierCode varchar(20) Not Null,
    CashierName varchar(30) Not Null,
    ShopNo varchar(20) Null,
    Password varchar(30) Null Default '',
    PremiumType smallint Null Default 0,
    PremiumRate numeric(18,2) Null Default 0,
    DownLogNo int Null,
    Constraint FK_QTCashier_QTShop Foreign Key (ShopNo) References QTShop(ShopNo)
)
GO

-- CardType: 普通会员卡 or 储值卡; SalesType: 会员价消费, 累计积分折扣 or 固定折扣.
-- Amount is the balance of a stored-value card; the till keeps the totals.
Create Table QTCards (
    CardNo varchar(20) Not Null Primary Key,
    CardsCode varchar(30) Not Null,
    HolderNAme varchar(50) Null,
    CardType varchar(20) Null,
    SalesType varchar(20) Null,
    Password varchar(30) Null Default '',
    Sex varchar(4) Null,
    SendDate datetime Null,
    BeginDate datetime Null,
    BirhtDate datetime Null,
    Telephone varchar(30) Null,
    PostNo varchar(10) Null,
    Address varchar(100) Null,
    Discount numeric(18,2) Null,
    Amount numeric(18,2) Null Default 0,
    SendOperator varchar(30) Null,
    TotalSaleCount int Null Default 0,
    TotalSaleAmount numeric(18,2) Null Default 0,
    StopFlag bit Null Default 0,
    DownLogNo int Null
)
GO
