#pragma once
// A document's postings written once: a table of the audit's steps, from
// which the un-audit and the red reversal are derived. The un-audit runs the
// same steps in the same order, each taken back (a stock movement turned
// round, a balance moved the other way, a generated document deleted); the
// red reversal runs them again over the red copy (negated quantities and
// amounts), leaving out the steps marked Reversal::Skip (the audited mark
// the audit set on the order it came from stays set) and the steps that move
// with a generated document that was reversed on its own. A step posts over
// the document's whole line set in one call, never one line at a time in its
// own code, so that each can become one statement. Reservations are no step:
// the frame wraps the steps in a posting::ReservationChange, which posts what
// the document's reservation rule gives before and after (Reservations.h).
//
//   struct Stored : posting::Posted { posting::Lines lines; ... };
//   const posting::Steps<Stored> audit = {
//       {.post = [](db::Connection& c, Stored& d) {
//            posting::postDeclaredStock(c, d, {.document = "CKJHCheck", .moduleNo = "frmCKJHOrder"}, &d.lines);
//        }},
//       {.post = [](db::Connection& c, Stored& d) { markOrderAudited(c, d.orderNo, !d.back()); },
//        .reversal = posting::Reversal::Skip},
//   };
//
// A stock step is always the declaration's (DeclaredStock.h): the document's
// own lines through postDeclaredStock, lines of another document it writes
// (a receipt, a settled order's stock-in) through postLinesAsDeclared.
//   Stored stored = read(connection, posting::Action::Unaudit, orderNo);
//   posting::runSteps(connection, stored, audit);
//
// Like the other postings the steps join the caller's transaction.

#include "framework/posting/GeneratedDocuments.h"

#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace posting {

enum class Action { Audit, Unaudit, Reverse };

// What the steps know of the document they post, besides its own rows; a
// document's stored form derives from it.
struct Posted {
    Action action = Action::Audit;
    QString orderNo;        // whose rows the steps post: the red copy's in the reversal
    QString reversedNo;     // the reversal: the document reversed
    // The generated documents the reversal found reversed on their own, by table.
    QStringList reversedOnTheirOwn;
    // The numbers of the documents generated in this action, by table.
    std::map<QString, QString> generated;

    bool back() const { return action == Action::Unaudit; }
    bool red() const { return action == Action::Reverse; }
    // The document that generated the follow-ups: the reversed one in the reversal.
    const QString& generatingNo() const { return red() ? reversedNo : orderNo; }
    // A stock direction as the audit gives it, turned round by the un-audit.
    int way(int inOutFlag) const { return back() ? 1 - inOutFlag : inOutFlag; }
    // A balance's way as the audit moves it, the other way at the un-audit.
    bool up(bool increase) const { return back() ? !increase : increase; }
    QString number(const QString& table) const
    {
        const auto found = generated.find(table);
        return found == generated.end() ? QString() : found->second;
    }
};

// What a step does in the red reversal.
enum class Reversal {
    Repeat,   // the same over the red copy
    Skip,     // nothing: what the audit did stays done
};

template <class Document>
struct Step {
    // The step applies to this document (its settle type, its kind); empty: always.
    std::function<bool(const Document&)> when = {};
    // Posts the step at the audit and the reversal, takes it back at the
    // un-audit (Posted::back()).
    std::function<void(db::Connection&, Document&)> post;
    Reversal reversal = Reversal::Repeat;
    // The generated document (its table) the step moves with: left out of
    // the reversal when that document was reversed on its own.
    QString within = {};
};
template <class Document>
using Steps = std::vector<Step<Document>>;

// Step tables one after the other.
template <class Document>
Steps<Document> joined(std::initializer_list<Steps<Document>> parts)
{
    Steps<Document> steps;
    for (const Steps<Document>& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

template <class Document>
void runSteps(db::Connection& connection, Document& document, const Steps<Document>& steps)
{
    for (const Step<Document>& step : steps) {
        if (document.red()
            && (step.reversal == Reversal::Skip
                || (!step.within.isEmpty() && document.reversedOnTheirOwn.contains(step.within))))
            continue;
        if (step.when && !step.when(document))
            continue;
        step.post(connection, document);
    }
}

// A document the audit writes, audited, from the generating one (a stock
// document, a payment or receipt). The audit takes its number from its
// numbering row (table), writes it and names it in the generating
// document's link column; the un-audit deletes the one the link names
// although audited and clears the link; the reversal writes the red copy's
// (its number taken always, or only when written) and marks the reversed
// one's HasRed, unless that one was reversed on its own: then it and the
// steps `within` it are left out.
template <class Document>
struct FollowUp {
    QString table;                 // its master, and its numbering row
    QString lineTable;
    QString linkTable;             // the generating document's master
    QString linkColumn;            // the column naming the generated one
    // Writes it under number: master and lines (the red copy's memo in the reversal).
    std::function<void(db::Connection&, Document&, const QString& number)> write;
    // Whether the reversed document's one was reversed on its own; empty:
    // the HasRed of the one the link names.
    std::function<bool(db::Connection&, const Document&)> reversedOnItsOwn = {};
    bool numberTakenWhenNotWritten = true;
};

QString linkedNumber(db::Connection& connection, const QString& table, const QString& column, const QString& orderNo);
bool hasRed(db::Connection& connection, const QString& table, const QString& orderNo);
void setLink(db::Connection& connection, const QString& table, const QString& column, const QString& orderNo,
             const QString& number);
void markHasRed(db::Connection& connection, const QString& table, const QString& orderNo);

template <class Document>
Step<Document> followUp(FollowUp<Document> f, std::function<bool(const Document&)> when = {})
{
    return {.when = std::move(when), .post = [f = std::move(f)](db::Connection& connection, Document& d) {
                if (d.back()) {
                    deleteGeneratedDocument(connection, f.table, f.lineTable,
                                            linkedNumber(connection, f.linkTable, f.linkColumn, d.orderNo));
                    setLink(connection, f.linkTable, f.linkColumn, d.orderNo, QString());
                    return;
                }
                if (!d.red()) {
                    const QString number = takeGeneratedNumber(connection, f.table);
                    d.generated[f.table] = number;
                    f.write(connection, d, number);
                    setLink(connection, f.linkTable, f.linkColumn, d.orderNo, number);
                    return;
                }
                const QString reversed = linkedNumber(connection, f.linkTable, f.linkColumn, d.reversedNo);
                const bool onItsOwn = f.reversedOnItsOwn ? f.reversedOnItsOwn(connection, d)
                                                         : hasRed(connection, f.table, reversed);
                if (onItsOwn)
                    d.reversedOnTheirOwn.append(f.table);
                if (onItsOwn && !f.numberTakenWhenNotWritten)
                    return;
                const QString number = takeGeneratedNumber(connection, f.table);
                d.generated[f.table] = number;
                if (onItsOwn)
                    return;
                f.write(connection, d, number);
                markHasRed(connection, f.table, reversed);
            }};
}

} // namespace posting
