/*
 * Moves a plan's material quantities into and out of its ledger and describes the plan's window.
 * Audit and un-audit share one routine that reads the stored goods lines and differ only in the
 * sign, so an un-audit cancels an audit as long as the lines stay the same in between. The process
 * lines belong to the setup but are not posted. The setup carries the postings object, which links
 * the window to these movements.
 */
#include "framework/documents/tests/fourmodule/FxPlan.h"

#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <utility>
#include <vector>

namespace fourmodule {

namespace {

// Adds sign times each material line of the plan to the ledger.
void post(db::Connection& connection, const QString& orderNo, int sign)
{
    std::vector<std::pair<QString, double>> lines;
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    db::forEachRow(
        connection, QStringLiteral("Select GoodsNo, Quantity From FxPlanGoods Where OrderNo=:OrderNo And GoodsNo<>''"),
        [&](const db::Row& row) { lines.emplace_back(row.toString(0), row.toDouble(1)); }, &params);
    for (const auto& [goods, quantity] : lines) {
        db::Parameters move;
        move.set(QStringLiteral("GoodsNo"), goods);
        move.set(QStringLiteral("Quantity"), sign * quantity);
        // No row updated means the goods are new to the ledger, so the move is inserted as their
        // first quantity. An audit of 4 inserts 4; the un-audit then updates it to 0 and leaves
        // the row.
        if (connection.execute(QStringLiteral("Update FxPlanLedger Set Quantity=Quantity+:Quantity Where GoodsNo=:GoodsNo"),
                               &move)
            == 0)
            connection.execute(QStringLiteral("Insert Into FxPlanLedger(GoodsNo,Quantity) Values(:GoodsNo,:Quantity)"), &move);
    }
}

} // namespace

void FxPlanPostings::audit(db::Connection& connection, const QString& orderNo)
{
    post(connection, orderNo, 1);
}

void FxPlanPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    post(connection, orderNo, -1);
}

framework::BillSetup fxPlanSetup()
{
    // Starts from the shared four-detail settings and changes only what differs here.
    framework::DocumentForm form = framework::fourDetailForm();
    form.firstDetailCaption = QStringLiteral("子件物料");
    form.disabledDetails = {};   // both tabs open; the processes' tab shown first
    framework::DocumentSetup document{
        .formName = QStringLiteral("frmFxPlan"),
        .caption = QStringLiteral("样板生产单"),
        .billTitle = QStringLiteral("样  板  生  产  单"),
        .dataNo = QStringLiteral("SQLFxPlan"),
        .detailDataNo = QStringLiteral("SQLFxPlanGoods"),
        .mainTable = QStringLiteral("FxPlan"),
        .detailTable = QStringLiteral("FxPlanGoods"),
        .sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity")},
        .postings = std::make_shared<FxPlanPostings>(),
        .moreDetails = {{.dataNo = QStringLiteral("SQLFxPlanProcess"),
                         .table = QStringLiteral("FxPlanProcess"),
                         .sumFields = {QStringLiteral("ProcessCode"), QStringLiteral("WorkTime"), QStringLiteral("Quantity")},
                         .caption = QStringLiteral("子件工序"),
                         .lineKeyField = QStringLiteral("ProcessNo")}},
        .form = form,
    };
    // The client input names a picker as its third argument, so a typed code is looked up; the
    // memo has none and stays plain text.
    document.addHeaderInput(QStringLiteral("客户"), QStringLiteral("ClientName"), QStringLiteral("Client"))
        .addHeaderInput(QStringLiteral("备注"), QStringLiteral("Memo"));
    return {.document = std::move(document), .goodsAndProcessLinesOnly = true};
}

} // namespace fourmodule
