#pragma once
// The purchase order (进货订单) and the purchase return (进货退回单): what the
// company orders from a supplier and what it sends back, on the
// line-editing base with the settlement options 清货 / 预付 / 货款结清. Their
// postings are SettledOrderPostings. The order pulls lines from MRP
// purchase suggestions (选单, the finder frmSelectCGOrder that MRP
// registers; without it 选单 does nothing); the return takes the received
// lines of a purchase order (the button beside 订单号).

#include "framework/documents/RootOrderBill.h"

class QPushButton;

namespace db { class DataSet; }

namespace purchase {

framework::BillSetup buyOrderSetup();
framework::BillSetup buyReturnOrderSetup();

class TfrmBuyOrder : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmBuyOrder();

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void RecalcLineAmounts(db::Field field) override;

    // 选单: lines from MRP purchase suggestions.
    void btBBClick();
    void AddMrpLines(db::DataSet& pickedLines);
};

class TfrmBuyReturnOrder : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmBuyReturnOrder();

    QPushButton* bt;   // beside 订单号: the purchase order to return against

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;

    void btClick();
    void FillFromPurchaseOrder(const QString& orderNo);
};

} // namespace purchase
