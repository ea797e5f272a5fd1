#pragma once
// The pickers of MRP suggestions with which a document takes lines (选单):
// the purchase suggestions of a purchase order (frmSelectCGOrder) and the
// production suggestions of a master plan (frmSelectMRPSCMPlan), registered
// with the finders; the document opens one by its name as a
// framework::LineSource.

#include "framework/finders/LineSource.h"
#include "framework/finders/RootSelectOrder.h"

#include <QDate>

namespace mrp {

// TfrmSelectCGOrder (选择采购建议单): audited MRP runs whose purchase
// suggestions are not all taken and their purchase suggestion lines, ticked with 全选 / 全清 or one by one; with a
// SuggestDateFilter only the lines suggested for exactly that date. On the
// production suggestions' setup it is TfrmSelectMRPSCMPlan.
class TfrmSelectCGOrder : public framework::TfrmRootSelectOrder, public framework::LineSource {
    Q_OBJECT
public:
    explicit TfrmSelectCGOrder(QWidget* owner);
    TfrmSelectCGOrder(QWidget* owner, const framework::FinderSetup& setup);

    QDate SuggestDateFilter;       // null: every line
    QPushButton* suiButton1;       // 全选
    QPushButton* suiButton2;       // 全清

    void InitForm() override;
    void OpenDetailLines() override;
    void SetLineDate(const QDate& date) override { SuggestDateFilter = date; }
    // The ticked goods lines once a run was chosen (选择); null otherwise.
    db::DataSet* PickedLines() override;

    void suiButton1Click();
    void suiButton2Click();

private:
    void tickAll(bool on);
};

void registerSelectCGOrder();

} // namespace mrp
