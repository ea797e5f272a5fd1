/*
 * Posts a document's audit, un-audit and red reversal through one shared table of steps, and
 * supplies the setup its window runs on. Each entry point builds a Stored for its action and
 * number and hands it to runSteps, whose steps move the ledger, write the receipt and bring the
 * receipt's lines into stock. The lines and the store are read before the steps start; the ledger
 * step and the receipt's writer query the tables again by the same number. The receipt's
 * registration is separate and belongs to the module's start-up.
 */
#include "framework/documents/tests/fixturemodule/FxOrder.h"

#include "framework/posting/DeclaredStock.h"
#include "framework/posting/FollowUps.h"
#include "framework/posting/PostingSteps.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <utility>
#include <vector>

namespace fixturemodule {

namespace {

// Adds sign times each goods line of the document to the ledger.
void post(db::Connection& connection, const QString& orderNo, int sign)
{
    // The lines are gathered first, so the ledger's updates run after the query's rows have been
    // walked, not from inside its callback.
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
        // No row updated means the goods have no ledger row yet, so the same parameters insert
        // one. Two lines of the same goods add up: 2 inserts a row of 2, then 3 brings it to 5.
        // With sign -1 a line of 3 adds -3.
        if (connection.execute(QStringLiteral("Update FxLedger Set Quantity=Quantity+:Quantity Where GoodsNo=:GoodsNo"), &move)
            == 0)
            connection.execute(QStringLiteral("Insert Into FxLedger(GoodsNo,Quantity) Values(:GoodsNo,:Quantity)"), &move);
    }
}

const QString Receipt = QStringLiteral("FxReceipt");
const QString ReceiptLines = QStringLiteral("FxReceiptDetail");

// What the steps post: the document's number (the red copy's in the
// reversal), its lines with goods and its store.
struct Stored : posting::Posted {
    posting::Lines lines;
    QString storeNo;
};

// Reads under orderNo, which in a reversal is the red copy's number; reversedNo then names the
// document it reverses and is empty otherwise.
Stored stored(db::Connection& connection, posting::Action action, const QString& orderNo, const QString& reversedNo = {})
{
    Stored document;
    document.action = action;
    document.orderNo = orderNo;
    document.reversedNo = reversedNo;
    document.lines = posting::readLines(connection, QStringLiteral("FxOrderDetail"), orderNo);
    document.storeNo = posting::readSource(connection, QStringLiteral("FxOrder"), QStringLiteral("SupplierNo"), orderNo,
                                           QStringLiteral("Amount"))
                           .storeNo;
    return document;
}

// The audit's steps: the ledger, then the receipt of the document's lines.
const posting::Steps<Stored>& auditSteps()
{
    // Built on the first call and shared by later ones, so the lambdas capture nothing and take
    // what belongs to one document from the Stored they are given.
    static const posting::Steps<Stored> steps = {
        {.post = [](db::Connection& c, Stored& d) { post(c, d.orderNo, d.back() ? -1 : 1); }},
        posting::followUp<Stored>(
            {.table = Receipt,
             .lineTable = ReceiptLines,
             .linkTable = QStringLiteral("FxOrder"),
             .linkColumn = QStringLiteral("ReceiptNo"),
             .write = [](db::Connection& c, Stored& d, const QString& number) {
                 // In a reversal d.orderNo is the red copy, so the receipt's red copy gets its
                 // header and its negated lines from the red document.
                 const posting::Source source = posting::readSource(c, QStringLiteral("FxOrder"), QStringLiteral("SupplierNo"),
                                                                    d.orderNo, QStringLiteral("Amount"));
                 posting::insertStockDocument(c, Receipt, false, source, number, QStringLiteral("样板单") + d.orderNo);
                 posting::insertStockDocumentLines(c, Receipt, false, d.lines, number);
             }}),
        // The receipt's lines come into the document's store as its stock
        // table declares them (the cost price first, at their price); they
        // go back with it, and a receipt reversed on its own keeps them out.
        {.post = [](db::Connection& c, Stored& d) {
             // On the way back no receipt number is passed; otherwise it is the number of the
             // receipt of this document.
             posting::postLinesAsDeclared(c, Receipt, d.back() ? QString() : d.number(Receipt), true, d.lines,
                                          posting::withAccountOptions(QStringLiteral("frmFxOrder"), d.storeNo),
                                          d.way(posting::Receipt));
         },
         .within = Receipt},
    };
    return steps;
}

// Taken by value, because the steps receive the document as a reference they may change.
void run(db::Connection& connection, Stored document)
{
    posting::runSteps(connection, document, auditSteps());
}

} // namespace

void registerFxFollowUps()
{
    posting::registerGeneratedStockDocument({.table = Receipt,
                                             .lineTable = ReceiptLines,
                                             .partnerColumn = QStringLiteral("SupplierNo"),
                                             .goodsAmountColumn = QStringLiteral("GoodsAmount")});
}

void FxOrderPostings::audit(db::Connection& connection, const QString& orderNo)
{
    run(connection, stored(connection, posting::Action::Audit, orderNo));
}

void FxOrderPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    run(connection, stored(connection, posting::Action::Unaudit, orderNo));
}

// The red copy is the document posted. With FX001 reversed by FX003, the lines read are those of
// FX003, already negative, so the ledger step adds them with sign 1.
void FxOrderPostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    run(connection, stored(connection, posting::Action::Reverse, red.redNo, red.orderNo));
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
