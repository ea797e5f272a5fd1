#pragma once
// TfrmCKLose, the loss document 报损单: goods written off one store, typed or
// taken from the unqualified quantities of one audited inspection
// (选质检单, TfrmSelectZJOrder). Its postings are LossPostings; the red
// reversal is reached through the document menu only.

#include "framework/finders/RootSelectOrder.h"
#include "warehouse/stocktake/StockBill.h"

class QComboBox;

namespace stocktake {

framework::BillSetup lossSetup();

// The inspection picker: the audited documents of one inspection kind
// (SourceTable, SourceDetailTable) with their lines, read by the templates
// SQLSelectZJLose<table> and SQLSelectZJLoseDetail<table>.
class TfrmSelectZJOrder : public framework::TfrmRootSelectOrder {
    Q_OBJECT
public:
    explicit TfrmSelectZJOrder(QWidget* owner);
    QString SourceTable;
    QString SourceDetailTable;
    void InitForm() override;
};

class TfrmCKLose : public TfrmStockBill {
    Q_OBJECT
public:
    TfrmCKLose();

    QComboBox* suiCmbInStoreType;   // 选择质检类型

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void SaveDocument(int flag, QString& errorText) override;
    void dtsMainAfterOpen() override;
    void SetEditMode(int mode) override;

    void btBBClick();
    void suiCmbInStoreTypeChange();
    // The lines replaced by one per inspection line: the unqualified
    // quantity not yet written off.
    void FillFromInspection(db::DataSet& inspectionLines);
};

void registerLoss();

} // namespace stocktake
