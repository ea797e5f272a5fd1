#pragma once
// The retail day-end, without a window: the open till sales become, per
// sales day, store and shop assistant, an audited sales order of what was
// sold and an audited sales return of what was taken back, each with an
// audited stock-out posted to the store's stock, an audited receipt and the
// money in the retail account "003"; then the sales are closed.
//
//   dayend::RunDayEnd(connection, [](int percent) { ... });
//
// Marking the sales (which fixes what the run takes), the retail client and
// the numbers of the orders and returns stand on their own; everything else
// is one transaction, rolled back whole on any error (a store short of
// stock included) with the sales left open. One day-end runs on an account
// at a time.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace db { class Connection; }

namespace dayend {

enum class Direction { Sales, Returns };

// What a line of a goods kept in lots moved on one of its lots: the lot, its
// in-date and shelf life, and the quantity.
struct LotShare {
    QString lotNo;
    QDate inDate;
    int valiDay = 0;
    double quantity = 0;
};

// One line of a built document: one goods at one price, discount, cost
// price and remark, summed over the group's till lines.
struct RetailLine {
    QString goodsNo;
    // the goods' code, name, model and base unit, the line's unit
    QString goodsCode, goodsName, model, unit;
    double origPrice = 0;
    double price = 0;
    std::optional<double> discount;
    double ckPrice = 0;
    QString memo;
    double quantity = 0;
    double amount = 0;
    double ckAmount = 0;
    // A goods kept in lots: the lots the run moved it on, oldest first
    // (PostRetailStock); its stock-out has a line for each.
    std::vector<LotShare> lots;
};

// A sales order (or return) of one day, store and assistant.
struct RetailDocument {
    Direction direction = Direction::Sales;
    QString orderNo;
    QDate date;
    QString storeNo;
    std::optional<QString> employeeNo;
    // the names of the retail client, the store and the assistant
    QString clientName, storeName, employeeName;
    std::vector<RetailLine> lines;
    double amount = 0;
    double ckAmount = 0;
    double adjustAmount = 0;   // the till's write-off the document carries
};

// What went wrong before or inside the run, as the operator reads it.
class DayEndError : public std::runtime_error {
public:
    explicit DayEndError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }
private:
    QString text_;
};

// Takes every open till sale into the next run (Memo 1).
void MarkOpenTillSales(db::Connection& connection);

// The retail client '0', made when missing.
QString EnsureRetailClient(db::Connection& connection);
// The retail account "003", made when missing.
void EnsureRetailAccount(db::Connection& connection);

// The sales orders and the returns a run makes.
struct RetailDocuments {
    std::vector<RetailDocument> sales;
    std::vector<RetailDocument> returns;
};
// The documents of both directions from the marked open till lines, each
// with its number taken (committed at once, the sales orders' first), and
// the names the documents show (client, store, assistant, goods, unit) as
// the records they name hold them.
RetailDocuments BuildRetailDocuments(db::Connection& connection);

// Gives each document its write-off: the sum of AdjustAmount of the marked
// open sales of its day, store and assistant, on the group's sales order, or
// on its return when the run built no sales order for the group.
void AssignWriteOffs(db::Connection& connection, std::vector<RetailDocument>& sales, std::vector<RetailDocument>& returns);

// Writes the documents and their lines.
void WriteRetailDocuments(db::Connection& connection, const std::vector<RetailDocument>& documents);
// Each document's stock-out, receipt and account posting; returns the
// stock-outs' numbers, in the documents' order. A line of a goods kept in
// lots goes out (or comes back) as a line for each lot it moved on, with
// that lot's quantity and a share of its amount by quantity, to the cent,
// the shares adding up to the line's amount.
QStringList PostRetailDocuments(db::Connection& connection, const std::vector<RetailDocument>& documents);
// Records the stock the run's stock-outs moved, in their order, as every
// stock document records its own (posting::recordDeclaredStock: the sales
// lines worth the goods' cost, each stock-out its moment, its cost the sum
// of its lines'); each stock-out's amount is its lines' as written.
void RecordRetailStockOuts(db::Connection& connection, const QStringList& stockOutNos);
// The run's stock, moved by the stock book at once: each store's book
// quantity and its default lot's (a goods kept in lots: its lots', a sale
// drawn from the oldest, a return put back into the newest), the sales
// taken out and the returns brought back, the goods' lots holding their
// cost price. Unless the account allows negative stock, the first sales
// line (in the documents' order) that would take its store's book quantity
// below zero, or more than its lots there hold, refuses the run
// (DayEndError) before anything moves. Each line of a goods kept in lots
// gets the lots it moved on.
void PostRetailStock(db::Connection& connection, std::vector<RetailDocument>& sales, std::vector<RetailDocument>& returns);

// Closes the sales this run took.
void CloseTillSales(db::Connection& connection);

// What a run made.
struct DayEndOutcome {
    bool nothingToClose = false;
    int salesOrders = 0;
    int salesReturns = 0;
};

// The whole day-end; progress gets the percentage reached. Throws
// DayEndError ("其他操作员正在进行零售日结！", the negative-stock refusal) or
// the database's error; everything inside the transaction is then undone.
DayEndOutcome RunDayEnd(db::Connection& connection, const std::function<void(int)>& progress = {});

// ---- the check ---------------------------------------------------------------------------

// A finding of the check: the text shown.
struct CheckFinding {
    QString message;
    bool shortage = false;   // the stock check found goods the open sales would drive below zero
};
struct CheckOutcome {
    bool nothingToCheck = false;
    std::vector<CheckFinding> findings;
};
// Checks the open till sales: records deleted in the back office and, when
// the account refuses negative stock, goods short in their store.
CheckOutcome CheckTillData(db::Connection& connection, const std::function<void(int)>& progress = {});

// The shortage list's query (store, goods, till quantity, stock, net).
QString ShortageListSql();

} // namespace dayend
