#pragma once
// The module groups an operator's tools show: the rows of XTModuleGroup that
// are not hidden (IsNull(VisableFlag,0)=0), filled recursively by ParentNo
// from "0". Each node carries GroupNo (as id and parent), GropName and AutoCode.

#include <QString>

class QTreeWidgetItem;

namespace db { class Connection; }

namespace rights {

void AddVisibleModuleGroups(db::Connection& connection, QTreeWidgetItem* parent, const QString& parentNo);

} // namespace rights
