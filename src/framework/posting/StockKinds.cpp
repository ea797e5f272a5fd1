/*
 * Keeps the program-wide list of declared stock lines and, for each row it accepts, registers the
 * reservation rules of the row's unaudited documents. registerStockTable fills the list; the
 * queries on documents and line values read it, so they know only what was registered before they
 * are called. A cost replay function is held in the same manner and run on request.
 */
#include "framework/posting/StockKinds.h"

#include "framework/posting/Reservations.h"
#include "platform/db/Registrations.h"

#include <algorithm>

namespace posting {

namespace {

std::vector<StockLines>& registeredStockLines()
{
    // Built on the first call, so a registration made during static initialisation finds it ready.
    static std::vector<StockLines> rows;
    return rows;
}

// The reservation rules of a row: what its lines, or the header's goods,
// reserve while the document is unaudited, in the row's store.
void registerReservations(const StockLines& s)
{
    const QString q = QStringLiteral("IsNull(%1,0)").arg(s.column(QStringLiteral("Quantity")));
    const QString goods = s.column(QStringLiteral("GoodsNo"));
    const auto rule = [&](const QString& column, const QString& quantity, const QString& lines) {
        QStringList where{QStringLiteral("IsNull(%1,'')<>''").arg(goods)};
        if (!lines.isEmpty())
            where << lines;
        // The brackets keep an Or inside the row's condition from escaping the And that joins the
        // parts.
        if (!s.reserveWhere.isEmpty())
            where << QStringLiteral("(%1)").arg(s.reserveWhere);
        const QString lot = s.reserveByLot ? QStringLiteral(",%1,%2").arg(s.column(s.lot), s.column(QStringLiteral("InDate")))
                                           : QString();
        registerReservationRule({.kind = s.document,
                                 .column = column,
                                 .select = QStringLiteral("Select h.%1,%2,%3%4 From %5").arg(s.store, goods, quantity, lot, s.from()),
                                 .where = where.join(QStringLiteral(" And ")),
                                 .open = QStringLiteral("IsNull(h.CheckFlag,0)=0"),
                                 .number = QStringLiteral("h.OrderNo"),
                                 .lots = s.reserveByLot});
    };
    // With both sets declared, each line reserves in one of them by its direction: either() yields
    // 1 for an outgoing line and 0 for an incoming one.
    if (!s.reserveIn.isEmpty() && !s.reserveOut.isEmpty()) {
        for (const QString& column : s.reserveIn)
            rule(column, q, s.either(QStringLiteral("1"), QStringLiteral("0")) + QStringLiteral("=0"));
        for (const QString& column : s.reserveOut)
            rule(column, q, s.either(QStringLiteral("1"), QStringLiteral("0")) + QStringLiteral("=1"));
        return;
    }
    // One set of columns: a line going the other way lowers them.
    const bool in = !s.reserveIn.isEmpty();
    // Example: for quantity 5, reserveIn columns get 5 from an incoming line and -5 from an
    // outgoing one; reserveOut columns get the opposite. With neither set declared the loop
    // registers nothing.
    const QString signedQuantity = in ? s.either(QLatin1Char('-') + q, q) : s.either(q, QLatin1Char('-') + q);
    for (const QString& column : in ? s.reserveIn : s.reserveOut)
        rule(column, signedQuantity, {});
}

} // namespace

void registerStockTable(const QString& text)
{
    for (StockLines& row : readStockTable(text)) {
        auto& rows = registeredStockLines();
        // A document may have several rows, as long as line table or store differs; case is
        // ignored.
        const bool twice = std::any_of(rows.begin(), rows.end(), [&](const StockLines& r) {
            return r.document.compare(row.document, Qt::CaseInsensitive) == 0
                && r.lines.compare(row.lines, Qt::CaseInsensitive) == 0 && r.store.compare(row.store, Qt::CaseInsensitive) == 0;
        });
        if (twice)
            registry::duplicateRegistration("stock lines", row.document + QLatin1Char(' ') + row.lines + QLatin1Char(' ') + row.store);
        else {
            // Must come before the push, which moves the row's contents away.
            registerReservations(row);
            rows.push_back(std::move(row));
        }
    }
}

const std::vector<StockLines>& stockLines()
{
    // This is the live list: a later registration may reallocate it and invalidate references to
    // its rows.
    return registeredStockLines();
}

namespace {

CostReplay& costReplay()
{
    static CostReplay replay;
    return replay;
}

} // namespace

void registerCostReplay(CostReplay replay)
{
    // The first replay registered stays; later ones are ignored.
    if (!costReplay())
        costReplay() = std::move(replay);
}

std::optional<ReplayedCosts> replayedCosts(db::Connection& connection)
{
    // No value means that no replay was registered.
    if (!costReplay())
        return std::nullopt;
    return costReplay()(connection);
}

QStringList stockDocuments()
{
    QStringList documents;
    for (const StockLines& row : registeredStockLines())
        if (!documents.contains(row.document, Qt::CaseInsensitive))
            documents << row.document;
    return documents;
}

// True only if some row moves goods through this line table and each direction it moves is valued
// at price. One direction valued otherwise, in whichever document shares the table, makes it
// false, as does an undeclared table.
bool linesWorthTheirPrice(const QString& lineTable)
{
    bool declared = false;
    for (const StockLines& s : registeredStockLines()) {
        if (s.headerIsLine() || s.lines.compare(lineTable, Qt::CaseInsensitive) != 0)
            continue;
        for (const bool in : {true, false}) {
            if (!s.moves(in))
                continue;
            if (s.value(in) != StockLines::Value::AtPrice)
                return false;
            declared = true;
        }
    }
    return declared;
}

} // namespace posting
