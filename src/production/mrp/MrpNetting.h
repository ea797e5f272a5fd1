#pragma once
// The netting the MRP run and the requirement balance of one goods share:
// the rows of the source table as dated events per goods, and the shortfalls
// of one goods' events, day by day and lot for lot.

#include "production/mrp/MrpRun.h"

#include <QHash>

namespace mrp {

struct Event {
    QDate date;      // within the period: what falls before it, on its first day
    double in = 0;
    double out = 0;
    QString kind;
    QString sourceNo;
    QDate start;     // a planned receipt's start: its components' demand date
    SourceRole role = SourceRole::Demand;
    QDate own;       // the document's own date (invalid: none)
};

// The events of the sources switched on (and taken by `use`, when given) for
// the goods `known` accepts, within [begin, end]: what is due before begin
// falls on begin, what is due after end is left out.
QHash<QString, std::vector<Event>> loadEvents(db::Connection& connection, const QDate& begin, const QDate& end,
                                              const Switches& sw, const std::function<bool(const QString&)>& known,
                                              const std::function<bool(const Source&)>& use = {});

// Appends the events of one source's rows (whatever its switch) to `events`.
void appendEvents(db::Connection& connection, const Source& source, const QDate& begin, const QDate& end,
                  const std::function<bool(const QString&)>& known, QHash<QString, std::vector<Event>>& events);

struct Shortfall {
    QDate due;
    double quantity = 0;
};

// Orders one goods' events (by date, a day's receipts before its issues) and
// returns, for each day whose projection ends below zero, what brings it
// back to zero; the projection goes on from zero after it.
std::vector<Shortfall> net(std::vector<Event>& events);

} // namespace mrp
