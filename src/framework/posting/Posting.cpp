/*
 * Turns the stored lines of a document into the database changes of its posting or reversal:
 * stock, cost price, order progress, balances and the last purchase price. readLines builds the
 * line set; the stock functions hand it to one bulk call of the registered stock book and, where
 * that declines, fall back to calls line by line. Order progress takes a similar path through a
 * registered hook. The book and the hooks sit in process-wide registries that modules must fill
 * before the first posting needs them. A refusal is thrown after earlier lines may have moved, so
 * the caller's transaction has to roll back.
 */
#include "framework/posting/Posting.h"

#include "common/GoodsQueries.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "framework/posting/OrderProgress.h"
#include "platform/db/Connection.h"
#include "platform/db/Registrations.h"
#include "platform/db/Rows.h"

#include <QStringList>
#include <algorithm>
#include <iterator>
#include <map>

namespace posting {

namespace {

// One progress call per line, keyed by its source or its own line.
void sendProgress(db::Connection& connection, const QString& text, const Lines& lines, int addFlag, int flag,
                  KeyKind keyKind)
{
    // One parameter set serves all the lines: each pass sets all five names again, so no value of
    // the line before is left in a call.
    db::Parameters params;
    for (const Line& line : lines) {
        const bool source = keyKind == SourceLine;
        params.set(QStringLiteral("OrderNo"), source ? line.relatedOrderNo : line.orderNo);
        params.set(QStringLiteral("SerialNo"), source ? line.orderSerialNo : line.serialNo);
        params.set(QStringLiteral("Quantity"), line.quantity);
        params.set(QStringLiteral("AddFlag"), addFlag);
        params.set(QStringLiteral("Flag"), flag);
        connection.execute(text, &params);
    }
}

// The line's own name wins; the goods table is asked when the line has none. The result stays
// empty when the goods has no row there.
QString goodsName(db::Connection& connection, const Line& line)
{
    if (!line.goodsName.isEmpty())
        return line.goodsName;
    db::Parameters params;
    params.set(QStringLiteral("GoodsNo"), line.goodsNo);
    QString name;
    db::forEachRow(connection, QStringLiteral("Select GoodsName From JBGoods Where GoodsNo=:GoodsNo"),
                   [&](const db::Row& row) { name = row.toString(0); }, &params);
    return name;
}

// May run a query for the goods name before it throws, so the connection must still be usable at
// this point.
[[noreturn]] void refuseNegativeStock(db::Connection& connection, const Line& line, double stock,
                                     RefusalWording wording)
{
    throw StockRefusal(negativeStockText(goodsName(connection, line), stock, wording));
}

// Whether the document posts this line's expected quantity through the
// document it came from.
bool postedThroughSource(LinkedLines linked, const Line& line)
{
    // Without a default label: LinkedLines::None, like a line whose key is empty, ends in false,
    // which means the document posts the line itself.
    switch (linked) {
    case LinkedLines::FromSourceOrder:
        return !line.relatedOrderNo.isEmpty();
    case LinkedLines::FromProduction:
        return !line.autoOrderNo.isEmpty();
    case LinkedLines::None:
        break;
    }
    return false;
}

// A call of each procedure per line, the lines in their order.
void postLinesOneByOne(db::Connection& connection, const Lines& lines, const StockPosting& where, int inOutFlag,
                       bool updateCost, const QString& qtyFieldName, bool lots)
{
    // The refusal rules hold for the book quantity alone. Expected and reserved quantities may go
    // below zero whatever the account allows.
    const bool book = qtyFieldName == Quantity;
    const int negInFlag = where.allowNegativeStock && book ? 0 : 1;
    for (const Line& line : lines) {
        if (updateCost) {
            // Lines without a Price column move the cost price at their stock value. A price of 0
            // is still a price and is used as it stands.
            const bool atStockValue = where.costAtStockValue || !line.price;
            // Comes before the stock call because the moving average is worked out from the stock
            // as it was before this line.
            callUpdateCostPrice(connection, line.goodsNo, inOutFlag, line.quantity, atStockValue ? line.ckPrice : *line.price);
        }
        // Without a store the cost price has moved already and there is no stock row to touch.
        if (where.storeNo.isEmpty())
            continue;
        double stock = 0;
        const int storeAnswer = callInOutCurrStock(connection, line.goodsNo, where.storeNo, line.quantity, negInFlag,
                                                   inOutFlag, qtyFieldName, stock);
        int lotAnswer = 0;
        if (lots) {
            // Lot stock moves with the store's, whatever the store's answer,
            // so that the two never drift apart.
            double lotStock = 0;
            lotAnswer = callInOutCurrStockDetail(connection, line.goodsNo, where.storeNo, line.lotNo, line.inDate,
                                                 line.valiDay, line.quantity, negInFlag, inOutFlag, qtyFieldName, lotStock);
            // The refusal shows the stock that was too small. If the store's call answers 1 with 5
            // in stock, 5 is shown; if the store passes and the lot answers 1 with 2, the lot's 2
            // is shown.
            if (storeAnswer != 1)
                stock = lotStock;
        }
        // Stops at the first refused line. Lines before it have already moved, as has this line's
        // cost price, and are undone by the caller's rollback.
        if ((storeAnswer == 1 || lotAnswer == 1) && !where.allowNegativeStock && book)
            refuseNegativeStock(connection, line, stock, where.wording);
    }
}

// Declared ahead because the posting functions here need the book, whose definition follows in a
// later unnamed namespace.
StockBook& stockBook();

// The lines' reservation moved after their stock: no second column when empty.
struct AlsoMoved {
    QString column;
    int inOutFlag = Receipt;
};

// The common way of the stock postings: drops the lines posted elsewhere, offers the rest to the
// book's moveStock in one call, and goes line by line when that is not registered or returns
// false.
void postLines(db::Connection& connection, const Lines& lines, const StockPosting& where, int inOutFlag,
               bool updateCost, const QString& qtyFieldName, bool lots, bool skipLinked, const AlsoMoved& also = {},
               const std::optional<StoredLines>& stored = std::nullopt)
{
    const bool book = qtyFieldName == Quantity;
    Lines own;
    // Lines are dropped for an expected quantity alone. The book quantity moves for each line,
    // linked or not, since the goods really come in or go out with this document.
    const bool skipping = skipLinked && !book && where.linked != LinkedLines::None;
    if (skipping)
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(own),
                     [&](const Line& line) { return !postedThroughSource(where.linked, line); });
    // From here on indexes count in this set, which can be shorter than the caller's.
    const Lines& posted = skipping ? own : lines;
    if (const auto& moveStock = stockBook().moveStock) {
        // The second column is left out without a store, as it has no row to move in. The stored
        // rows are withheld when lines were skipped, because a statement reading them from the
        // table would move the skipped lines too.
        StockMove move{where.storeNo, inOutFlag, qtyFieldName, lots, book && !where.allowNegativeStock, {},
                       where.storeNo.isEmpty() ? QString() : also.column, also.inOutFlag,
                       skipping ? std::nullopt : stored};
        if (updateCost) {
            // The prices run parallel to the posted lines, one for each, by the same choice as in
            // postLinesOneByOne, so both ways give the same cost price. Left empty, the list tells
            // the book to leave the cost price alone.
            move.costPrices.reserve(posted.size());
            for (const Line& line : posted)
                move.costPrices.push_back(where.costAtStockValue || !line.price ? line.ckPrice : *line.price);
        }
        std::optional<StockShortage> shortage;
        // False means nothing was moved, so the calls line by line below cannot move a line twice.
        if (moveStock(connection, posted, move, shortage)) {
            if (shortage)
                refuseNegativeStock(connection, posted[shortage->first], shortage->second, where.wording);
            return;
        }
    }
    // A refusal in this first pass throws before the second column is touched.
    postLinesOneByOne(connection, posted, where, inOutFlag, updateCost, qtyFieldName, lots);
    // The second column follows once all lines have moved in the first. The cost price is switched
    // off here, as it would otherwise move twice for one posting.
    if (!also.column.isEmpty())
        postLinesOneByOne(connection, posted, where, also.inOutFlag, false, also.column, lots);
}

} // namespace

// The stock is written with up to 15 significant digits and no padding, so 12.5 shows as 12.5 and
// 3 as 3.
QString negativeStockText(const QString& goodsName, double stock, RefusalWording wording)
{
    return QStringLiteral("商品\"") + goodsName + QStringLiteral("\" 的出库数量可能使库存变为负数！")
           + (wording == RefusalWording::CommaAfterMark ? QStringLiteral("，") : QString())
           + QStringLiteral("该商品当前库存为") + QString::number(stock, 'g', 15)
           + QStringLiteral("\r\n\r\n如果允许负库存，请在帐套参数中设置。");
}

// The table name and the condition become part of the statement text and must be SQL written by
// the program itself; the order number is bound as a parameter. An order without lines gives an
// empty set.
Lines readLines(db::Connection& connection, const QString& lineTable, const QString& orderNo, const QString& where)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    // The rows are read as they come, only the columns a line holds taken
    // out of each.
    enum Column { GoodsNo, GoodsName, Quantity, Price, CKPrice, LotNo, InDate, ValiDay, OwnNo, SerialNo, RelatedNo,
                  // The order must match the names below, entry for entry, since one index serves
                  // both. Inside this function Quantity is this index and hides the stock column
                  // constant of the same name.
                  OrderSerialNo, RelateNo, AutoNo, OrigPrice, Discount, BuyAmount, SaleAmount, TaxRate, TaxAmount,
                  Amount, Unit, MixUnit, UnitRate, Memo, Columns };
    static const char* const names[Columns] = {
        "GoodsNo", "GoodsName", "Quantity", "Price", "CKPrice", "LotNo", "InDate", "ValiDay", "OrderNo",
        "SerialNo", "RelatedOrderNo", "OrderSerialNo", "RelateOrderNo", "AutoOrderNo", "OrigPrice", "DisCount",
        "BuyAmount", "SaleAmount", "TaxRate", "TaxAmount", "Amount", "Unit", "MixUnit", "UnitRate", "Memo"};
    int at[Columns];
    // An index of -1 marks a column the table lacks; the readers below then give an empty text, 0
    // or null. This lets one function read line tables of different shapes.
    std::fill(std::begin(at), std::end(at), -1);
    Lines lines;
    db::RowReader reader(
        [&](const db::Row& row) {
            auto text = [&](Column c) { return at[c] < 0 ? QString() : row.toString(at[c]); };
            auto number = [&](Column c) { return at[c] < 0 ? 0.0 : row.toDouble(at[c]); };
            auto isNull = [&](Column c) { return at[c] < 0 || row.isNull(at[c]); };
            Line line;
            line.goodsNo = text(GoodsNo);
            line.goodsName = text(GoodsName);
            line.quantity = number(Quantity);
            // Decided by the column alone, not by a null in the row: the postings take a missing
            // price as "this table has no prices" and use the stock value instead.
            if (at[Price] >= 0)
                line.price = number(Price);
            line.ckPrice = number(CKPrice);
            // Trimmed so that a lot of nothing but spaces counts as the default lot.
            line.lotNo = text(LotNo).trimmed();
            // A null in-date stays a null QDate, which stands for the default in-date. The time of
            // day is dropped.
            if (!isNull(InDate))
                line.inDate = row.value(at[InDate]).toDateTime().date();
            line.valiDay = static_cast<int>(number(ValiDay));
            line.orderNo = text(OwnNo);
            line.serialNo = static_cast<int>(number(SerialNo));
            // The keys of linked lines are trimmed because postedThroughSource tests them for
            // being empty: a key of blanks must not make a line count as posted elsewhere.
            line.relatedOrderNo = text(RelatedNo).trimmed();
            line.orderSerialNo = static_cast<int>(number(OrderSerialNo));
            line.relateOrderNo = text(RelateNo).trimmed();
            line.autoOrderNo = text(AutoNo).trimmed();
            line.origPrice = number(OrigPrice);
            // Unlike the price, a null discount is kept apart from a discount of 0.
            if (!isNull(Discount))
                line.discount = number(Discount);
            // BuyAmount wins when the table has it, even if the row's value is null; a table with
            // neither column gives 0.
            line.goodsAmount = number(at[BuyAmount] >= 0 ? BuyAmount : SaleAmount);
            line.taxRate = number(TaxRate);
            line.taxAmount = number(TaxAmount);
            line.amount = number(Amount);
            line.unit = text(Unit);
            line.mixUnit = text(MixUnit);
            // A missing or null rate means one to one. A stored 0 is passed on as 0.
            line.unitRate = isNull(UnitRate) ? 1 : number(UnitRate);
            line.memo = text(Memo);
            lines.push_back(std::move(line));
        },
        [&](const std::vector<db::ColumnInfo>& columns) {
            // Finds each column's place by name once for the result, which the row callback relies
            // on, so the order of columns in the table does not matter.
            db::Result header{columns, {}};
            for (int c = 0; c < Columns; ++c)
                at[c] = header.column(QString::fromLatin1(names[c]));
        });
    // The brackets keep the condition inside the order: without them "A Or B" would also read the
    // lines of other orders that meet B.
    connection.execute(QStringLiteral("Select * From %1 Where OrderNo=:OrderNo%2 Order By SerialNo")
                           .arg(lineTable, where.isEmpty() ? QString() : QStringLiteral(" And (%1)").arg(where)),
                       &params, &reader);
    return lines;
}

namespace {

StockBook& stockBook()
{
    // Built at the first call, so a module may register from its own static initialisation
    // whatever the order in which the program's units start.
    static StockBook book;
    return book;
}

// Passes a call of the book through when it is set and throws db::Error otherwise, so that a
// posting without a stock module ends with a clear message rather than std::bad_function_call.
template <class Call>
const Call& registered(const Call& call)
{
    if (!call)
        throw db::Error(db::ErrorCode::BadArgument, QStringLiteral("No module keeps the stock book."));
    return call;
}

} // namespace

void registerStockBook(StockBook book)
{
    // A book counts as registered by its inOutCurrStock, so each book must set that member. A
    // later one is reported as a duplicate and dropped.
    if (stockBook().inOutCurrStock)
        return registry::duplicateRegistration("stock book", QStringLiteral("stock book"));
    stockBook() = std::move(book);
}

// Example: 10 in stock at 5 and a receipt of 10 at 7 give a value of 50 + 70 = 120 over 20 pieces,
// so 6. The result is a proposal; nothing is stored here.
std::optional<double> movedCostPrice(double stock, double cost, bool receipt, double quantity, double price)
{
    const double sign = receipt ? 1.0 : -1.0;
    // With -5 in stock at 4, a receipt of 10 at 6 gives 6; the average would be (-20 + 60) / 5 =
    // 8, above both prices. The tolerance of 1e-9 takes rounding remainders for zero stock.
    const double newStock = stock + sign * quantity;
    // A receipt into stock at nothing or below, or one that leaves it there,
    // takes its own price: what is missing was never valued, so averaging
    // over it would put its value on the pieces that are there.
    if (receipt && quantity > 0 && (stock <= 1e-9 || newStock <= 1e-9))
        return price;
    const double newValue = stock * cost + sign * quantity * price;
    // Avoids dividing by nothing and a negative cost price. Issuing 8 at 20 from 10 at 5 would
    // leave a value of 50 - 160 = -110, so no new price comes out.
    if (newStock > 1e-9 && newValue >= 0)
        return newValue / newStock;
    return std::nullopt;
}

void keepLotCostPrices(db::Connection& connection, const QStringList& goodsNos)
{
    // An empty list returns before the book is looked up, so it needs no stock module.
    if (!goodsNos.isEmpty())
        registered(stockBook().keepLotCostPrices)(connection, goodsNos);
}

void callUpdateCostPrice(db::Connection& connection, const QString& goodsNo, int inOutFlag, double qty, double price)
{
    registered(stockBook().updateCostPrice)(connection, goodsNo, inOutFlag, qty, price);
}

int callInOutCurrStock(db::Connection& connection, const QString& goodsNo, const QString& storeNo, double quantity,
                       int negInFlag, int inOutFlag, const QString& qtyFieldName, double& returnQty)
{
    return registered(stockBook().inOutCurrStock)(connection, goodsNo, storeNo, quantity,
                                                  qtyFieldName == Quantity ? negInFlag : 1, inOutFlag, qtyFieldName,
                                                  returnQty);
}

int callInOutCurrStockDetail(db::Connection& connection, const QString& goodsNo, const QString& storeNo,
                             const QString& lotNo, const QDate& inDate, int valiDay, double quantity, int negInFlag,
                             int inOutFlag, const QString& qtyFieldName, double& returnQty)
{
    return registered(stockBook().inOutCurrStockDetail)(connection, goodsNo, storeNo, lotNo, inDate, valiDay, quantity,
                                                        qtyFieldName == Quantity ? negInFlag : 1, inOutFlag,
                                                        qtyFieldName, returnQty);
}

std::optional<StockShortage> moveStockAcrossStores(db::Connection& connection, const std::vector<StoreLine>& lines,
                                                   bool refuseNegative, std::vector<LotPart>* lotParts)
{
    // With no lines the book is not needed, and lotParts keeps whatever it held before the call.
    if (lines.empty())
        return std::nullopt;
    return registered(stockBook().moveAcrossStores)(connection, lines, refuseNegative, lotParts);
}

namespace {

std::map<Progress, ProgressHook>& progressHooks()
{
    static std::map<Progress, ProgressHook> hooks;
    return hooks;
}

} // namespace

void reportProgress(db::Connection& connection, Progress progress, const Lines& lines, int addFlag, int flag,
                    KeyKind keyKind)
{
    // The hook is looked up before the lines are considered, so an empty line set is refused too
    // when no module keeps this kind. hasProgressHook lets a caller ask first.
    const auto found = progressHooks().find(progress);
    if (found == progressHooks().end())
        throw db::Error(db::ErrorCode::BadArgument,
                        QStringLiteral("No module keeps the progress of kind %1.").arg(static_cast<int>(progress)));
    found->second(connection, lines, addFlag, flag, keyKind);
}

bool hasProgressHook(Progress progress)
{
    return progressHooks().count(progress) > 0;
}

void registerProgressHook(Progress progress, ProgressHook hook)
{
    // try_emplace leaves an existing hook in place, which is what makes the first registration
    // stand.
    if (!progressHooks().try_emplace(progress, std::move(hook)).second)
        registry::duplicateRegistration("progress hook", QString::number(int(progress)));
}

namespace {

// The hook progressProcedureHook makes, known by its type where the lines
// reported are an order's own stored lines.
struct ProcedureHook {
    QString text, procedure;
    // Tries the bulk way first. A source key may be empty here; such lines are handed on, not
    // filtered out.
    void operator()(db::Connection& connection, const Lines& lines, int addFlag, int flag, KeyKind keyKind) const
    {
        // A procedure registered here takes all the lines at once.
        std::vector<ProgressCall> calls;
        calls.reserve(lines.size());
        for (const Line& line : lines) {
            const bool source = keyKind == SourceLine;
            calls.push_back({source ? line.relatedOrderNo : line.orderNo, source ? line.orderSerialNo : line.serialNo,
                             line.quantity});
        }
        // False means that no progress was added, so sending the same quantities again line by
        // line does not count them twice.
        if (!addProgressOfCalls(connection, procedure, calls, addFlag, flag))
            sendProgress(connection, text, lines, addFlag, flag, keyKind);
    }
};

} // namespace

ProgressHook progressProcedureHook(const QString& procedure)
{
    // The arguments go by position, so the procedure's last parameter may have any name. The hook
    // must stay a ProcedureHook: wrapped in a lambda, updateOrderFinish could no longer recognise
    // it and would lose the single statement for stored lines.
    return ProcedureHook{QStringLiteral("Exec %1 :OrderNo,:SerialNo,:Quantity,:AddFlag,:Flag").arg(procedure), procedure};
}

void updateOrderFinish(db::Connection& connection, const Lines& lines, int addFlag, int jxFlag, KeyKind keyKind)
{
    reportProgress(connection, Progress::TradeOrder, lines, addFlag, jxFlag, keyKind);
}

void updateOrderFinish(db::Connection& connection, const StoredLines& stored, const Lines& lines, int addFlag, int jxFlag)
{
    // Returns before the hook is looked up, so an order without lines passes even where no module
    // keeps the progress, unlike in the other overload.
    if (lines.empty())
        return;
    // The rows are moved by one statement where a procedure of this
    // program keeps the progress.
    const auto found = progressHooks().find(Progress::TradeOrder);
    // target gives null when the registered hook is some other callable; such a hook gets the
    // lines through the ordinary way below.
    if (found != progressHooks().end())
        if (const auto* hook = found->second.target<ProcedureHook>();
            hook && addProgressOfOwnLines(connection, hook->procedure, stored.table, stored.orderNo, stored.where, addFlag, jxFlag))
            return;
    // Reached when nothing has been moved yet. A missing hook is refused in there, not here.
    updateOrderFinish(connection, lines, addFlag, jxFlag, OwnLine);
}

void updateSCOrderFinish(db::Connection& connection, const Lines& lines, int addFlag, int scFlag, KeyKind keyKind)
{
    reportProgress(connection, Progress::ProductionOrder, lines, addFlag, scFlag, keyKind);
}

void updateManuFinish(db::Connection& connection, const Lines& lines, bool issue)
{
    // Issuing adds to the progress (AddFlag 0) and a return takes it back (1). The flag is 0 as
    // there is one kind of manufacture order.
    reportProgress(connection, Progress::ManufactureOrder, lines, issue ? 0 : 1, 0, SourceLine);
}

StockPosting withAccountOptions(QString moduleNo, QString storeNo, LinkedLines linked)
{
    // Takes the option's value at this moment; a posting already prepared does not follow a later
    // change of the account.
    return {std::move(moduleNo), std::move(storeNo), common::AllowNegativeStock, linked};
}

void postStockMovement(db::Connection& connection, const Lines& lines, const StockPosting& where, int inOutFlag,
                       bool updateCost, const QString& qtyFieldName)
{
    // Lots move along and no line is skipped, even when where.linked is set; skipping belongs to
    // postStockMovementSkipLinked.
    postLines(connection, lines, where, inOutFlag, updateCost, qtyFieldName, true, false);
}

void postStockMovement(db::Connection& connection, const StoredLines& stored, const Lines& lines,
                       const StockPosting& where, int inOutFlag, bool updateCost)
{
    // The book may read the rows from the table instead of the lines passed, so both must still
    // agree: no change to either between reading and posting.
    postLines(connection, lines, where, inOutFlag, updateCost, Quantity, true, false, {}, stored);
}

void postStockMovementReleasing(db::Connection& connection, const Lines& lines, const StockPosting& where, int inOutFlag,
                                bool updateCost, const QString& reservation, int reservationInOutFlag)
{
    // The reservation moves in its own direction, typically off the reserved column while the book
    // quantity is issued, and is not subject to the refusal.
    postLines(connection, lines, where, inOutFlag, updateCost, Quantity, true, false, {reservation, reservationInOutFlag});
}

void postCountedStock(db::Connection& connection, const Lines& lines, const StockPosting& where, int inOutFlag)
{
    postStockMovement(connection, lines, where, inOutFlag, false);
}

void postCountedStock(db::Connection& connection, const StoredLines& lines, const StockPosting& where, int inOutFlag)
{
    // Where the rows tell the lines apart they move without being read; a
    // refused line is read for its message.
    if (const auto& moveStored = stockBook().moveStoredStock; moveStored && !where.storeNo.isEmpty()) {
        // The empty members say that no cost price and no second column move, which
        // moveStoredStock requires. The table, order and condition travel in the last member.
        const StockMove move{where.storeNo, inOutFlag, Quantity, true, !where.allowNegativeStock, {}, {}, Receipt, lines};
        std::optional<StockShortage> shortage;
        if (moveStored(connection, move, shortage)) {
            if (!shortage)
                return;
            // Here the first value is the line's SerialNo, not an index, since no line set was
            // read that an index could point into.
            const QString line = QStringLiteral("SerialNo=%1").arg(shortage->first);
            const Lines refused = readLines(connection, lines.table, lines.orderNo,
                                            lines.where.isEmpty() ? line : QStringLiteral("(%1) And %2").arg(lines.where, line));
            // If the row cannot be found again, an empty line stands in, so the refusal is still
            // raised with its stock figure.
            refuseNegativeStock(connection, refused.empty() ? Line{} : refused.front(), shortage->second, where.wording);
        }
    }
    // Reached when moveStoredStock is not registered, declined without moving anything, or there
    // is no store. The stored rows are passed on so that moveStock may still work from them.
    postLines(connection, readLines(connection, lines.table, lines.orderNo, lines.where), where, inOutFlag, false, Quantity,
              true, false, {}, lines);
}

void postStockMovementByLine(db::Connection& connection, const Lines& lines, const StockPosting& where, int inOutFlag,
                             bool updateCost, const QString& qtyFieldName)
{
    // Goes past moveStock on purpose, even when the book has one, and so gives the result the bulk
    // way has to match.
    postLinesOneByOne(connection, lines, where, inOutFlag, updateCost, qtyFieldName, true);
}

void postStockMovementSkipLinked(db::Connection& connection, const Lines& lines, const StockPosting& where,
                                 int inOutFlag, bool updateCost, const QString& qtyFieldName)
{
    // Lots are off and skipping is on; the skipping takes effect for columns other than Quantity.
    postLines(connection, lines, where, inOutFlag, updateCost, qtyFieldName, false, true);
}

void updateLastBuyPrice(db::Connection& connection, const Lines& lines, const QDate& date)
{
    db::Parameters params;
    // The date is stored at midnight, so two purchases on one day compare as equal in the
    // statement's test.
    params.set(QStringLiteral("LastBuyDate"), db::Value(QDateTime(date, QTime(0, 0))));
    std::size_t next = 0;
    // The statement tests for null separately because a comparison with null is not true in SQL: a
    // goods never bought before would otherwise not get its first date and price.
    db::Connection::Batch batch(connection);
    // A goods bought again at its last price on the same day keeps its row
    // as it stands: the wide goods row is not written for nothing.
    batch.addEach(QStringLiteral("update JBGoods set LastBuyDate=:LastBuyDate,LastBuyPrice=:LastBuyPrice where GoodsNo=:GoodsNo"
                                 " and (LastBuyDate is null or LastBuyDate<>:LastBuyDate or LastBuyPrice is null"
                                 " or LastBuyPrice<>:LastBuyPrice)"),
                  params, [&] {
                      // Supplies the parameters of one line at a time and ends the batch with
                      // false once the lines are used up; the date set above stays the same for
                      // all.
                      if (next == lines.size())
                          return false;
                      params.set(QStringLiteral("GoodsNo"), lines[next].goodsNo);
                      // A line without a price writes a last price of 0.
                      params.set(QStringLiteral("LastBuyPrice"), lines[next].price.value_or(0));
                      ++next;
                      return true;
                  });
    batch.runLater();
}

namespace {

// The text must use :Amount and the parameter called keyName. The change is added inside the
// statement rather than read and written back, so postings of other users to the same row are not
// lost. IsNull matters because null plus an amount stays null. A decrease of 100 is sent as -100.
void addToBalance(db::Connection& connection, const QString& text, const QString& keyName, const QString& key,
                  double amount, bool increase)
{
    db::Parameters params;
    params.set(QStringLiteral("Amount"), increase ? amount : -amount);
    params.set(keyName, key);
    connection.executeWrite(text, &params);
}

} // namespace

void updateSupplierBalance(db::Connection& connection, const QString& supplierNo, int kind, double amount, bool increase)
{
    addToBalance(connection,
                 kind == 0 ? QStringLiteral("Update JBSupplier Set NeedPay=IsNull(NeedPay,0)+:Amount Where SupplierNo=:SupplierNo")
                           : QStringLiteral("Update JBSupplier Set AdvanceAmount=IsNull(AdvanceAmount,0)+:Amount Where SupplierNo=:SupplierNo"),
                 QStringLiteral("SupplierNo"), supplierNo, amount, increase);
}

void updateClientBalance(db::Connection& connection, const QString& clientNo, int kind, double amount, bool increase)
{
    addToBalance(connection,
                 kind == 0 ? QStringLiteral("Update JBClient Set NeedRecive=IsNull(NeedRecive,0)+:Amount Where ClientNo=:ClientNo")
                           : QStringLiteral("Update JBClient Set AdvanceAmount=IsNull(AdvanceAmount,0)+:Amount Where ClientNo=:ClientNo"),
                 QStringLiteral("ClientNo"), clientNo, amount, increase);
}

// The increase flag comes before the amount here, the other way round than in the supplier and
// client functions. bool and double convert into each other, so swapped arguments would compile.
void updateAccountBalance(db::Connection& connection, const QString& accSubjectNo, bool increase, double amount)
{
    addToBalance(connection,
                 QStringLiteral("UpDate JBAccountDetail Set Amount=IsNull(Amount,0)+:Amount Where AccSubjectNo=:AccSubjectNo"),
                 QStringLiteral("AccSubjectNo"), accSubjectNo, amount, increase);
}

double getClientCredit(db::Connection& connection, const QString& clientNo, int kind)
{
    // kind is used below as the column index of the query, which has three columns; their order in
    // the Select must stay net receivable, days, amount.
    if (kind < 0 || kind > 2)
        return 0;
    db::Parameters params;
    params.set(QStringLiteral("ClientNo"), clientNo);
    // Stays 0 when the client has no row, so an unknown client cannot be told from one with a
    // balance of 0.
    double value = 0;
    db::forEachRow(connection,
                   QStringLiteral("Select Convert(numeric(18,2),IsNull(NeedRecive,0)-IsNull(AdvanceAmount,0)) As NeedRecive,"
                                  "Convert(Numeric(18,2),SDayMax)As SDayMax,Convert(Numeric(18,2),SAmountMax)As SAmountMax "
                                  "From JBClient Where ClientNo=:ClientNo"),
                   [&](const db::Row& row) { value = row.toDouble(kind); }, &params);
    return value;
}

std::optional<std::size_t> checkBelowCostSale(db::Connection& connection, const Lines& lines, bool allowed)
{
    // When such sales are allowed, no cost price is looked up at all; otherwise there is one
    // lookup per line up to the first hit.
    if (allowed)
        return std::nullopt;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // A sale at exactly the cost price passes. A missing price counts as 0 and is caught as
        // soon as the goods has a positive cost price.
        if (line.price.value_or(0) < common::GetGoodsPrice(connection, QString(), line.goodsNo, 1)) {
            common::ShowInfo(QStringLiteral("商品【%1】的销售价低于成本价！\r\n本帐套不允许低于成本销售,若允许低于成本销售请在帐套选项设置.")
                                 .arg(line.goodsName));
            // Nothing is thrown: the index tells the caller which line to go to, and it is up to
            // the caller to stop the posting.
            return i;
        }
    }
    return std::nullopt;
}

} // namespace posting
