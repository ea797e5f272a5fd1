-- The lines the fixture reports read: one row per document line, with the
-- document's number, date and type name. Hidden lines are never reported
-- (the summary's fixed condition).

Create Table FxSale (
    LineNo int Not Null Primary Key,
    OrderNo varchar(30) Not Null,
    OrderDate datetime Null,
    OrderType varchar(30) Null,
    GoodsNo varchar(20) Null,
    GoodsName varchar(100) Null,
    ClientName varchar(100) Null,
    Quantity numeric(18,4) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    Hidden bit Null Default 0
)
GO

Create Index IX_FxSale_GoodsNo On FxSale(GoodsNo)
GO
