#pragma once
// The suggestions of an MRP run as three documents over its one SCMrp header:
// production, purchase and outsourcing, each with its line table, its
// approval flag and its finder. What the three windows do to the stored run
// lives here, without a window: deleting a kind's lines (the header goes
// with the run's last line), approving and withdrawing approval per kind.

#include <QString>

#include <vector>

namespace db { class Connection; }

namespace mrp {

struct SuggestionKind {
    QString form;        // TfrmMrpSC
    QString caption;     // MRP生产计划单
    QString lines;       // SCMrpManufacture
    QString flag;        // MrpSCCheckFlag
    QString finder;      // frmSelectMrpSC
    // The refusal of a line whose planned dates are missing or reversed;
    // empty: the kind's lines have no dates to check.
    QString badDates;
};

const std::vector<SuggestionKind>& suggestionKinds();
const SuggestionKind* suggestionKindOfForm(const QString& form);

// The refusal of a line whose planned dates are missing or reversed.
QString badDatesText(const SuggestionKind& kind, const QString& goodsName);

// Removes the kind's lines of the run; the header goes once no line of any
// kind is left. `keepHeader`: an edit-save, which writes the lines again.
void deleteSuggestions(db::Connection& connection, const SuggestionKind& kind, const QString& runNo, bool keepHeader = false);

// Sets or clears the kind's approval flag of the stored run; the refusal
// text, empty when done.
QString approveSuggestions(db::Connection& connection, const SuggestionKind& kind, const QString& runNo);
QString unapproveSuggestions(db::Connection& connection, const SuggestionKind& kind, const QString& runNo);

// The finders' status condition: 0 全部 (or no status box), 1 未审核, 2 已审核.
QString finderStatusCondition(const SuggestionKind& kind, int status);

} // namespace mrp
