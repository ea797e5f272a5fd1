/*
 * Fills tree widgets from category tables and turns a clicked node back into a list condition.
 * Each row is read into a TNodeData that is stored on its tree item, and CategoryCondition later
 * takes the path from there. The tree can be built in one pass over the sorted paths or by one
 * query per parent; both hang their nodes below an item the caller supplies, usually the one from
 * topNode, which carries no data.
 */
#include "forms/CategoryTree.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/SqlQuote.h"

#include <QTreeWidget>
#include <vector>

namespace forms {

namespace {

constexpr int NodeDataRole = Qt::UserRole + 40;

// Ids and paths are trimmed because BuildCategoryTree derives levels from their lengths; padding
// from the column would shift a row to a wrong level. The name is kept as stored.
TNodeData rowData(db::DataSet& rows, const CategoryTable& table)
{
    TNodeData data;
    data.ParentNo = rows.fieldByName(table.parentField).asString().trimmed();
    data.id = rows.fieldByName(table.idField).asString().trimmed();
    data.name = rows.fieldByName(table.nameField).asString();
    data.AutoCode = rows.fieldByName(QStringLiteral("AutoCode")).asString().trimmed();
    return data;
}

QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const TNodeData& data)
{
    auto* node = new QTreeWidgetItem(parent, {data.name});
    setNodeData(node, data);
    return node;
}

void openRows(db::DataSet& rows, db::Connection* connection, const QString& sql)
{
    rows.setConnection(connection);
    rows.setLockType(db::LockType::ReadOnly);
    rows.setCommandText(sql);
    rows.open();
}

} // namespace

bool hasNodeData(const QTreeWidgetItem* node)
{
    return node && node->data(0, NodeDataRole).canConvert<TNodeData>();
}

TNodeData nodeData(const QTreeWidgetItem* node)
{
    // A node without data gives a TNodeData of empty strings, so callers that must tell the two
    // apart ask hasNodeData.
    return hasNodeData(node) ? node->data(0, NodeDataRole).value<TNodeData>() : TNodeData{};
}

void setNodeData(QTreeWidgetItem* node, const TNodeData& data)
{
    if (node)
        node->setData(0, NodeDataRole, QVariant::fromValue(data));
}

QTreeWidgetItem* topNode(QTreeWidget* tree, const QString& caption)
{
    if (!tree)
        return nullptr;
    // The caption counts only for an empty tree; an existing first node is returned with its text
    // unchanged.
    if (tree->topLevelItemCount() == 0)
        tree->addTopLevelItem(new QTreeWidgetItem(tree, {caption}));
    return tree->topLevelItem(0);
}

void BuildCategoryTree(QTreeWidgetItem* top, const CategoryTable& table)
{
    if (!top)
        return;
    QTreeWidget* tree = top->treeWidget();
    if (tree)
        tree->setUpdatesEnabled(false);
    // takeChildren hands over ownership of the items, so they have to be deleted here.
    qDeleteAll(top->takeChildren());
    db::DataSet rows;
    openRows(rows, table.connection, QStringLiteral("Select * From ") + table.table + QStringLiteral(" Order By AutoCode"));
    int width = 0;
    std::vector<QTreeWidgetItem*> lastOnLevel{top};   // [level] -> last node placed there
    for (rows.first(); !rows.eof(); rows.next()) {
        const TNodeData data = rowData(rows, table);
        // The first id that is not empty sets the width; rows before it count as level 0 and go
        // under the top node.
        if (width == 0)
            width = int(data.id.size());
        const int level = width > 0 ? int(data.AutoCode.size()) / width : 0;
        // With ids of 3 characters, "001002" is level 2 and goes under the last level 1 node. The
        // clamp covers gaps: a level 4 row with only level 1 filled hangs under that level 1 node.
        const int parentLevel = std::clamp(level - 1, 0, int(lastOnLevel.size()) - 1);
        QTreeWidgetItem* node = addNode(lastOnLevel[std::size_t(parentLevel)], data);
        // Cuts off the deeper nodes of the previous branch, so a later row cannot be attached to
        // them.
        lastOnLevel.resize(std::size_t(parentLevel) + 1);
        lastOnLevel.push_back(node);
    }
    if (tree) {
        tree->expandAll();
        tree->setUpdatesEnabled(true);
    }
}

// Works by parent ids instead of paths, and unlike BuildCategoryTree keeps the children the node
// already has.
void AddCategoryNodes(QTreeWidgetItem* parent, const CategoryTable& table, const QString& parentNo)
{
    if (!parent)
        return;
    // The rows are copied so that the data set is gone before the recursion opens the next one on
    // the same connection.
    std::vector<TNodeData> children;
    {
        db::DataSet rows;
        rows.setConnection(table.connection);
        rows.setLockType(db::LockType::ReadOnly);
        rows.setCommandText(QStringLiteral("Select * From ") + table.table + QStringLiteral(" where ")
                            + table.parentField + QStringLiteral("=:ParentNo "));
        rows.parameters().set(QStringLiteral("ParentNo"), parentNo);
        rows.open();
        for (rows.first(); !rows.eof(); rows.next())
            children.push_back(rowData(rows, table));
    }
    for (const TNodeData& data : children) {
        QTreeWidgetItem* node = addNode(parent, data);
        // A row that is its own parent would recurse without end, and an empty id would fetch rows
        // with an empty parent.
        if (!data.id.isEmpty() && data.id != parentNo)
            AddCategoryNodes(node, table, data.id);
    }
    if (QTreeWidget* tree = parent->treeWidget())
        tree->expandAll();
}

QString CategoryCondition(const QTreeWidgetItem* node)
{
    if (!node || !node->parent() || !hasNodeData(node))
        return QStringLiteral("1=1");
    // A path begins with its parent's, so '001%' matches node 001 itself and everything below it,
    // such as 001002.
    return QStringLiteral(" AutoCode like ") + db::quoted(nodeData(node).AutoCode + QLatin1Char('%'));
}

} // namespace forms
