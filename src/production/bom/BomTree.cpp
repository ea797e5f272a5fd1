/*
 * Walks the stored bills in both directions over JBBOMGoods, where FGoodsNo is the parent and
 * GoodsNo its component. Downwards, FillBomTree writes the explosion into #BomTree level by level,
 * and the query of BomTreeSelect then reads it on the same connection; ExplodeBom and P_Addtree
 * both keep that order. Upwards, BomContains follows the goods that use the parent until it meets
 * the child, and P_CheckBom turns its answer into a number.
 */
#include "production/bom/BomTree.h"

#include "platform/db/Connection.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/db/Rows.h"

#include <QSet>

namespace bom {

namespace {

// Keys compare as the server compares them: case and trailing blanks ignored.
QString keyOf(const QString& goodsNo)
{
    // A copy for comparing only: "0b " and "0B" both give "0B", while "007" stays apart from "7".
    QString key = goodsNo;
    while (key.endsWith(QLatin1Char(' ')))
        key.chop(1);
    return key.toUpper();
}

} // namespace

void FillBomTree(db::Connection& connection, const QString& goodsNo)
{
    // The table outlives the call on its connection, so a second explosion would fail at the
    // Create without this.
    connection.execute(QStringLiteral("If Object_Id('tempdb..#BomTree') Is Not Null Drop Table #BomTree"));
    // SortKey: the line numbers on the path, ten digits each, so that the
    // rows sort depth-first; GoodsPath: the goods on the path, between bars;
    // Closed: the goods was on its path already, and is not descended into.
    connection.execute(QStringLiteral(
        "Create Table #BomTree (L int Not Null, GoodsNo varchar(20) Not Null, FGoodsNo varchar(20) Null, "
        "OrderNo varchar(30) Null, CVersionNo varchar(20) Null, SortKey varchar(4000) Not Null, "
        "GoodsPath varchar(4000) Not Null, Closed int Not Null)"));
    db::Parameters top;
    top.set(QStringLiteral("GoodsNo"), goodsNo);
    // An unknown goods inserts nothing, so added is 0 and the loop below never starts.
    std::int64_t added = connection.execute(
        QStringLiteral("Insert Into #BomTree(L,GoodsNo,FGoodsNo,OrderNo,CVersionNo,SortKey,GoodsPath,Closed) "
                       "Select 1,g.GoodsNo,'',IsNull((Select Min(b.OrderNo) From JBBOM b Where b.GoodsNo=g.GoodsNo),''),"
                       "IsNull((Select Min(b.VersionNo) From JBBOM b Where b.GoodsNo=g.GoodsNo),''),'','|'+g.GoodsNo+'|',0 "
                       "From JBGoods g Where g.GoodsNo=:GoodsNo"),
        &top);
    // Each pass joins the components to the rows of the level before and ends the walk when it
    // adds none. Closed rows are not joined, which bounds the depth even in a cycle.
    for (int level = 1; added > 0; ++level) {
        db::Parameters next;
        next.set(QStringLiteral("Level"), level);
        next.set(QStringLiteral("NextLevel"), level + 1);
        added = connection.execute(
            QStringLiteral("Insert Into #BomTree(L,GoodsNo,FGoodsNo,OrderNo,CVersionNo,SortKey,GoodsPath,Closed) "
                           "Select :NextLevel,a.GoodsNo,a.FGoodsNo,a.OrderNo,IsNull(a.CVersionNo,''),"
                           "t.SortKey+Right('0000000000'+Cast(a.SerialNo As varchar(10)),10),t.GoodsPath+a.GoodsNo+'|',"
                           "Case When CharIndex('|'+a.GoodsNo+'|',t.GoodsPath)>0 Then 1 Else 0 End "
                           "From #BomTree t Inner Join JBBOMGoods a On a.FGoodsNo=t.GoodsNo "
                           "Where t.L=:Level And t.Closed=0"),
            &next);
    }
}

// A parent's SortKey is the beginning of its components' keys and so sorts before them. The left
// join keeps a component that has no row in JBGoods.
QString BomTreeSelect()
{
    return QStringLiteral("Select t.GoodsNo,g.GoodsName,g.GoodsCode,t.L,t.FGoodsNo,t.OrderNo,t.CVersionNo "
                          "From #BomTree t Left Join JBGoods g On t.GoodsNo=g.GoodsNo Order By t.SortKey");
}

std::vector<BomNode> ExplodeBom(db::Connection& connection, const QString& goodsNo)
{
    FillBomTree(connection, goodsNo);
    std::vector<BomNode> nodes;
    db::forEachRow(connection, BomTreeSelect(), [&](const db::Row& row) {
        // Read by position, so the columns of BomTreeSelect and these indexes must change
        // together.
        nodes.push_back({.goodsNo = row.toString(0),
                         .goodsName = row.toString(1),
                         .goodsCode = row.toString(2),
                         .level = int(row.toInt(3)),
                         .parentNo = row.toString(4),
                         .orderNo = row.toString(5),
                         .versionNo = row.toString(6)});
    });
    return nodes;
}

bool BomContains(db::Connection& connection, const QString& childNo, const QString& parentNo)
{
    // Up from the parent through the bills it is a component of: the child
    // contains the parent when it is found among them.
    const QString child = keyOf(childNo);
    // Tested before the comparison, so that an empty child with an empty parent is no cycle.
    if (child.isEmpty())
        return false;
    if (child == keyOf(parentNo))
        return true;
    // Keeps a stored cycle from running forever and a goods reached by two ways from being queried
    // twice.
    QSet<QString> seen{keyOf(parentNo)};
    std::vector<QString> frontier{parentNo};
    while (!frontier.empty()) {
        std::vector<QString> next;
        // From 螺栓 the first round finds 车架 and 车轮, the second 自行车.
        for (const QString& goods : frontier) {
            db::Parameters params;
            params.set(QStringLiteral("GoodsNo"), goods);
            bool found = false;
            db::forEachRow(
                connection, QStringLiteral("Select Distinct FGoodsNo From JBBOMGoods Where GoodsNo=:GoodsNo"),
                [&](const db::Row& row) {
                    const QString parent = row.toString(0);
                    const QString key = keyOf(parent);
                    if (key == child)
                        found = true;
                    else if (!key.isEmpty() && !seen.contains(key)) {
                        // Marked when queued, not when visited, so two goods of one round cannot
                        // queue the same parent twice.
                        seen.insert(key);
                        next.push_back(parent);
                    }
                },
                &params);
            if (found)
                return true;
        }
        frontier = std::move(next);
    }
    return false;
}

void registerBomProcedures()
{
    db::ProcedureRegistry::add(
        QStringLiteral("P_CheckBom"),
        {{.name = QStringLiteral("ParentGoodsNo")}, {.name = QStringLiteral("ChildGoodsNo")}, {.name = QStringLiteral("IsOK"), .output = true}},
        [](db::ProcedureCall& call) {
            // BomContains takes the child first, the procedure the parent.
            const bool cycle = BomContains(call.connection(), call.in("ChildGoodsNo").toString(),
                                           call.in("ParentGoodsNo").toString());
            call.setOut("IsOK", cycle ? 2 : 0);
        },
        db::ProcedureWrites::AtMostOne);
    db::ProcedureRegistry::add(QStringLiteral("P_Addtree"), {{.name = QStringLiteral("GoodsNo")}},
                               [](db::ProcedureCall& call) {
                                   // The table must be filled before the query that reads it is
                                   // returned.
                                   FillBomTree(call.connection(), call.in("GoodsNo").toString());
                                   call.returnQueryRows(BomTreeSelect());
                               });
}

} // namespace bom
