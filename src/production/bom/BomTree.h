#pragma once
// The walks over the stored bills of materials, whatever their approval:
// the explosion of a goods into its components at every depth (P_Addtree,
// the window's explosion tree, the explosion report) and the cycle test of a
// component against a parent (P_CheckBom, the bill's save and approval).
// Goods keys are text throughout: letters and leading zeros are kept.

#include <QString>
#include <vector>

namespace db {
class Connection;
}

namespace bom {

// One row of an explosion: a goods at its level (1 for the goods exploded),
// the parent it is a component of and the bill it stands on (for the goods
// itself: no parent, its own bill when it has one).
struct BomNode {
    QString goodsNo;
    QString goodsName;
    QString goodsCode;
    int level = 1;
    QString parentNo;    // FGoodsNo
    QString orderNo;
    QString versionNo;   // CVersionNo
};

// Fills the temporary table #BomTree of the connection with the explosion
// of the goods: the goods itself at level 1 when it exists, then its
// components depth-first, each after its parent, the components of one
// parent in their line order. A goods already on the path from the top is
// listed but not descended into again, so a cycle in the stored bills ends
// there.
void FillBomTree(db::Connection& connection, const QString& goodsNo);
// The rows of #BomTree in tree order, with the columns of P_Addtree.
QString BomTreeSelect();
// The explosion as rows (FillBomTree, then BomTreeSelect).
std::vector<BomNode> ExplodeBom(db::Connection& connection, const QString& goodsNo);

// True when the child is the parent, or contains the parent at any depth
// through the stored bills: such a component would make the parent its own
// component.
bool BomContains(db::Connection& connection, const QString& childNo, const QString& parentNo);

// P_CheckBom (@ParentGoodsNo, @ChildGoodsNo, output @IsOK: 2 for a cycle,
// else 0) and P_Addtree (@GoodsNo: the explosion's rows).
void registerBomProcedures();

} // namespace bom
