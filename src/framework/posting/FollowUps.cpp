/*
 * Loads a stored master row into the Source that generated documents are written from, and tells
 * from the HasRed flags and the payment lines whether what an audit generated may still be taken
 * back. Both functions only read, through the caller's connection, and keep nothing between calls.
 * Neither reports a missing document: readSource then returns a nearly empty Source, and
 * followUpRefusal finds nothing in the way. The first reason found is the one returned.
 */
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
    // The number is bound, while the table name goes into the text, since SQL takes no parameter
    // for a table. It must therefore come from the program and not from input.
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
    // Without a master row the Source keeps its number and its defaults. A caller that needs the
    // row has to look at a field such as partnerNo itself.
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
    // The name's column follows from the number's: SupplierNo is read beside SupplierName.
    source.partnerName = row->value(0, partnerNameColumn(partnerColumn)).toString();
    source.storeName = value("StoreName").toString();
    source.departmentName = value("DepartmentName").toString();
    source.employeeName = value("EmployeeName").toString();
    source.rePayName = value("RePayName").toString();
    return source;
}

QString followUpRefusal(db::Connection& connection, const FollowUpTables& tables, const QString& stockNo,
                        const QString& payNo)
{
    const QString reversed = QStringLiteral("该单已冲红，不能再次冲红。");
    // A null HasRed counts as 0, and a number not found counts as not reversed.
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
        // TableType says which table PayOrderNo belongs to, so lines of other types are left out
        // even where the number is the same; a null type counts as 1. The payment generated
        // together with the stock document is excepted by OwnPay, or it would block its own
        // removal.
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
    // Reached after the stock document's checks, so a reversed or settled stock document is named
    // before a reversed payment.
    if (!payNo.isEmpty() && hasRed(tables.payTable, payNo))
        return reversed;
    return {};
}

} // namespace posting
