#pragma once
// The stock step of a stock document, derived from what its module's stock
// table declares (StockTable.h, registered in StockKinds.h): every stock
// document moves its stock through this one function, so what it moves is
// what the stock reports, the cost recalculation and MRP read from the same
// rows.
//
//   {.post = [](db::Connection& c, Stored& s) {
//        posting::postDeclaredStock(c, s, {.document = "CKJHCheck", .moduleNo = "frmCKJHOrder"}, &s.lines);
//    }},
//
// Each row declared for the document moves its lines (or the header's goods,
// where the header is the line) in the store its store column names, in its
// direction, turned round by the un-audit and repeated over the red copy's
// negated lines by the reversal; a kind of either direction goes the way its
// condition over the header says. A receipt or issue at a declared price moves the
// goods' moving cost price first: `Price` at the line's price, `CKPrice` at
// its stock value; "cost" leaves it. Lines counted "by sign" (a stocktake's)
// move by their signed quantities as they stand in their rows.
//
// Every document whose stock moves (audited, written audited by another
// one's audit, or a red copy) records when: its StockMoved column holds the
// server's date and time of the move and a sequence number within it,
// "yyyy-MM-dd hh:mm:ss nnnnnn", so that texts of later moves sort after
// earlier ones; the un-audit clears it. CheckDate keeps the date alone. The
// cost recalculation replays the lines in that order (production/costadjust).

#include "framework/posting/Posting.h"
#include "framework/posting/PostingSteps.h"

namespace posting {

struct DeclaredStock {
    QString document;        // the header table its stock table names
    QString moduleNo;        // its window's module, whose account options apply
    // How the refusal of a line, and of the header's goods, is worded.
    RefusalWording linesWording = RefusalWording::Plain;
    RefusalWording headerWording = RefusalWording::CommaAfterMark;
};

// Moves the stock of the document d.orderNo as declared. Its audit first
// values its lines and total as its kind's rules say (posting::valueStock,
// StockValue.h: what moves at the cost of its moment at the goods' cost
// now, an assembled product at its parts' value), then moves them; what
// comes in worth its document's lines or a rule of its own moves the goods'
// cost by its amount. `lines` are its
// stored lines as its postings read them; none: those with goods are read
// here. A document nothing declares is refused (std::logic_error), so that a
// new kind cannot audit moving nothing.
void postDeclaredStock(db::Connection& connection, const Posted& d, const DeclaredStock& document,
                       const Lines* lines = nullptr);

// Moves lines of another document as a line of `document` coming in (in)
// or going out moves, in where's store, inOutFlag turned round by the
// caller's un-audit: the goods' cost price first at the price declared. An
// order settled on the spot moves its own lines so, as the stock document
// it writes; `stored`, where the lines were read, lets a large move go
// without them.
// `documentNo` names that document, whose StockMoved the move stamps
// (none: the un-audit, which deletes it).
void postLinesAsDeclared(db::Connection& connection, const QString& document, const QString& documentNo, bool in,
                         const Lines& lines, StockPosting where, int inOutFlag, const StoredLines* stored = nullptr);

// Records the stock of documents of `document` written audited whose stock
// another posting moved at once (the retail day-end's stock-outs, moved
// together across stores), as postDeclaredStock records a document it moves:
// its lines and total valued as declared, and each document its
// StockMoved, one moment each in the order given.
void recordDeclaredStock(db::Connection& connection, const QString& document, const QStringList& orderNos);

// The moments of `count` moves of stock made now, in order: the server's
// time, and after the last moment any stock document records (a clock set
// back never puts a move before one made earlier). Inside a transaction the
// moment this program stamped last on the connection stands for that last
// one while no other connection has committed to the account since
// (db::Connection::othersCommitMark) and its document still holds it;
// otherwise every stock table is read.
QStringList nextStockMoments(db::Connection& connection, int count = 1);
// Records that the stock of the documents `orderNos` of `document` (a
// declared stock document written audited) moved now, one moment each in
// their order.
void stampStockMoved(db::Connection& connection, const QString& document, const QStringList& orderNos);

} // namespace posting
