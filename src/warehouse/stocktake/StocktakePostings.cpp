/*
 * Carries audits and their undoing into stock, reservations, loss quantities, inspection lines and
 * cost prices, and sums the count sheets of a whole-store stocktake. The posting classes receive a
 * connection and an order number and read the document back from its tables, so it has to be
 * stored before it is posted. Undoing a loss repeats the audit's steps with the sign turned. The
 * sheet counts go into SheetCounts, a hash table keyed by normalised goods numbers, through which
 * CountedGoods notes which counted goods the stocktake's lines have reached.
 */
#include "warehouse/stocktake/StocktakePostings.h"

#include "common/ServerAccess.h"
#include "framework/documents/DocumentController.h"
#include "framework/posting/DeclaredStock.h"
#include "framework/posting/Reservations.h"
#include "platform/db/Connection.h"
#include "platform/db/NameCompare.h"
#include "platform/db/Rows.h"
#include "warehouse/stock/UpdateCostPrice.h"

#include <QHash>
#include <QVarLengthArray>
#include <algorithm>

namespace stocktake {

namespace {

// The stock posting and the reservation calls of the loss are all made under this one module
// number.
const QString LossModule = QStringLiteral("frmCKLose");

db::Parameters byOrderNo(const QString& orderNo)
{
    // Callers add further parameters to the copy they get.
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    return params;
}

posting::Lines goodsLines(db::Connection& connection, const QString& table, const QString& orderNo)
{
    // Applies the same GoodsNo filter as the other reads of loss lines here, so stock, LoseQty and
    // inspection lines cover the same set.
    return posting::readLines(connection, table, orderNo, QStringLiteral("GoodsNo<>''"));
}

// The loss's stock, as its stock table declares it.
void postLoss(db::Connection& connection, const QString& orderNo, posting::Action action, const posting::Lines& lines)
{
    posting::Posted d;
    d.action = action;
    d.orderNo = orderNo;
    // The caller's lines are handed over, so stock and LoseQty are posted from one and the same
    // read.
    posting::postDeclaredStock(connection, d, {.document = QStringLiteral("CKLose"), .moduleNo = LossModule}, &lines);
}

QString lossStore(db::Connection& connection, const QString& orderNo)
{
    return storedHeader(connection, QStringLiteral("CKLose"), QStringLiteral("StoreNo"), orderNo);
}

// CKCurrStore.LoseQty of the store raised by sign × each line's quantity; a
// store and goods without a stock row get one holding only LoseQty.
void postLoseQty(db::Connection& connection, const QString& storeNo, const posting::Lines& lines, double sign)
{
    // With sign −1 a line of 3 adds −3, so a LoseQty of 5 becomes 2. Lines repeating the same
    // goods simply add up, one statement each.
    for (const posting::Line& line : lines) {
        db::Parameters params;
        params.set(QStringLiteral("StoreNo"), storeNo);
        params.set(QStringLiteral("GoodsNo"), line.goodsNo);
        params.set(QStringLiteral("Quantity"), sign * line.quantity);
        // The update comes first and its row count decides: 0 means no stock row for this store
        // and goods, and the insert below makes one. A null LoseQty counts as 0.
        if (connection.execute(QStringLiteral("Update CKCurrStore Set LoseQty=IsNull(LoseQty,0)+:Quantity "
                                              "Where StoreNo=:StoreNo And GoodsNo=:GoodsNo"),
                               &params)
            == 0)
            connection.execute(QStringLiteral("Insert CKCurrStore(StoreNo,GoodsNo,LoseQty) Values(:StoreNo,:GoodsNo,:Quantity)"),
                               &params);
    }
}

// The inspection lines each loss line came from get sign × its quantity
// written off (UpZJCheck).
void postInspectionLoss(db::Connection& connection, const QString& orderNo, double sign)
{
    // The kind named in the loss header picks the inspection's header and detail tables. A loss
    // with no known kind has nothing to write off and ends here.
    const auto tables =
        inspectionTables(storedHeader(connection, QStringLiteral("CKLose"), QStringLiteral("ZJTypeName"), orderNo).trimmed());
    if (!tables)
        return;
    db::Parameters read = byOrderNo(orderNo);
    struct Source {
        QString orderNo;
        db::Value serialNo;
        double quantity;
    };
    // The source lines are collected completely before the first UpZJCheck call.
    std::vector<Source> sources;
    db::forEachRow(connection,
                   QStringLiteral("Select OrderBill,SerialNoBill,Quantity From CKLoseDetail "
                                  "Where OrderNo=:OrderNo And GoodsNo<>'' Order By SerialNo"),
                   [&](const db::Row& row) { sources.push_back({row.toString(0), row.value(1), row.toDouble(2)}); }, &read);
    for (const Source& s : sources) {
        // A line that names no inspection order was not taken from an inspection, so it is passed
        // over while the others still post.
        if (s.orderNo.trimmed().isEmpty())
            continue;
        db::Parameters params;
        params.set(QStringLiteral("SerialNo"), s.serialNo);
        params.set(QStringLiteral("OrderNo"), s.orderNo);
        // A line of 4 sends 4 on audit and −4 on unaudit, so the second call offsets the first.
        params.set(QStringLiteral("Quantity"), sign * s.quantity);
        params.set(QStringLiteral("TableName"), tables->first);
        params.set(QStringLiteral("DeTableName"), tables->second);
        connection.execute(QStringLiteral("Exec UpZJCheck :SerialNo,:OrderNo,:Quantity,:TableName,:DeTableName"), &params);
    }
}

} // namespace

// Maps the kind's displayed name to its header and detail tables; the detail name is the header's
// with Detail added, as ZJJHCheck gives ZJJHCheckDetail. The comparison is exact, so callers trim
// the name first. An unknown or empty name gives nullopt, which the callers take as no inspection.
std::optional<std::pair<QString, QString>> inspectionTables(const QString& kindName)
{
    static const std::pair<const char*, const char*> kinds[] = {
        {"采购质检单", "ZJJHCheck"}, {"销售质检单", "ZJXSCheck"}, {"生产质检单", "ZJSCCheck"},
        {"仓库质检单", "ZJCKCheck"}, {"委外质检单", "ZJWWCheck"},
    };
    for (const auto& [name, table] : kinds)
        if (kindName == QString::fromUtf8(name))
            return std::pair{QString::fromLatin1(table), QString::fromLatin1(table) + QStringLiteral("Detail")};
    return std::nullopt;
}

// Each name here must be spelled as in inspectionTables, or a loss stored under it would find no
// inspection tables. That table also knows 销售质检单, which is not in this list.
QStringList inspectionKinds()
{
    return {QStringLiteral("采购质检单"), QStringLiteral("生产质检单"), QStringLiteral("仓库质检单"), QStringLiteral("委外质检单")};
}

// Reads one header column as text. Table and column become part of the statement, because a
// parameter can't stand for a name; the callers here pass literals, and only the order number is
// bound. A failed query and a missing document both give an empty string, so the caller can't tell
// them apart.
QString storedHeader(db::Connection& connection, const QString& table, const QString& column, const QString& orderNo)
{
    db::Parameters params = byOrderNo(orderNo);
    const auto result = db::query(connection, QStringLiteral("Select %1 From %2 Where OrderNo=:OrderNo").arg(column, table), &params);
    return result && !result->rows.empty() ? result->rows[0][0].toString() : QString();
}

// ---- loss

void LossPostings::saved(db::Connection& connection, const QString& orderNo)
{
    // Saving enters the reservation and deleting takes it back, both through reserve with opposite
    // flags.
    reserve(connection, orderNo, posting::Receipt);
}

void LossPostings::deleting(db::Connection& connection, const QString& orderNo)
{
    reserve(connection, orderNo, posting::Issue);
}

void LossPostings::reserve(db::Connection& connection, const QString& orderNo, int inOutFlag)
{
    // Turns the flag into a sign: Receipt gives 1, anything else −1.
    posting::postReservationOf(connection, LossModule, QStringLiteral("CKLose"), orderNo,
                               inOutFlag == posting::Receipt ? 1 : -1);
}

// Tells whether the inspection behind this loss has been written off already, by its header flag
// or by a single used-up line. A loss that names no inspection, has an unknown kind or points to
// an absent inspection counts as not lost.
bool LossPostings::isAlreadyLost(db::Connection& connection, const QString& orderNo)
{
    const QString source = storedHeader(connection, QStringLiteral("CKLose"), QStringLiteral("ZJOrderBill"), orderNo).trimmed();
    const auto tables =
        inspectionTables(storedHeader(connection, QStringLiteral("CKLose"), QStringLiteral("ZJTypeName"), orderNo).trimmed());
    if (source.isEmpty() || !tables)
        return false;
    db::Parameters master = byOrderNo(source);
    const auto inspection = db::query(
        connection, QStringLiteral("Select IsNull(LoseFlag,0) From %1 Where OrderNo=:OrderNo").arg(tables->first), &master);
    if (!inspection || inspection->rows.empty())
        return false;
    // The header flag settles it for the whole inspection, without a look at the lines.
    if (inspection->rows[0][0].toInt() == 1)
        return true;
    // Otherwise each loss line is joined to its inspection line, and one with nothing left is
    // enough. Quantity 10 with LoseQty 10 leaves 0 and counts as spent; with LoseQty 7 there are 3
    // left and it doesn't. Nulls count as 0.
    db::Parameters lines = byOrderNo(orderNo);
    const auto spent = db::query(connection,
                                 QStringLiteral("Select a.SerialNo From CKLoseDetail a Join %1 b On b.OrderNo=a.OrderBill "
                                                "And b.SerialNo=a.SerialNoBill Where a.OrderNo=:OrderNo And a.GoodsNo<>'' "
                                                "And IsNull(b.Quantity,0)-IsNull(b.LoseQty,0)<=0")
                                     .arg(tables->second),
                                 &lines);
    return spent && !spent->rows.empty();
}

// The check runs before the first write, so a refusal leaves nothing posted. Several tables are
// written after it and no transaction is opened here, so they change together only within one held
// by the caller.
void LossPostings::audit(db::Connection& connection, const QString& orderNo)
{
    if (isAlreadyLost(connection, orderNo))
        throw framework::DocumentRefusal(AlreadyLostText);
    const posting::Lines lines = goodsLines(connection, QStringLiteral("CKLoseDetail"), orderNo);
    // The reservation change is set up before the stock moves and applied after it; unaudit keeps
    // the same order.
    auto reservations = posting::ReservationChange::ofUnaudited(connection, LossModule, QStringLiteral("CKLose"), orderNo,
                                                                posting::Action::Audit);
    postLoss(connection, orderNo, posting::Action::Audit, lines);
    reservations.apply();
    postLoseQty(connection, lossStore(connection, orderNo), lines, 1);
    postInspectionLoss(connection, orderNo, 1);
}

// Undoes audit from the lines as stored now, with sign −1 for inspection lines and LoseQty. The
// already-lost check has no place here, since the audited loss itself may have used up the
// inspection.
void LossPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    const posting::Lines lines = goodsLines(connection, QStringLiteral("CKLoseDetail"), orderNo);
    auto reservations = posting::ReservationChange::ofUnaudited(connection, LossModule, QStringLiteral("CKLose"), orderNo,
                                                                posting::Action::Unaudit);
    postLoss(connection, orderNo, posting::Action::Unaudit, lines);
    reservations.apply();
    postInspectionLoss(connection, orderNo, -1);
    postLoseQty(connection, lossStore(connection, orderNo), lines, -1);
}

void LossPostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    // The red copy's negative quantities go out: the stock and LoseQty come
    // back; the reservation and the inspection lines stay as they are.
    const posting::Lines lines = goodsLines(connection, QStringLiteral("CKLoseDetail"), red.redNo);
    postLoss(connection, red.redNo, posting::Action::Reverse, lines);
    // The sign stays 1 because the red copy's quantities are negative already: −3 lowers LoseQty
    // by 3, while a sign of −1 would raise it.
    postLoseQty(connection, lossStore(connection, red.redNo), lines, 1);
}

// ---- stocktakes

void CountPostings::post(db::Connection& connection, const QString& orderNo, bool forward) const
{
    // A line counted as booked moves nothing; the others move together.
    posting::Posted d;
    // The one flag chooses both the direction of the stock posting and what EndTime becomes.
    d.action = forward ? posting::Action::Audit : posting::Action::Unaudit;
    d.orderNo = orderNo;
    posting::postDeclaredStock(connection, d, {.document = mainTable_, .moduleNo = moduleNo_});
    db::Parameters params = byOrderNo(orderNo);
    // An audit stamps the database server's time, so the clocks of the workstations play no part;
    // an unaudit overwrites it with an empty value.
    params.set(QStringLiteral("EndTime"),
               forward ? db::Value(common::GetServerTime(connection).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                       : db::Value());
    connection.execute(QStringLiteral("UpDate %1 Set EndTime=:EndTime Where OrderNo=:OrderNo").arg(mainTable_), &params);
}

void CountPostings::audit(db::Connection& connection, const QString& orderNo)
{
    post(connection, orderNo, true);
}

void CountPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    post(connection, orderNo, false);
}

// ---- cost price

void CostPricePostings::applyCostPrice(db::Connection& connection, const QString& orderNo, bool useNew)
{
    // Writes one of the two prices kept on each line: CkNPrice for the audit, CkOPrice for its
    // undoing. The old price thus comes from the document, not from what the goods cost by then.
    db::Parameters read = byOrderNo(orderNo);
    std::vector<std::pair<QString, double>> prices;
    db::forEachRow(connection,
                   QStringLiteral("Select GoodsNo,%1 From CKAdjustPcDetail Where OrderNo=:OrderNo And GoodsNo<>'' Order By SerialNo")
                       .arg(useNew ? QStringLiteral("CkNPrice") : QStringLiteral("CkOPrice")),
                   [&](const db::Row& row) { prices.emplace_back(row.toString(0), row.toDouble(1)); }, &read);
    // Lines are applied in SerialNo order, so goods listed twice end with the price of the later
    // line.
    for (const auto& [goodsNo, price] : prices) {
        db::Parameters params;
        params.set(QStringLiteral("GoodsNo"), goodsNo);
        params.set(QStringLiteral("Price"), price);
        params.set(QStringLiteral("AmountPrice"), price);
        // There is no store condition: the price is set in each store's row of the goods, and
        // Amount is recomputed from that row's own stock. A price of 2.5 gives 25 for a quantity
        // of 10 and 0 for an empty row.
        connection.execute(QStringLiteral("Update CKCurrStore Set CostPrice=:Price,Amount=Quantity*:AmountPrice Where GoodsNo=:GoodsNo"),
                           &params);
        db::Parameters goods;
        goods.set(QStringLiteral("GoodsNo"), goodsNo);
        goods.set(QStringLiteral("Price"), price);
        connection.execute(QStringLiteral("Update JBGoods Set CostPrice=:Price Where GoodsNo=:GoodsNo"), &goods);
        // Runs last for each goods, when the stock rows and the goods record already hold the
        // price.
        stock::keepLotCostPrice(connection, goodsNo);
    }
}

void CostPricePostings::audit(db::Connection& connection, const QString& orderNo)
{
    applyCostPrice(connection, orderNo, true);
}

void CostPricePostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    applyCostPrice(connection, orderNo, false);
}

// ---- count sheets

namespace {

// A goods number as the server compares it: trailing blanks dropped, case
// folded. Plain ASCII (numbers mostly are) is folded into `buffer`, other
// text into `spare`.
QStringView collated(QStringView goodsNo, QVarLengthArray<char16_t, 32>& buffer, QString& spare)
{
    // The result is a view into buffer or spare, so both have to outlive its use; the callers keep
    // them as locals beside the key. "AB12 " becomes "ab12".
    goodsNo = db::withoutTrailingBlanks(goodsNo);
    buffer.resize(goodsNo.size());
    for (qsizetype i = 0; i < goodsNo.size(); ++i) {
        const char16_t c = goodsNo[i].unicode();
        // One character beyond ASCII sends the whole number through collatedKey, and what was
        // folded into buffer so far is dropped.
        if (c >= 0x80) {
            spare = db::collatedKey(goodsNo);
            return spare;
        }
        // Setting bit 0x20 turns an ASCII capital into its small letter, 0x41 into 0x61. The range
        // test keeps digits and signs unchanged.
        buffer[i] = c >= u'A' && c <= u'Z' ? char16_t(c | 0x20) : c;
    }
    return QStringView(buffer.constData(), buffer.size());
}

} // namespace

// Gives the slot that holds key or, if it is absent, the free slot where it belongs. The table
// must not be empty, and at least one slot must be free or the loop would not end; add sees to
// both by growing first.
int SheetCounts::slotOf(QStringView key, std::size_t hash) const
{
    // Works as a modulo only because the table size is a power of two: 64 at first, then doubled.
    // With 64 slots, a hash of 130 starts at slot 2.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const int entry = slots_[slot];
        if (entry < 0)
            return int(slot);
        const Entry& e = entries_[std::size_t(entry)];
        // Different goods can share a slot, so the stored text is compared as well as the
        // position.
        if (QStringView(keys_).mid(e.at, e.size) == key)
            return int(slot);
    }
}

// Doubles the table and enters each entry anew, since its slot depends on the mask. Entries and
// key text stay where they are, so indexes given out earlier remain valid.
void SheetCounts::grow()
{
    std::vector<int> table(std::max<std::size_t>(64, slots_.size() * 2), -1);
    const std::size_t mask = table.size() - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        std::size_t slot = qHash(QStringView(keys_).mid(e.at, e.size)) & mask;
        // No keys are compared here: the entries are distinct already, and the first free slot
        // will do.
        while (table[slot] >= 0)
            slot = (slot + 1) & mask;
        table[slot] = int(i);
    }
    slots_ = std::move(table);
}

// Adds a quantity to the goods' running count, creating the entry on first sight. "AB1" with 3 and
// "ab1 " with 4.5 share one entry holding 7.5.
void SheetCounts::add(QStringView goodsNo, double quantity)
{
    QVarLengthArray<char16_t, 32> buffer;
    QString spare;
    const QStringView key = collated(goodsNo, buffer, spare);
    // Keeps the table at most half full: 32 entries fit in 64 slots, and the next add makes it
    // 128. Growing has to come before slotOf, because it moves the slots and gives an empty table
    // its first ones.
    if ((entries_.size() + 1) * 2 > slots_.size())
        grow();
    const int slot = slotOf(key, qHash(key));
    int& entry = slots_[std::size_t(slot)];
    if (entry < 0) {
        entry = int(entries_.size());
        // The offset is taken before the text is appended. After "ab12" at 0 with size 4, "c7" is
        // stored at 4 with size 2. Offsets stay right when keys_ reallocates, which views into it
        // would not.
        entries_.push_back({keys_.size(), key.size(), 0});
        keys_.append(key);
    }
    entries_[std::size_t(entry)].count += quantity;
}

int SheetCounts::indexOf(QStringView goodsNo) const
{
    // Before the first add there are no slots, and slotOf would compute its mask from a size of 0.
    if (entries_.empty())
        return -1;
    QVarLengthArray<char16_t, 32> buffer;
    QString spare;
    const QStringView key = collated(goodsNo, buffer, spare);
    // A free slot holds −1, so goods without a count come back as −1 with no extra test.
    return slots_[std::size_t(slotOf(key, qHash(key)))];
}

const double* SheetCounts::find(QStringView goodsNo) const
{
    const int index = indexOf(goodsNo);
    // A null pointer means the goods were not counted at all, which differs from a count of 0.
    return index < 0 ? nullptr : countAt(index);
}

// Sums the sheets that belong to one whole-store stocktake, either the approved or the unapproved
// ones; a null CheckFlag counts as unapproved. Without such sheets the result is empty, and
// lookups in it find nothing.
SheetCounts sheetCounts(db::Connection& connection, const QString& wholeOrderNo, bool approved)
{
    db::Parameters params;
    params.set(QStringLiteral("WholeOrderNo"), wholeOrderNo);
    SheetCounts counts;
    // Summed here rather than grouped by the server, which sorts every line
    // by its goods first.
    db::forEachRow(connection,
                   QStringLiteral("Select a.GoodsNo,a.Quantity From CKSaveCheckDetail a Join CKSaveCheck b On a.OrderNo=b.OrderNo "
                                  "Where IsNull(b.CheckFlag,0)=%1 And b.WholeOrderNo=:WholeOrderNo")
                       .arg(approved ? 1 : 0),
                   [&](const db::Row& row) { counts.add(row.toString(0), row.toDouble(1)); }, &params);
    return counts;
}

// Looks up the count for a stocktake line and notes that its goods were reached. Goods without a
// count give a null pointer and change nothing.
const double* CountedGoods::ofLine(QStringView goodsNo)
{
    const int index = counts_.indexOf(goodsNo);
    if (index < 0)
        return nullptr;
    // Goods are counted as found once, however many lines carry them: three lots of the same goods
    // raise foundCount_ by 1. The entry at blank_ still returns its count but is left out of the
    // tally.
    if (index != blank_ && !found_[std::size_t(index)]) {
        found_[std::size_t(index)] = true;
        ++foundCount_;
    }
    return counts_.countAt(index);
}

// An unapproved sheet matters only if it has lines, so an empty one doesn't count. Top 1 ends the
// search at the first match, as only its existence is asked for.
bool hasUnapprovedCounts(db::Connection& connection, const QString& wholeOrderNo)
{
    db::Parameters params;
    params.set(QStringLiteral("WholeOrderNo"), wholeOrderNo);
    bool found = false;
    db::forEachRow(connection,
                   QStringLiteral(" Select Top 1 b.OrderNo From CKSaveCheck b Where IsNull(b.CheckFlag,0)=0 And "
                                  "b.WholeOrderNo=:WholeOrderNo And Exists (Select 1 From CKSaveCheckDetail a Where "
                                  "a.OrderNo=b.OrderNo) "),
                   [&](const db::Row&) { found = true; }, &params);
    return found;
}

// Finds goods on approved sheets that have no line in the stocktake itself, with the quantities of
// all their sheet lines summed. Goods counted as 2 and 5 on two sheets come back once with 7.
std::vector<ExcessCount> excessCounts(db::Connection& connection, const QString& wholeOrderNo)
{
    db::Parameters params;
    params.set(QStringLiteral("WholeOrderNo"), wholeOrderNo);
    // The same order number is bound twice, as the sheets' WholeOrderNo and as the OrderNo of the
    // stocktake's own lines.
    params.set(QStringLiteral("OrderNo"), wholeOrderNo);
    std::vector<ExcessCount> rows;
    db::forEachRow(
        connection,
        QStringLiteral(" select a.GoodsNo, c.GoodsCode,c.GoodsName,c.BarCode,c.Model,c.BaseUnit,c.SmallUnit, c.BigUnit,c.BigUnitQty,"
                       "c.ProduceArea,c.ProduceName,  sum(a.Quantity) as Quantity from CKSaveCheckDetail a   left join CKSaveCheck  b "
                       "on a.OrderNo=b.OrderNo   left join JBGoods      c on a.GoodsNo=c.GoodsNo where IsNull(CheckFlag,0)=1 and "
                       "WholeOrderNo=:WholeOrderNo and       a.GoodsNo not in (select GoodsNo from CKWholeCheckDetail "
                       "                          where OrderNo=:OrderNo) Group by a.GoodsNo,       c.GoodsCode,c.GoodsName,"
                       "c.BarCode,c.Model,c.BaseUnit,c.SmallUnit,       c.BigUnit,c.BigUnitQty,c.ProduceArea,c.ProduceName "
                       "Order By a.GoodsNo"),
        [&](const db::Row& row) {
            // Filled by position, and not in the order of the select: the two numbers, columns 8
            // and 11, come last, after the text columns 9 and 10. A change to the select list has
            // to be followed here.
            rows.push_back({row.toString(0), row.toString(1), row.toString(2), row.toString(3), row.toString(4), row.toString(5),
                            row.toString(6), row.toString(7), row.toString(9), row.toString(10), row.toDouble(8),
                            row.toDouble(11)});
        },
        &params);
    return rows;
}

} // namespace stocktake
