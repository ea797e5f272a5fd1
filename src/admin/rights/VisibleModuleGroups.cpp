/*
 * Builds the tree of module groups level by level, one query for each node, in the order of
 * AutoCode.
 */
#include "admin/rights/VisibleModuleGroups.h"

#include "forms/CategoryTree.h"
#include "platform/db/DataSet.h"

#include <QTreeWidgetItem>

namespace rights {

// A hidden group takes its whole subtree with it, since the recursion does not reach its children.
// The new nodes belong to parent.
void AddVisibleModuleGroups(db::Connection& connection, QTreeWidgetItem* parent, const QString& parentNo)
{
    struct Row { forms::TNodeData data; };
    std::vector<Row> rows;
    {
        // The rows are copied out and the query is gone before the recursion starts, so queries of
        // different levels are not open together on the connection.
        db::DataSet query(&connection);
        query.setLockType(db::LockType::ReadOnly);
        query.setCommandText(QStringLiteral("Select * From XTModuleGroup where IsNull(VisableFlag,0)=0  And ParentNo=:ParentNo "
                                            "Order By AutoCode"));
        query.parameters().set(QStringLiteral("ParentNo"), parentNo);
        query.open();
        for (query.first(); !query.eof(); query.next()) {
            const QString groupNo = query.fieldByName(QStringLiteral("GroupNo")).asString();
            rows.push_back({{groupNo, groupNo, query.fieldByName(QStringLiteral("GropName")).asString(),
                             query.fieldByName(QStringLiteral("AutoCode")).asString()}});
        }
    }
    for (const Row& row : rows) {
        auto* node = new QTreeWidgetItem(parent, QStringList(row.data.name));
        forms::setNodeData(node, row.data);
        AddVisibleModuleGroups(connection, node, row.data.id);
    }
    parent->setExpanded(true);
}

} // namespace rights
