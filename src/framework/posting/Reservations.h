#pragma once
// Reservations: what open documents expect to move, kept beside the stock in
// WillInQty, WillOutQty, WillTakeQty, MoveInQty and MoveOutQty of a store's
// row (CKCurrStore) and, for the documents that keep them there, of the lot
// rows (CKCurrStoreDetail).
//
// What a document kind reserves while open is stated once, as a rule its
// owning module registers here (beside the stock book, below the modules
// that post; the stock module, which keeps the figures, offers the check as
// P_CheckReservations): a selection of store, goods and quantity (and
// lot) from its tables, with the condition that makes a document of the
// kind hold it (an audited order: what it still lacks; an unaudited stock
// document: its lines not reserved through their order, as its stock table
// declares them, StockTable.h). The postings never
// write a reservation by hand: they take what the rules give the documents
// an action touches before it and after it, and post the difference
// (ReservationChange); the check recomputes every reservation from the
// stored documents and reports where the book differs.
//
//   posting::registerReservationRule({.kind = "SCOrder", .column = posting::WillInQty,
//       .select = "Select o.StoreNo, d.GoodsNo, <lacking> From SCOrderDetail d Join SCOrder o On ...",
//       .where = "IsNull(d.GoodsCode,'')<>''", .open = "IsNull(o.CheckFlag,0)=1", .number = "o.OrderNo"});

#include "framework/posting/Posting.h"
#include "framework/posting/PostingSteps.h"

#include <QString>
#include <QStringList>
#include <map>
#include <tuple>
#include <vector>

namespace db {
class Connection;
}

namespace posting {

struct ReservationRule {
    QString kind;      // the document's master table
    QString column;    // the reservation column
    // Select StoreNo, GoodsNo, Qty[, LotNo, InDate] From ...: the rows the
    // documents of the kind reserve, without a Where clause (the rule adds it).
    QString select;
    QString where;     // the rows that reserve at all (the lines not reserved through their order)
    QString open;      // the condition under which a document of the kind holds it
    QString number;    // the document's number column in select
    bool lots = false; // kept on the lot rows too (the select gives LotNo and InDate)
};

// The first registration of a (kind, column) stands.
void registerReservationRule(ReservationRule rule);
std::vector<ReservationRule> reservationRules();

// One reservation figure: column, store, goods, and for lot rows lot and in-date.
struct ReservationKey {
    QString column, storeNo, goodsNo;
    bool lot = false;
    QString lotNo, inDate;
    bool operator<(const ReservationKey& o) const
    {
        return std::tie(column, storeNo, goodsNo, lot, lotNo, inDate)
               < std::tie(o.column, o.storeNo, o.goodsNo, o.lot, o.lotNo, o.inDate);
    }
};
using Reserved = std::map<ReservationKey, double>;
// The key of a store row, and of a lot row as the stock procedures key it
// ('无' for no lot, the first of 1999 for no in-date); case and trailing
// blanks aside.
ReservationKey reservationKey(const QString& column, const QString& storeNo, const QString& goodsNo);
ReservationKey reservationKey(const QString& column, const QString& storeNo, const QString& goodsNo, const QString& lotNo,
                              const QString& inDate);

// What the document of the kind reserves by its rules; asOpen: as if it were
// open (the action that opens or closes it is under way).
Reserved reservedBy(db::Connection& connection, const QString& kind, const QString& orderNo, bool asOpen = false);
// The sum of two sets of figures.
void addTo(Reserved& into, const Reserved& more, double sign = 1);

// The documents (table, number) the lines came from, by their RelatedOrderNo.
std::vector<std::pair<QString, QString>> sourceDocuments(const Lines& lines, const QString& sourceTable);

// The change an action makes to the reservations of the documents it
// touches: what the rules give them before the action, and after it.
class ReservationChange {
public:
    ReservationChange(db::Connection& connection, QString moduleNo, std::vector<std::pair<QString, QString>> documents);
    // The change of an audit, un-audit or red reversal of a document that
    // reserves while unaudited: the audit closes it, the un-audit opens it,
    // the reversal neither; `sources` are the documents (kind, number) whose
    // progress its steps move.
    static ReservationChange ofUnaudited(db::Connection& connection, QString moduleNo, const QString& kind,
                                         const QString& orderNo, Action action,
                                         std::vector<std::pair<QString, QString>> sources = {});
    // A document the action opens (sign 1) or closes (-1): its reservation,
    // as if open, is added to what it holds after (opens) or before (closes).
    void opening(const QString& kind, const QString& orderNo, int sign);
    // The difference posted on the stock rows.
    void apply();

private:
    Reserved now() const;
    db::Connection& connection_;
    QString moduleNo_;
    std::vector<std::pair<QString, QString>> documents_;
    Reserved before_;
    Reserved opened_;   // added after
};

// The reservation posted as it stands (sign 1) or taken off (-1).
void postReserved(db::Connection& connection, const QString& moduleNo, const Reserved& reserved, double sign);
// What a document of the kind reserves by its rules (as if open, unless
// asOpen is false: as it stands) posted (sign 1) or taken off (-1): the save
// and the delete of a document that reserves while open, an order's audit
// and un-audit.
void postReservationOf(db::Connection& connection, const QString& moduleNo, const QString& kind, const QString& orderNo,
                       double sign, bool asOpen = true);

// What every document of the account reserves by the rules (the check's
// side of the figures, warehouse/stock/ReservationCheck.h).
Reserved reservedByAll(db::Connection& connection);

} // namespace posting
