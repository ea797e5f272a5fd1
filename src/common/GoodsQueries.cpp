/*
 * Answers questions about prices, stock, flags, bills of materials and routing steps with
 * parameterized SELECTs. Single numbers and yes/no answers mostly go through readRows, which hands
 * rows to a callback; firstNumber and hasRow reduce them to one value. The bill of materials
 * functions instead fill the caller's data set, which stays open for the caller to read. Keys
 * travel as bound parameters, and only fixed column and table names are built into the SQL text.
 */
#include "common/GoodsQueries.h"

#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"

#include <optional>

namespace common {

namespace {

using Bindings = std::initializer_list<std::pair<const char*, QString>>;

// Bindings is an initializer list whose elements live only until the calling expression ends, so
// the values are handed to the query here and the list must not be kept.
void openQuery(db::Connection& connection, db::DataSet& query, const QString& sql, Bindings bindings)
{
    query.setConnection(&connection);
    query.setLockType(db::LockType::ReadOnly);
    query.setCommandText(sql);
    for (const auto& [name, value] : bindings)
        query.parameters().set(QString::fromLatin1(name), value);
    query.open();
}

// The rows of a lookup read as values, without a data set to hold them.
template <class Each>
void readRows(db::Connection& connection, const QString& sql, Bindings bindings, Each each)
{
    // The parameters are passed by address, so they have to outlive the reading of the rows below.
    db::Parameters params;
    for (const auto& [name, value] : bindings)
        params.set(QString::fromLatin1(name), value);
    db::forEachRow(connection, sql, each, &params);
}

// The optional tells "no row yet" from a first value of 0: rows holding 0 and 7 give 0, not 7. No
// row at all gives 0.
double firstNumber(db::Connection& connection, const QString& sql, Bindings bindings)
{
    std::optional<double> first;
    readRows(connection, sql, bindings, [&](const db::Row& row) {
        if (!first)
            first = row.toDouble(0);
    });
    return first.value_or(0.0);
}

// Only the arrival of a row counts; its columns are not looked at.
bool hasRow(db::Connection& connection, const QString& sql, Bindings bindings)
{
    bool found = false;
    readRows(connection, sql, bindings, [&](const db::Row&) { found = true; });
    return found;
}

// Product and version are matched on the JBBOM header, not on the line, whose own goods may be a
// component. An empty key drops its condition, so an empty version brings the lines of every
// checked version together. lineTable becomes part of the SQL text and must stay a fixed name, as
// in both callers.
void openBomLines(db::Connection& connection, db::DataSet& dataSet, const QString& lineTable, const QString& goodsNo,
                  const QString& versionNo)
{
    if (dataSet.isOpen())
        dataSet.close();
    // ISNull makes a missing CheckFlag count as 0, so such lines are left out.
    QString sql = QStringLiteral("Select a.*          From %1 a       Left Join JBBOM b On a.OrderNo=b.OrderNo    Where ")
                      .arg(lineTable)
        + QStringLiteral(" ISNull(CheckFlag,0)=1 ");
    // The caller may reuse one data set for several products. Starting from an empty set keeps a
    // VersionNo bound by an earlier call from lingering when this call names none.
    dataSet.parameters() = db::Parameters();
    if (!goodsNo.isEmpty()) {
        sql += QStringLiteral(" And b.GoodsNo=:GoodsNo ");
        dataSet.parameters().set(QStringLiteral("GoodsNo"), goodsNo);
    }
    if (!versionNo.isEmpty()) {
        sql += QStringLiteral(" And b.VersionNo=:VersionNo ");
        dataSet.parameters().set(QStringLiteral("VersionNo"), versionNo);
    }
    dataSet.setConnection(&connection);
    dataSet.setCommandText(sql);
    dataSet.open();
}

} // namespace

// partnerNo matters only for the last purchase price; the other kinds read one column of the goods
// row.
double GetGoodsPrice(db::Connection& connection, const QString& partnerNo, const QString& goodsNo, int kind)
{
    switch (kind) {
    case CostPriceKind:
        return firstNumber(connection, QStringLiteral("Select CostPrice From JBGoods Where GoodsNo=:GoodsNo"),
                           {{"GoodsNo", goodsNo}});
    case HighestPurchasePriceKind:
        return firstNumber(connection, QStringLiteral("Select MaxBPrice From JBGoods Where GoodsNo=:GoodsNo"),
                           {{"GoodsNo", goodsNo}});
    case LastPurchasePriceKind: {
        // The price of the latest stock-in line of the goods (of the
        // supplier, when one is named): the goods' lines by their index,
        // each one's stock-in by its key; of lines on the same date, the
        // latest document's last line.
        const QString latest = QStringLiteral(
            "Select Top 1 Price From (Select a.Price, a.OrderNo, a.SerialNo, (Select b.OrderDate From CKJHCheck b"
            " Where b.OrderNo=a.OrderNo%1) As OrderDate From CKJHCheckDetail a Where a.GoodsNo=:GoodsNo) x"
            " Where OrderDate Is Not Null Order By OrderDate Desc, OrderNo Desc, SerialNo Desc");
        // The %1 stands inside the subquery that fetches the date. Without a supplier it is
        // replaced by nothing, so every line with a dated stock-in competes.
        if (partnerNo.isEmpty())
            return firstNumber(connection, latest.arg(QString()), {{"GoodsNo", goodsNo}});
        // A stock-in from another supplier now yields a null OrderDate, and the outer "Is Not
        // Null" drops that line before Top 1 chooses.
        return firstNumber(connection, latest.arg(QStringLiteral(" And b.SupplierNo=:SupplierNo")),
                           {{"GoodsNo", goodsNo}, {"SupplierNo", partnerNo}});
    }
    default:
        return 0.0;
    }
}

// An empty key means "do not restrict", not "match an empty value", hence one statement for each
// combination. Sum without Group By returns one row even when nothing matches, holding null.
double GetStockQty(db::Connection& connection, const QString& storeNo, const QString& goodsNo)
{
    const QString sum = QStringLiteral("Select Sum(Quantity) AS Quantity From CKCurrStore");
    if (goodsNo.isEmpty() && storeNo.isEmpty())
        return firstNumber(connection, sum, {});
    if (goodsNo.isEmpty())
        return firstNumber(connection, sum + QStringLiteral(" Where StoreNo=:StoreNo"), {{"StoreNo", storeNo}});
    if (storeNo.isEmpty())
        return firstNumber(connection, sum + QStringLiteral(" Where GoodsNo=:GoodsNo"), {{"GoodsNo", goodsNo}});
    return firstNumber(connection, sum + QStringLiteral(" Where GoodsNo=:GoodsNo And StoreNo=:StoreNo"),
                       {{"GoodsNo", goodsNo}, {"StoreNo", storeNo}});
}

bool GetGoodsFlag(db::Connection& connection, const QString& goodsNo, int kind)
{
    static const char* const columns[] = {"StopFlag", "DiscountFlag", "StoreFlag", "CombineFlag", "NewFlag"};
    // The range test must precede columns[kind - 1], since kind 0 or 6 would index outside the
    // array. A column name cannot be a bound parameter, so it is taken from this fixed list.
    if (kind < 1 || kind > 5)
        return false;
    db::DataSet query;
    openQuery(connection, query,
              QStringLiteral("Select ") + QString::fromLatin1(columns[kind - 1])
                  + QStringLiteral(" From JBGoods Where GoodsNo=:GoodsNo"),
              {{"GoodsNo", goodsNo}});
    // The empty test comes first so that the field is read only when there is a row. Values other
    // than 1 count as not set.
    return !query.isEmpty() && query.field(0).asInteger() == 1;
}

void GetBomGoods(db::Connection& connection, db::DataSet& dataSet, const QString& goodsNo, const QString& versionNo)
{
    openBomLines(connection, dataSet, QStringLiteral("JBBOMGoods"), goodsNo, versionNo);
}

void GetBomProcess(db::Connection& connection, db::DataSet& dataSet, const QString& goodsNo, const QString& versionNo)
{
    openBomLines(connection, dataSet, QStringLiteral("JBBOMProcess"), goodsNo, versionNo);
}

// Looks for a step of the same order line with a smaller PrcessSerial. With serials 10, 20 and 30,
// only step 10 finds none and is first. If autoOrderNo matches no row, both subqueries are null,
// nothing compares as true and the answer is true. It must not match several rows, because SQL
// Server rejects such a subquery.
bool IsFirstProcess(db::Connection& connection, const QString& autoOrderNo, const QString& orderNo)
{
    return !hasRow(connection, QStringLiteral("Select  * From SCOrderProcess Where OrderNo=:OrderNo "
                                  " And GSerialNo=(Select GSerialNo From SCOrderProcess Where AutoOrderNo=:AutoOrderNo) "
                                  " And PrcessSerial<(Select PrcessSerial From SCOrderProcess Where AutoOrderNo=:AutoOrderNo)"),
                   {{"OrderNo", orderNo}, {"AutoOrderNo", autoOrderNo}});
}

// The mirror of IsFirstProcess with the comparison turned round, so the only step of a line is
// both first and last. Keep the two statements alike when changing either.
bool IsLastProcess(db::Connection& connection, const QString& autoOrderNo, const QString& orderNo)
{
    return !hasRow(connection, QStringLiteral("Select  * From SCOrderProcess Where OrderNo=:OrderNo "
                                  " And GSerialNo=(Select GSerialNo From SCOrderProcess Where AutoOrderNo=:AutoOrderNo) "
                                  " And PrcessSerial>(Select PrcessSerial From SCOrderProcess Where AutoOrderNo=:AutoOrderNo)"),
                   {{"OrderNo", orderNo}, {"AutoOrderNo", autoOrderNo}});
}

} // namespace common
