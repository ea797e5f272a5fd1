-- What the till program reads beside the shops, cashiers and cards of base
-- data: the cashiers' till rights, the till's settings, the discount bands
-- by accumulated points and the top-ups of stored-value cards.

-- One row per till right granted; RightID 1 to 17 as the till reads them.
Create Table QTCashierRight (
    CashierNo varchar(20) Not Null,
    RightID int Not Null,
    Constraint PK_QTCashierRight Primary Key (CashierNo, RightID),
    Constraint FK_QTCashierRight_QTCashier Foreign Key (CashierNo) References QTCashier(CashierNo)
)
GO

-- The till's receipt and points settings: one row, made by the first save.
Create Table QTSysSet (
    SysSetID int Identity(1,1) Not Null Primary Key,
    Header varchar(100) Null,
    HeaderExplain varchar(100) Null,
    FooterExplain varchar(100) Null,
    Footer varchar(100) Null,
    PrintContent varchar(50) Null,
    PrintDiscount varchar(1) Null Default '0',
    PrintCardNo varchar(1) Null Default '0',
    PrintOrderNo varchar(1) Null Default '0',
    PrintDisAmount varchar(1) Null Default '0',
    PrintPOSEmployee varchar(1) Null Default '0',
    AmountPoint int Null Default 2,
    PerJFAmount numeric(18,2) Null,
    SPNotDiscount varchar(1) Null Default '0',
    VIPNotDiscount varchar(1) Null Default '0'
)
GO

-- Discount rates by accumulated points; the till picks the band.
Create Table QTCardDiscount (
    IntegralNo varchar(20) Not Null Primary Key,
    DownAmount numeric(18,2) Null,
    UpAmount numeric(18,2) Null,
    Discount numeric(18,2) Null,
    DownLogNo int Null
)
GO

-- Top-ups of stored-value cards. EndAmount is the card's balance before.
Create Table QTADDCardAmount (
    AddCardNo varchar(20) Not Null Primary Key,
    CardsCode varchar(30) Null,
    EndAmount numeric(18,2) Null,
    Amount numeric(18,2) Null,
    AddDate datetime Null,
    Operator varchar(30) Null
)
GO
