#pragma once
// 销售退回单 (TfrmSaleReturnOrder): goods a client sends back against a
// sales order, filled from the order's shipped lines, and how the return is
// settled: the sales order with opposite signs (SalesPostings.h). Audited
// without a settlement type, it waits for stock-outs of type 销售退回 to take
// its lines back in.

#include "trade/sales/SalesBill.h"

namespace sales {

framework::BillSetup saleReturnSetup();

class TfrmSaleReturnOrder : public TfrmSalesBill {
    Q_OBJECT
public:
    TfrmSaleReturnOrder();

    QPushButton* bt;   // 订单号: the sales order returned against

    void btClick();
    void FillFromSalesOrder(const QString& orderNo);

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
};

} // namespace sales
