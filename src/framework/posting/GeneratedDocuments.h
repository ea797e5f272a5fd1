#pragma once
// The documents an audit writes on its own (a purchase stock-in or sales
// stock-out with the source's lines, a payment or receipt with one settling
// line, all born audited), the paid amounts of the documents payments and
// receipts settle, and the returned quantities of order lines. Like the
// other postings they join the caller's transaction.

#include "framework/posting/Posting.h"

#include <QDateTime>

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
};

// Stock documents: the master, then its lines and the master's totals.
// moduleNo is the generating window's; a purchase return
// ("frmBuyReturnOrder") or sales return ("frmSaleReturnOrder") writes
// InOutTypeNo 2 and a purchase return's lines at the goods' cost price.
void insertCKJHCheck(db::Connection& connection, const QString& moduleNo, const Source& source, const QString& orderNo,
                     const QString& memo);
void insertCKJHCheckDetail(db::Connection& connection, const QString& moduleNo, const Lines& lines, const QString& orderNo);
void insertCKXSCheck(db::Connection& connection, const QString& moduleNo, const Source& source, const QString& orderNo,
                     const QString& memo);
void insertCKXSCheckDetail(db::Connection& connection, const Lines& lines, const QString& orderNo);

// Payments and receipts: payType 2 a prepayment (of PreAmount), 1 settling
// the goods (of Amount); stored negative when not increase.
void insertJHPay(db::Connection& connection, const Source& source, const QString& orderNo, const QString& memo,
                 int payType, bool increase);
void insertXSReceive(db::Connection& connection, const Source& source, const QString& orderNo, const QString& memo,
                     int payType, bool increase);

// The kind of document a payment or receipt line settles (TableType).
enum PaidKind { StockDocument = 1, Expense = 2, OutsourcingReceipt = 3 };

// The settling line, paying payOrderNo (of kind tableType) the source's Amount.
void insertJHPayDetail(db::Connection& connection, const Source& source, const QString& orderNo,
                       const QString& payOrderNo, const QString& memo, bool increase, int tableType);
void insertXSReceiveDetail(db::Connection& connection, const Source& source, const QString& orderNo,
                           const QString& payOrderNo, const QString& memo, bool increase, int tableType);

// Adds to the paid and written-off amounts of one document (negative amounts
// take a payment back).
void addPaidToCKJHCheck(db::Connection& connection, const QString& orderNo, double payAmount, double adjustAmount);
void addPaidToWWInStore(db::Connection& connection, const QString& orderNo, double payAmount, double adjustAmount);
void addPaidToCKXSCheck(db::Connection& connection, const QString& orderNo, double payAmount, double adjustAmount);

// A payment or receipt line as the paid amounts read it.
struct PayLine {
    QString payOrderNo;
    int tableType = StockDocument;
    double nowCollated = 0;
    double adjust = 0;
};
// Each line's amounts onto the document it pays: payments by TableType 1
// CKJHCheck, 2 JHExpense, 3 WWInStoreOrder; receipts 1 CKXSCheck, 2
// XSExpense. Another TableType is refused (db::Error naming it).
void applyPayLines(db::Connection& connection, const std::vector<PayLine>& lines, bool increase);
void applyReceiveLines(db::Connection& connection, const std::vector<PayLine>& lines, bool increase);

// Overwrites one document's paid amount and clears its written-off amount.
// table: one of the payable or receivable documents.
void setPaidAmount(db::Connection& connection, const QString& table, const QString& orderNo, double amount, bool increase);

// ReturnQty of the order lines (RelateOrderNo, OrderSerialNo) a return
// order's lines name: kind 1 purchase, 2 sales; another kind fails.
void updateReturnQty(db::Connection& connection, int kind, const Lines& lines, bool increase);
// The same through the return-order lines a stock document's lines name
// (RelatedOrderNo, OrderSerialNo); another kind changes nothing.
void updateReturnQtyViaReturnOrder(db::Connection& connection, int kind, const Lines& lines, bool increase);

} // namespace posting
