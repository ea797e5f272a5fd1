/*
 * Carries the result of an inspection document to the order lines it cites when the document is
 * audited, and takes it back on un-audit. The setup names the tables and columns and picks one of
 * two ways: a stored procedure that is given signed quantities, or a flag on each order line that
 * blocks or releases it. Both directions read the document's lines afresh from the database, so an
 * un-audit takes back what is stored then. The refusal check only reads, and has to be asked
 * before the un-audit, which does not call it. No transaction is opened here; that is left to the
 * caller.
 */
#include "warehouse/inspection/InspectionPostings.h"

#include "common/SingleValues.h"
#include "framework/documents/DocumentFlags.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "warehouse/inspection/InspectionRules.h"

#include <map>
#include <vector>

namespace inspection {

namespace {

// serialNo stays a db::Value so that a line without an order line remains distinguishable as null.
struct StoredLine {
    QString orderNo;
    db::Value serialNo;
    double quantity = 0;
    double passed = 0;
    bool linePassed = false;
};

// The document's lines as stored, in line order, with their order line.
std::vector<StoredLine> storedLines(db::Connection& connection, const InspectionPostingsSetup& s, const QString& orderNo)
{
    std::vector<StoredLine> lines;
    // A setup without these columns selects literals in their place, so the row positions read
    // below stay the same.
    const QString order = s.orderColumn.isEmpty() ? QStringLiteral("''") : s.orderColumn;
    const QString serial = s.serialColumn.isEmpty() ? QStringLiteral("Null") : s.serialColumn;
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    db::forEachRow(
        connection,
        QStringLiteral("Select %1, %2, Quantity, QualifiedQty, UnQualifiedQty, IsLose, QtyCheckOK From %3 "
                       "Where OrderNo=:OrderNo And IsNull(GoodsCode,'')<>'' Order By SerialNo")
            .arg(order, serial, s.detailTable),
        [&](const db::Row& row) {
            // passedQuantity takes IsLose first, though it is selected after the two quantities.
            // Reordering the select means changing these indexes too.
            lines.push_back({row.toString(0), row.value(1), row.toDouble(2),
                             passedQuantity(int(row.toInt(5)), row.toDouble(3), row.toDouble(4)), row.toInt(6) != 0});
        },
        &params);
    return lines;
}

} // namespace

void InspectionPostings::audit(db::Connection& connection, const QString& orderNo)
{
    db::Parameters params;
    params.set(QStringLiteral("TableName"), setup_.mainTable);
    params.set(QStringLiteral("OrderNo"), orderNo);
    params.set(QStringLiteral("DeTableName"), setup_.detailTable);
    // Runs before the write-back, which reads the lines only afterwards and so sees anything this
    // call stored in them.
    connection.execute(QStringLiteral("Exec UpZJCheckOrder :TableName,:OrderNo,:DeTableName "), &params);
    writeBackToOrders(connection, orderNo, true);
}

void InspectionPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    writeBackToOrders(connection, orderNo, false);
}

void InspectionPostings::writeBackToOrders(db::Connection& connection, const QString& orderNo, bool audit)
{
    switch (setup_.writeBack) {
    case OrderWriteBack::Progress: writeBack(connection, orderNo, audit ? 1 : -1); break;
    case OrderWriteBack::Release: release(connection, orderNo, audit); break;
    case OrderWriteBack::None: break;
    }
}

void InspectionPostings::writeBack(db::Connection& connection, const QString& orderNo, int sign)
{
    // The sign makes un-audit the mirror of audit: a line of 10 with 8 passed sends 10 and 8, then
    // -10 and -8. Lines without an order number are sent as well.
    const QString call = QStringLiteral("Exec %1 :OrderNo,:SerialNo,:Quantity,:HGQty ").arg(setup_.procedure);
    for (const StoredLine& line : storedLines(connection, setup_, orderNo)) {
        db::Parameters params;
        params.set(QStringLiteral("OrderNo"), line.orderNo);
        params.set(QStringLiteral("SerialNo"), line.serialNo.isNull() ? QString() : line.serialNo.toString());
        params.set(QStringLiteral("Quantity"), line.quantity * sign);
        params.set(QStringLiteral("HGQty"), line.passed * sign);
        connection.execute(call, &params);
    }
}

void InspectionPostings::release(db::Connection& connection, const QString& orderNo, bool audit)
{
    // Collected before the skip below, so an order whose lines all failed still has its flag
    // updated on un-audit.
    QStringList orders;
    for (const StoredLine& line : storedLines(connection, setup_, orderNo)) {
        if (!orders.contains(line.orderNo))
            orders << line.orderNo;
        // The un-audit blocks again what the audit released; a failed line
        // was never released and stays blocked.
        if (!audit && !line.linePassed)
            continue;
        db::Parameters params;
        params.set(QStringLiteral("QtyCheckOK"), audit && line.linePassed ? 0 : 1);
        params.set(QStringLiteral("OrderNo"), line.orderNo);
        params.set(QStringLiteral("SerialNo"), line.serialNo);
        connection.execute(QStringLiteral("Update %1 Set QtyCheckOK=:QtyCheckOK Where ORderNo=:OrderNo And SerialNo=:SerialNo")
                               .arg(setup_.orderLineTable),
                           &params);
    }
    // Once per order, and only after all its lines carry their new flags.
    for (const QString& order : orders)
        if (!order.isEmpty())
            framework::UpdateQtyCheckFlag(connection, setup_.orderTable, setup_.orderLineTable, order);
}

QString InspectionPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    if (setup_.refuseWhenOrderFinished) {
        // A document that cites no order skips this check.
        const QString source = common::LookupValue(connection, setup_.mainTable, QStringLiteral("OrderNo"),
                                                   setup_.sourceHeaderColumn, orderNo);
        db::Parameters params;
        params.set(QStringLiteral("OrderNo"), source);
        const std::optional<db::Result> finished =
            source.isEmpty()
                ? std::nullopt
                : db::query(connection,
                            QStringLiteral("Select OrderNo From %1 Where OrderNo=:OrderNo And IsNull(FinishFlag,0)=1")
                                .arg(setup_.orderTable),
                            &params);
        if (finished && !finished->rows.empty())
            return QStringLiteral("该单引用的订单已完成，不能反审核！");
    }
    // Several lines may cite the same order line, so their passed quantities are summed before
    // comparing.
    if (setup_.guardReceived) {
        // What this document passed, by order line.
        std::map<std::pair<QString, QString>, double> passed;
        for (const StoredLine& line : storedLines(connection, setup_, orderNo))
            if (!line.orderNo.isEmpty() && !line.serialNo.isNull())
                passed[{line.orderNo, line.serialNo.toString()}] += line.passed;
        for (const auto& [key, quantity] : passed) {
            db::Parameters params;
            params.set(QStringLiteral("OrderNo"), key.first);
            params.set(QStringLiteral("SerialNo"), key.second);
            const std::optional<db::Result> row = db::query(
                connection,
                QStringLiteral("Select IsNull(%1,0) As Passed, IsNull(InStoreQty,0) As Received From %2 "
                               "Where OrderNo=:OrderNo And SerialNo=:SerialNo And IsNull(%3,'')<>'免检'")
                    .arg(setup_.passColumn, setup_.orderLineTable, setup_.orderKindColumn),
                &params);
            if (!row || row->rows.empty())
                continue;
            // What would remain passed must still cover what was received. With 10 passed, 4 of
            // them here, 6 remain: 7 received refuses, 6 does not. The small tolerance absorbs
            // floating-point rounding. Order lines of kind 免检 (exempt from inspection) yield no
            // row and are skipped above.
            const double left = row->value(0, QStringLiteral("Passed")).toDouble() - quantity;
            if (left < row->value(0, QStringLiteral("Received")).toDouble() - 1e-9)
                return QStringLiteral("该单引用的订单已入库，不能反审核！");
        }
    }
    // An empty text means the un-audit may go ahead.
    return {};
}

} // namespace inspection
