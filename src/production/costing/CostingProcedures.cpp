#include "production/costing/CostingProcedures.h"

#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "platform/db/NameCompare.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/db/Rows.h"
#include "production/costadjust/MaterialCostAdj.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace costing {

namespace {

// A product's unit cost in a calculation: its costs over the pieces
// received, over all its lines d of CBDetail.
const QString UnitCost = QStringLiteral("Sum(IsNull(d.TotalAmount,0))/Sum(d.Quantity)");

// The audited documents of the period, for a header aliased a.
const QString InPeriod = QStringLiteral("a.CheckFlag=1 And a.OrderDate>=:BeginDate And a.OrderDate<=:EndDate");

db::Parameters periodOf(db::ProcedureCall& call, const char* begin = "BeginDate", const char* end = "EndDate")
{
    db::Parameters params;
    params.set(QStringLiteral("BeginDate"), call.in(begin));
    params.set(QStringLiteral("EndDate"), call.in(end));
    return params;
}

// ---- P_CHeckNoCheckOrder

struct CheckedDocument {
    const char* table;
    const char* name;
};

const CheckedDocument CheckedDocuments[] = {
    {"SCTakeMaterial", "领料单"},   {"SCReturnMaterial", "退料单"}, {"SCInStoreOrder", "生产入库单"},
    {"SCHB", "工序汇报单"},         {"CWExpense", "其他费用单"},
};

void checkNoCheckOrder(db::ProcedureCall& call)
{
    QStringList counts;
    for (const CheckedDocument& document : CheckedDocuments)
        counts << QStringLiteral("(Select Count(*) From %1 Where IsNull(CheckFlag,0)<>1 And OrderDate>=:BeginDate "
                                 "And OrderDate<=:EndDate)")
                      .arg(QLatin1StringView(document.table));
    db::Parameters params = periodOf(call);
    const auto found = db::query(call.connection(), QStringLiteral("Select ") + counts.join(QLatin1Char(',')), &params);
    QStringList names;
    for (std::size_t i = 0; i < std::size(CheckedDocuments); ++i)
        if (found && !found->rows.empty() && found->rows[0][i].toInt() > 0)
            names << QString::fromUtf8(CheckedDocuments[i].name);
    // The output holds 20 characters, as its declared size says.
    call.setOut("OrderName", names.join(QStringLiteral("、")).left(20));
}

// ---- P_GetCBAllotRate

void getAllotRate(db::ProcedureCall& call)
{
    db::Parameters params;
    for (const char* name : {"SCBeginDate", "SCEndDate", "HBBeginDate", "HBEndDate"})
        params.set(QString::fromLatin1(name), call.in(name));
    params.set(QStringLiteral("Method"), call.in("OnProductCost").toInt());
    params.set(QStringLiteral("Rate"), call.in("OnAllotRate").toDouble());
    db::Connection& c = call.connection();
    c.execute(QStringLiteral("Delete From CBAlloteRate"));
    // Ordered: the lines of the period's audited production orders; received:
    // the period's audited production stock-ins, in the department of the
    // order they came from (else the stock-in's own).
    c.execute(QStringLiteral(
                  "Insert Into CBAlloteRate(DepartmentNo,GoodsNo,SCQuantity,InStoreQty,NotInStoreQty,ProductRate,OnProductCost) "
                  "Select k.DepartmentNo,k.GoodsNo,k.SCQuantity,k.InStoreQty,"
                  "Case When k.SCQuantity>k.InStoreQty Then k.SCQuantity-k.InStoreQty Else 0 End,1,:Method From "
                  "(Select u.DepartmentNo,u.GoodsNo,Sum(u.SCQuantity) As SCQuantity,Sum(u.InStoreQty) As InStoreQty From "
                  "(Select o.DepartmentNo,d.GoodsNo,IsNull(d.Quantity,0) As SCQuantity,0 As InStoreQty "
                  "From SCOrder o Join SCOrderDetail d On d.OrderNo=o.OrderNo "
                  "Where o.CheckFlag=1 And o.OrderDate>=:SCBeginDate And o.OrderDate<=:SCEndDate "
                  "Union All "
                  "Select IsNull(o.DepartmentNo,a.DepartmentNo) As DepartmentNo,d.GoodsNo,0 As SCQuantity,"
                  "IsNull(d.Quantity,0) As InStoreQty From SCInStoreOrder a Join SCInStoreOrderDetail d On d.OrderNo=a.OrderNo "
                  "Left Join SCOrder o On o.OrderNo=d.RelatedOrderNo "
                  "Where a.CheckFlag=1 And a.OrderDate>=:HBBeginDate And a.OrderDate<=:HBEndDate) u "
                  "Group By u.DepartmentNo,u.GoodsNo) k"),
              &params);
    // The finished share: 0 all finished; 1 and 2 received over received
    // and in process; 3 the in-process pieces counted at the rate.
    c.execute(QStringLiteral(
                  "Update CBAlloteRate Set ProductRate=Case "
                  "When :Method=0 Then 1 "
                  "When :Method=3 Then Case When InStoreQty+NotInStoreQty*:Rate/100.0>0 "
                  "Then InStoreQty/(InStoreQty+NotInStoreQty*:Rate/100.0) Else 1 End "
                  "Else Case When InStoreQty+NotInStoreQty>0 Then InStoreQty/(InStoreQty+NotInStoreQty) Else 1 End End"),
              &params);
}

// ---- P_AutoAllotZJCL

// Issued less returned, at cost, over lines of the period's audited issues
// and returns; `linked` keeps the lines that come from a production
// order's material row, else those that do not.
QString materialLines(bool linked)
{
    const QString side = linked ? QStringLiteral("Join SCOrderMaterial m On m.AutoOrderNo=d.AutoOrderNo "
                                                 "Left Join SCOrder o On o.OrderNo=m.OrderNo")
                                : QStringLiteral("Left Join SCOrderMaterial m On m.AutoOrderNo=d.AutoOrderNo");
    const QString columns = linked ? QStringLiteral("IsNull(o.DepartmentNo,a.DepartmentNo) As DepartmentNo,m.FGoodsNo,d.GoodsNo")
                                   : QStringLiteral("a.DepartmentNo,d.GoodsNo");
    const QString unlinked = linked ? QString() : QStringLiteral(" And m.AutoOrderNo Is Null");
    QStringList parts;
    for (const auto& [table, sign] : {std::pair{QStringLiteral("SCTakeMaterial"), QStringLiteral("")},
                                      std::pair{QStringLiteral("SCReturnMaterial"), QStringLiteral("-")}})
        parts << QStringLiteral("Select %1,%2IsNull(d.Quantity,0) As Quantity,%2IsNull(d.CKAmount,0) As Amount "
                                "From %3 a Join %3Detail d On d.OrderNo=a.OrderNo %4 Where %5%6")
                     .arg(columns, sign, table, side, InPeriod, unlinked);
    return parts.join(QStringLiteral(" Union All "));
}

// The rows of direct material, by product and material; Order By apart.
QString directMaterialSql()
{
    return QStringLiteral("Select r.DepartmentNo,r.FGoodsNo,f.GoodsCode As FGoodsCode,f.GoodsName As FGoodsName,"
                          "f.BaseUnit As FBaseUnit,f.Model As FModel,r.GoodsNo,g.GoodsCode,g.GoodsName,g.BaseUnit,g.Model,"
                          "r.Quantity,r.Amount From "
                          "(Select x.DepartmentNo,x.FGoodsNo,x.GoodsNo,Sum(x.Quantity) As Quantity,Sum(x.Amount) As Amount "
                          "From (%1) x Group By x.DepartmentNo,x.FGoodsNo,x.GoodsNo) r "
                          "Left Join JBGoods f On f.GoodsNo=r.FGoodsNo Left Join JBGoods g On g.GoodsNo=r.GoodsNo")
        .arg(materialLines(true));
}

void autoAllotZJCL(db::ProcedureCall& call)
{
    db::Parameters params = periodOf(call);
    call.returnQueryRows(directMaterialSql() + QStringLiteral(" Order By f.GoodsCode,g.GoodsCode"), &params);
}

// ---- the pools of indirect costs

// A product's weight in its department's pools under a method, for a
// CBAlloteRate row aliased r.
QString weightOf(int method)
{
    const QString reports = QStringLiteral(
        "From SCHB b Join SCHBDetail h On h.OrderNo=b.OrderNo Join SCOrderProcess s On s.AutoOrderNo=b.AutoOrder "
        "Join SCOrder o On o.OrderNo=s.OrderNo Where b.CheckFlag=1 And b.OrderDate>=:BeginDate And b.OrderDate<=:EndDate "
        "And o.DepartmentNo=r.DepartmentNo And s.FGoodsNo=r.GoodsNo");
    switch (method) {
    case ByWorkTime:
        return QStringLiteral("IsNull((Select Sum(IsNull(h.WorkTime,0)) %1),0)").arg(reports);
    case ByStandardTime:   // the step's time from the routing, per piece reported
        return QStringLiteral("IsNull((Select Sum(IsNull(s.BWorkTime,0)*IsNull(h.Quantity,0)) %1),0)").arg(reports);
    case ByOutput:
        return QStringLiteral("IsNull(r.InStoreQty,0)");
    default:
        return QStringLiteral("1");
    }
}

// The rows of a pool allocated: every pool (department, expense, amount)
// over the department's products of CBAlloteRate by their weights; a
// department whose products weigh nothing shares evenly. Order By apart.
QString allotPoolsSql(const QString& pools, int method)
{
    const QString weight = weightOf(method);
    return QStringLiteral(
            "Select x.DepartmentNo,dp.DepartmentCode,dp.DepartmentName,x.GoodsNo,g.GoodsCode,g.GoodsName,g.Model,"
            "x.ExpenseNo,IsNull(e.ExpenseName,'%3') As ExpenseName,x.Amount,x.AllotRate,x.Amount*x.AllotRate As AlloteAmount "
            "From (Select p.DepartmentNo,w.GoodsNo,p.ExpenseNo,p.Amount,"
            "Case When t.Total<>0 Then w.Weight*1.0/t.Total Else 1.0/t.Products End As AllotRate "
            "From (%1) p "
            "Join (Select r.DepartmentNo,r.GoodsNo,%2 As Weight From CBAlloteRate r) w On w.DepartmentNo=p.DepartmentNo "
            "Join (Select q.DepartmentNo,Sum(q.Weight) As Total,Count(*) As Products From "
            "(Select r.DepartmentNo,%2 As Weight From CBAlloteRate r) q Group By q.DepartmentNo) t "
            "On t.DepartmentNo=p.DepartmentNo) x "
            "Left Join JBDepartMent dp On dp.DepartmentNo=x.DepartmentNo Left Join JBGoods g On g.GoodsNo=x.GoodsNo "
            "Left Join JBExpense e On e.ExpenseNo=x.ExpenseNo")
        .arg(pools, weight, UnlinkedIssuesName());
}

void allotPools(db::ProcedureCall& call, const QString& pools, int method)
{
    db::Parameters params = periodOf(call);
    call.returnQueryRows(allotPoolsSql(pools, method) + QStringLiteral(" Order By dp.DepartmentCode,x.ExpenseNo,g.GoodsCode"),
                         &params);
}

// The other-expense lines of the period by department and item whose item
// is of the cost type (1 indirect material, 2 indirect labour, 3 overhead).
QString expensePools(int costType)
{
    return QStringLiteral("Select a.DepartmentNo,d.ExpenseNo,Sum(IsNull(d.Amount,0)) As Amount From CWExpense a "
                          "Join CWExpenseDetail d On d.OrderNo=a.OrderNo Join JBExpense e On e.ExpenseNo=d.ExpenseNo "
                          "Where %1 And e.CostType=%2 Group By a.DepartmentNo,d.ExpenseNo")
        .arg(InPeriod)
        .arg(costType);
}

// The pools of indirect material: the expenses of its type, and with
// `unlinkedIssues` the material issued outside production orders.
QString indirectMaterialPools(bool unlinkedIssues)
{
    QString pools = expensePools(1);
    if (unlinkedIssues)
        pools += QStringLiteral(" Union All Select u.DepartmentNo,Null As ExpenseNo,Sum(u.Amount) As Amount From (%1) u "
                                "Group By u.DepartmentNo")
                     .arg(materialLines(false));
    return pools;
}

void autoAllotJJCL(db::ProcedureCall& call)
{
    allotPools(call, indirectMaterialPools(call.in("NoSCTakeAllot").toInt() != 0), call.in("JJCLAllot").toInt());
}

void autoAllotJJRG(db::ProcedureCall& call)
{
    allotPools(call, expensePools(2), call.in("RGAllot").toInt());
}

void autoAllotZZ(db::ProcedureCall& call)
{
    allotPools(call, expensePools(3), call.in("ZZAllot").toInt());
}

// ---- P_AutoAllotZJRG

// The period's audited work reports by product: qualified pieces at the
// piece price and hours at the labour rate, each product's own (rate 1).
QString directLabourSql()
{
    return QStringLiteral(
            "Select x.DepartmentNo,dp.DepartmentCode,dp.DepartmentName,x.GoodsNo,g.GoodsCode,g.GoodsName,g.Model,"
            "x.Amount,1 As AllotRate,x.Amount As AlloteAmount From "
            "(Select o.DepartmentNo,s.FGoodsNo As GoodsNo,"
            "Sum(IsNull(h.QualifiedQty,0)*IsNull(h.OnePrice,0)+IsNull(h.WorkTime,0)*IsNull(h.LabourRate,0)) As Amount "
            "From SCHB a Join SCHBDetail h On h.OrderNo=a.OrderNo Join SCOrderProcess s On s.AutoOrderNo=a.AutoOrder "
            "Join SCOrder o On o.OrderNo=s.OrderNo Where %1 Group By o.DepartmentNo,s.FGoodsNo) x "
            "Left Join JBDepartMent dp On dp.DepartmentNo=x.DepartmentNo Left Join JBGoods g On g.GoodsNo=x.GoodsNo")
        .arg(InPeriod);
}

void autoAllotZJRG(db::ProcedureCall& call)
{
    db::Parameters params = periodOf(call);
    call.returnQueryRows(directLabourSql() + QStringLiteral(" Order By dp.DepartmentCode,g.GoodsCode"), &params);
}

// ---- P_CreateCBDetail

void buildDetail(db::Connection& c, const QString& orderNo)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    c.execute(QStringLiteral("Delete From CBDetail Where OrderNo=:OrderNo"), &params);
    // The five kinds by product; the finished share applies to each, to the
    // material alone under method 1.
    c.execute(
        QStringLiteral(
            "Insert Into CBDetail(OrderNo,SerialNo,DepartmentNo,GoodsNo,ProductRate,ZJCLAmount,JJCLAmount,ZJRGAmount,"
            "JJRGAmount,ZZAmount,Quantity) "
            "Select :OrderNo,0,k.DepartmentNo,k.GoodsNo,IsNull(r.ProductRate,1),"
            "k.ZJCL*IsNull(r.ProductRate,1),"
            "k.JJCL*Case When r.OnProductCost=1 Then 1 Else IsNull(r.ProductRate,1) End,"
            "k.ZJRG*Case When r.OnProductCost=1 Then 1 Else IsNull(r.ProductRate,1) End,"
            "k.JJRG*Case When r.OnProductCost=1 Then 1 Else IsNull(r.ProductRate,1) End,"
            "k.ZZ*Case When r.OnProductCost=1 Then 1 Else IsNull(r.ProductRate,1) End,"
            "IsNull(r.InStoreQty,0) From "
            "(Select u.DepartmentNo,u.GoodsNo,Sum(u.ZJCL) As ZJCL,Sum(u.JJCL) As JJCL,Sum(u.ZJRG) As ZJRG,"
            "Sum(u.JJRG) As JJRG,Sum(u.ZZ) As ZZ From ("
            "Select DepartmentNo,FGoodsNo As GoodsNo,IsNull(Amount,0) As ZJCL,0 As JJCL,0 As ZJRG,0 As JJRG,0 As ZZ "
            "From CBZJCLCost Where OrderNo=:OrderNo And FGoodsNo Is Not Null Union All "
            "Select DepartmentNo,GoodsNo,0,IsNull(AlloteAmount,0),0,0,0 From CBJJCLCost Where OrderNo=:OrderNo Union All "
            "Select DepartmentNo,GoodsNo,0,0,IsNull(AlloteAmount,0),0,0 From CBZJRGCost Where OrderNo=:OrderNo Union All "
            "Select DepartmentNo,GoodsNo,0,0,0,IsNull(AlloteAmount,0),0 From CBJJRGCost Where OrderNo=:OrderNo Union All "
            "Select DepartmentNo,GoodsNo,0,0,0,0,IsNull(AlloteAmount,0) From CBZZCost Where OrderNo=:OrderNo) u "
            "Where u.GoodsNo Is Not Null Group By u.DepartmentNo,u.GoodsNo) k "
            "Left Join CBProductRate r On r.OrderNo=:OrderNo And IsNull(r.DepartmentNo,'')=IsNull(k.DepartmentNo,'') "
            "And r.GoodsNo=k.GoodsNo"),
        &params);
    c.execute(QStringLiteral("Update CBDetail Set TotalAmount=IsNull(ZJCLAmount,0)+IsNull(JJCLAmount,0)+"
                             "IsNull(ZJRGAmount,0)+IsNull(JJRGAmount,0)+IsNull(ZZAmount,0) Where OrderNo=:OrderNo"),
              &params);
    c.execute(QStringLiteral("Update CBDetail Set CostPrice=Case When IsNull(Quantity,0)>0 Then TotalAmount/Quantity "
                             "Else 0 End,SerialNo=(Select Count(*) From CBDetail b Left Join JBGoods g On "
                             "g.GoodsNo=b.GoodsNo Where b.OrderNo=CBDetail.OrderNo And IsNull(g.GoodsCode,'')+'|'+"
                             "IsNull(b.DepartmentNo,'')<=(Select IsNull(GoodsCode,'') From JBGoods Where "
                             "GoodsNo=CBDetail.GoodsNo)+'|'+IsNull(CBDetail.DepartmentNo,'')) Where OrderNo=:OrderNo"),
              &params);
}

void createDetail(db::ProcedureCall& call)
{
    buildDetail(call.connection(), call.in("OrderNo").toString());
}

// ---- P_CostSelfMadeParts

// The number the parts' calculations are made under and cleared again; no
// cost document is numbered so.
const QString PartsCalculation = QStringLiteral("#SELFMADE");

// The tables of material issued and returned whose lines of self-made
// goods take the goods' cost of the period.
const char* const IssueTables[] = {"SCTakeMaterial", "SCReturnMaterial", "WWTakeMaterial", "WWReturnMaterial"};

struct Methods {
    int jjcl = 0;
    bool unlinkedIssues = false;
    int rg = 0;
    int zz = 0;
};

void clearCalculation(db::Connection& c, db::Parameters& params)
{
    for (const char* table : {"CBZJCLCost", "CBJJCLCost", "CBZJRGCost", "CBJJRGCost", "CBZZCost", "CBProductRate", "CBDetail"})
        c.execute(QStringLiteral("Delete From %1 Where OrderNo=:Scratch").arg(QLatin1StringView(table)), &params);
}

// Each product's unit cost of the period as the wizard would store it with
// the automatic allocation: the five steps' rows under a number of their
// own, CBDetail built from them as P_CreateCBDetail builds it, read, and
// cleared. Only products with pieces received have one.
QHash<QString, double> unitCostsOfPeriod(db::Connection& c, db::Parameters& params, const Methods& m)
{
    clearCalculation(c, params);
    c.execute(QStringLiteral("Insert Into CBZJCLCost(OrderNo,DepartmentNo,FGoodsNo,GoodsNo,Quantity,Amount) "
                             "Select :Scratch,q.DepartmentNo,q.FGoodsNo,q.GoodsNo,q.Quantity,q.Amount From (%1) q")
                  .arg(directMaterialSql()),
              &params);
    const auto pools = [&](const char* table, const QString& sql) {
        c.execute(QStringLiteral("Insert Into %1(OrderNo,DepartmentNo,GoodsNo,ExpenseNo,Amount,AllotRate,AlloteAmount) "
                                 "Select :Scratch,q.DepartmentNo,q.GoodsNo,q.ExpenseNo,q.Amount,q.AllotRate,q.AlloteAmount "
                                 "From (%2) q")
                      .arg(QLatin1StringView(table), sql),
                  &params);
    };
    pools("CBJJCLCost", allotPoolsSql(indirectMaterialPools(m.unlinkedIssues), m.jjcl));
    pools("CBJJRGCost", allotPoolsSql(expensePools(2), m.rg));
    pools("CBZZCost", allotPoolsSql(expensePools(3), m.zz));
    c.execute(QStringLiteral("Insert Into CBZJRGCost(OrderNo,DepartmentNo,GoodsNo,Amount,AllotRate,AlloteAmount) "
                             "Select :Scratch,q.DepartmentNo,q.GoodsNo,q.Amount,q.AllotRate,q.AlloteAmount From (%1) q")
                  .arg(directLabourSql()),
              &params);
    c.execute(QStringLiteral("Insert Into CBProductRate(OrderNo,DepartmentNo,GoodsNo,SCQuantity,InStoreQty,NotInStoreQty,"
                             "ProductRate,OnProductCost) Select :Scratch,DepartmentNo,GoodsNo,SCQuantity,InStoreQty,"
                             "NotInStoreQty,ProductRate,OnProductCost From CBAlloteRate"),
              &params);
    buildDetail(c, PartsCalculation);
    QHash<QString, double> costs;
    db::forEachRow(c,
                   QStringLiteral("Select d.GoodsNo,%1 From CBDetail d Where d.OrderNo=:Scratch Group By d.GoodsNo "
                                  "Having Sum(IsNull(d.Quantity,0))>0")
                       .arg(UnitCost),
                   [&](const db::Row& row) { costs.insert(db::collatedKey(row.toString(0)), row.toDouble(1)); }, &params);
    clearCalculation(c, params);
    return costs;
}

// The self-made goods issued or returned in the period, each with its bill
// level as the period's issues show it: 0 for a part none of whose own
// orders took a self-made part, else one above the highest such part.
std::vector<std::pair<QString, int>> partsByLevel(db::Connection& c, db::Parameters& params)
{
    QStringList issued;
    for (const char* table : IssueTables)
        issued << QStringLiteral("Select d.GoodsNo From %1 a Join %1Detail d On d.OrderNo=a.OrderNo Join JBGoods g On "
                                 "g.GoodsNo=d.GoodsNo Where %2 And IsNull(g.IsSelfWork,0)=1")
                      .arg(QLatin1StringView(table), InPeriod);
    std::vector<QString> parts;
    QHash<QString, int> index;
    db::forEachRow(c, QStringLiteral("Select Distinct x.GoodsNo From (%1) x").arg(issued.join(QStringLiteral(" Union All "))),
                   [&](const db::Row& row) {
                       index.insert(db::collatedKey(row.toString(0)), int(parts.size()));
                       parts.push_back(row.toString(0));
                   },
                   &params);
    if (parts.empty())
        return {};
    // Which parts went into which part's orders.
    std::vector<std::vector<int>> uses(parts.size());
    db::forEachRow(c,
                   QStringLiteral("Select Distinct m.FGoodsNo,d.GoodsNo From SCTakeMaterial a Join SCTakeMaterialDetail d On "
                                  "d.OrderNo=a.OrderNo Join SCOrderMaterial m On m.AutoOrderNo=d.AutoOrderNo Join JBGoods g On "
                                  "g.GoodsNo=d.GoodsNo Where %1 And IsNull(g.IsSelfWork,0)=1")
                       .arg(InPeriod),
                   [&](const db::Row& row) {
                       const int product = index.value(db::collatedKey(row.toString(0)), -1);
                       const int part = index.value(db::collatedKey(row.toString(1)), -1);
                       if (product >= 0 && part >= 0 && product != part)
                           uses[std::size_t(product)].push_back(part);
                   },
                   &params);
    // Longest chain below each part; a loop in the bills counts once.
    std::vector<int> level(parts.size(), -1);
    std::vector<bool> visiting(parts.size(), false);
    std::function<int(int)> levelOf = [&](int part) {
        if (level[std::size_t(part)] >= 0)
            return level[std::size_t(part)];
        if (visiting[std::size_t(part)])
            return -1;
        visiting[std::size_t(part)] = true;
        int highest = -1;
        for (const int used : uses[std::size_t(part)])
            highest = std::max(highest, levelOf(used));
        visiting[std::size_t(part)] = false;
        return level[std::size_t(part)] = highest + 1;
    };
    std::vector<std::pair<QString, int>> result;
    for (std::size_t part = 0; part < parts.size(); ++part)
        result.emplace_back(parts[part], levelOf(int(part)));
    return result;
}

// The period's issues and returns of self-made goods priced at their cost
// of the period, the parts costed before the products made from them: for
// each bill level from the lowest, the unit costs of the period with what
// the levels below were issued at, then the level's lines priced at their
// goods' unit cost, or at the goods' last cost price when it was not made
// in the period. A cost typed on such a line is overwritten.
void costSelfMadeParts(db::ProcedureCall& call)
{
    db::Connection& c = call.connection();
    db::Parameters params = periodOf(call);
    params.set(QStringLiteral("Scratch"), PartsCalculation);
    const std::vector<std::pair<QString, int>> parts = partsByLevel(c, params);
    const Methods methods{.jjcl = call.in("JJCLAllot").toInt(),
                          .unlinkedIssues = call.in("NoSCTakeAllot").toInt() != 0,
                          .rg = call.in("RGAllot").toInt(),
                          .zz = call.in("ZZAllot").toInt()};
    int top = -1;
    for (const auto& part : parts)
        top = std::max(top, part.second);
    for (int level = 0; level <= top; ++level) {
        const QHash<QString, double> costs = unitCostsOfPeriod(c, params, methods);
        for (const auto& [goodsNo, partLevel] : parts) {
            if (partLevel != level)
                continue;
            params.set(QStringLiteral("GoodsNo"), goodsNo);
            const auto made = costs.constFind(db::collatedKey(goodsNo));
            double price = 0;
            if (made != costs.cend()) {
                price = *made;
            } else {
                db::forEachRow(c, QStringLiteral("Select IsNull(CostPrice,0) From JBGoods Where GoodsNo=:GoodsNo"),
                               [&](const db::Row& row) { price = row.toDouble(0); }, &params);
            }
            params.set(QStringLiteral("Price"), std::round(price * 10000.0) / 10000.0);
            for (const char* table : IssueTables)
                c.execute(QStringLiteral("Update %1Detail Set CKPrice=:Price,CKAmount=IsNull(Quantity,0)*:Price "
                                         "Where GoodsNo=:GoodsNo And OrderNo In (Select a.OrderNo From %1 a Where %2)")
                              .arg(QLatin1StringView(table), InPeriod),
                          &params);
        }
    }
    // The documents' cost totals follow their lines.
    for (const char* table : IssueTables)
        c.execute(QStringLiteral("Update %1 Set CKAmount=(Select IsNull(Sum(IsNull(d.CKAmount,0)),0) From %1Detail d Where "
                                 "d.OrderNo=%1.OrderNo) Where OrderNo In (Select a.OrderNo From %1 a Join %1Detail d On "
                                 "d.OrderNo=a.OrderNo Join JBGoods g On g.GoodsNo=d.GoodsNo Where %2 And "
                                 "IsNull(g.IsSelfWork,0)=1)")
                      .arg(QLatin1StringView(table), InPeriod),
                  &params);
}

// ---- P_UpdateCBCurrCost

// The goods of the calculation with pieces received.
const QString CostedGoods = QStringLiteral("(Select GoodsNo From CBDetail Where OrderNo=:OrderNo Group By GoodsNo "
                                           "Having Sum(IsNull(Quantity,0))>0)");

// The production stock-in lines an approval repriced, kept under its number
// with the values they had before.
const QString Repriced = QStringLiteral("Exists(Select * From CBInStoreValue v Where v.OrderNo=:OrderNo And "
                                        "v.InStoreOrderNo=SCInStoreOrderDetail.OrderNo And "
                                        "v.SerialNo=SCInStoreOrderDetail.SerialNo)");

QStringList goodsOf(db::Connection& c, const QString& sql, db::Parameters& params)
{
    QStringList goods;
    db::forEachRow(c, sql, [&](const db::Row& row) { goods << row.toString(0); }, &params);
    return goods;
}

// The stock-ins whose lines the approval repriced take their lines' total.
void totalRepricedStockIns(db::Connection& c, db::Parameters& params)
{
    c.execute(QStringLiteral("Update SCInStoreOrder Set CKAmount=(Select IsNull(Sum(IsNull(d.CKAmount,0)),0) From "
                             "SCInStoreOrderDetail d Where d.OrderNo=SCInStoreOrder.OrderNo) Where OrderNo In "
                             "(Select InStoreOrderNo From CBInStoreValue Where OrderNo=:OrderNo)"),
              &params);
}

// Approval: the goods of the calculation with pieces received take its unit
// cost (over all their lines) as their cost price, the price it replaces
// kept in the lines; the period's audited production stock-in lines of
// those goods are worth that cost (CKPrice the cost price as stored,
// CKAmount their quantity at it, to the cent), their values before kept in
// CBInStoreValue; the goods' lot rows hold the new price. Taking back writes
// the kept prices again, gives the lines that still stand at the approved
// cost their kept values, and refreshes the lot rows.
void updateCurrentCost(db::ProcedureCall& call)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), call.in("OrderNo"));
    db::Connection& c = call.connection();
    if (call.in("Checkflag").toInt() == 0) {
        const QStringList goods = goodsOf(c, CostedGoods, params);
        c.execute(QStringLiteral("Update CBDetail Set OldCostPrice=(Select IsNull(g.CostPrice,0) From JBGoods g "
                                 "Where g.GoodsNo=CBDetail.GoodsNo) Where OrderNo=:OrderNo And GoodsNo In %1")
                      .arg(CostedGoods),
                  &params);
        c.execute(QStringLiteral("Update JBGoods Set CostPrice=(Select %2 "
                                 "From CBDetail d Where d.OrderNo=:OrderNo And d.GoodsNo=JBGoods.GoodsNo) "
                                 "Where GoodsNo In %1")
                      .arg(CostedGoods, UnitCost),
                  &params);
        c.execute(QStringLiteral("Delete From CBInStoreValue Where OrderNo=:OrderNo"), &params);
        c.execute(QStringLiteral("Insert Into CBInStoreValue(OrderNo,InStoreOrderNo,SerialNo,CKPrice,CKAmount) "
                                 "Select :OrderNo,d.OrderNo,d.SerialNo,d.CKPrice,d.CKAmount From SCInStoreOrderDetail d "
                                 "Join SCInStoreOrder a On a.OrderNo=d.OrderNo Join CBMain m On m.OrderNo=:OrderNo "
                                 "Where a.CheckFlag=1 And a.OrderDate>=m.BeginDate And a.OrderDate<=m.EndDate "
                                 "And d.GoodsNo In %1")
                      .arg(CostedGoods),
                  &params);
        c.execute(QStringLiteral("Update SCInStoreOrderDetail Set CKPrice=(Select IsNull(g.CostPrice,0) From JBGoods g "
                                 "Where g.GoodsNo=SCInStoreOrderDetail.GoodsNo),CKAmount=IsNull(Quantity,0)*(Select "
                                 "IsNull(g.CostPrice,0) From JBGoods g Where g.GoodsNo=SCInStoreOrderDetail.GoodsNo) "
                                 "Where %1")
                      .arg(Repriced),
                  &params);
        totalRepricedStockIns(c, params);
        posting::keepLotCostPrices(c, goods);
        return;
    }
    const QStringList goods =
        goodsOf(c, QStringLiteral("Select Distinct GoodsNo From CBDetail Where OrderNo=:OrderNo And OldCostPrice Is Not Null"),
                params);
    // A line priced otherwise since (taken back, changed and audited again) keeps its price.
    c.execute(QStringLiteral("Update SCInStoreOrderDetail Set CKPrice=(Select v.CKPrice From CBInStoreValue v Where "
                             "v.OrderNo=:OrderNo And v.InStoreOrderNo=SCInStoreOrderDetail.OrderNo And "
                             "v.SerialNo=SCInStoreOrderDetail.SerialNo),CKAmount=(Select v.CKAmount From CBInStoreValue v "
                             "Where v.OrderNo=:OrderNo And v.InStoreOrderNo=SCInStoreOrderDetail.OrderNo And "
                             "v.SerialNo=SCInStoreOrderDetail.SerialNo) Where %1 And Abs(IsNull(CKPrice,0)-IsNull((Select %2 From "
                             "CBDetail d Where d.OrderNo=:OrderNo And d.GoodsNo=SCInStoreOrderDetail.GoodsNo),0))<0.0001")
                  .arg(Repriced, UnitCost),
              &params);
    totalRepricedStockIns(c, params);
    c.execute(QStringLiteral("Delete From CBInStoreValue Where OrderNo=:OrderNo"), &params);
    c.execute(QStringLiteral("Update JBGoods Set CostPrice=(Select Max(d.OldCostPrice) From CBDetail d "
                             "Where d.OrderNo=:OrderNo And d.GoodsNo=JBGoods.GoodsNo) Where GoodsNo In "
                             "(Select GoodsNo From CBDetail Where OrderNo=:OrderNo And OldCostPrice Is Not Null)"),
              &params);
    c.execute(QStringLiteral("Update CBDetail Set OldCostPrice=Null Where OrderNo=:OrderNo"), &params);
    posting::keepLotCostPrices(c, goods);
}

// The cost recalculation's step: the audited production stock-in lines of
// every approved cost document's period, of the goods it costed, are worth
// the unit cost it set (CKPrice to four places, CKAmount their quantity at
// it to the cent), as its approval values them; the documents' totals and
// the lot rows follow in the recalculation. An account whose approvals
// left those lines at their entry value comes right, the values they held
// kept under the document as its approval keeps them, so that taking it
// back gives them again; the documents are taken in the order of their
// periods, so a later period's cost stands where periods overlap.
void valueApprovedStockIns(db::Connection& c)
{
    QStringList approved;
    db::forEachRow(c, QStringLiteral("Select OrderNo From CBMain Where CheckFlag=1 Order By EndDate,BeginDate,OrderNo"),
                   [&](const db::Row& row) { approved << row.toString(0); });
    const QString inPeriod = QStringLiteral("GoodsNo In %1 And OrderNo In (Select a.OrderNo From SCInStoreOrder a Join CBMain m "
                                            "On m.OrderNo=:OrderNo Where a.CheckFlag=1 And a.OrderDate>=m.BeginDate And "
                                            "a.OrderDate<=m.EndDate)")
                                 .arg(CostedGoods);
    const QString unitCost = QStringLiteral("Round((Select %1 From CBDetail d Where d.OrderNo=:OrderNo And "
                                            "d.GoodsNo=SCInStoreOrderDetail.GoodsNo),4)")
                                 .arg(UnitCost);
    db::Parameters params;
    for (const QString& orderNo : approved) {
        params.set(QStringLiteral("OrderNo"), orderNo);
        c.execute(QStringLiteral("Insert Into CBInStoreValue(OrderNo,InStoreOrderNo,SerialNo,CKPrice,CKAmount) "
                                 "Select :OrderNo,OrderNo,SerialNo,CKPrice,CKAmount From SCInStoreOrderDetail Where %1 And "
                                 "Not Exists(Select * From CBInStoreValue v Where v.OrderNo=:OrderNo And "
                                 "v.InStoreOrderNo=SCInStoreOrderDetail.OrderNo And v.SerialNo=SCInStoreOrderDetail.SerialNo)")
                      .arg(inPeriod),
                  &params);
        c.execute(QStringLiteral("Update SCInStoreOrderDetail Set CKPrice=%1,CKAmount=Round(IsNull(Quantity,0)*%1,2) Where %2")
                      .arg(unitCost, inPeriod),
                  &params);
    }
}

} // namespace

void registerCostingProcedures()
{
    costadjust::addRecalculationStep(QStringLiteral("approved production stock-ins"), valueApprovedStockIns);
    using db::ProcedureRegistry;
    const auto p = [](const char* name) { return db::ProcedureParameter{QString::fromLatin1(name)}; };
    ProcedureRegistry::add(QStringLiteral("P_CHeckNoCheckOrder"),
                           {p("BeginDate"), p("EndDate"), {QStringLiteral("OrderName"), true}}, checkNoCheckOrder,
                           db::ProcedureWrites::AtMostOne);
    ProcedureRegistry::add(QStringLiteral("P_GetCBAllotRate"),
                           {p("SCBeginDate"), p("SCEndDate"), p("HBBeginDate"), p("HBEndDate"), p("OnProductCost"),
                            p("OnAllotRate")},
                           getAllotRate);
    ProcedureRegistry::add(QStringLiteral("P_AutoAllotZJCL"), {p("BeginDate"), p("EndDate")}, autoAllotZJCL,
                           db::ProcedureWrites::AtMostOne);
    ProcedureRegistry::add(QStringLiteral("P_AotoAllotCBJJCL"),
                           {p("BeginDate"), p("EndDate"), p("JJCLAllot"), p("NoSCTakeAllot")}, autoAllotJJCL,
                           db::ProcedureWrites::AtMostOne);
    ProcedureRegistry::add(QStringLiteral("P_AutoAllotZJRG"), {p("BeginDate"), p("EndDate"), p("RGAllot")},
                           autoAllotZJRG, db::ProcedureWrites::AtMostOne);
    ProcedureRegistry::add(QStringLiteral("P_AutoAllotJJRG"), {p("BeginDate"), p("EndDate"), p("RGAllot")},
                           autoAllotJJRG, db::ProcedureWrites::AtMostOne);
    ProcedureRegistry::add(QStringLiteral("P_AutoAllotZZ"), {p("BeginDate"), p("EndDate"), p("ZZAllot")}, autoAllotZZ,
                           db::ProcedureWrites::AtMostOne);
    ProcedureRegistry::add(QStringLiteral("P_CreateCBDetail"), {p("OrderNo")}, createDetail);
    ProcedureRegistry::add(QStringLiteral("P_CostSelfMadeParts"),
                           {p("BeginDate"), p("EndDate"), p("JJCLAllot"), p("NoSCTakeAllot"), p("RGAllot"), p("ZZAllot")},
                           costSelfMadeParts);
    ProcedureRegistry::add(QStringLiteral("P_UpdateCBCurrCost"), {p("OrderNo"), p("Checkflag")}, updateCurrentCost);
}

} // namespace costing
