#pragma once
// What a leave and punch adjustment request does besides its own rows,
// widget free: the punch records it loads into its lines, and its audit,
// which writes the lines' punch times and leave flags back into the
// employee's punch records. Each line remembers the record as it was loaded
// (the Loaded* columns), a line typed by hand the record as it stood when the
// line was saved; a record changed since (a punch at the clock, another
// request) makes the audit refuse instead of overwriting it. Un-auditing
// leaves the punch records as the audit wrote them.

#include "framework/documents/DocumentPostings.h"
#include "platform/db/Value.h"

#include <QDate>
#include <QString>
#include <vector>

namespace attendance {

// A punch record as a request's line takes it.
struct PunchLine {
    db::Value NowDate, OnDutyTime, OffDutyTime, MarkOnTime, MarkOffTime, OnIsLeave, OffIsLeave;
};

// The employee's punch records of the period, in day order.
std::vector<PunchLine> LoadPunchLines(db::Connection& connection, const QString& employeeNo, const QDate& begin,
                                      const QDate& end);

// The refusal of an audit whose punch records changed since they were loaded.
QString ChangedSinceLoadMessage();

class HRAdjustPostings : public framework::DocumentPostings {
public:
    // The lines that remember no record (typed by hand) take the day's
    // record as it stands.
    void saved(db::Connection& connection, const QString& orderNo) override;
    void audit(db::Connection& connection, const QString& orderNo) override;
};

} // namespace attendance
