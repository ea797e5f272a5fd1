#pragma once
// The process transfer 工序交接单 (TfrmSCMove): a quantity of a production
// order's product received by the first step of its line (开工领料), handed
// from one step to the next (工序交接) or delivered by the last (报工交料).
// One SCMove row and no lines; its audit moves the steps' and the order
// line's counters (TransferPostings).

#include "framework/documents/RootOrderBill.h"

class QComboBox;
class QGroupBox;

namespace shopfloor {

framework::BillSetup transferSetup();

class TfrmSCMove : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmSCMove();

    QComboBox* suicmbMoveType = nullptr;       // 交接类型
    QGroupBox* GrpOut = nullptr;               // 转出工序
    QGroupBox* GrpIN = nullptr;                // 转入工序
    ui::DBEdit* suidbOutAutoOrderNo = nullptr;
    ui::DBEdit* suidbInAutoOrderNo = nullptr;
    ui::DBEdit* suidbOutOPName = nullptr;      // 转出人
    ui::DBEdit* suidbInOPName = nullptr;       // 转入人
    QPushButton* suibtOutProcess = nullptr;    // "..." beside 转出工序流水号
    QPushButton* suibtInProcess = nullptr;     // "..." beside 转入工序流水号
    QPushButton* btCounterMan = nullptr;       // the issuing worker's picker (Tag 26)
    QPushButton* suiButton2 = nullptr;         // the receiving worker's picker (Tag 16)

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void dtsMainAfterOpen() override;
    void SetEditMode(int mode) override;
    // Its red action is the toolbar's 入库, which moves nothing.
    void bRedExecute() override {}

    // The panels and step edits of the chosen type; while the transfer is
    // written, the side the type has no step on is emptied.
    void suicmbMoveTypeChange();
    // A start: the first step the typed InAutoOrderNo names while it has
    // pieces left to receive, else the one chosen in the picker; none chosen
    // clears the product and the in step.
    void PickInProcess(db::Field field);
    // A hand-over or delivery: the step the typed OutAutoOrderNo names while
    // it has good pieces left to move, else the one chosen in the picker; a
    // hand-over's in step is the next step of the same order line.
    void PickOutProcess(db::Field field);
    void suibtOutProcessClick();
    void suibtInProcessClick();

private:
    int moveType() const;
    bool writing() const;
    void applyType(bool clearOtherSide);
    // Empties a side's step (and, with worker, the worker who hands over or takes it).
    void clearStep(const char* side, bool worker = true);
    void fillStep(const char* side, const db::Result& row);
    void retypeStep(ui::DBEdit* edit, const QString& field);
    QWidget* focusFor(const QString& field) const;
    std::vector<ui::DBEdit*> stepFigures_;   // the read-only figures of both steps
};

void registerTransfer();

} // namespace shopfloor
