-- A cost calculation: the period's header (成本计算单), its product lines,
-- the rows of each step of the wizard under the same number, and the
-- scratch table of the finished shares the wizard fills first.

Create Table CBMain (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    BeginDate datetime Null,
    EndDate datetime Null,
    Operator varchar(30) Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null
)
GO

-- A product's costs of the period: the five kinds after the finished share,
-- the quantity received and the unit cost; OldCostPrice is the goods' cost
-- price the approval replaced, given back when the approval is withdrawn.
Create Table CBDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Null Default 0,
    DepartmentNo varchar(20) Null,
    GoodsNo varchar(20) Not Null,
    ProductRate numeric(18,6) Null Default 1,
    ZJCLAmount numeric(18,2) Null Default 0,
    JJCLAmount numeric(18,2) Null Default 0,
    ZJRGAmount numeric(18,2) Null Default 0,
    JJRGAmount numeric(18,2) Null Default 0,
    ZZAmount numeric(18,2) Null Default 0,
    TotalAmount numeric(18,2) Null Default 0,
    Quantity numeric(18,4) Null Default 0,
    CostPrice numeric(18,4) Null Default 0,
    OldCostPrice numeric(18,4) Null,
    Constraint FK_CBDetail_JBGoods Foreign Key (GoodsNo) References JBGoods(GoodsNo)
)
GO

-- The production stock-in lines (InStoreOrderNo, SerialNo) an approved
-- calculation repriced at its unit costs, with the values they had before,
-- given back when the approval is withdrawn.
Create Table CBInStoreValue (
    OrderNo varchar(30) Not Null,
    InStoreOrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    CKPrice numeric(18,4) Null,
    CKAmount numeric(18,2) Null,
    Constraint PK_CBInStoreValue Primary Key (OrderNo, InStoreOrderNo, SerialNo)
)
GO

-- Direct material: a product's material issued less returned, at cost.
Create Table CBZJCLCost (
    OrderNo varchar(30) Not Null,
    DepartmentNo varchar(20) Null,
    FGoodsNo varchar(20) Null,
    GoodsNo varchar(20) Null,
    Quantity numeric(18,4) Null Default 0,
    Amount numeric(18,2) Null Default 0
)
GO

-- Indirect material, direct labour, indirect labour and overhead: an
-- expense of a department (empty for direct labour and for material
-- issued outside production orders) and the share allotted to a product.
Create Table CBJJCLCost (
    OrderNo varchar(30) Not Null,
    DepartmentNo varchar(20) Null,
    GoodsNo varchar(20) Null,
    ExpenseNo varchar(20) Null,
    Amount numeric(18,2) Null Default 0,
    AllotRate numeric(18,6) Null Default 0,
    AlloteAmount numeric(18,2) Null Default 0
)
GO

Create Table CBZJRGCost (
    OrderNo varchar(30) Not Null,
    DepartmentNo varchar(20) Null,
    GoodsNo varchar(20) Null,
    Amount numeric(18,2) Null Default 0,
    AllotRate numeric(18,6) Null Default 0,
    AlloteAmount numeric(18,2) Null Default 0
)
GO

Create Table CBJJRGCost (
    OrderNo varchar(30) Not Null,
    DepartmentNo varchar(20) Null,
    GoodsNo varchar(20) Null,
    ExpenseNo varchar(20) Null,
    Amount numeric(18,2) Null Default 0,
    AllotRate numeric(18,6) Null Default 0,
    AlloteAmount numeric(18,2) Null Default 0
)
GO

Create Table CBZZCost (
    OrderNo varchar(30) Not Null,
    DepartmentNo varchar(20) Null,
    GoodsNo varchar(20) Null,
    ExpenseNo varchar(20) Null,
    Amount numeric(18,2) Null Default 0,
    AllotRate numeric(18,6) Null Default 0,
    AlloteAmount numeric(18,2) Null Default 0
)
GO

-- The finished share of a product as stored with a calculation;
-- OnProductCost: the work-in-progress method it was computed under
-- (1: the share applies to material only).
Create Table CBProductRate (
    OrderNo varchar(30) Not Null,
    DepartmentNo varchar(20) Null,
    GoodsNo varchar(20) Null,
    SCQuantity numeric(18,4) Null Default 0,
    InStoreQty numeric(18,4) Null Default 0,
    NotInStoreQty numeric(18,4) Null Default 0,
    ProductRate numeric(18,6) Null Default 1,
    OnProductCost smallint Null Default 0
)
GO

-- The shares of the period the wizard works on (P_GetCBAllotRate).
Create Table CBAlloteRate (
    DepartmentNo varchar(20) Null,
    GoodsNo varchar(20) Null,
    SCQuantity numeric(18,4) Null Default 0,
    InStoreQty numeric(18,4) Null Default 0,
    NotInStoreQty numeric(18,4) Null Default 0,
    ProductRate numeric(18,6) Null Default 1,
    OnProductCost smallint Null Default 0
)
GO

Create Index IX_CBDetail_OrderNo On CBDetail (OrderNo)
GO
Create Index IX_CBZJCLCost_OrderNo On CBZJCLCost (OrderNo)
GO
Create Index IX_CBJJCLCost_OrderNo On CBJJCLCost (OrderNo)
GO
Create Index IX_CBZJRGCost_OrderNo On CBZJRGCost (OrderNo)
GO
Create Index IX_CBJJRGCost_OrderNo On CBJJRGCost (OrderNo)
GO
Create Index IX_CBZZCost_OrderNo On CBZZCost (OrderNo)
GO
Create Index IX_CBProductRate_OrderNo On CBProductRate (OrderNo)
GO
