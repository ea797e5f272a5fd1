#pragma once
// The figures a document's postings move, for its ledger test: stock and lot
// rows, goods cost prices, supplier, client and account balances, the
// progress and finish columns of order lines and orders, the paid amounts
// and link columns of documents. A snapshot holds every non-zero, non-empty
// figure, so a row that a posting made and its reversal brought back to zero
// counts as absent. A goods' cost price counts while it has stock: taking
// back the only receipt leaves the price of that receipt, which is no figure.
//
//   testing_support::LedgerSteps steps;
//   steps.save = [&] { ... };      // each step commits its own transaction
//   steps.audit = ...; steps.unaudit = ...; steps.reverse = ...;
//   testing_support::expectLedgerRoundTrips(connection, steps);
//
// A test's own tables join with `extra`; figures a red reversal leaves
// changed on purpose are named in `redKeeps` (the start of a figure's name,
// "Table|key|Column"); they also hold the documents and links a second
// audit writes under new numbers.

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace db { class Connection; }
namespace framework { class DocumentPostings; }

namespace testing_support {

// A table whose figures count: its key columns and the columns posted.
struct LedgerTable {
    QString table;
    QStringList keys;
    QStringList columns;
    QString where = {};   // the rows that count (a condition); empty: all
};

class Ledger {
public:
    // Every figure of the standard tables and of `extra`, on the connection.
    static Ledger snapshot(db::Connection& connection, const std::vector<LedgerTable>& extra = {});
    // The figures that differ, one line each ("CKCurrStore|G1,S1|Quantity: 0 -> 5").
    QStringList differencesTo(const Ledger& other, const QStringList& ignored = {}) const;
    const std::map<QString, QString>& figures() const { return figures_; }
    // One figure (empty when absent).
    QString figure(const QString& name) const;

private:
    std::map<QString, QString> figures_;
};

struct LedgerSteps {
    std::function<void()> save;       // the document stored (and what it reserves)
    std::function<void()> audit;
    std::function<void()> unaudit;
    std::function<void()> reverse;    // the red copy made and audited; empty: the document has none
    // The reservations follow the documents' rules; false for a test's own
    // document that posts them by hand.
    bool ruled = true;
    // The steps mark the document audited as its frame does, so that the
    // stock check reads its lines; false for a test's own document whose
    // steps post without the mark.
    bool marked = true;
};

// save → audit → un-audit brings every figure back to what the save left, and
// audit → red reversal back to the figures before that audit (but for
// redKeeps); after every step the reservations are as ruled
// (expectReservationsAsRuled) and the stock check finds no store or lot row
// nor line value the steps made differ (expectStockAsBefore: the stock a
// fixture put into the book by hand differs from the documents from the
// start). Each audit must change some figure. Failures are reported to
// gtest with the differing figures.
void expectLedgerRoundTrips(db::Connection& connection, const LedgerSteps& steps,
                            const std::vector<LedgerTable>& extra = {}, const QStringList& redKeeps = {});

// The reservations of the account (WillInQty … MoveOutQty of the store and
// lot rows) are what the stored documents' rules give them
// (warehouse/stock/ReservationCheck.h); a failure lists the figures that
// differ. expectLedgerRoundTrips checks it after every step; scenario tests
// call it where they end.
void expectReservationsAsRuled(db::Connection& connection, const char* after = nullptr);

// The stock book (store and lot quantities) and the audited lines' values
// are what the documents give them (warehouse/stock/StockCheck.h); a failure
// lists the rows and lines that differ. Scenario tests that make their stock
// through documents call it where they end.
void expectStockAsDocuments(db::Connection& connection, const char* after = nullptr);

// What the stock check finds, kept to compare with later: each differing
// store or lot row and line value, and by how much the stored figure
// differs from what the documents give it.
struct StockCheckStart {
    std::map<QString, double> gaps;
};
StockCheckStart stockCheckStart(db::Connection& connection);
// The stock check finds no difference that `start` did not, nor one grown
// or shrunk since: what was posted since moved the store and lot rows as
// the documents say and left each line it moved worth what its kind's rule
// gives it.
void expectStockAsBefore(db::Connection& connection, const StockCheckStart& start, const char* after = nullptr);

// A document's audit (audited) or un-audit through its postings alone, with
// the audit mark (CheckFlag) the document frame writes, in one transaction:
// the reservation rules tell an open document from an audited one by it.
void auditThroughPostings(db::Connection& connection, framework::DocumentPostings& postings, const QString& table,
                          const QString& orderNo, bool audited);

} // namespace testing_support
