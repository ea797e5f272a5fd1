-- The goods catalogue shipped beside the program (Data/sysgoods.mdb): common
-- goods by barcode, from which the goods editor fills a new goods.

Create Table xtgoods (
    Barcode varchar(30) Not Null Primary Key,
    GoodsName varchar(100) Not Null,
    Model varchar(100) Null,
    Unit varchar(10) Null,
    PArea varchar(50) Null
)
GO
