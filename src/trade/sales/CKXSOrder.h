#pragma once
// 销售出库单 (TfrmCKXSOrder): ships goods to a client out of one store
// (销售出货) or takes back what a client returns (销售退回). Its lines are
// typed, or filled from an audited sales order's open, inspected lines or
// from an audited sales return's open lines. The save reserves what typed
// lines will move; the audit moves the stock, books the amount on the
// client's debt or, marked 结款, through a generated receipt, and reports
// the progress of the source lines (SalesPostings.h).

#include "trade/sales/SalesBill.h"

class QComboBox;

namespace sales {

framework::BillSetup stockOutSetup();

class TfrmCKXSOrder : public TfrmSalesBill {
    Q_OBJECT
public:
    TfrmCKXSOrder();

    QComboBox* const suiCmbInStoreType;   // 出库类型: 销售出货, 销售退回 (the setup's header choice)
    QPushButton* bt;                // 订单号: the source pick

    // 1 销售出货, 2 销售退回, 0 none shown.
    int shownType() const;

    void btClick();
    void FillFromSalesOrder(const QString& orderNo);
    void FillFromSalesReturn(const QString& orderNo);

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void bAddExecute() override;

private:
    void fill(bool fromReturn, const QString& orderNo);
};

} // namespace sales
