#pragma once
// The progress of an order line (received, issued, inspected quantity…) and
// the finish flag of its order, shared by the progress procedures of the
// modules that own the order tables.

#include "platform/db/Value.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace db { class Connection; }

namespace posting {

// Where one kind of progress is kept. Names are the procedure's own, never a
// caller's text.
struct ProgressTarget {
    QString lineTable;       // the order lines, keyed by OrderNo and SerialNo
    QString column;          // the progress column of a line
    QString masterTable;     // the order; empty: no flag of the order
    QString masterFlag;      // set when every line's progress reached its Quantity
    QString lineFlag = {};   // of the line, when it keeps one
    QString quantityColumn = QStringLiteral("Quantity");   // what the progress reaches
    QString lineFilter = {};  // lines the order's flag looks at (a condition); empty: all
};

// Adds delta to the progress of line (orderNo, serialNo) and brings the
// finish flags up to date. An empty order number or a line that does not
// exist changes nothing (hand-typed lines are sent without a source).
void addProgress(db::Connection& connection, const ProgressTarget& target, const QString& orderNo,
                 const db::Value& serialNo, double delta);

// Sets the order's flag to 1 when every line (of the filter) has reached its
// quantity, else to 0.
void updateFinishFlag(db::Connection& connection, const ProgressTarget& target, const QString& orderNo);

// One line's progress as a progress procedure is called with it.
struct ProgressCall {
    QString orderNo;
    db::Value serialNo;
    double quantity = 0;
};
// The calls of the progress procedure `procedure` for many lines, with one
// AddFlag and flag, made at once: each line's progress as the procedure adds
// it, then each order's finish flag brought up to date once. False (nothing
// done) when no procedure of that name was registered here.
bool addProgressOfCalls(db::Connection& connection, const QString& procedure, const std::vector<ProgressCall>& calls,
                        int addFlag, int flag);
// The same calls for the stored lines of an order that are the procedure's
// own lines (the rows of lineTable with that OrderNo that `where` narrows),
// each keyed by itself and moved by its Quantity: one statement for all of
// them. False (nothing done) when no procedure of that name was registered
// here or the flag's target keeps its progress in another table.
bool addProgressOfOwnLines(db::Connection& connection, const QString& procedure, const QString& lineTable,
                           const QString& orderNo, const QString& where, int addFlag, int flag);

// Registers the progress procedure `name` with the parameters OrderNo,
// SerialNo, Quantity, AddFlag (0 adds the quantity, 1 takes it back) and,
// when flagName is not empty, a last one of that name choosing the target by
// its flag: the targets given here have the flags 0, 1, …; a flag with no
// target is refused.
void registerProgressProcedure(const QString& name, const QString& flagName, std::vector<ProgressTarget> targets);
// The target of the flag of a progress procedure, registered by the module
// that owns the order (the outsourcing orders' with the production orders'
// procedure). The first registration of a flag stands.
void registerProgressTarget(const QString& procedure, int flag, ProgressTarget target);

// Throws db::Error(BadArgument) naming the argument when value is none of
// the names (case ignored); returns the known spelling.
QString checkedName(const QString& what, const QString& value, const QStringList& names);

} // namespace posting
