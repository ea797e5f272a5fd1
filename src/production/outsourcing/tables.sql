-- Outsourcing: the receipt of outsourced goods (its header, which supplier
-- payments settle).
-- Documents refer to partners, stores, staff, accounts and goods by foreign
-- key; lines carry none to their header (the document base deletes lines first).

-- Outsourcing receipts. InOrderNo: the outsourcing order received against;
-- CollateType 1: settled at audit by the payment JHPayOrderNO.
Create Table WWInStoreOrder (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    SupplierNo varchar(20) Null,
    SupplierName varchar(100) Null,
    StoreNo varchar(20) Null,
    StoreName varchar(50) Null,
    DepartMentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    ContractNo varchar(50) Null,
    InOrderNo varchar(30) Null,
    BillOrderNo varchar(30) Null,
    CollateType smallint Null Default 0,
    RePayType varchar(20) Null,
    RePayName varchar(50) Null,
    JHPayOrderNO varchar(30) Null,
    Amount numeric(18,2) Null Default 0,
    CKAmount numeric(18,2) Null Default 0,
    PayAmount numeric(18,2) Null Default 0,
    AdjustAmount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    Constraint FK_WWInStoreOrder_JBSupplier Foreign Key (SupplierNo) References JBSupplier(SupplierNo),
    Constraint FK_WWInStoreOrder_JBStore Foreign Key (StoreNo) References JBStore(StoreNo),
    Constraint FK_WWInStoreOrder_JBDepartMent Foreign Key (DepartMentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_WWInStoreOrder_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO
