#pragma once
// What the orders and returns of purchasing and sales share around the
// documents their audit generates and the reservations they hold: the
// stored master read as the Source the writers copy, the open remainder of
// their lines, the refusal to take back a follow-up document someone else
// has paid or reversed since, and the release of a source's reservation by
// the stock document that receives its lines. Like the other postings they
// join the caller's transaction.

#include "framework/posting/GeneratedDocuments.h"
#include "framework/posting/PostingSteps.h"

namespace posting {

// The tables of one side's follow-up documents, as their modules registered
// them (GeneratedDocuments.h).
struct FollowUpTables {
    QString stockTable;       // the generated stock document
    QString stockLineTable;
    QString payTable;         // the generated payment or receipt
    QString payDetailTable;
};

// The stored master of a document (table: its master table; partnerColumn:
// SupplierNo or ClientNo) as the generated documents copy it; ckAmount is
// read from ckAmountColumn (BuyAmount, SaleAmount or CKAmount). A missing
// column reads as empty or 0.
Source readSource(db::Connection& connection, const QString& table, const QString& partnerColumn,
                  const QString& orderNo, const QString& ckAmountColumn = QStringLiteral("BuyAmount"));

// Why an order or return may not take back what its audit generated: the
// stock document (stockNo) or the payment (payNo) was reversed on its own
// ("该单已冲红，不能再次冲红。"), or a payment other than payNo settles the
// stock document ("该单已结款，不能反审核。"); empty when nothing stands in
// the way. Empty numbers are skipped.
QString followUpRefusal(db::Connection& connection, const FollowUpTables& tables, const QString& stockNo,
                        const QString& payNo);

// The steps of a stock document paid on the spot (结款: Document::collate):
// its audit writes an audited payment or receipt (payment, its link on the
// stock document) of the document's amount, moves the settlement account
// and counts the stock document paid (not repeated by the reversal);
// otherwise, and when that payment was reversed on its own, the amount goes
// onto the partner's balance. forward: the document moves goods the
// ordinary way (a receipt from the supplier, a shipment to the client), so
// the partner is owed more.
template <class Document>
Steps<Document> paidOnTheSpot(Party party, FollowUp<Document> payment, std::function<bool(const Document&)> forward)
{
    using D = Document;
    const auto collate = [](const D& d) { return d.collate; };
    const bool supplier = party == Party::Supplier;
    const QString paymentTable = payment.table;
    const QString stockTable = payment.linkTable;
    return {
        followUp<D>(std::move(payment), collate),
        // Money goes out for a supplier's goods, comes in for a client's.
        {.when = collate,
         .post = [forward, supplier](db::Connection& c, D& d) {
             updateAccountBalance(c, d.source.rePayType, d.up(supplier != forward(d)), d.source.amount);
         },
         .within = paymentTable},
        {.when = collate,
         .post = [forward, stockTable](db::Connection& c, D& d) {
             addPaidAmount(c, stockTable, d.orderNo, forward(d) != d.back() ? d.source.amount : -d.source.amount, 0);
         },
         .reversal = Reversal::Skip},
        {.when = [paymentTable](const D& d) { return !d.collate || d.reversedOnTheirOwn.contains(paymentTable); },
         .post = [forward, supplier](db::Connection& c, D& d) {
             if (supplier)
                 updateSupplierBalance(c, d.source.partnerNo, 0, d.source.amount, d.up(forward(d)));
             else
                 updateClientBalance(c, d.source.partnerNo, 0, d.source.amount, d.up(forward(d)));
         }},
    };
}

} // namespace posting
