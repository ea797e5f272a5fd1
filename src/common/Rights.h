#pragma once
// The rights model: operators (JBUser), modules (XTModule, ModuleNo = form
// name), right types (XTSysRight, AsRightName = the action) and grants
// (XTOPRight). An administrator (SystemFlag 1) holds every right; every test
// below first asks IsSystemUser for the logged-in operator (CurrentUserCode).
// Values are bound as text parameters, so keys such as '001' match exactly.

#include <QString>

namespace db {
class Connection;
class DataSet;
}

namespace common {

bool IsSystemUser(db::Connection& connection, const QString& userCode);
bool IsSystemUserName(db::Connection& connection, const QString& userName);
// True when the operator's stored password equals the one given, case and
// blanks included (a null password is the empty one).
bool CheckPassword(db::Connection& connection, const QString& userCode, const QString& password);

// Display name of the module's main XTModule row; empty when there is none.
QString GetModuleName(db::Connection& connection, const QString& moduleNo);

// The operator holds the right named asRightName ("bAdd", "bEdit", ...) on the module.
bool HasRight(db::Connection& connection, const QString& userNo, const QString& moduleNo, const QString& asRightName);
// The logged-in operator holds any right on the module.
bool HasModuleRight(db::Connection& connection, const QString& moduleNo);

// The logged-in operator may see cost prices and amounts (a right on "CostPriceView").
bool SeesCostPrices(db::Connection& connection);

// Shows the named numeric fields (empty names skipped) as "0.###" to operators
// with a right on "CostPriceView", as "******" to everyone else.
void ApplyCostVisibility(db::Connection& connection, db::DataSet& dataSet, const QString& firstField,
                         const QString& secondField = {}, const QString& thirdField = {});

// The condition on JBClient rows the operator may see: " 1=1 " for an
// administrator, else clients whose OperatorRight is null or holds "P<userNo>P".
// quoted doubles every quote, for use inside a quoted SQL text argument.
QString ClientRightFilter(db::Connection& connection, const QString& userNo, const QString& userCode, bool quoted);

// remove false: adds the token of userNo to the client's OperatorRight (once).
// remove true: takes away the token of the logged-in operator (CurrentUserNo).
void SetClientSharing(db::Connection& connection, const QString& clientNo, const QString& userNo, bool remove);

} // namespace common
