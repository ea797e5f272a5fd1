#pragma once
// TfrmMrpSC, TfrmMrpCG and TfrmMrpWW: the suggestions of one kind of an MRP
// run, corrected and approved by the planner. Three settings of this one
// window over the run's SCMrp header, which the window never writes: a save
// replaces the kind's lines, a delete removes them (and the header with the
// run's last line), approval sets the kind's own flag.

#include "framework/documents/RootOrderBill.h"

namespace mrp {

struct SuggestionKind;

class TfrmMrpSuggestion : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmMrpSuggestion(const SuggestionKind& kind);

    const SuggestionKind& kind;

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void SaveDocument(int flag, QString& errorText) override;
    void DeleteDocument(const QString& orderNo, int flag) override;
    bool DeletesByStandardFrame() const override { return false; }
    void AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void UnauditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    // No red reversal: a run is corrected, not reversed.
    void ReverseDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;

    // The MRP result report of the current line's goods on this run (a line
    // without goods only closes an open one).
    void dbgDetailDblClickLog();

private:
    // Sets or clears the kind's flag in a transaction; the refusal or error text.
    void setApproval(bool approve, QString& errorText);
    bool saving_ = false;   // the save deletes the stored lines before it writes them again
};

void registerSuggestionDocuments();

} // namespace mrp
