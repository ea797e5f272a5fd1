#pragma once
// The rules an inspection line follows when the inspector changes one of its
// fields: the bounds of the quantities sent, sampled and found bad, the
// sample verdict and what the verdict does to the handling of the
// unqualified part. They work on the line's values alone, so the window
// reads a line, applies the rule of the changed field and writes back what
// changed.
//
// Four families of rules:
//   Purchase    the full rules with defectives (badQty) and the most a line
//               may send (OldQty); the verdict compares badQty with the
//               sample's rates; IsLose 1 让步接收, 2 拒收.
//   Production  the same, but a 全检 kind or sample field keeps badQty, and
//               a sampled line sent above OldQty gets the full-inspection
//               text. Outsourcing inspections follow it too.
//   Sales       no defectives: the verdict compares the unqualified
//               quantity of the sample, a 全检 line passes only without
//               unqualified goods, nothing is clamped, and a passed line
//               clears IsLose.
//   Stock       the sales rules; a verdict marks a failed line 报损 (IsLose
//               1) and a passed one not.
//
// Numbers read as Null count as 0; CJQuantity, the two rates and badQty may
// be cleared to Null.

#include <QString>
#include <QStringList>
#include <optional>

namespace inspection {

enum class RuleFamily { Purchase, Production, Sales, Stock };

enum class LineField { Kind, Sample, AcceptRate, RejectRate, Bad, Qualified, Unqualified, Quantity, Verdict, Handling };

struct InspectionLine {
    QString kind;                     // CGQtycheck: "全检" or "抽检"
    double quantity = 0;              // sent for inspection
    double oldQty = 0;                // the most the line may send
    std::optional<double> sample;     // CJQuantity
    std::optional<double> acceptRate; // CGYSRate, percent of the sample
    std::optional<double> rejectRate; // CGJSRate
    std::optional<double> bad;        // badQty
    double qualified = 0;
    double unqualified = 0;
    bool passed = false;              // QtyCheckOK
    int handling = 1;                 // IsLose

    bool operator==(const InspectionLine&) const = default;
};

struct RuleResult {
    InspectionLine line;
    QStringList messages;   // information texts, in order
};

inline const QString FullInspection = QStringLiteral("全检");
inline const QString SampleInspection = QStringLiteral("抽检");

// The rule of the changed field (the line holds the new value already),
// with the verdict's consequences for the handling of the line.
RuleResult applyFieldRule(RuleFamily family, LineField changed, const InspectionLine& line);

// What a changed verdict (Verdict) or handling (Handling) does to the line.
InspectionLine verdictChange(RuleFamily family, LineField changed, const InspectionLine& line);

// The verdict of a sample: passed when the count (defectives, or the
// unqualified quantity of the sales family) is at most the sample times the
// acceptance rate, failed when it reaches the rejection rate (checked
// second, so failing wins); nullopt when neither holds.
std::optional<bool> sampleVerdict(double count, double sample, double acceptRate, double rejectRate);

// The passed quantity an audit sends to the order line: the qualified
// quantity of a rejected (拒收) line, else qualified and unqualified together.
double passedQuantity(int handling, double qualified, double unqualified);

} // namespace inspection
