#include "framework/posting/DeclaredStock.h"

#include "framework/posting/StockKinds.h"
#include "framework/posting/StockValue.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace posting {

namespace {

using Direction = StockLines::Direction;

bool eitherWay(const StockLines& s)
{
    return s.direction == Direction::InUnless || s.direction == Direction::OutUnless;
}

// What the header holds for a declared row: its store, whether the row's
// lines go out (its condition reads the header), and the header's goods
// where the header is the line.
struct Header {
    QString storeNo;
    bool goesOut = false;
    std::optional<Line> goods;
};

Header readHeader(db::Connection& connection, const StockLines& s, const QString& orderNo)
{
    QStringList columns{QStringLiteral("h.") + s.store,
                        eitherWay(s) ? QStringLiteral("Case When %1 Then 1 Else 0 End").arg(s.goesOut())
                                     : QStringLiteral("0")};
    if (s.headerIsLine())
        columns << QStringLiteral("h.GoodsNo") << QStringLiteral("h.GoodsName") << QStringLiteral("h.Quantity")
                << QStringLiteral("h.CKPrice") << (s.lot.isEmpty() ? QStringLiteral("''") : QStringLiteral("h.") + s.lot)
                << QStringLiteral("h.InDate") << QStringLiteral("h.ValiDay") << QStringLiteral("h.CKAmount");
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    Header header;
    db::forEachRow(connection,
                   QStringLiteral("Select %1 From %2 h Where h.OrderNo=:OrderNo").arg(columns.join(QLatin1Char(',')), s.document),
                   [&](const db::Row& row) {
                       header.storeNo = row.toString(0).trimmed();
                       header.goesOut = row.toDouble(1) != 0;
                       if (!s.headerIsLine() || row.toString(2).trimmed().isEmpty())
                           return;
                       Line line;
                       line.goodsNo = row.toString(2).trimmed();
                       line.goodsName = row.toString(3);
                       line.quantity = row.toDouble(4);
                       line.ckPrice = row.toDouble(5);
                       line.lotNo = row.toString(6).trimmed();
                       if (!row.isNull(7))
                           line.inDate = row.value(7).toDateTime().date();
                       line.valiDay = static_cast<int>(row.toDouble(8));
                       // What moves the cost by its amount comes in at
                       // that amount, not at the price rounded from it.
                       if (s.movesCostByAmount() && line.quantity != 0)
                           line.ckPrice = row.toDouble(9) / line.quantity;
                       line.orderNo = orderNo;
                       header.goods = std::move(line);
                   },
                   &params);
    return header;
}

// Moves the lines one way, the cost price first at the price declared for it.
void move(db::Connection& connection, const Lines& lines, StockPosting where, const StockLines& s, bool in, int inOutFlag,
          const StoredLines* stored = nullptr)
{
    if (lines.empty())
        return;
    const QString& price = in ? s.receiptPrice : s.issuePrice;
    if (!price.isEmpty() && price.compare(QLatin1String("Price"), Qt::CaseInsensitive) != 0
        && price.compare(QLatin1String("CKPrice"), Qt::CaseInsensitive) != 0)
        throw std::logic_error("the stock postings move the cost price at Price or CKPrice, not at " + price.toStdString());
    where.costAtStockValue = price.compare(QLatin1String("CKPrice"), Qt::CaseInsensitive) == 0;
    if (stored)
        postStockMovement(connection, *stored, lines, where, inOutFlag, !price.isEmpty());
    else
        postStockMovement(connection, lines, where, inOutFlag, !price.isEmpty());
}

const QString StockMoved = QStringLiteral("StockMoved");

// Sets or clears (an empty moment) a document's StockMoved.
void setStockMoved(db::Connection& connection, const QString& document, const QString& orderNo, const QString& moment)
{
    db::Parameters params;
    params.set(StockMoved, moment.isEmpty() ? db::Value() : db::Value(moment));
    params.set(QStringLiteral("OrderNo"), orderNo);
    connection.execute(QStringLiteral("Update %1 Set StockMoved=:StockMoved Where OrderNo=:OrderNo").arg(document), &params);
}

// The last moment this program stamped on a connection, and where. It
// stands for the latest of every stock table while no other connection has
// committed to the file since (the commit mark taken under the write lock
// stands) and the document stamped with it still holds it: the transaction
// that wrote it was not rolled back, nor the document un-audited or
// deleted since. Whatever else this program writes leaves no later moment.
struct LastStamp {
    const db::Connection* connection = nullptr;
    db::Connection::CommitMark mark;
    QString document, orderNo, moment;
};

std::mutex lastStampGuard;
LastStamp lastStamp;

// The latest moment stamped on any stock document, read from every stock
// table unless this connection's last stamp still stands for it.
QString latestMoment(db::Connection& connection, const std::optional<db::Connection::CommitMark>& mark)
{
    std::optional<LastStamp> kept;
    if (mark) {
        const std::lock_guard lock(lastStampGuard);
        if (lastStamp.connection == &connection && lastStamp.mark == *mark)
            kept = lastStamp;
    }
    if (kept) {
        db::Parameters params;
        params.set(QStringLiteral("OrderNo"), kept->orderNo);
        QString held;
        db::forEachRow(connection, QStringLiteral("Select StockMoved From %1 Where OrderNo=:OrderNo").arg(kept->document),
                       [&](const db::Row& row) { held = row.toString(0).trimmed(); }, &params);
        if (held == kept->moment)
            return held;
    }
    QStringList latest;
    for (const QString& document : stockDocuments())
        latest << QStringLiteral("Select Max(StockMoved) As Moved From %1").arg(document);
    QString last;
    if (!latest.isEmpty())
        db::forEachRow(connection,
                       QStringLiteral("Select Max(Moved) From (%1) m").arg(latest.join(QStringLiteral(" Union All "))),
                       [&](const db::Row& row) { last = row.toString(0).trimmed(); });
    return last;
}

// The commit mark a stamp is kept under: only inside a transaction, whose
// write lock keeps other connections from stamping until it ends.
std::optional<db::Connection::CommitMark> stampMark(db::Connection& connection)
{
    return connection.inTransaction() ? connection.othersCommitMark() : std::nullopt;
}

QStringList momentsAfter(db::Connection& connection, const QString& last, int count)
{
    QString second = connection.serverTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    int sequence = 0;
    if (last.size() > 20 && last.left(19) >= second) {
        second = last.left(19);
        sequence = last.mid(20).toInt();
    }
    QStringList moments;
    for (int i = 0; i < count; ++i)
        moments << second + QLatin1Char(' ') + QStringLiteral("%1").arg(++sequence, 6, 10, QLatin1Char('0'));
    return moments;
}

} // namespace

QStringList nextStockMoments(db::Connection& connection, int count)
{
    return momentsAfter(connection, latestMoment(connection, stampMark(connection)), count);
}

void stampStockMoved(db::Connection& connection, const QString& document, const QStringList& orderNos)
{
    if (orderNos.isEmpty())
        return;
    const std::optional<db::Connection::CommitMark> mark = stampMark(connection);
    const QStringList moments = momentsAfter(connection, latestMoment(connection, mark), int(orderNos.size()));
    for (int i = 0; i < orderNos.size(); ++i)
        setStockMoved(connection, document, orderNos[i], moments[i]);
    const std::lock_guard lock(lastStampGuard);
    if (mark)
        lastStamp = {&connection, *mark, document, orderNos.last(), moments.last()};
    else if (lastStamp.connection == &connection)
        lastStamp = {};
}

namespace {

// The lines of a row that moves the cost by their amount, at CKAmount /
// Quantity as their value stands now.
Lines atTheirAmount(db::Connection& connection, const StockLines& s, const QString& orderNo, Lines lines)
{
    QHash<int, double> amounts;
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    db::forEachRow(connection, QStringLiteral("Select SerialNo,IsNull(CKAmount,0) From %1 Where OrderNo=:OrderNo").arg(s.lines),
                   [&](const db::Row& row) { amounts.insert(int(row.toInt(0)), row.toDouble(1)); }, &params);
    for (Line& line : lines)
        if (const auto found = amounts.constFind(line.serialNo); found != amounts.constEnd() && line.quantity != 0)
            line.ckPrice = *found / line.quantity;
    return lines;
}

} // namespace

void postDeclaredStock(db::Connection& connection, const Posted& d, const DeclaredStock& document, const Lines* lines)
{
    bool declared = false;
    Lines read;
    const auto stored = [&](const StockLines& s) -> const Lines& {
        if (lines)
            return *lines;
        read = readLines(connection, s.lines, d.orderNo, QStringLiteral("GoodsNo<>''"));
        return read;
    };
    // An audit values its lines as their rule says before their stock
    // moves: what moves at the cost of its moment at the goods' cost now;
    // the un-audit and the red copy (its lines the negated original's) keep
    // the values.
    const bool audit = !d.back() && !d.red();
    if (audit)
        valueStock(connection, {.document = document.document, .orderNo = d.orderNo, .report = false});
    for (const StockLines& s : stockLines()) {
        if (s.document.compare(document.document, Qt::CaseInsensitive) != 0)
            continue;
        declared = true;
        const Header header = readHeader(connection, s, d.orderNo);
        StockPosting where = withAccountOptions(document.moduleNo, header.storeNo);
        where.wording = s.headerIsLine() ? document.headerWording : document.linesWording;
        if (s.direction == Direction::BySign) {
            // A line counted above the book comes in, one below it goes out,
            // one as booked moves nothing.
            if (!s.headerIsLine())
                postCountedStock(connection,
                                 {s.lines, d.orderNo, QStringLiteral("GoodsNo<>'' And IsNull(Quantity,0)<>0")}, where,
                                 d.way(Receipt));
            continue;
        }
        const Lines product = header.goods ? Lines{*header.goods} : Lines{};
        const bool in = eitherWay(s) ? !header.goesOut : s.comesIn();
        if (s.headerIsLine())
            move(connection, product, where, s, in, d.way(in ? Receipt : Issue));
        else if (in && s.movesCostByAmount())
            move(connection, atTheirAmount(connection, s, d.orderNo, stored(s)), where, s, in, d.way(Receipt));
        else
            move(connection, stored(s), where, s, in, d.way(in ? Receipt : Issue));
    }
    if (!declared)
        throw std::logic_error("no stock lines are declared for " + document.document.toStdString());
    if (d.back())
        setStockMoved(connection, document.document, d.orderNo, {});
    else
        stampStockMoved(connection, document.document, {d.orderNo});
}

void recordDeclaredStock(db::Connection& connection, const QString& document, const QStringList& orderNos)
{
    for (const QString& orderNo : orderNos)
        valueStock(connection, {.document = document, .orderNo = orderNo});
    stampStockMoved(connection, document, orderNos);
}

void postLinesAsDeclared(db::Connection& connection, const QString& document, const QString& documentNo, bool in,
                         const Lines& lines, StockPosting where, int inOutFlag, const StoredLines* stored)
{
    for (const StockLines& s : stockLines())
        if (s.document.compare(document, Qt::CaseInsensitive) == 0 && !s.headerIsLine()
            && (eitherWay(s) || s.comesIn() == in)) {
            move(connection, lines, std::move(where), s, in, inOutFlag, stored);
            if (!documentNo.isEmpty())
                stampStockMoved(connection, document, {documentNo});
            return;
        }
    throw std::logic_error("no stock lines " + std::string(in ? "coming in" : "going out") + " are declared for "
                           + document.toStdString());
}

} // namespace posting
