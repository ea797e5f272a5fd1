#include "common/GoodsQueries.h"

#include "common/DataModule.h"
#include "platform/db/DataSet.h"

namespace common {

namespace {

using Bindings = std::initializer_list<std::pair<const char*, QString>>;

void openQuery(db::DataSet& query, const QString& sql, Bindings bindings)
{
    query.setConnection(&SharedConnection());
    query.setLockType(db::LockType::ReadOnly);
    query.setCommandText(sql);
    for (const auto& [name, value] : bindings)
        query.parameters().set(QString::fromLatin1(name), value);
    query.open();
}

double firstNumber(const QString& sql, Bindings bindings)
{
    db::DataSet query;
    openQuery(query, sql, bindings);
    return query.isEmpty() ? 0.0 : query.field(0).asFloat();
}

bool hasRow(const QString& sql, Bindings bindings)
{
    db::DataSet query;
    openQuery(query, sql, bindings);
    return !query.isEmpty();
}

void openBomLines(db::DataSet& dataSet, const QString& lineTable, const QString& goodsNo, const QString& versionNo)
{
    if (dataSet.isOpen())
        dataSet.close();
    QString sql = QStringLiteral("Select a.*          From %1 a       Left Join JBBOM b On a.OrderNo=b.OrderNo    Where ")
                      .arg(lineTable)
        + QStringLiteral(" ISNull(CheckFlag,0)=1 ");
    dataSet.parameters() = db::Parameters();
    if (!goodsNo.isEmpty()) {
        sql += QStringLiteral(" And b.GoodsNo=:GoodsNo ");
        dataSet.parameters().set(QStringLiteral("GoodsNo"), goodsNo);
    }
    if (!versionNo.isEmpty()) {
        sql += QStringLiteral(" And b.VersionNo=:VersionNo ");
        dataSet.parameters().set(QStringLiteral("VersionNo"), versionNo);
    }
    dataSet.setConnection(&SharedConnection());
    dataSet.setCommandText(sql);
    dataSet.open();
}

} // namespace

double GetGoodsPrice(const QString& partnerNo, const QString& goodsNo, int kind)
{
    switch (kind) {
    case CostPriceKind:
        return firstNumber(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo=:GoodsNo"),
                           {{"GoodsNo", goodsNo}});
    case HighestPurchasePriceKind:
        return firstNumber(QStringLiteral("Select MaxBPrice From JBGoods Where GoodsNo=:GoodsNo"),
                           {{"GoodsNo", goodsNo}});
    case LastPurchasePriceKind:
        if (!partnerNo.isEmpty())
            return firstNumber(
                QStringLiteral("Select Price From CKJHCheckDetail a  Left Join CKJHCheck b On a.OrderNo=b.OrderNo"
                               " Where SupplierNo=:SupplierNo And GoodsNo=:GoodsNo"
                               " And OrderDate=(Select Max(OrderDate) From CKJHCheck a "
                               " Left Join CKJHCheckDetail b On a.OrderNo=b.OrderNo"
                               " Where SupplierNo=:SupplierNo And GoodsNo=:GoodsNo )"),
                {{"SupplierNo", partnerNo}, {"GoodsNo", goodsNo}});
        return firstNumber(QStringLiteral("Select Price From CKJHCheckDetail a  Left Join CKJHCheck b On a.OrderNo=b.OrderNo"
                                          " Where  GoodsNo=:GoodsNo"
                                          " And OrderDate=(Select Max(OrderDate) From CKJHCheck a "
                                          " Left Join CKJHCheckDetail b On a.OrderNo=b.OrderNo"
                                          " Where  GoodsNo=:GoodsNo )"),
                           {{"GoodsNo", goodsNo}});
    default:
        return 0.0;
    }
}

double GetStockQty(const QString& storeNo, const QString& goodsNo)
{
    const QString sum = QStringLiteral("Select Sum(Quantity) AS Quantity From CKCurrStore");
    if (goodsNo.isEmpty() && storeNo.isEmpty())
        return firstNumber(sum, {});
    if (goodsNo.isEmpty())
        return firstNumber(sum + QStringLiteral(" Where StoreNo=:StoreNo"), {{"StoreNo", storeNo}});
    if (storeNo.isEmpty())
        return firstNumber(sum + QStringLiteral(" Where GoodsNo=:GoodsNo"), {{"GoodsNo", goodsNo}});
    return firstNumber(sum + QStringLiteral(" Where GoodsNo=:GoodsNo And StoreNo=:StoreNo"),
                       {{"GoodsNo", goodsNo}, {"StoreNo", storeNo}});
}

bool GetGoodsFlag(const QString& goodsNo, int kind)
{
    static const char* const columns[] = {"StopFlag", "DiscountFlag", "StoreFlag", "CombineFlag", "NewFlag"};
    if (kind < 1 || kind > 5)
        return false;
    db::DataSet query;
    openQuery(query,
              QStringLiteral("Select ") + QString::fromLatin1(columns[kind - 1])
                  + QStringLiteral(" From JBGoods Where GoodsNo=:GoodsNo"),
              {{"GoodsNo", goodsNo}});
    return !query.isEmpty() && query.field(0).asInteger() == 1;
}

void GetBomGoods(db::DataSet& dataSet, const QString& goodsNo, const QString& versionNo)
{
    openBomLines(dataSet, QStringLiteral("JBBOMGoods"), goodsNo, versionNo);
}

void GetBomProcess(db::DataSet& dataSet, const QString& goodsNo, const QString& versionNo)
{
    openBomLines(dataSet, QStringLiteral("JBBOMProcess"), goodsNo, versionNo);
}

bool IsFirstProcess(const QString& autoOrderNo, const QString& orderNo)
{
    return !hasRow(QStringLiteral("Select  * From SCOrderProcess Where OrderNo=:OrderNo "
                                  " And( PrcessSerial<   "
                                  " (Select  PrcessSerial From SCOrderProcess Where AutoOrderNo=:AutoOrderNo))"),
                   {{"OrderNo", orderNo}, {"AutoOrderNo", autoOrderNo}});
}

bool IsLastProcess(const QString& autoOrderNo, const QString& orderNo)
{
    return !hasRow(QStringLiteral("Select  * From SCOrderProcess Where OrderNo=:OrderNo "
                                  " And( PrcessSerial>   "
                                  " (Select  PrcessSerial From SCOrderProcess Where AutoOrderNo=:AutoOrderNo))"),
                   {{"OrderNo", orderNo}, {"AutoOrderNo", autoOrderNo}});
}

} // namespace common
