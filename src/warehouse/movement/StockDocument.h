#pragma once
// TfrmStockDocument: the window the stock movements share. It is the
// warehouse's document window (its finder on 查询单, its cost columns CKPrice
// and CKAmount masked for an operator without the cost right) with the stock
// postings (StockPostings.h) as its postings part; what it adds is the
// validation frame they all follow (date, the document's header rules, at
// least one line, the document's rules after the lines, the lots). A
// document gives its setup, its header rules as the setup's validation rows
// or in the first of the two rule hooks, which it may override; the save,
// delete, audit, red reversal and un-audit are the base's frames.

#include "warehouse/movement/StockPostings.h"
#include "warehouse/stock/WarehouseBill.h"

namespace ui { class DBEdit; }

namespace movement {

// One stock document: its line-editing setup and its steps.
struct StockDocumentSetup {
    framework::BillSetup bill;
    StockSchedule schedule;
};

// The setup of a stock document: its steps work for the document's window
// module and on its tables (the schedule's names are taken from the
// document); finderName is the finder 查询单 opens.
StockDocumentSetup stockDocument(framework::BillSetup bill, StockSchedule schedule, const QString& finderName);

// A document of one store whose lines carry a cost amount: the footer
// (goods, quantity, cost amount), the master's CKAmount from the lines, and
// the red copy's negated cost amounts and quantities.
framework::DocumentSetup withCostFooter(framework::DocumentSetup document);

// The bill setup with the document's stock postings part.
framework::BillSetup withStockPostings(StockDocumentSetup setup);

class TfrmStockDocument : public stock::TfrmWarehouseBill {
    Q_OBJECT
public:
    explicit TfrmStockDocument(StockDocumentSetup setup, QWidget* parent = nullptr);

    // A new or edited document not saved yet (the save action is on).
    bool editing() const;

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    // The base's save, then the stored document shown again: figures the
    // columns round (a cost price of many decimals) show as stored, so the
    // audit that follows finds what it shows.
    void SaveDocument(int flag, QString& errorText) override;
    // The base's arithmetic (which keeps CKAmount = Quantity × CKPrice, a
    // typed cost price included), then a line with a price and an amount
    // (the transfer's) gets Amount := Quantity × Price, whichever was typed.
    void RecalcLineAmounts(db::Field field) override;

protected:
    // The document's header rules, after the date: the refusal text (empty:
    // none) and the control that takes the focus; the setup's validation
    // rows unless the document overrides it.
    virtual QString headerRefusal(QWidget*& focus) { return validationRefusal(*dtsMain, focus); }
    // Its rules once the lines are known to be there.
    virtual QString afterLinesRefusal() { return {}; }
    // The text shown in the header input of the column, trimmed.
    QString headerText(const QString& field) const;
};

} // namespace movement
