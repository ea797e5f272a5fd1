#pragma once
// The explosion of a bill of materials at every level for the explosion
// report: forward, every component below a goods; in reverse, every goods
// that uses it, up to the goods no bill uses. The rows come depth-first,
// each after its parent and before its parent's next row, the rows next to
// the goods at level 1; the rows of one parent in the order of their bills
// and lines. A goods already on its path is listed but not walked again, so
// a cycle in the stored bills ends there.
//
// The walk writes its rows to the temporary table #BomExpend of the
// connection: the goods exploded (TopNo) and the direction (Direction: 0
// forward, 1 reverse), the level L, the row's goods, the goods before it on
// its path (LinkNo), the bill line joining the two (OrderNo, CVersionNo,
// Quantity, LoseRate) and the key its rows sort by depth-first (SortKey).
// The templates SQLQryBOMZExpend and SQLQryBOMFExpend select them for
// :GoodsNo, and make the table empty when no walk has.

#include <QString>
#include <vector>

class QTreeWidget;

namespace db {
class Connection;
}

namespace productiongrids {

// Walks the bills from the goods, forward or in reverse, into #BomExpend.
void FillBomExpend(db::Connection& connection, const QString& goodsNo, bool reverse);

// A row of an explosion as the tree takes it: its text and its level.
struct BomTreeRow {
    QString text;
    qint64 level = 1;
};

// Fills the tree with the rows, fully expanded: a row of level 1 at the top,
// a row of level L under the last row of level L-1 before it. A row whose
// level is below 1 or above 1024, or that comes with no row of the level
// above it since the last row of a lower level, stands at the top.
void BuildBomTree(QTreeWidget& tree, const std::vector<BomTreeRow>& rows);

} // namespace productiongrids
