-- Every dispatched and every reported quantity of an employee on a process
-- line: a line of a dispatch (Quantity) or of a work report (the reported,
-- qualified, unqualified and scrapped quantities), with the line's product,
-- step and planned quantity, the document's date and audit flag, and the
-- planned start and end of the employee's work on the step (the step's own
-- when the line gives none). A red copy carries its negative quantities.
Create View V_PGProcess As
Select p.AutoOrderNo, d.EmployeeCode, d.EmployeeName, g.GoodsCode, g.GoodsName,
       Cast(p.PrcessSerial As varchar(10)) As PrcessSerial, c.ProcessName, p.FGoodsQty As PQuantity,
       IsNull(d.BeginDate, p.BeginDate) As BeginDate, IsNull(d.EndDate, p.EndDate) As EndDate,
       h.OrderDate, h.CheckFlag, p.OrderNo As SCOrderNo,
       d.Quantity,
       Cast(Null As numeric(18,4)) As EmployeeHBQTy, Cast(Null As numeric(18,4)) As EmployeeHBHGQty,
       Cast(Null As numeric(18,4)) As EmployeeHBUnHGQty, Cast(Null As numeric(18,4)) As EmployeeHBBFQty
From SCProcess h
Join SCProcessDetail d On d.OrderNo=h.OrderNo
Join SCOrderProcess p On p.AutoOrderNo=h.AutoOrderNo
Left Join JBProcess c On c.ProcessNo=p.ProcessNo
Left Join JBGoods g On g.GoodsNo=p.FGoodsNo
Union All
Select p.AutoOrderNo, d.EmployeeCode, d.EmployeeName, g.GoodsCode, g.GoodsName,
       Cast(p.PrcessSerial As varchar(10)), c.ProcessName, p.FGoodsQty,
       IsNull(d.BeginDate, p.BeginDate), IsNull(d.EndDate, p.EndDate),
       h.OrderDate, h.CheckFlag, p.OrderNo,
       Cast(Null As numeric(18,4)),
       d.Quantity, d.QualifiedQty, d.UnQualifiedQty, d.ScrapQty
From SCHB h
Join SCHBDetail d On d.OrderNo=h.OrderNo
Join SCOrderProcess p On p.AutoOrderNo=h.AutoOrder
Left Join JBProcess c On c.ProcessNo=p.ProcessNo
Left Join JBGoods g On g.GoodsNo=p.FGoodsNo
GO
