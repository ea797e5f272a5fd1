#pragma once
// Who may see a client and how a client changes hands, without a window: the
// client search of the share and transfer wizards (its condition and
// P_MoveShareClient, which runs that condition over its own fixed query),
// and the share and the transfer of clients to other operators, each one
// transaction writing the operators' tokens (common::SetClientSharing) and
// a KHOPChange row per client and target operator.

#include <QString>
#include <QStringList>
#include <vector>

namespace db { class Connection; }

namespace clients {

// The filters of the client search; an empty one is left out.
struct ClientSearch {
    QString code;     // client code contains
    QString name;     // client name contains
    QString type;     // client type name
    QString level;    // level name
    QString source;   // source name
    QString status;   // status name
};

// " 1=1" and each filter given, then " And " + the operator's condition
// (common::ClientRightFilter, unquoted). The values are SQL literals of the
// condition; the result is the condition itself, not yet quoted for the
// string literal of the Exec.
QString ClientSearchCondition(const ClientSearch& search, const QString& operatorCondition);

// "Exec P_MoveShareClient '<condition>' " with the condition's quotes doubled.
QString MoveShareClientSql(const QString& condition);

// P_MoveShareClient(@Where): the clients over the fixed query (client a, type
// b, level d, source e, status f) that satisfy the condition, with SelectFlag
// unticked. A condition that is more than one condition (a statement
// separator, a comment, an unbalanced parenthesis or quote, a sub-query) is
// refused.
void registerMoveShareClient();

struct TargetOperator {
    QString userNo;
    QString userName;
};

enum class ClientChange { Share, Transfer };

// Shares (adds each target's token) or transfers (removes the owner's token,
// adds each target's) every client for every target operator, target by
// target, writing a KHOPChange row ("共享" or "转移") per client and target
// with the owner's name as the old operator. One transaction: on a failure
// nothing stays and the error reaches the caller. The owner stands in for the
// logged-in operator for the length of the change (an administrator
// transfers the clients of the owner he chose).
void ChangeClientOperators(db::Connection& connection, ClientChange change, const QStringList& clientNos,
                           const std::vector<TargetOperator>& targets, const QString& reasons,
                           const TargetOperator& owner);

} // namespace clients
