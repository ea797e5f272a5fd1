#pragma once
// The shop-floor windows: the dispatch 派工单 (TfrmSCProcess), which gives
// the work of one step of a production order to its workers, and the
// process-line picker (TfrmSelectSCOrderProcess) through which the
// documents of the shop floor choose a step.

#include "framework/documents/RootOrderBill.h"
#include "framework/finders/RootSelectMutilOrder.h"

class QPushButton;

namespace shopfloor {

// What the step picker lists under each mode: the line template and the
// condition of the steps of the current order line it offers.
struct PickModeSetup {
    const char* detailDataNo;
    const char* condition;
};
// Mode 1 a dispatch's step, 2 the step a start feeds, 3 the step a hand-over
// empties, 4 the step a delivery empties.
const PickModeSetup& pickModeSetup(int mode);

// The picker: the master rows are production order lines, the lines the
// steps of the current one; 选择, a double click or Enter on a step chooses
// it (SelectedAutoOrderNo), 退出 chooses none.
class TfrmSelectSCOrderProcess : public framework::TfrmRootSelectMutilOrder {
    Q_OBJECT
public:
    TfrmSelectSCOrderProcess(int pickMode, QWidget* owner);

    const int PickMode;
    QString SelectedAutoOrderNo;

    QString GetDetailCondition() override;
    void chooseCurrent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The step chosen in the picker of that mode over the order lines that
// mainCondition lets through; empty when none.
QString PickProcessLine(db::Connection& connection, int pickMode, const QString& mainCondition, QWidget* owner);

framework::BillSetup dispatchSetup();

class TfrmSCProcess : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmSCProcess();

    QPushButton* suiButton1;   // "..." beside 工序流水号

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void dtsMainAfterOpen() override;
    void SetEditMode(int mode) override;
    // A worker typed on a line takes the step's rates, base times (times for
    // his quantity) and planned dates.
    void AfterFillEmployeeLine() override;
    // The times follow the worker's quantity: base time × quantity.
    void RecalcLineAmounts(db::Field field) override;

    // The header filled from the step the typed AutoOrderNo names while it
    // has work left to dispatch, else from the step chosen in the picker;
    // none chosen clears the header's step.
    void PickOrderProcess(db::Field field);
    void btClick();
    double GetStoredTQuantity(const QString& orderNo);

private:
    QString masterText(const QString& field) const;
    double masterNumber(const QString& field) const;
};

framework::BillSetup workReportSetup();

// The work report 工序汇报单: what the workers of an audited dispatch made,
// per worker split into qualified, unqualified and scrapped pieces.
class TfrmSCHB : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmSCHB();

    QPushButton* suiButton1;   // "..." beside 派工单号

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void dtsMainAfterOpen() override;
    void SetEditMode(int mode) override;
    void BindAmountHandlers() override;
    // The three parts follow the quantity: a changed Quantity, UnQualifiedQty
    // or ScrapQty sets QualifiedQty to the rest, a changed QualifiedQty sets
    // UnQualifiedQty.
    void RecalcLineAmounts(db::Field field) override;
    // The red action, its button captioned 入库, does nothing on a work
    // report: no question, no log line, no change.
    void bRedExecute() override {}

    // The header and one line per worker from the typed audited dispatch with
    // quantity left to report, else from the one chosen in the finder; none
    // chosen clears the header's dispatch.
    void FillFromDispatch(db::Field field);
    void suiButton1Click();
    // The message refusing the first line whose parts are wrong; empty: none.
    static QString CheckReportLines(db::DataSet& lines);

private:
    QString masterText(const QString& field) const;
};

void registerShopfloorDocuments();

} // namespace shopfloor
