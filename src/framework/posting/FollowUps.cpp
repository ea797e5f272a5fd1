#include "framework/posting/FollowUps.h"

#include "framework/posting/OrderProgress.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <map>

namespace posting {

namespace {

// One stored master row by number, every column of it.
std::optional<db::Result> masterRow(db::Connection& connection, const QString& table, const QString& orderNo)
{
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    auto result = db::query(connection, QStringLiteral("Select * From %1 Where OrderNo=:OrderNo").arg(table), &p);
    if (!result || result->rows.empty())
        return std::nullopt;
    return result;
}

} // namespace

Source readSource(db::Connection& connection, const QString& table, const QString& partnerColumn,
                  const QString& orderNo, const QString& ckAmountColumn)
{
    Source source;
    source.orderNo = orderNo;
    const auto row = masterRow(connection, table, orderNo);
    if (!row)
        return source;
    const auto value = [&](const char* name) { return row->value(0, QString::fromLatin1(name)); };
    source.orderDate = value("OrderDate").toDateTime();
    source.storeNo = value("StoreNo").toString();
    source.partnerNo = row->value(0, partnerColumn).toString();
    source.settleTypeFlag = static_cast<int>(value("SettleTypeFlag").toDouble());
    source.departmentNo = value("DepartmentNo").toString();
    source.employeeNo = value("EmployeeNo").toString();
    source.operatorName = value("Operator").toString();
    source.amount = value("Amount").toDouble();
    source.preAmount = value("PreAmount").toDouble();
    source.ckAmount = row->value(0, ckAmountColumn).toDouble();
    source.rePayType = value("RePayType").toString();
    source.recordCount = static_cast<int>(value("RecordCount").toDouble());
    source.redFlag = value("RedFlag").toDouble() == 1;
    source.redDate = value("RedDate").toDateTime();
    source.redMan = value("RedMan").toString();
    source.partnerName = row->value(0, partnerNameColumn(partnerColumn)).toString();
    source.storeName = value("StoreName").toString();
    source.departmentName = value("DepartmentName").toString();
    source.employeeName = value("EmployeeName").toString();
    source.rePayName = value("RePayName").toString();
    return source;
}

Lines readOpenLines(db::Connection& connection, const QString& lineTable, const QString& orderNo,
                    const QString& progressColumn)
{
    const QString progress = checkedName(QStringLiteral("progress column"), progressColumn,
                                         {"InStoreQty", "OutStoreQty"});
    Lines lines = readLines(connection, lineTable, orderNo);
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    std::map<int, double> moved;
    db::forEachRow(connection,
                   QStringLiteral("Select SerialNo, IsNull(%1,0) From %2 Where OrderNo=:OrderNo").arg(progress, lineTable),
                   [&](const db::Row& row) { moved[static_cast<int>(row.toInt(0))] = row.toDouble(1); }, &p);
    Lines open;
    for (Line& line : lines) {
        line.quantity -= moved[line.serialNo];
        if (line.quantity != 0 && !line.goodsNo.isEmpty())
            open.push_back(std::move(line));
    }
    return open;
}

QString followUpRefusal(db::Connection& connection, const FollowUpTables& tables, const QString& stockNo,
                        const QString& payNo)
{
    const QString reversed = QStringLiteral("该单已冲红，不能再次冲红。");
    const auto hasRed = [&](const QString& table, const QString& number) {
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), number);
        const auto r = db::query(connection,
                                 QStringLiteral("Select IsNull(HasRed,0) From %1 Where OrderNo=:OrderNo").arg(table), &p);
        return r && !r->rows.empty() && r->rows[0][0].toDouble() == 1;
    };
    if (!stockNo.isEmpty()) {
        if (hasRed(tables.stockTable, stockNo))
            return reversed;
        // Lines of another payment (audited or not) name it: taking the
        // stock document away would leave them settling nothing.
        db::Parameters p;
        p.set(QStringLiteral("PayOrderNo"), stockNo);
        p.set(QStringLiteral("OwnPay"), payNo);
        const auto r = db::query(connection,
                                 QStringLiteral("Select Count(*) From %1 Where PayOrderNo=:PayOrderNo And "
                                                "IsNull(TableType,1)=1 And OrderNo<>:OwnPay")
                                     .arg(tables.payDetailTable),
                                 &p);
        if (r && !r->rows.empty() && r->rows[0][0].toDouble() > 0)
            return QStringLiteral("该单已结款，不能反审核。");
    }
    if (!payNo.isEmpty() && hasRed(tables.payTable, payNo))
        return reversed;
    return {};
}

void postSourceReservations(db::Connection& connection, const Lines& lines, const QString& sourceTable,
                            const QString& moduleNo, int inOutFlag, const QString& column)
{
    // The store that holds each source's reservation, empty when it holds none.
    std::map<QString, QString> stores;
    const auto storeOf = [&](const QString& sourceNo) {
        const auto found = stores.find(sourceNo);
        if (found != stores.end())
            return found->second;
        QString store;
        if (const auto row = masterRow(connection, sourceTable, sourceNo)) {
            const auto value = [&](const char* name) { return row->value(0, QString::fromLatin1(name)); };
            const int settle = static_cast<int>(value("SettleTypeFlag").toDouble());
            if (value("CheckFlag").toDouble() == 1 && value("HasRed").toDouble() != 1
                && value("RedFlag").toDouble() != 1 && (settle == 0 || settle == 2))
                store = value("StoreNo").toString();
        }
        stores.emplace(sourceNo, store);
        return store;
    };
    std::map<QString, Lines> byStore;
    for (const Line& line : lines) {
        if (line.relatedOrderNo.isEmpty())
            continue;
        if (const QString store = storeOf(line.relatedOrderNo); !store.isEmpty())
            byStore[store].push_back(line);
    }
    for (const auto& [store, storeLines] : byStore)
        postStockMovement(connection, storeLines, withAccountOptions(moduleNo, store), inOutFlag, false, column);
}

} // namespace posting
