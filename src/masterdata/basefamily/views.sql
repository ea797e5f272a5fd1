-- V_CheckUsedFlag: a row for every kind of record or document whose keys or
-- numbers already carry the organisation mark (the mark followed by a running
-- number of at least four digits); while it has rows the mark stays as it is.
-- The client-relationship code tables are left out: the account ships them
-- under the default mark.

Create View V_CheckUsedFlag As
Select 'JBGoods' As TableName From JBOrgan o
Where IsNull(o.OrganCode,'')<>'' And Exists (Select 1 From JBGoods a Where a.GoodsNo Like o.OrganCode+'____%')
Union All
Select 'JBGoodsType' From JBOrgan o
Where IsNull(o.OrganCode,'')<>'' And Exists (Select 1 From JBGoodsType a Where a.GoodsTypeNo Like o.OrganCode+'____%')
Union All
Select 'JBBrand' From JBOrgan o
Where IsNull(o.OrganCode,'')<>'' And Exists (Select 1 From JBBrand a Where a.BrandNo Like o.OrganCode+'____%')
Union All
Select 'JBDepartMent' From JBOrgan o
Where IsNull(o.OrganCode,'')<>'' And Exists (Select 1 From JBDepartMent a Where a.DepartmentNo Like o.OrganCode+'____%')
Union All
Select 'JBEmployee' From JBOrgan o
Where IsNull(o.OrganCode,'')<>'' And Exists (Select 1 From JBEmployee a Where a.EmployeeNo Like o.OrganCode+'____%')
Union All
Select 'JBStore' From JBOrgan o
Where IsNull(o.OrganCode,'')<>'' And Exists (Select 1 From JBStore a Where a.StoreNo Like o.OrganCode+'____%')
Union All
Select 'JBSupplierType' From JBOrgan o
Where IsNull(o.OrganCode,'')<>'' And Exists (Select 1 From JBSupplierType a Where a.SupplierTypeNo Like o.OrganCode+'____%')
Union All
Select 'JBSupplier' From JBOrgan o
Where IsNull(o.OrganCode,'')<>'' And Exists (Select 1 From JBSupplier a Where a.SupplierNo Like o.OrganCode+'____%')
Union All
Select 'JBClientType' From JBOrgan o
Where IsNull(o.OrganCode,'')<>'' And Exists (Select 1 From JBClientType a Where a.TypeNo Like o.OrganCode+'____%')
Union All
Select 'JBClient' From JBOrgan o
Where IsNull(o.OrganCode,'')<>'' And Exists (Select 1 From JBClient a Where a.ClientNo Like o.OrganCode+'____%')
Union All
Select 'JBAccountDetail' From JBOrgan o
Where IsNull(o.OrganCode,'')<>'' And Exists (Select 1 From JBAccountDetail a Where a.AccSubjectNo Like o.OrganCode+'____%')
Union All
Select 'JBExpenseType' From JBOrgan o
Where IsNull(o.OrganCode,'')<>'' And Exists (Select 1 From JBExpenseType a Where a.TypeNo Like o.OrganCode+'____%')
Union All
Select 'JBExpense' From JBOrgan o
Where IsNull(o.OrganCode,'')<>'' And Exists (Select 1 From JBExpense a Where a.ExpenseNo Like o.OrganCode+'____%')
Union All
Select 'JBWCenter' From JBOrgan o
Where IsNull(o.OrganCode,'')<>'' And Exists (Select 1 From JBWCenter a Where a.WCenterNo Like o.OrganCode+'____%')
Union All
Select 'JBProcess' From JBOrgan o
Where IsNull(o.OrganCode,'')<>'' And Exists (Select 1 From JBProcess a Where a.ProcessNo Like o.OrganCode+'____%')
Union All
Select 'V_JXCAllOrder' From JBOrgan o
Where IsNull(o.OrganCode,'')<>'' And Exists (Select 1 From V_JXCAllOrder a Where a.OrderNo Like o.OrganCode+'%')
GO
