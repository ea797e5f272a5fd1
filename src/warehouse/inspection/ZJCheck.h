#pragma once
// TfrmZJCheck: the inspection document the five inspections share. Its
// lines carry the inspection fields (kind, quantity sent, sample and its
// rates, defectives, qualified and unqualified quantity, verdict and the
// handling of the unqualified part); the changed field runs the rules of the
// document's family (InspectionRules.h), a changed verdict or handling its
// VerdictChange. Lines come from a source the inspector picks with 选订单
// (an order's lines that still wait for inspection) or, for the stock
// inspection, with 选仓库商品 (the ticked goods of the header's store).
// The audit and un-audit are the document base's frames with the
// inspection's postings (InspectionPostings.h); there is no red reversal.
//
// An inspection is its InspectionSetup: the document's bill setup, its rule
// family and where its lines come from.

#include "framework/documents/RootOrderBill.h"
#include "warehouse/inspection/InspectionRules.h"

namespace inspection {

// Where the lines come from.
struct LineSource {
    QString finder;           // the finder of the source order (registry name); empty: the stock picker
    QString mainCondition;    // its fixed condition
    QString detailCondition;  // the lines it shows of an order
    // The source lines of one order (:OrderNo), in line order, with the
    // columns GoodsNo, GoodsCode, GoodsName, BarCode, Model, BaseUnit,
    // SmallUnit, BigUnit, BigUnitQty, SmallUnitQty, SendQty (the quantity
    // to send), SampleQty (a sampled line's sample), Kind, AcceptRate,
    // RejectRate, OrderNo and SerialNo.
    QString linesSql;
    QString headerColumn;     // the header's column for the order picked last; empty: none
    QString memo;             // the header's memo, with %1 for the order's number; empty: none
    QString orderColumn;      // the line's order and order line
    QString serialColumn;
    bool replacesLines = false;   // one order per document: a pick replaces every line
    bool limitsSend = true;       // OldQty holds the most a line may send
    int filledHandling = 1;       // IsLose of a filled line
};

struct InspectionSetup {
    framework::BillSetup bill;
    RuleFamily rules = RuleFamily::Purchase;
    LineSource source;
    QStringList handlingWords;   // the words of IsLose 0, 1, 2… shown in LoseName; empty: the number
};

class TfrmZJCheck : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmZJCheck(InspectionSetup setup);

    const InspectionSetup& inspection() const { return inspection_; }

    // ---- Document hooks ------------------------------------------------------------------
    void LoadGridLayout(ui::DataGrid* grid, const QString& dataNo) override;
    void dtsDetailAfterOpen() override;
    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    // No red reversal.
    void ReverseDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void RecalcLineAmounts(db::Field field) override;

    // ---- Own operations ---------------------------------------------------------------------
    // The verdict or the handling of the current line changed.
    virtual void VerdictChange(db::Field field);
    // 选订单 / 选仓库商品.
    virtual void btBBClick();
    // The lines of the order that still wait for inspection.
    void FillInspectionLines(const QString& orderNo);
    // The stock inspection: a line for each picked row (GoodsNo, the goods
    // columns, Quantity, KCQtycheck, KCYSRate, KCJSRate; with a btSelect
    // column only the ticked rows) not on the document yet.
    void FillStockLines(db::DataSet& picked);

    // The current line's inspection fields, and writing back what changed.
    InspectionLine readLine();
    void writeLine(const InspectionLine& before, const InspectionLine& after);

private:
    void pickStock();
    void bindInspectionHandlers();
    void appendLine(const std::function<void(db::DataSet&)>& fill);
    // Before a fill: the typing stored, the lines without goods removed (all
    // lines with dropAll), the numbering set to go on from the last line.
    void keepFilledLines(bool dropAll);
    // A filled line with its verdict's consequences, then the handling's.
    InspectionLine judgedAsFilled(InspectionLine l, int handling) const;
    void LoseNameChange(db::Field field);

    InspectionSetup inspection_;
};

} // namespace inspection
