#pragma once
// The purchase stock-in (采购入库单): goods received from a supplier into a
// store (进货收货) or sent back to it (进货退回), typed or taken from an
// audited purchase order (its open, inspected lines) or purchase return
// (its lines not yet shipped), with 结款 to pay at once. Its postings are
// StockInPostings.

#include "framework/documents/RootOrderBill.h"

class QComboBox;
class QPushButton;

namespace purchase {

framework::BillSetup ckjhOrderSetup();

class TfrmCKJHOrder : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmCKJHOrder();

    QComboBox* const suiCmbInStoreType;   // 入库类型: 进货收货, 进货退回 (the setup's header choice)
    QPushButton* bt;                // beside 订 单 号: the source document

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void bAddExecute() override;

    void btClick();
    void FillFromPurchaseOrder(const QString& orderNo);
    void FillFromPurchaseReturn(const QString& orderNo);

private:
    // 1 进货收货, 2 进货退回, 0 none chosen.
    int chosenKind() const;
    void fill(bool fromReturn, const QString& orderNo);
};

} // namespace purchase
