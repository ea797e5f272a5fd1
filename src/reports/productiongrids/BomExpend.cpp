#include "reports/productiongrids/BomExpend.h"

#include "platform/db/Connection.h"

#include <QTreeWidget>

namespace productiongrids {

namespace {

constexpr int MostLevels = 1024;

} // namespace

// The table is made anew for each walk. SortKey: the bill and line of every
// step of the path, 40 characters each, so that the rows sort depth-first;
// GoodsPath: the goods of the path, between bars; Closed: the goods was on
// its path already and is not walked from again.
void FillBomExpend(db::Connection& connection, const QString& goodsNo, bool reverse)
{
    connection.execute(QStringLiteral("If Object_Id('tempdb..#BomExpend') Is Not Null Drop Table #BomExpend"));
    connection.execute(QStringLiteral(
        "Create Table #BomExpend (TopNo varchar(20) Not Null, Direction int Not Null, L int Not Null, "
        "GoodsNo varchar(20) Not Null, LinkNo varchar(20) Null, OrderNo varchar(30) Null, CVersionNo varchar(20) Null, "
        "Quantity numeric(18,4) Null, LoseRate numeric(18,2) Null, SortKey varchar(4000) Not Null, "
        "GoodsPath varchar(4000) Not Null, Closed int Not Null)"));
    // Forward a row is the line's component, reached from its parent; in
    // reverse the line's parent, reached from its component.
    const QString row = reverse ? QStringLiteral("a.FGoodsNo") : QStringLiteral("a.GoodsNo");
    const QString from = reverse ? QStringLiteral("a.GoodsNo") : QStringLiteral("a.FGoodsNo");
    const QString insert = QStringLiteral(
        "Insert Into #BomExpend(TopNo,Direction,L,GoodsNo,LinkNo,OrderNo,CVersionNo,Quantity,LoseRate,SortKey,GoodsPath,Closed) "
        "Select :GoodsNo,:Direction,:Level,%1,%2,a.OrderNo,IsNull(a.CVersionNo,''),a.Quantity,a.LoseRate,"
        "%3+Right('000000000000000000000000000000'+a.OrderNo,30)+Right('0000000000'+Cast(a.SerialNo As varchar(10)),10),"
        "%4+%1+'|',Case When CharIndex('|'+%1+'|',%4)>0 Then 1 Else 0 End ");
    db::Parameters params;
    params.set(QStringLiteral("GoodsNo"), goodsNo);
    params.set(QStringLiteral("Direction"), reverse ? 1 : 0);
    params.set(QStringLiteral("Level"), 1);
    std::int64_t added = connection.execute(
        insert.arg(row, from, QStringLiteral("''"), QStringLiteral("'|'+:GoodsNo+'|'"))
            + QStringLiteral("From JBBOMGoods a Where %1=:GoodsNo And %2 Is Not Null").arg(from, row),
        &params);
    for (int level = 1; added > 0; ++level) {
        params.set(QStringLiteral("Above"), level);
        params.set(QStringLiteral("Level"), level + 1);
        added = connection.execute(
            insert.arg(row, from, QStringLiteral("t.SortKey"), QStringLiteral("t.GoodsPath"))
                + QStringLiteral("From #BomExpend t Inner Join JBBOMGoods a On %1=t.GoodsNo "
                                 "Where t.L=:Above And t.Closed=0 And %2 Is Not Null")
                      .arg(from, row),
            &params);
    }
}

void BuildBomTree(QTreeWidget& tree, const std::vector<BomTreeRow>& rows)
{
    tree.setUpdatesEnabled(false);
    tree.clear();
    // The last node of each level; a row forgets the deeper levels, so a
    // row never hangs under a node of another branch. A row that hangs at
    // the top for want of its parent still takes its children.
    std::vector<QTreeWidgetItem*> last;
    for (const BomTreeRow& row : rows) {
        const bool inRange = row.level >= 1 && row.level <= MostLevels;
        QTreeWidgetItem* parent = nullptr;
        if (inRange && row.level > 1 && static_cast<qint64>(last.size()) >= row.level - 1)
            parent = last[static_cast<std::size_t>(row.level - 2)];
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
        item->setText(0, row.text);
        if (!inRange)
            continue;
        last.resize(static_cast<std::size_t>(row.level), nullptr);
        last.back() = item;
    }
    tree.expandAll();
    tree.setUpdatesEnabled(true);
}

} // namespace productiongrids
