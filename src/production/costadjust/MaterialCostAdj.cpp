#include "production/costadjust/MaterialCostAdj.h"

#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/db/Rows.h"

#include <QStringList>
#include <cmath>
#include <vector>

namespace costadjust {

namespace {

// One kind of stock line: where it is read from (the header as h, the lines
// as d), its goods, line number and quantity (negative going out), its price
// when it moves the cost (empty: it moves the stock only) and what else
// narrows it.
struct StockLines {
    const char* from;
    const char* goods;
    const char* serial;
    const char* quantity;
    const char* price;
    const char* where;
};

constexpr const char* NotReversed = " And IsNull(h.RedFlag,0)=0 And IsNull(h.HasRed,0)=0";

const StockLines Sources[] = {
    {"CKJHCheckDetail d Join CKJHCheck h On h.OrderNo=d.OrderNo", "d.GoodsNo", "d.SerialNo",
     "Case When h.InOutTypeNo=2 Then -IsNull(d.Quantity,0) Else IsNull(d.Quantity,0) End", "IsNull(d.Price,0)", NotReversed},
    {"WWInStoreOrderDetail d Join WWInStoreOrder h On h.OrderNo=d.OrderNo", "d.GoodsNo", "d.SerialNo",
     "IsNull(d.Quantity,0)", "IsNull(d.Price,0)", NotReversed},
    {"CKInitStoreDetail d Join CKInitStore h On h.OrderNo=d.OrderNo", "d.GoodsNo", "d.SerialNo", "IsNull(d.Quantity,0)",
     "IsNull(d.CKPrice,0)", NotReversed},
    {"CKOtherInOutDetail d Join CKOtherInOut h On h.OrderNo=d.OrderNo", "d.GoodsNo", "d.SerialNo", "IsNull(d.Quantity,0)",
     "IsNull(d.CKPrice,0)", " And IsNull(h.InOutFlag,0)=0 And IsNull(h.RedFlag,0)=0 And IsNull(h.HasRed,0)=0"},
    {"CKOtherInOutDetail d Join CKOtherInOut h On h.OrderNo=d.OrderNo", "d.GoodsNo", "d.SerialNo", "-IsNull(d.Quantity,0)",
     nullptr, " And h.InOutFlag=1 And IsNull(h.RedFlag,0)=0 And IsNull(h.HasRed,0)=0"},
    {"CKCombine h", "h.GoodsNo", "0", "IsNull(h.Quantity,0)", "IsNull(h.CKPrice,0)", NotReversed},
    {"CKCombineDetail d Join CKCombine h On h.OrderNo=d.OrderNo", "d.GoodsNo", "d.SerialNo", "-IsNull(d.Quantity,0)", nullptr,
     NotReversed},
    {"CKDepart h", "h.GoodsNo", "0", "-IsNull(h.Quantity,0)", nullptr, NotReversed},
    {"CKDepartDetail d Join CKDepart h On h.OrderNo=d.OrderNo", "d.GoodsNo", "d.SerialNo", "IsNull(d.Quantity,0)", nullptr,
     NotReversed},
    {"CKXSCheckDetail d Join CKXSCheck h On h.OrderNo=d.OrderNo", "d.GoodsNo", "d.SerialNo",
     "Case When h.InOutTypeNo=2 Then IsNull(d.Quantity,0) Else -IsNull(d.Quantity,0) End", nullptr, NotReversed},
    {"SCTakeMaterialDetail d Join SCTakeMaterial h On h.OrderNo=d.OrderNo", "d.GoodsNo", "d.SerialNo", "-IsNull(d.Quantity,0)",
     nullptr, NotReversed},
    {"SCReturnMaterialDetail d Join SCReturnMaterial h On h.OrderNo=d.OrderNo", "d.GoodsNo", "d.SerialNo",
     "IsNull(d.Quantity,0)", nullptr, NotReversed},
    {"WWTakeMaterialDetail d Join WWTakeMaterial h On h.OrderNo=d.OrderNo", "d.GoodsNo", "d.SerialNo", "-IsNull(d.Quantity,0)",
     nullptr, NotReversed},
    {"WWReturnMaterialDetail d Join WWReturnMaterial h On h.OrderNo=d.OrderNo", "d.GoodsNo", "d.SerialNo",
     "IsNull(d.Quantity,0)", nullptr, NotReversed},
    {"CKLoseDetail d Join CKLose h On h.OrderNo=d.OrderNo", "d.GoodsNo", "d.SerialNo", "-IsNull(d.Quantity,0)", nullptr,
     NotReversed},
    {"CKCheckDetail d Join CKCheck h On h.OrderNo=d.OrderNo", "d.GoodsNo", "d.SerialNo", "IsNull(d.Quantity,0)", nullptr, ""},
    {"CKWholeCheckDetail d Join CKWholeCheck h On h.OrderNo=d.OrderNo", "d.GoodsNo", "d.SerialNo", "IsNull(d.Quantity,0)",
     nullptr, ""},
};

// Every stock line of the goods not made in-house, in replay order:
// GoodsNo, Quantity, Price (null: moves the stock only).
QString stockLinesSql()
{
    QStringList selects;
    for (const StockLines& s : Sources)
        selects << QStringLiteral("Select %1 As GoodsNo,h.OrderDate As OrderDate,h.OrderNo As OrderNo,%2 As SerialNo,"
                                  "%3 As Quantity,%4 As Price From %5 Where h.CheckFlag=1%6")
                       .arg(QLatin1String(s.goods), QLatin1String(s.serial), QLatin1String(s.quantity),
                            s.price ? QLatin1String(s.price) : QLatin1String("Null"), QLatin1String(s.from),
                            QLatin1String(s.where));
    return QStringLiteral("Select u.GoodsNo,u.Quantity,u.Price From (%1) u Join JBGoods g On g.GoodsNo=u.GoodsNo"
                          " Where IsNull(g.IsSelfWork,0)=0 Order By u.GoodsNo,u.OrderDate,u.OrderNo,u.SerialNo")
        .arg(selects.join(QStringLiteral(" Union All ")));
}

// The cost price as the goods keeps it: four places.
double asStored(double price)
{
    return std::round(price * 10000.0) / 10000.0;
}

struct Recalculated {
    QString goodsNo;
    double costPrice;
};

// One ordered pass over every stock line: each goods' moving cost price
// after its last line, for the goods with a priced line.
std::vector<Recalculated> replay(db::Connection& connection)
{
    std::vector<Recalculated> costs;
    QString goods;
    double stock = 0;
    double cost = 0;
    bool priced = false;
    auto close = [&] {
        if (priced)
            costs.push_back({goods, cost});
    };
    db::forEachRow(connection, stockLinesSql(), [&](const db::Row& row) {
        const QString goodsNo = row.toString(0);
        if (goodsNo != goods) {
            close();
            goods = goodsNo;
            stock = 0;
            cost = 0;
            priced = false;
        }
        const double quantity = row.toDouble(1);
        if (!row.isNull(2)) {
            priced = true;
            if (const auto moved = posting::movedCostPrice(stock, cost, quantity >= 0, std::abs(quantity), row.toDouble(2)))
                cost = asStored(*moved);
        }
        stock += quantity;
    });
    close();
    return costs;
}

void writeCostPrices(db::Connection& connection, const std::vector<Recalculated>& costs)
{
    db::Parameters params;
    params.set(QStringLiteral("CostPrice"), 0.0);
    params.set(QStringLiteral("GoodsNo"), QString());
    std::size_t next = 0;
    connection.executeEach(QStringLiteral("Update JBGoods Set CostPrice=:CostPrice Where GoodsNo=:GoodsNo"), params, [&] {
        if (next == costs.size())
            return false;
        params.set(QStringLiteral("CostPrice"), costs[next].costPrice);
        params.set(QStringLiteral("GoodsNo"), costs[next].goodsNo);
        ++next;
        return true;
    });
    connection.execute(QStringLiteral("Update CKCurrStoreDetail Set CostPrice=(Select IsNull(g.CostPrice,0) From JBGoods g"
                                      " Where g.GoodsNo=CKCurrStoreDetail.GoodsNo)"
                                      " Where GoodsNo In (Select GoodsNo From JBGoods Where IsNull(IsSelfWork,0)=0)"));
}

// The lines of a table of sales lines priced at their goods' cost price.
void priceSalesLines(db::Connection& connection, const QString& table)
{
    const QString cost = QStringLiteral("(Select IsNull(g.CostPrice,0) From JBGoods g Where g.GoodsNo=%1.GoodsNo)").arg(table);
    connection.execute(QStringLiteral("Update %1 Set CKPrice=%2,CKAmount=IsNull(Quantity,0)*%2"
                                      " Where GoodsNo In (Select GoodsNo From JBGoods Where IsNull(IsSelfWork,0)=0)")
                           .arg(table, cost));
}

void materialCostAdj(db::ProcedureCall& call)
{
    MaterialCostAdj(call.connection());
}

} // namespace

void MaterialCostAdj(db::Connection& connection)
{
    writeCostPrices(connection, replay(connection));
    priceSalesLines(connection, QStringLiteral("CKXSCheckDetail"));
    priceSalesLines(connection, QStringLiteral("QTSaleORderDetail"));
    connection.execute(QStringLiteral(
        "Update CKXSCheck Set CKAmount=(Select IsNull(Sum(IsNull(d.CKAmount,0)),0) From CKXSCheckDetail d"
        " Where d.OrderNo=CKXSCheck.OrderNo)"
        " Where Exists(Select * From CKXSCheckDetail d Join JBGoods g On g.GoodsNo=d.GoodsNo"
        " Where d.OrderNo=CKXSCheck.OrderNo And IsNull(g.IsSelfWork,0)=0)"));
}

void registerMaterialCostAdj()
{
    db::ProcedureRegistry::add(QStringLiteral("P_MaterialCostAdj"), {}, materialCostAdj);
}

} // namespace costadjust
