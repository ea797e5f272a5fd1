-- Views. V_JXCAllOrder lists every document with its type name, date, audit
-- flag and the name of the module that opens it (XTModule.ModuleName); the
-- navigation form counts the unaudited ones per type.

Create View V_JXCAllOrder As
Select OrderNo, OrderDate, CheckFlag,
       Case InOutTypeNo When 2 Then '采购退货出库单' Else '采购收货入库单' End As OrderType,
       '采购入库单' As ModuleName
From CKJHCheck
Union All
Select OrderNo, OrderDate, CheckFlag, '期初库存录入单' As OrderType, '期初库存商品录入' As ModuleName
From CKInitStore
Union All
Select OrderNo, OrderDate, CheckFlag, '生产订单' As OrderType, '生产订单' As ModuleName
From SCOrder
Union All
Select OrderNo, OrderDate, CheckFlag, '物料清单' As OrderType, '物料清单' As ModuleName
From JBBOM
GO
