-- Every line of an audited stock document as a movement of one goods in one
-- store: its type text (what the movement reports show and open the document
-- by), its kind (1 purchase, 2 other receipt, 3 sale, 4 other issue: the
-- columns of the in/out summary) and the quantity and cost amount that came
-- in or went out. A purchase return goes out as a purchase, a sales return
-- comes in as a sale; a red copy carries negative quantities and so takes
-- its document back. A stocktake line's difference comes in when counted
-- more than booked and goes out when counted less, at its cost amount.
-- Material issued to production or to an outsourcing supplier goes out as
-- an other issue; material returned and finished goods received from
-- production or from an outsourcing supplier come in as other receipts.
Create View V_CKInOutLine As
Select h.OrderNo, d.SerialNo, h.OrderDate,
       Case When h.InOutTypeNo=2 Then '进货退货' Else '进货收货' End As Type, 1 As Kind,
       h.StoreNo, d.GoodsNo, h.DepartmentName, h.EmployeeName,
       Case When h.InOutTypeNo=2 Then 0 Else d.Quantity End As InQty,
       Case When h.InOutTypeNo=2 Then 0 Else d.CKAmount End As InAmount,
       Case When h.InOutTypeNo=2 Then d.Quantity Else 0 End As OutQty,
       Case When h.InOutTypeNo=2 Then d.CKAmount Else 0 End As OutAmount
From CKJHCheck h Join CKJHCheckDetail d On d.OrderNo=h.OrderNo
Where IsNull(h.CheckFlag,0)=1
Union All
Select h.OrderNo, d.SerialNo, h.OrderDate,
       Case When h.InOutTypeNo=2 Then '销售退货' Else '销售出货' End, 3,
       h.StoreNo, d.GoodsNo, h.DepartmentName, h.EmployeeName,
       Case When h.InOutTypeNo=2 Then d.Quantity Else 0 End,
       Case When h.InOutTypeNo=2 Then d.CKAmount Else 0 End,
       Case When h.InOutTypeNo=2 Then 0 Else d.Quantity End,
       Case When h.InOutTypeNo=2 Then 0 Else d.CKAmount End
From CKXSCheck h Join CKXSCheckDetail d On d.OrderNo=h.OrderNo
Where IsNull(h.CheckFlag,0)=1
Union All
Select h.OrderNo, d.SerialNo, h.OrderDate, '期初录入', 2, h.StoreNo, d.GoodsNo, h.DepartmentName, h.EmployeeName,
       d.Quantity, d.CKAmount, 0, 0
From CKInitStore h Join CKInitStoreDetail d On d.OrderNo=h.OrderNo
Where IsNull(h.CheckFlag,0)=1
Union All
Select h.OrderNo, d.SerialNo, h.OrderDate, '调拨出库', 4, h.OutStoreNo, d.GoodsNo, h.DepartmentName, h.EmployeeName,
       0, 0, d.Quantity, d.CKAmount
From CKMove h Join CKMoveDetail d On d.OrderNo=h.OrderNo
Where IsNull(h.CheckFlag,0)=1
Union All
Select h.OrderNo, d.SerialNo, h.OrderDate, '调拨入库', 2, h.InStoreNo, d.GoodsNo, h.DepartmentName, h.EmployeeName,
       d.Quantity, d.CKAmount, 0, 0
From CKMove h Join CKMoveDetail d On d.OrderNo=h.OrderNo
Where IsNull(h.CheckFlag,0)=1
Union All
Select h.OrderNo, d.SerialNo, h.OrderDate,
       Case When h.InOutFlag=1 Then '其他出库' Else '其他入库' End,
       Case When h.InOutFlag=1 Then 4 Else 2 End,
       h.StoreNo, d.GoodsNo, h.DepartmentName, h.EmployeeName,
       Case When h.InOutFlag=1 Then 0 Else d.Quantity End,
       Case When h.InOutFlag=1 Then 0 Else d.CKAmount End,
       Case When h.InOutFlag=1 Then d.Quantity Else 0 End,
       Case When h.InOutFlag=1 Then d.CKAmount Else 0 End
From CKOtherInOut h Join CKOtherInOutDetail d On d.OrderNo=h.OrderNo
Where IsNull(h.CheckFlag,0)=1
Union All
Select h.OrderNo, 0, h.OrderDate, '组装入库', 2, h.StoreNo, h.GoodsNo, h.DepartmentName, h.EmployeeName,
       h.Quantity, h.CKAmount, 0, 0
From CKCombine h
Where IsNull(h.CheckFlag,0)=1
Union All
Select h.OrderNo, d.SerialNo, h.OrderDate, '组装出库', 4, h.StoreNo, d.GoodsNo, h.DepartmentName, h.EmployeeName,
       0, 0, d.Quantity, d.CKAmount
From CKCombine h Join CKCombineDetail d On d.OrderNo=h.OrderNo
Where IsNull(h.CheckFlag,0)=1
Union All
Select h.OrderNo, 0, h.OrderDate, '拆分出库', 4, h.StoreNo, h.GoodsNo, h.DepartmentName, h.EmployeeName,
       0, 0, h.Quantity, h.CKAmount
From CKDepart h
Where IsNull(h.CheckFlag,0)=1
Union All
Select h.OrderNo, d.SerialNo, h.OrderDate, '拆分入库', 2, h.StoreNo, d.GoodsNo, h.DepartmentName, h.EmployeeName,
       d.Quantity, d.CKAmount, 0, 0
From CKDepart h Join CKDepartDetail d On d.OrderNo=h.OrderNo
Where IsNull(h.CheckFlag,0)=1
Union All
Select h.OrderNo, d.SerialNo, h.OrderDate, '报损出库', 4, h.StoreNo, d.GoodsNo, h.DepartmentName, h.EmployeeName,
       0, 0, d.Quantity, d.CKAmount
From CKLose h Join CKLoseDetail d On d.OrderNo=h.OrderNo
Where IsNull(h.CheckFlag,0)=1
Union All
Select h.OrderNo, d.SerialNo, h.OrderDate,
       Case When d.Quantity<0 Then '盘亏出库' Else '盘盈入库' End,
       Case When d.Quantity<0 Then 4 Else 2 End,
       h.StoreNo, d.GoodsNo, h.DepartmentName, h.EmployeeName,
       Case When d.Quantity<0 Then 0 Else d.Quantity End,
       Case When d.Quantity<0 Then 0 Else Abs(IsNull(d.CKAmount,0)) End,
       Case When d.Quantity<0 Then -d.Quantity Else 0 End,
       Case When d.Quantity<0 Then Abs(IsNull(d.CKAmount,0)) Else 0 End
From CKCheck h Join CKCheckDetail d On d.OrderNo=h.OrderNo
Where IsNull(h.CheckFlag,0)=1 And IsNull(d.Quantity,0)<>0
Union All
Select h.OrderNo, d.SerialNo, h.OrderDate,
       Case When d.Quantity<0 Then '盘亏出库' Else '盘盈入库' End,
       Case When d.Quantity<0 Then 4 Else 2 End,
       h.StoreNo, d.GoodsNo, h.DepartmentName, h.EmployeeName,
       Case When d.Quantity<0 Then 0 Else d.Quantity End,
       Case When d.Quantity<0 Then 0 Else Abs(IsNull(d.CKAmount,0)) End,
       Case When d.Quantity<0 Then -d.Quantity Else 0 End,
       Case When d.Quantity<0 Then Abs(IsNull(d.CKAmount,0)) Else 0 End
From CKWholeCheck h Join CKWholeCheckDetail d On d.OrderNo=h.OrderNo
Where IsNull(h.CheckFlag,0)=1 And IsNull(d.Quantity,0)<>0
Union All
Select h.OrderNo, d.SerialNo, h.OrderDate, '生产加工领料', 4, h.StoreNo, d.GoodsNo, h.DepartmentName, h.EmployeeName,
       0, 0, d.Quantity, d.CKAmount
From SCTakeMaterial h Join SCTakeMaterialDetail d On d.OrderNo=h.OrderNo
Where IsNull(h.CheckFlag,0)=1
Union All
Select h.OrderNo, d.SerialNo, h.OrderDate, '生产加工退料', 2, h.StoreNo, d.GoodsNo, h.DepartmentName, h.EmployeeName,
       d.Quantity, d.CKAmount, 0, 0
From SCReturnMaterial h Join SCReturnMaterialDetail d On d.OrderNo=h.OrderNo
Where IsNull(h.CheckFlag,0)=1
Union All
Select h.OrderNo, d.SerialNo, h.OrderDate, '生产加工验收入库', 2, h.StoreNo, d.GoodsNo, h.DepartmentName, h.EmployeeName,
       d.Quantity, d.CKAmount, 0, 0
From SCInStoreOrder h Join SCInStoreOrderDetail d On d.OrderNo=h.OrderNo
Where IsNull(h.CheckFlag,0)=1
Union All
Select h.OrderNo, d.SerialNo, h.OrderDate, '委外领料', 4, h.StoreNo, d.GoodsNo, h.DepartmentName, h.EmployeeName,
       0, 0, d.Quantity, d.CKAmount
From WWTakeMaterial h Join WWTakeMaterialDetail d On d.OrderNo=h.OrderNo
Where IsNull(h.CheckFlag,0)=1
Union All
Select h.OrderNo, d.SerialNo, h.OrderDate, '委外退料', 2, h.StoreNo, d.GoodsNo, h.DepartmentName, h.EmployeeName,
       d.Quantity, d.CKAmount, 0, 0
From WWReturnMaterial h Join WWReturnMaterialDetail d On d.OrderNo=h.OrderNo
Where IsNull(h.CheckFlag,0)=1
Union All
Select h.OrderNo, d.SerialNo, h.OrderDate, '委外入库单', 2, h.StoreNo, d.GoodsNo, h.DepartmentName, h.EmployeeName,
       d.Quantity, d.CKAmount, 0, 0
From WWInStoreOrder h Join WWInStoreOrderDetail d On d.OrderNo=h.OrderNo
Where IsNull(h.CheckFlag,0)=1
GO
