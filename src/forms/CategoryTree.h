#pragma once
// Category tables shown as trees: every row has an id, a name, the id of its
// parent (ParentNo, 0 at the top) and the path AutoCode, the ids from the top
// down. A tree's first node stands for the whole table and has no row; the
// other nodes carry their row's TNodeData.
//
// Lists, pickers and the category dialog fill their trees with these
// functions and narrow their rows by the clicked node's path.

#include <QMetaType>
#include <QString>

namespace db { class Connection; }

class QTreeWidget;
class QTreeWidgetItem;

namespace forms {

// Ids and parents are kept as the text the table holds, so a key with
// leading zeros is found again as it is.
struct TNodeData {
    QString ParentNo;
    QString id;
    QString name;
    QString AutoCode;
};

struct CategoryTable {
    QString table;         // "JBSupplierType"
    QString idField;       // "SupplierTypeNo"
    QString nameField;     // "SupplierTypeName"
    QString parentField;   // "ParentNo"
    db::Connection* connection = nullptr;   // where the rows are read
};

bool hasNodeData(const QTreeWidgetItem* node);
TNodeData nodeData(const QTreeWidgetItem* node);
void setNodeData(QTreeWidgetItem* node, const TNodeData& data);

// The tree's single top node, made with the caption when the tree has none.
QTreeWidgetItem* topNode(QTreeWidget* tree, const QString& caption = {});

// One pass over the rows ordered by AutoCode: a row's level is the length of
// its AutoCode divided by the length of one id (the first row's id), and it
// becomes a child of the last node placed on the level above (of the top
// node for level 1). A row whose path is shorter than one id, or whose level
// has no node above it, goes under the deepest node that stands above it.
// The top node's former children are removed; the tree is expanded.
void BuildCategoryTree(QTreeWidgetItem* top, const CategoryTable& table);

// The rows whose parent is parentNo become children of parent, each followed
// by its own children; the tree is expanded.
void AddCategoryNodes(QTreeWidgetItem* parent, const CategoryTable& table, const QString& parentNo);

// The condition a click on the node puts on a list whose rows carry the
// category's AutoCode: "1=1" for the top node (or a node without data),
// " AutoCode like '<path>%'" for any other.
QString CategoryCondition(const QTreeWidgetItem* node);

} // namespace forms

Q_DECLARE_METATYPE(forms::TNodeData)
