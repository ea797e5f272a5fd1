-- The till program's sales and shift log, which the back office reads and
-- closes at the day-end, and what the day-end adds to the sales documents.

-- One row per till sale. TotalFlag: null or 0 open, 1 closed by a day-end;
-- Memo 1 marks the sales the day-end running takes.
Create Table QTSaleORder (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    ShopNo varchar(20) Null,
    StoreNo varchar(20) Null,
    CashierNo varchar(20) Null,
    EmployeeNo varchar(20) Null,
    CardNo varchar(20) Null,
    CardCode varchar(30) Null,
    Operator varchar(30) Null,
    Amount numeric(18,2) Null Default 0,
    RealAmount numeric(18,2) Null Default 0,
    AdjustAmount numeric(18,2) Null Default 0,
    CashAmount numeric(18,2) Null Default 0,
    CardAmount numeric(18,2) Null Default 0,
    BankCardAmount numeric(18,2) Null Default 0,
    DisAmount numeric(18,2) Null Default 0,
    TotalFlag smallint Null Default 0,
    Memo varchar(255) Null
)
GO

-- The lines of a till sale; a negative Quantity is goods taken back.
Create Table QTSaleORderDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    GoodsNo varchar(20) Null,
    Quantity numeric(18,4) Null,
    OrigPrice numeric(18,4) Null,
    Price numeric(18,4) Null,
    Discount numeric(18,2) Null,
    DisAmount numeric(18,2) Null Default 0,
    Amount numeric(18,2) Null Default 0,
    CKPrice numeric(18,4) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    Point numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_QTSaleORderDetail Primary Key (OrderNo, SerialNo)
)
GO
Create Index IX_QTSaleORder_TotalFlag On QTSaleORder(TotalFlag)
GO

-- The cashiers' shifts: on duty with a cash box, sales, withdrawals, hand-over.
Create Table QTOnOverORder (
    OrderNo varchar(30) Not Null Primary Key,
    ShopNo varchar(20) Null,
    CashierNo varchar(20) Null,
    OnTime datetime Null,
    OnBoxAmount numeric(18,2) Null Default 0,
    SaleAmount numeric(18,2) Null Default 0,
    GetAmount numeric(18,2) Null Default 0,
    OverTime datetime Null,
    OverAmount numeric(18,2) Null Default 0
)
GO

-- The open till lines with the codes of what they name: a key beside an
-- empty code is a record deleted in the back office. A sale without lines
-- stands with an empty goods.
Create View V_QTSaleDetail As
Select a.OrderNo,a.StoreNo,c.StoreCode,a.ShopNo,d.ShopCode,a.EmployeeNo,e.EmployeeCode,
       b.GoodsNo,g.GoodsCode,b.Quantity
From QTSaleORder a
     Left Join QTSaleORderDetail b On a.OrderNo=b.OrderNo
     Left Join JBStore c On a.StoreNo=c.StoreNo
     Left Join QTShop d On a.ShopNo=d.ShopNo
     Left Join JBEmployee e On a.EmployeeNo=e.EmployeeNo
     Left Join JBGoods g On b.GoodsNo=g.GoodsNo
Where IsNull(a.TotalFlag,0)=0
GO

-- The day-end running on the account: the session that runs it.
Create Table QTDayEndRun (
    SessionId int Not Null Primary Key,
    StartTime datetime Null
)
GO
