-- Views. V_JXCAllOrder lists every document with its type name, date, audit
-- flag and the name of the module that opens it (XTModule.ModuleName); the
-- navigation form counts the unaudited ones per type. OrderType is spelled as
-- the all-documents report names the types. A module adding a document table
-- adds its branch here.

Create View V_JXCAllOrder As
Select OrderNo, OrderDate, CheckFlag,
       Case InOutTypeNo When 2 Then '采购退货出库单' Else '采购收货入库单' End As OrderType,
       '采购入库单' As ModuleName
From CKJHCheck
Union All
Select OrderNo, OrderDate, CheckFlag,
       Case InOutTypeNo When 2 Then '销售退货入库单' Else '销售发货出库单' End As OrderType,
       '销售出库单' As ModuleName
From CKXSCheck
Union All
Select OrderNo, OrderDate, CheckFlag, '采购费用单' As OrderType, '采购费用单' As ModuleName
From JHExpense
Union All
Select OrderNo, OrderDate, CheckFlag, '采购付款单' As OrderType, '采购付款单' As ModuleName
From JHPay
Union All
Select OrderNo, OrderDate, CheckFlag, '销售费用单' As OrderType, '销售费用单' As ModuleName
From XSExpense
Union All
Select OrderNo, OrderDate, CheckFlag, '销售收款单' As OrderType, '销售收款单' As ModuleName
From XSReceive
Union All
Select OrderNo, OrderDate, CheckFlag, '期初库存录入单' As OrderType, '期初库存商品录入' As ModuleName
From CKInitStore
Union All
Select OrderNo, OrderDate, CheckFlag, '生产订单' As OrderType, '生产订单' As ModuleName
From SCOrder
Union All
Select OrderNo, OrderDate, CheckFlag, '委外入库单' As OrderType, '委外入库单' As ModuleName
From WWInStoreOrder
Union All
Select OrderNo, OrderDate, CheckFlag, '物料清单' As OrderType, '物料清单' As ModuleName
From JBBOM
GO

-- The navigation's work space counts the documents of a date range every
-- second: each branch finds its rows by date.
Create Index IX_CKJHCheck_OrderDate On CKJHCheck (OrderDate)
GO
Create Index IX_CKXSCheck_OrderDate On CKXSCheck (OrderDate)
GO
Create Index IX_JHExpense_OrderDate On JHExpense (OrderDate)
GO
Create Index IX_JHPay_OrderDate On JHPay (OrderDate)
GO
Create Index IX_XSExpense_OrderDate On XSExpense (OrderDate)
GO
Create Index IX_XSReceive_OrderDate On XSReceive (OrderDate)
GO
Create Index IX_CKInitStore_OrderDate On CKInitStore (OrderDate)
GO
Create Index IX_SCOrder_OrderDate On SCOrder (OrderDate)
GO
Create Index IX_WWInStoreOrder_OrderDate On WWInStoreOrder (OrderDate)
GO
Create Index IX_JBBOM_OrderDate On JBBOM (OrderDate)
GO
