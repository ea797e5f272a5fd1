#pragma once
// The documents an audit writes on its own (a purchase stock-in or sales
// stock-out with the source's lines, a payment or receipt with one settling
// line, all born audited), the paid amounts of the documents payments and
// receipts settle, and the returned quantities of order lines. The modules
// that own these documents register them here (their tables, how they are
// written, which party settles them); nothing here names one. Like the
// other postings they join the caller's transaction.

#include "framework/posting/Posting.h"

#include <QDateTime>
#include <QStringList>

namespace posting {

// The master of the document that generates, as the generated ones copy it.
struct Source {
    QString orderNo;
    QDateTime orderDate;
    QString storeNo;
    QString partnerNo;            // SupplierNo or ClientNo; empty when the source has none
    int settleTypeFlag = 0;       // 3: 货款结清
    QString departmentNo, employeeNo, operatorName;
    double amount = 0;
    double preAmount = 0;
    double ckAmount = 0;          // the stock value: BuyAmount of a purchase, CKAmount of a sale
    QString rePayType;
    int recordCount = 0;
    bool redFlag = false;
    QDateTime redDate;
    QString redMan;
    // The names the source stores beside its numbers, which the generated
    // document stores as a hand-made one does.
    QString partnerName, storeName, departmentName, employeeName, rePayName;
};

// The column of a partner's name beside its number column (SupplierNo:
// SupplierName, ClientNo: ClientName).
QString partnerNameColumn(const QString& partnerColumn);

// The number of a document an audit writes, taken for good from its
// numbering row (billName); none to be had refuses the frame with
// "取单号失败！" (framework::DocumentRefusal).
QString takeGeneratedNumber(db::Connection& connection, const QString& billName);

// Deletes a generated document (master and lines) although it is audited;
// an empty number deletes nothing.
void deleteGeneratedDocument(db::Connection& connection, const QString& table, const QString& lineTable,
                             const QString& number);

// ---- what the modules that own the documents register
//
// Each registration is made once, at start-up, by the module's "register:"
// function; the first one of a table or a kind stands, so that a module
// copied from another keeps its own tables without taking over the
// original's place.

// A stock document an audit writes from the source's lines (a purchase
// stock-in, a sales stock-out), registered by the module owning its tables.
struct GeneratedStockDocument {
    QString table;               // its master, also its numbering row
    QString lineTable;
    QString partnerColumn;       // SupplierNo / ClientNo
    QString goodsAmountColumn;   // the lines' BuyAmount / SaleAmount
    // The lines' stock value (CKPrice, CKAmount) is what their stock moves,
    // as the lines' stock declaration says: the source line's price and
    // amount without tax where the goods' cost moves at the line's Price,
    // else the goods' cost price and that times the quantity.
    // The lines carry the goods' code and name, so that the document's own
    // window lists, copies and reverses them like typed ones.
    bool namesGoods = false;
    // The lines carry their quantity in their unit (UnitQuantity), as the
    // source's lines do.
    bool writesUnitQuantity = false;
};
void registerGeneratedStockDocument(GeneratedStockDocument document);

// A payment or receipt an audit writes with at most one settling line.
struct GeneratedPayment {
    QString table;               // its master, also its numbering row
    QString lineTable;
    QString partnerColumn;
};
void registerGeneratedPayment(GeneratedPayment payment);

// The partner a payment or receipt settles with.
enum class Party { Supplier, Client };

// The kind of document a payment or receipt line settles (TableType).
enum PaidKind { StockDocument = 1, Expense = 2, OutsourcingReceipt = 3 };

// A document payments (Supplier) or receipts (Client) settle: its lines'
// TableType names it; its PayAmount and AdjustAmount keep what they paid.
void registerSettledDocument(Party party, int tableType, const QString& table);
// The settled documents of a party by TableType, from 1.
QStringList settledDocuments(Party party);

// A document whose audit writes the party's advance or refund (PayType 2)
// with its number as BillOrderNo; condition: a condition over its row
// narrowing which ones do (empty: all).
void registerAdvanceSource(Party party, const QString& table, const QString& condition = {});
// Whether orderNo is such a document of the party.
bool isAdvanceSource(db::Connection& connection, Party party, const QString& orderNo);

// The order lines (orderLines) a return's lines name, and the return lines
// (returnLines) a stock document's lines name, of a kind of return
// (1 purchase, 2 sales).
void registerReturnedOrderLines(int kind, const QString& orderLines, const QString& returnLines);

// ---- writing

// A registered stock document: the master, then its lines and the master's
// totals. Generated by a return (fromReturn), the document writes
// InOutTypeNo 2. An unregistered table is refused (db::Error naming it).
void insertStockDocument(db::Connection& connection, const QString& table, bool fromReturn, const Source& source,
                         const QString& orderNo, const QString& memo);
void insertStockDocumentLines(db::Connection& connection, const QString& table, bool fromReturn, const Lines& lines,
                              const QString& orderNo);

// A registered payment or receipt: payType 2 a prepayment (of PreAmount), 1
// settling the goods (of Amount); stored negative when not increase.
void insertPayment(db::Connection& connection, const QString& table, const Source& source, const QString& orderNo,
                   const QString& memo, int payType, bool increase);
// The settling line, paying payOrderNo (of kind tableType) the source's Amount.
void insertPaymentLine(db::Connection& connection, const QString& table, const Source& source, const QString& orderNo,
                       const QString& payOrderNo, const QString& memo, bool increase, int tableType);

// Adds to the paid and written-off amounts of one settled document (negative
// amounts take a payment back).
void addPaidAmount(db::Connection& connection, const QString& table, const QString& orderNo, double payAmount,
                   double adjustAmount);

// A payment or receipt line as the paid amounts read it.
struct PayLine {
    QString payOrderNo;
    int tableType = StockDocument;
    double nowCollated = 0;
    double adjust = 0;
};
// Each line's amounts onto the document it pays, the settled document its
// TableType names: payments the suppliers', receipts the clients'. Another
// TableType is refused (db::Error naming it).
void applyPayLines(db::Connection& connection, const std::vector<PayLine>& lines, bool increase);
void applyReceiveLines(db::Connection& connection, const std::vector<PayLine>& lines, bool increase);

// Overwrites one settled document's paid amount and clears its written-off amount.
void setPaidAmount(db::Connection& connection, const QString& table, const QString& orderNo, double amount, bool increase);

// ReturnQty of the order lines (RelateOrderNo, OrderSerialNo) a return
// order's lines name: kind 1 purchase, 2 sales; another kind fails.
void updateReturnQty(db::Connection& connection, int kind, const Lines& lines, bool increase);
// The same through the return-order lines a stock document's lines name
// (RelatedOrderNo, OrderSerialNo); another kind changes nothing.
void updateReturnQtyViaReturnOrder(db::Connection& connection, int kind, const Lines& lines, bool increase);

} // namespace posting
