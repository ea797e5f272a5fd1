#pragma once
// The finders of purchasing: the purchase-order finder (with a condition on
// the lines it shows, set by the stock-in to the lines still open), the
// return and stock-in finders (their setups alone) and the MRP purchase
// suggestions picker of the purchase order (选单).

#include "framework/finders/RootSelectOrder.h"

#include <QDate>

namespace db { class DataSet; }

namespace purchase {

// TfrmSelectCGOrder (选择采购建议单): audited MRP runs and their purchase
// suggestion lines, ticked with 全选 / 全清 or one by one; with a
// SuggestDateFilter only the lines suggested for exactly that date.
class TfrmSelectCGOrder : public framework::TfrmRootSelectOrder {
    Q_OBJECT
public:
    explicit TfrmSelectCGOrder(QWidget* owner);

    QDate SuggestDateFilter;       // null: every line
    QPushButton* suiButton1;       // 全选
    QPushButton* suiButton2;       // 全清

    void InitForm() override;
    void OpenDetailLines() override;
    // The ticked goods lines once a run was chosen (选择); null otherwise.
    db::DataSet* PickedLines();

    void suiButton1Click();
    void suiButton2Click();

private:
    void tickAll(bool on);
};

void registerPurchaseFinders();

} // namespace purchase
