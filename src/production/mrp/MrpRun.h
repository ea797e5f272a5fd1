#pragma once
// The MRP run: demand netted against stock and open documents over every
// level of the approved bills, day by day and lot for lot, leaving the run
// header, its production, purchase and outsourcing suggestions and the
// run's log (SCMrpAccount).
//
// What counts as demand or supply is a table of sources, each under its
// switch of SCMrpSys; a module whose documents are netted and which this
// one cannot reach registers its source (the master plans do).

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace db { class Connection; }

namespace mrp {

// How a source's rows take part in the netting.
enum class SourceRole : std::uint8_t {
    Demand,          // gross requirement at its date
    Allocation,      // taken from what is available on the first day
    Receipt,         // scheduled receipt at its date
    Stock,           // on hand on the first day
    PlannedReceipt,  // a receipt at its date whose components are demanded at its start
};

// One kind of demand or supply. The statement gives, per row, GoodsNo, the
// date (a receipt's due date), the quantity, the source document's number
// and, for a planned receipt, its start date (StartDate). `sw` names the
// SCMrpSys column that switches it on; `off` one that must be off.
struct Source {
    QString kind;        // the log's text for its rows
    SourceRole role = SourceRole::Demand;
    QString sw;
    QString sql;
    QString off = {};
};

// Adds a source to every later run; the first registration of a kind stands.
void registerSource(const Source& source);

// Whether a switch (an SCMrpSys column) is on.
using Switches = std::function<bool(const QString&)>;

// Runs the planning for the period and writes its rows under `orderNo`,
// on the caller's connection (inside the caller's transaction).
void createRun(db::Connection& connection, const QString& orderNo, const QDate& begin, const QDate& end,
               const QString& operatorName, const Switches& sw);

// P_MrpCreatMain over createRun, with the switches of SCMrpSys.
void registerRunProcedure();

} // namespace mrp
