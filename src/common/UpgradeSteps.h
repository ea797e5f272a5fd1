#pragma once
// Steps of a version that T-SQL cannot write (a valuation through the
// program's own rules): a module registers one for the version whose
// XTUpgrade row brings the tables it needs, and the upgrade runs it, in
// the upgrade's transaction, on any account older than the version, after
// every version's TableSQL and ProceViewSQL: the program's code reads the
// newest tables and views. Steps of several versions run in version order. Like the SQL steps it holds on an
// account that holds it already (it changes only what is not yet done), as
// the tests show by running every version's steps twice.

#include <QString>

#include <functional>
#include <vector>

namespace db { class Connection; }

namespace common {

using UpgradeStep = std::function<void(db::Connection& account)>;

// version as its outline names it ("1.03"); the steps of a version run in
// the order they were registered.
void RegisterUpgradeStep(const QString& version, UpgradeStep step);
std::vector<UpgradeStep> UpgradeStepsOf(const QString& version);

} // namespace common
