#include "framework/documents/tests/fixturemodule/FxOrder.h"

#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <utility>
#include <vector>

namespace fixturemodule {

namespace {

// Adds sign times each goods line of the document to the ledger.
void post(db::Connection& connection, const QString& orderNo, int sign)
{
    std::vector<std::pair<QString, double>> lines;
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    db::forEachRow(
        connection, QStringLiteral("Select GoodsNo, Quantity From FxOrderDetail Where OrderNo=:OrderNo And GoodsNo<>''"),
        [&](const db::Row& row) { lines.emplace_back(row.toString(0), row.toDouble(1)); }, &params);
    for (const auto& [goods, quantity] : lines) {
        db::Parameters move;
        move.set(QStringLiteral("GoodsNo"), goods);
        move.set(QStringLiteral("Quantity"), sign * quantity);
        if (connection.execute(QStringLiteral("Update FxLedger Set Quantity=Quantity+:Quantity Where GoodsNo=:GoodsNo"), &move)
            == 0)
            connection.execute(QStringLiteral("Insert Into FxLedger(GoodsNo,Quantity) Values(:GoodsNo,:Quantity)"), &move);
    }
}

} // namespace

void FxOrderPostings::audit(db::Connection& connection, const QString& orderNo)
{
    post(connection, orderNo, 1);
}

void FxOrderPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    post(connection, orderNo, -1);
}

void FxOrderPostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    post(connection, red.redNo, 1);
}

framework::DocumentSetup fxOrderSetup()
{
    return {.formName = QStringLiteral("frmFxOrder"),
            .caption = QStringLiteral("样板单"),
            .billTitle = QStringLiteral("样  板  单"),
            .dataNo = QStringLiteral("SQLFxOrder"),
            .detailDataNo = QStringLiteral("SQLFxOrderDetail"),
            .mainTable = QStringLiteral("FxOrder"),
            .detailTable = QStringLiteral("FxOrderDetail"),
            .sumFields = {QStringLiteral("GoodsName"), QStringLiteral("Quantity"), QStringLiteral("Amount")},
            .postings = std::make_shared<FxOrderPostings>()};
}

} // namespace fixturemodule
