#include "warehouse/stock/InOutCurrStock.h"

#include "framework/posting/OrderProgress.h"
#include "platform/db/NameCompare.h"
#include "platform/db/ProcedureRegistry.h"
#include "warehouse/stock/UpdateCostPrice.h"
#include "platform/db/Rows.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <functional>

namespace stock {

namespace {

using db::Parameters;
using db::Value;

const QString kDefaultLot = QStringLiteral("无");

const QStringList kColumns = {"Quantity", "WillInQty", "WillOutQty", "WillTakeQty", "MoveInQty", "MoveOutQty"};

// The stock row a movement goes to: the store row, or a lot row under it,
// with its statements for each column (made once: they run for every line
// of every posting).
struct StockRow {
    struct Statements {
        QString read, update, insert;
    };
    StockRow(const QString& table, const QString& key, const QString& columns, const QString& values)
        : table(table), key(key), columns(columns), values(values)
    {
        for (const QString& column : kColumns)
            statements.push_back(of(column, QString()));
    }
    // The statements moving column by :Delta and, unless empty, also by
    // :AlsoDelta; with `costPrice` a row moved also takes :CostPrice.
    Statements of(const QString& column, const QString& also, bool costPrice = false) const
    {
        QString set = QStringLiteral("%1=IsNull(%1,0)+:Delta").arg(column);
        QString setColumns = columns + QLatin1Char(',') + column;
        QString setValues = values + QStringLiteral(",:Delta");
        if (!also.isEmpty()) {
            set += QStringLiteral(",%1=IsNull(%1,0)+:AlsoDelta").arg(also);
            setColumns += QLatin1Char(',') + also;
            setValues += QStringLiteral(",:AlsoDelta");
        }
        if (costPrice) {
            set += QStringLiteral(",CostPrice=:CostPrice");
            setColumns += QStringLiteral(",CostPrice");
            setValues += QStringLiteral(",:CostPrice");
        }
        return {QStringLiteral("Select IsNull(%1,0) From %2 Where %3").arg(column, table, key),
                QStringLiteral("Update %1 Set %2 Where %3").arg(table, set, key),
                QStringLiteral("Insert Into %1(%2) Values(%3)").arg(table, setColumns, setValues)};
    }
    QString table, key, columns, values;
    std::vector<Statements> statements;   // by the column's place in kColumns
};

void bookMovement(db::ProcedureCall& call, const StockRow& row, Parameters& params)
{
    const QString asked = call.in("QTYFieldName").toString().trimmed();
    // The column is one of the names above, never the caller's text.
    const QString column = posting::checkedName(QStringLiteral("column name"), asked.isEmpty() ? kColumns.first() : asked,
                                                kColumns);
    const StockRow::Statements& statements = row.statements[static_cast<std::size_t>(kColumns.indexOf(column))];

    const double quantity = call.in("Quantity").toDouble();
    const double delta = call.in("InOutFlag").toInt() == 1 ? -quantity : quantity;

    bool found = false;
    double before = 0;
    db::forEachRow(call.connection(), statements.read,
                   [&](const db::Row& r) {
                       found = true;
                       before = r.toDouble(0);
                   },
                   &params);
    params.set(QStringLiteral("Delta"), Value(delta));
    call.connection().execute(found ? statements.update : statements.insert, &params);
    const bool negative = delta < 0 && before + delta < -1e-9;
    call.setOut("ReturnMsg", Value(call.in("NegInFlag").toInt() == 1 && negative ? 1 : 0));
    call.setOut("ReturnQty", Value(before));
}

Parameters storeKey(const db::ProcedureCall& call)
{
    Parameters params;
    params.set(QStringLiteral("GoodsNo"), call.in("GoodsNo"));
    params.set(QStringLiteral("StoreNo"), call.in("StoreNo"));
    return params;
}

const StockRow& storeRow()
{
    static const StockRow row(QStringLiteral("CKCurrStore"), QStringLiteral("GoodsNo=:GoodsNo And StoreNo=:StoreNo"),
                              QStringLiteral("GoodsNo,StoreNo"), QStringLiteral(":GoodsNo,:StoreNo"));
    return row;
}

const StockRow& lotRow()
{
    static const StockRow row(QStringLiteral("CKCurrStoreDetail"),
                              QStringLiteral("GoodsNo=:GoodsNo And StoreNo=:StoreNo And LotNo=:LotNo And InDate=:InDate"),
                              QStringLiteral("GoodsNo,StoreNo,LotNo,InDate,ValiDay"),
                              QStringLiteral(":GoodsNo,:StoreNo,:LotNo,:InDate,:ValiDay"));
    return row;
}

void inOutCurrStock(db::ProcedureCall& call)
{
    Parameters params = storeKey(call);
    bookMovement(call, storeRow(), params);
}

void inOutCurrStockDetail(db::ProcedureCall& call)
{
    Parameters params = storeKey(call);
    const QString lot = call.in("LotNo").toString().trimmed();
    params.set(QStringLiteral("LotNo"), lot.isEmpty() ? kDefaultLot : lot);
    const Value inDate = call.in("InDate");
    QDateTime date = inDate.isNull() ? QDateTime() : inDate.toDateTime();
    if (!date.isValid() || date.date() <= QDate(1899, 12, 30))
        params.set(QStringLiteral("InDate"), Value(lotInDate(QDate(1999, 1, 1))));
    else if (date.time() == QTime(0, 0))
        params.set(QStringLiteral("InDate"), Value(date));
    else
        params.set(QStringLiteral("InDate"), Value(lotInDate(date.date())));
    params.set(QStringLiteral("ValiDay"), Value(call.in("ValiDay").toInt()));
    bookMovement(call, lotRow(), params);
    keepLotCostPrice(call.connection(), call.in("GoodsNo").toString());
}

// A lot row's key (goods, lot, in-date) as the server compares each part,
// made in one string.
QString lotKey(QStringView goodsNo, QStringView lotNo, QStringView inDate)
{
    QString key;
    key.reserve(goodsNo.size() + lotNo.size() + inDate.size() + 2);
    key.append(db::withoutTrailingBlanks(goodsNo))
        .append(QChar(0x1f))
        .append(db::withoutTrailingBlanks(lotNo))
        .append(QChar(0x1f))
        .append(db::withoutTrailingBlanks(inDate));
    return db::caseFolded(std::move(key));
}

} // namespace

namespace {

// The goods' rows of a select; `select` takes the condition on GoodsNo for
// %1. A few goods are read one by one on the embedded server, more a batch
// at a time (see GoodsOneByOne). Past a few thousand goods the select runs
// once without it (condition "1=1"): the whole store is read faster than so
// many batches.
void forGoods(db::Connection& connection, const QString& select, const Parameters& base, const QStringList& goods,
              const std::function<void(const db::Row&)>& each)
{
    constexpr qsizetype Batch = 200;
    if (goods.size() > 20 * Batch) {
        Parameters params = base;
        db::forEachRow(connection, select.arg(QStringLiteral("1=1")), each, &params);
        return;
    }
    // (on a PostgreSQL server each statement is a round trip)
    if (goods.size() <= GoodsOneByOne && !connection.onPostgres()) {
        Parameters params = base;
        const QString one = select.arg(QStringLiteral("GoodsNo=:GoodsNo"));
        for (const QString& goodsNo : goods) {
            params.set(QStringLiteral("GoodsNo"), goodsNo);
            db::forEachRow(connection, one, each, &params);
        }
        return;
    }
    for (qsizetype first = 0; first < goods.size(); first += Batch) {
        Parameters params = base;
        QStringList marks;
        for (qsizetype i = first; i < std::min(first + Batch, goods.size()); ++i) {
            const QString name = QStringLiteral("G%1").arg(i - first);
            params.set(name, goods[i]);
            marks << QLatin1Char(':') + name;
        }
        db::forEachRow(connection, select.arg(QStringLiteral("GoodsNo In (%1)").arg(marks.join(QLatin1Char(',')))), each,
                       &params);
    }
}

// The rows of a goods' tables: what a select takes out of `table` and the
// condition it adds, if any.
struct GoodsRows {
    QString columns, table, condition = {};
};

// The rows of every goods of the lines, one select of each table joined in
// one statement: where the lines are stored rows as they stand, the rows of
// each goods are found from them (a line repeating a goods repeats its
// rows), else as forGoods finds them.
void forGoodsOf(db::Connection& connection, const std::vector<GoodsRows>& parts, const Parameters& base,
                const QStringList& goods, const std::optional<posting::StoredLines>& stored,
                const std::function<void(const db::Row&)>& each)
{
    QStringList selects;
    if (stored && goods.size() > 1) {
        const QString lines = QStringLiteral("(Select GoodsNo As LineGoodsNo From %1 Where OrderNo=:LinesOrderNo%2) l")
                                  .arg(stored->table,
                                       stored->where.isEmpty() ? QString() : QStringLiteral(" And (%1)").arg(stored->where));
        for (const GoodsRows& part : parts)
            selects << QStringLiteral("Select %1 From %2 Join %3 On %3.GoodsNo=l.LineGoodsNo%4")
                           .arg(part.columns, lines, part.table,
                                part.condition.isEmpty() ? QString() : QStringLiteral(" Where %1").arg(part.condition));
        Parameters params = base;
        params.set(QStringLiteral("LinesOrderNo"), stored->orderNo);
        db::forEachRow(connection, selects.join(QStringLiteral(" Union All ")), each, &params);
        return;
    }
    for (const GoodsRows& part : parts)
        selects << QStringLiteral("Select %1 From %2 Where %3").arg(part.columns, part.table,
                                                                     part.condition.isEmpty()
                                                                         ? QStringLiteral("%1")
                                                                         : part.condition + QStringLiteral(" And %1"));
    forGoods(connection, selects.join(QStringLiteral(" Union All ")), base, goods, each);
}

// One statement run for every entry of `runs`, prepared once; apart: an
// update whose runs each change a row of its own.
template <class Run, class Bind>
void executeFor(db::Connection::Batch& batch, const QString& statement, const std::vector<Run>& runs, Bind bind,
                bool apart = false)
{
    if (runs.empty())
        return;
    Parameters params;
    std::size_t next = 0;
    const auto nextRow = [&] {
        if (next == runs.size())
            return false;
        bind(params, runs[next++]);
        return true;
    };
    if (apart)
        batch.addEachApart(statement, params, nextRow);
    else
        batch.addEach(statement, params, nextRow);
}

// The goods' new cost prices (a goods moves its cost only when no other
// line has it).
void writeCostPrices(db::Connection::Batch& writes, const std::vector<std::pair<QString, double>>& newCosts)
{
    executeFor(writes, QStringLiteral("Update JBGoods Set CostPrice=:CostPrice Where GoodsNo=:GoodsNo"), newCosts,
               [](Parameters& params, const std::pair<QString, double>& cost) {
                   params.set(QStringLiteral("GoodsNo"), cost.first);
                   params.set(QStringLiteral("CostPrice"), Value(cost.second));
               }, true);
}

// No line names a lot, an in-date or a shelf life: each moves its goods'
// row of no lot.
bool withoutLots(const posting::Lines& lines)
{
    return std::none_of(lines.begin(), lines.end(), [](const posting::Line& line) {
        return !line.lotNo.trimmed().isEmpty() || (line.inDate.isValid() && line.inDate > QDate(1899, 12, 30))
               || line.valiDay != 0;
    });
}

// A large move's rows written set-based: its lines go once into a table of
// the connection's own (#StockMoves, made on the first large move and
// emptied after each), and a few statements read and write every stock row
// through it. Each line has a goods no other line has, so each stock row
// takes one line's delta.
class LargeMove {
public:
    LargeMove(db::Connection& connection, const posting::StockMove& move, const QString& column, const QString& also)
        : connection_(connection), move_(move), column_(column), also_(also)
    {
        connection_.execute(QStringLiteral(
            "If Object_Id('tempdb..#StockMoves') Is Null Create Table #StockMoves (Seq int Not Null, "
            "GoodsNo varchar(20) Not Null, LotNo varchar(50) Null, InDate datetime Null, ValiDay int Null, "
            "Delta float Not Null, AlsoDelta float Null)"));
        store_.set(QStringLiteral("StoreNo"), move.storeNo);
    }
    ~LargeMove()
    {
        try {
            connection_.execute(QStringLiteral("Delete From #StockMoves"));
        } catch (const db::Error&) {
            // the transaction that failed takes the rows with it
        }
    }
    LargeMove(const LargeMove&) = delete;
    LargeMove& operator=(const LargeMove&) = delete;

    // The lines, each with its lot and in-date as the lot row keys them.
    void fill(const posting::Lines& lines)
    {
        if (!fillStored(lines))
            fillByLine(lines);
    }

    // The first line taking its store's or its lot's stock below zero, with
    // that stock (the store's first); only lines taking stock out are read.
    // Without lines (taken by fillStoredOnly) a line is named by its SerialNo.
    std::optional<posting::StockShortage> shortage(const posting::Lines* lines)
    {
        std::optional<posting::StockShortage> first;
        const auto goesNegative = [](double stock, double delta) { return stock + delta < -1e-9; };
        const auto lineOf = [&](const db::Row& row) {
            const int seq = row.toInt(0);
            if (!bySerialNo_ || !lines)
                return std::size_t(seq);
            return std::size_t(std::find_if(lines->begin(), lines->end(), [&](const posting::Line& l) { return l.serialNo == seq; })
                               - lines->begin());
        };
        db::forEachRow(connection_,
                       QStringLiteral("Select m.Seq,m.Delta,IsNull(s.%1,0),IsNull(d.%1,0) From #StockMoves m "
                                      "Left Join CKCurrStore s On s.GoodsNo=m.GoodsNo And s.StoreNo=:StoreNo "
                                      "Left Join CKCurrStoreDetail d On d.GoodsNo=m.GoodsNo And d.StoreNo=:StoreNo "
                                      "And d.LotNo=%2 And d.InDate=%3 "
                                      "Where m.Delta<0 And (IsNull(s.%1,0)+m.Delta<0 Or IsNull(d.%1,0)+m.Delta<0) "
                                      "Order By m.Seq")
                           .arg(column_, lot(), inDate()),
                       [&](const db::Row& row) {
                           if (first)
                               return;
                           const double delta = row.toDouble(1);
                           if (goesNegative(row.toDouble(2), delta))
                               first = posting::StockShortage{lineOf(row), row.toDouble(2)};
                           else if (goesNegative(row.toDouble(3), delta))
                               first = posting::StockShortage{lineOf(row), row.toDouble(3)};
                       },
                       &store_);
        return first;
    }

    // Every row moved: the rows there updated, then the missing ones made
    // (looked for only when an update missed a line); the lots of the goods
    // then hold their cost price, the rows moved as they are written, any
    // other after them. costs: the goods' new cost prices, written first.
    // With linesMayRepeat (lines taken unread), fewer store rows moved than
    // lines asks whether two lines name one goods: if so it stops there and
    // says so (false); what it wrote is then to be taken back.
    bool write(const std::vector<std::pair<QString, double>>& costs, std::size_t lineCount, bool linesMayRepeat = false)
    {
        const QString set = also_.isEmpty()
                                ? QStringLiteral("%1=IsNull(%1,0)+m.Delta").arg(column_)
                                : QStringLiteral("%1=IsNull(%1,0)+m.Delta,%2=IsNull(%2,0)+m.AlsoDelta").arg(column_, also_);
        const QString columns = also_.isEmpty() ? column_ : column_ + QLatin1Char(',') + also_;
        const QString values = also_.isEmpty() ? QStringLiteral("m.Delta") : QStringLiteral("m.Delta,m.AlsoDelta");
        std::int64_t inStore = 0, inLot = 0;
        db::Connection::Batch updates(connection_);
        writeCostPrices(updates, costs);
        updates.add(QStringLiteral("Update CKCurrStore Set %1 From #StockMoves m "
                                   "Where CKCurrStore.GoodsNo=m.GoodsNo And CKCurrStore.StoreNo=:StoreNo")
                        .arg(set),
                    &store_, &inStore);
        const QString costPrice = QStringLiteral("(Select IsNull(g.CostPrice,0) From JBGoods g Where g.GoodsNo=m.GoodsNo)");
        // (the goods joined once for all rows rather than looked up for each)
        updates.add(QStringLiteral("Update CKCurrStoreDetail Set %1,CostPrice=IsNull(g.CostPrice,0) From #StockMoves m "
                                   "Left Join JBGoods g On g.GoodsNo=m.GoodsNo "
                                   "Where CKCurrStoreDetail.GoodsNo=m.GoodsNo And CKCurrStoreDetail.StoreNo=:StoreNo "
                                   "And CKCurrStoreDetail.LotNo=%2 And CKCurrStoreDetail.InDate=%3")
                        .arg(set, lot(), inDate()),
                    &store_, &inLot);
        updates.run();
        if (linesMayRepeat && std::size_t(inStore) < lineCount && repeated())
            return false;
        db::Connection::Batch rest(connection_);
        if (std::size_t(inStore) < lineCount)
            rest.add(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,%1) Select m.GoodsNo,:StoreNo,%2 From #StockMoves m "
                                    "Where Not Exists (Select 1 From CKCurrStore s Where s.GoodsNo=m.GoodsNo And s.StoreNo=:StoreNo)")
                         .arg(columns, values),
                     &store_);
        if (std::size_t(inLot) < lineCount)
            rest.add(QStringLiteral("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,ValiDay,%1,CostPrice) "
                                    "Select m.GoodsNo,:StoreNo,%3,%4,%5,%2,%6 From #StockMoves m "
                                    "Where Not Exists (Select 1 From CKCurrStoreDetail d Where d.GoodsNo=m.GoodsNo "
                                    "And d.StoreNo=:StoreNo And d.LotNo=%3 And d.InDate=%4)")
                         .arg(columns, values, lot(), inDate(), bySerialNo_ ? QStringLiteral("0") : QStringLiteral("m.ValiDay"),
                              costPrice),
                     &store_);
        rest.run();
        // Each line moved a lot row of its own: a goods with more lot rows
        // than that has others to bring in line.
        double lotRows = 0;
        db::forEachRow(connection_,
                       QStringLiteral("Select Count(*) From #StockMoves m Join CKCurrStoreDetail d On d.GoodsNo=m.GoodsNo"),
                       [&](const db::Row& row) { lotRows = row.toDouble(0); });
        if (lotRows <= double(lineCount))
            return true;
        // Rows that hold the price already are left as they are.
        connection_.execute(
            QStringLiteral("Update CKCurrStoreDetail Set CostPrice=IsNull(g.CostPrice,0) From #StockMoves m, JBGoods g "
                           "Where CKCurrStoreDetail.GoodsNo=m.GoodsNo And g.GoodsNo=m.GoodsNo "
                           "And (CKCurrStoreDetail.CostPrice Is Null Or CKCurrStoreDetail.CostPrice<>IsNull(g.CostPrice,0))"));
        return true;
    }

    // Whether two of the lines name one goods (as the server compares them).
    bool repeated()
    {
        bool found = false;
        db::forEachRow(connection_, QStringLiteral("Select Top 1 GoodsNo From #StockMoves Group By GoodsNo Having Count(*)>1"),
                       [&](const db::Row&) { found = true; });
        return found;
    }

private:
    // Each line's lot and in-date, as the statements name them.
    QString lot() const { return bySerialNo_ ? QStringLiteral(":LotNo") : QStringLiteral("m.LotNo"); }
    QString inDate() const { return bySerialNo_ ? QStringLiteral(":InDate") : QStringLiteral("m.InDate"); }

    // Lines of no lot, in-date or shelf life taken from the rows they were
    // read from, in one statement, numbered by their SerialNo; false (none
    // taken) where the lines are not all such or the rows are not the lines.
    bool fillStored(const posting::Lines& lines)
    {
        if (!move_.stored || !withoutLots(lines))
            return false;
        bySerialNo_ = insertStored() == std::int64_t(lines.size());
        if (!bySerialNo_) {
            connection_.execute(QStringLiteral("Delete From #StockMoves"));
            return false;
        }
        return true;
    }

public:
    // The stored lines taken without reading them, where their rows hold no
    // lot, in-date or shelf life: their number, or none. Whether two name the
    // same goods is not known yet (see repeated()).
    std::optional<std::int64_t> fillStoredOnly()
    {
        const posting::StoredLines& stored = *move_.stored;
        const auto columns = db::query(connection_, QStringLiteral("Select * From %1 Where 1=2").arg(stored.table));
        if (!columns)
            return std::nullopt;
        for (const char* lotColumn : {"LotNo", "InDate", "ValiDay"})
            if (columns->column(QString::fromLatin1(lotColumn)) >= 0)
                return std::nullopt;
        const std::int64_t taken = insertStored();
        if (taken < SetBasedLines)
            return std::nullopt;   // the rows go with the move
        bySerialNo_ = true;
        return taken;
    }

private:
    // The stored lines into the table, numbered by their SerialNo, each of
    // the goods' row of no lot: how many.
    std::int64_t insertStored()
    {
        const posting::StoredLines& stored = *move_.stored;
        Parameters params;
        params.set(QStringLiteral("OrderNo"), stored.orderNo);
        params.set(QStringLiteral("Sign"), Value(move_.inOutFlag == 1 ? -1.0 : 1.0));
        params.set(QStringLiteral("AlsoSign"), Value(move_.alsoInOutFlag == 1 ? -1.0 : 1.0));
        const std::int64_t taken = connection_.execute(
            QStringLiteral("Insert Into #StockMoves(Seq,GoodsNo,Delta%1) Select SerialNo,GoodsNo,:Sign*IsNull(Quantity,0)%2 "
                           "From %3 Where OrderNo=:OrderNo%4")
                .arg(also_.isEmpty() ? QString() : QStringLiteral(",AlsoDelta"),
                     also_.isEmpty() ? QString() : QStringLiteral(",:AlsoSign*IsNull(Quantity,0)"), stored.table,
                     stored.where.isEmpty() ? QString() : QStringLiteral(" And (%1)").arg(stored.where)),
            &params);
        // Every line's lot row is the goods' row of no lot.
        store_.set(QStringLiteral("LotNo"), kDefaultLot);
        store_.set(QStringLiteral("InDate"), Value(lotInDate(QDate(1999, 1, 1))));
        return taken;
    }

    void fillByLine(const posting::Lines& lines)
    {
        db::Connection::Batch rows(connection_);
        Parameters params;
        std::size_t next = 0;
        std::pair<QDate, Value> lastDate;
        rows.addEach(QStringLiteral("Insert Into #StockMoves(Seq,GoodsNo,LotNo,InDate,ValiDay,Delta,AlsoDelta) "
                                    "Values(:Seq,:GoodsNo,:LotNo,:InDate,:ValiDay,:Delta,:AlsoDelta)"),
                     params, [&] {
                         if (next == lines.size())
                             return false;
                         const posting::Line& line = lines[next];
                         const QDate date =
                             line.inDate.isValid() && line.inDate > QDate(1899, 12, 30) ? line.inDate : QDate(1999, 1, 1);
                         if (date != lastDate.first || lastDate.second.isNull())
                             lastDate = {date, Value(lotInDate(date))};
                         params.set(QStringLiteral("Seq"), Value(int(next)));
                         params.set(QStringLiteral("GoodsNo"), line.goodsNo);
                         params.set(QStringLiteral("LotNo"), line.lotNo.trimmed().isEmpty() ? kDefaultLot : line.lotNo.trimmed());
                         params.set(QStringLiteral("InDate"), lastDate.second);
                         params.set(QStringLiteral("ValiDay"), Value(line.valiDay));
                         params.set(QStringLiteral("Delta"), Value(move_.inOutFlag == 1 ? -line.quantity : line.quantity));
                         params.set(QStringLiteral("AlsoDelta"),
                                    Value(move_.alsoInOutFlag == 1 ? -line.quantity : line.quantity));
                         ++next;
                         return true;
                     });
        rows.run();
    }


private:
    db::Connection& connection_;
    const posting::StockMove& move_;
    QString column_, also_;
    Parameters store_;
    // The lines numbered by their SerialNo, not their place, all of the
    // goods' row of no lot (:LotNo, :InDate in store_).
    bool bySerialNo_ = false;
};

} // namespace

namespace {

// The goods of a move's lines: each line's goods by the key the server
// compares it by, and each goods once, named as its first line names it.
struct GoodsOfLines {
    std::vector<QString> keys;   // by line
    QStringList goods;
    bool repeated = false;       // a goods on two lines
};

GoodsOfLines goodsOf(const posting::Lines& lines)
{
    GoodsOfLines of;
    of.keys.reserve(lines.size());
    QSet<QString> seen;
    for (const posting::Line& line : lines) {
        of.keys.push_back(db::collatedKey(line.goodsNo));
        if (seen.contains(of.keys.back())) {
            of.repeated = true;
            continue;
        }
        seen.insert(of.keys.back());
        of.goods << line.goodsNo;
    }
    return of;
}

// What a move does to the goods' cost prices.
struct CostMove {
    QHash<QString, double> read;                        // the prices read, by goods
    std::vector<std::pair<QString, double>> moved;      // the new prices, in the lines' order
    QStringList movedGoods;
};

// The cost price each line leaves, as P_UpdateCostPrice computes it over the
// stock of every store before the line moves it.
CostMove movedCosts(db::Connection& connection, const posting::Lines& lines, const posting::StockMove& move,
                    const GoodsOfLines& of)
{
    CostMove cost;
    if (move.costPrices.empty())
        return cost;
    struct Cost {
        double price = 0;
        double stock = 0;
    };
    QHash<QString, Cost> costs;   // by goods
    const auto each = [&](const db::Row& row) {
        const QString key = db::collatedKey(row.toString(0));
        costs[key] = {row.toDouble(1), row.toDouble(2)};
        cost.read.insert(key, row.toDouble(1));
    };
    const QString columns = QStringLiteral("JBGoods.GoodsNo,IsNull(JBGoods.CostPrice,0),(Select IsNull(Sum(s.Quantity),0) "
                                           "From CKCurrStore s Where s.GoodsNo=JBGoods.GoodsNo)");
    if (move.stored && of.goods.size() > 1) {
        // The goods of stored lines (each goods on one line) found from the
        // lines' rows, in one read.
        const posting::StoredLines& stored = *move.stored;
        Parameters params;
        params.set(QStringLiteral("LinesOrderNo"), stored.orderNo);
        db::forEachRow(connection,
                       QStringLiteral("Select %1 From (Select GoodsNo As LineGoodsNo From %2 Where OrderNo=:LinesOrderNo%3) l "
                                      "Join JBGoods On JBGoods.GoodsNo=l.LineGoodsNo")
                           .arg(columns, stored.table,
                                stored.where.isEmpty() ? QString() : QStringLiteral(" And (%1)").arg(stored.where)),
                       each, &params);
    } else {
        forGoods(connection, QStringLiteral("Select %1 From JBGoods Where %2").arg(columns, QStringLiteral("%1")), {}, of.goods,
                 each);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto found = costs.constFind(of.keys[i]);
        if (found == costs.cend())
            continue;
        if (const auto price = posting::movedCostPrice(found->stock, found->price, move.inOutFlag == posting::Receipt,
                                                       lines[i].quantity, move.costPrices[i])) {
            cost.moved.emplace_back(lines[i].goodsNo, *price);
            cost.movedGoods << lines[i].goodsNo;
        }
    }
    return cost;
}

// The columns a move books: the first by its place in kColumns, the second
// by name (empty: none); none where the two are the same.
struct MovedColumns {
    std::size_t column = 0;
    QString also;
    const QString& name() const { return kColumns[qsizetype(column)]; }
};

std::optional<MovedColumns> movedColumns(const posting::StockMove& move)
{
    MovedColumns columns;
    // The column is one of the stock book's names, never the caller's text.
    columns.column = static_cast<std::size_t>(kColumns.indexOf(posting::checkedName(
        QStringLiteral("column name"), move.column.trimmed().isEmpty() ? kColumns.first() : move.column.trimmed(),
        kColumns)));
    if (!move.alsoColumn.isEmpty()) {
        columns.also = posting::checkedName(QStringLiteral("column name"), move.alsoColumn.trimmed(), kColumns);
        if (columns.also == columns.name())
            return std::nullopt;
    }
    return columns;
}

// On the embedded server stored lines of no lot go set-based sooner: they
// are taken into the table straight from their rows (on a PostgreSQL server
// the table's statements cost more round trips than the rows' own).
bool goesSetBased(db::Connection& connection, const posting::Lines& lines, const posting::StockMove& move,
                  const GoodsOfLines& of)
{
    const bool large = qsizetype(lines.size()) >= SetBasedLines
                       || (move.stored && !connection.onPostgres() && qsizetype(lines.size()) >= StoredSetBasedLines
                           && withoutLots(lines));
    return move.lots && !of.repeated && large;
}

// A stock row as read before the move, and as the lines planned so far leave it.
struct Stock {
    double quantity = 0;
    bool stored = false;
    bool moved = false;
};

// A lot row of a goods of the move that the move does not write, with its
// goods (as the server compares it) and cost price.
struct OtherLot {
    QString goods;
    std::optional<double> costPrice;
};

// The rows a move that refuses a shortage reads first.
struct StockRows {
    QHash<QString, Stock> stores;   // by goods
    QHash<QString, Stock> lots;     // by goods, lot and in-date
    // The lot rows read in the store, by their keys; the goods' lot rows in
    // other stores.
    std::vector<std::pair<QString, OtherLot>> inStore;
    std::vector<OtherLot> elsewhere;
};

// The goods' store rows and, where lots move too, their lot rows in every
// store with their cost prices and the goods' own (into cost.read, unless
// read with the cost prices moved), in one read.
StockRows readStockRows(db::Connection& connection, const posting::StockMove& move, const MovedColumns& columns,
                        const GoodsOfLines& of, CostMove& cost)
{
    StockRows rows;
    Parameters store;
    store.set(QStringLiteral("StoreNo"), move.storeNo);
    std::vector<GoodsRows> parts = {
        {QStringLiteral("0,GoodsNo,'',Null,IsNull(%1,0),StoreNo,Null").arg(columns.name()), QStringLiteral("CKCurrStore"),
         QStringLiteral("StoreNo=:StoreNo")}};
    if (move.lots)
        parts.push_back({QStringLiteral("1,GoodsNo,LotNo,InDate,IsNull(%1,0),StoreNo,CostPrice").arg(columns.name()),
                         QStringLiteral("CKCurrStoreDetail")});
    if (move.lots && move.costPrices.empty())
        parts.push_back({QStringLiteral("2,GoodsNo,'',Null,IsNull(CostPrice,0),'',Null"), QStringLiteral("JBGoods")});
    const QStringView storeNo = db::withoutTrailingBlanks(move.storeNo);
    forGoodsOf(connection, parts, store, of.goods, move.stored, [&](const db::Row& row) {
        const int kind = row.toInt(0);
        const QString goodsNo = row.toString(1);
        if (kind == 0) {
            rows.stores[db::collatedKey(goodsNo)] = {row.toDouble(4), true};
            return;
        }
        if (kind == 2) {
            cost.read.insert(db::collatedKey(goodsNo), row.toDouble(4));
            return;
        }
        OtherLot lot{db::collatedKey(goodsNo), row.value(6).isNull() ? std::nullopt : std::optional<double>(row.toDouble(6))};
        if (!db::sameName(db::withoutTrailingBlanks(row.toString(5)), storeNo)) {
            rows.elsewhere.push_back(std::move(lot));
            return;
        }
        rows.inStore.emplace_back(lotKey(goodsNo, row.toString(2), row.value(3).toString()), std::move(lot));
        rows.lots[rows.inStore.back().first] = {row.toDouble(4), true};
    });
    return rows;
}

// What a line moves: its deltas and the lot row it books.
struct Write {
    const posting::Line* line;
    QString lot;
    Value inDate;   // null: no lot row
    double delta = 0;
    double alsoDelta = 0;
};

// The writes of a move, in the lines' order.
struct PlannedWrites {
    // Where the rows were read: a row missing is made by its first line, the
    // others update it.
    std::vector<Write> storeInserts, storeUpdates, lotInserts, lotUpdates;
    // Where they were not (no shortage to refuse): each line updates its rows
    // and makes the ones the update does not find.
    std::vector<Write> unread;
};

// Each line's write; with rows read, the first line that would take a row
// below zero stops everything before a row is written (shortage set, false).
bool planWrites(const posting::Lines& lines, const posting::StockMove& move, const GoodsOfLines& of,
                StockRows* rows, PlannedWrites& writes, std::optional<posting::StockShortage>& shortage)
{
    std::pair<QDate, Value> lastDate;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const posting::Line& line = lines[i];
        Write write{&line, {}, {}, move.inOutFlag == 1 ? -line.quantity : line.quantity,
                    move.alsoInOutFlag == 1 ? -line.quantity : line.quantity};
        const auto goesNegative = [&](const Stock& s) { return write.delta < 0 && s.quantity + write.delta < -1e-9; };
        if (move.lots) {
            write.lot = line.lotNo.trimmed().isEmpty() ? kDefaultLot : line.lotNo.trimmed();
            const QDate date = line.inDate.isValid() && line.inDate > QDate(1899, 12, 30) ? line.inDate : QDate(1999, 1, 1);
            if (date != lastDate.first || lastDate.second.isNull())
                lastDate = {date, Value(lotInDate(date))};   // the lines mostly share their lot's day
            write.inDate = lastDate.second;
        }
        if (!rows) {
            writes.unread.push_back(write);
            continue;
        }
        Stock& inStore = rows->stores[of.keys[i]];
        Stock* inLot = move.lots ? &rows->lots[lotKey(line.goodsNo, write.lot, write.inDate.toString())] : nullptr;
        if (goesNegative(inStore) || (inLot && goesNegative(*inLot))) {
            shortage = posting::StockShortage{i, goesNegative(inStore) ? inStore.quantity : inLot->quantity};
            return false;
        }
        inStore.quantity += write.delta;
        (inStore.stored ? writes.storeUpdates : writes.storeInserts).push_back(write);
        inStore.stored = true;
        if (inLot) {
            inLot->quantity += write.delta;
            (inLot->stored ? writes.lotUpdates : writes.lotInserts).push_back(write);
            inLot->stored = true;
            inLot->moved = true;
        }
    }
    if (rows)
        for (auto& [key, lot] : rows->inStore)
            if (!rows->lots[key].moved)
                rows->elsewhere.push_back(std::move(lot));
    return true;
}

// The rows' statements and parameters of one move.
class MoveWriter {
public:
    // With lotCosts (by goods, as the move leaves them) the lot rows moved
    // take the goods' cost price as they are written.
    MoveWriter(const posting::StockMove& move, const MovedColumns& columns,
               std::optional<QHash<QString, double>> lotCosts)
        : move_(move), also_(columns.also),
          inStore_(also_.isEmpty() ? storeRow().statements[columns.column] : storeRow().of(columns.name(), also_)),
          inLot_(lotCosts || !also_.isEmpty() ? lotRow().of(columns.name(), also_, lotCosts.has_value())
                                              : lotRow().statements[columns.column]),
          lotCosts_(std::move(lotCosts))
    {
    }

    const StockRow::Statements& inStore() const { return inStore_; }
    const StockRow::Statements& inLot() const { return inLot_; }

    void bind(Parameters& params, const Write& write) const
    {
        params.set(QStringLiteral("GoodsNo"), write.line->goodsNo);
        params.set(QStringLiteral("StoreNo"), move_.storeNo);
        params.set(QStringLiteral("Delta"), Value(write.delta));
        if (!also_.isEmpty())
            params.set(QStringLiteral("AlsoDelta"), Value(write.alsoDelta));
        if (write.inDate.isNull())
            return;
        params.set(QStringLiteral("LotNo"), write.lot);
        params.set(QStringLiteral("InDate"), write.inDate);
        params.set(QStringLiteral("ValiDay"), Value(write.line->valiDay));
    }
    void bindLot(Parameters& params, const Write& write) const
    {
        bind(params, write);
        if (lotCosts_)
            params.set(QStringLiteral("CostPrice"), Value(lotCosts_->value(db::collatedKey(write.line->goodsNo))));
    }

private:
    const posting::StockMove& move_;
    QString also_;
    StockRow::Statements inStore_, inLot_;
    std::optional<QHash<QString, double>> lotCosts_;
};

QString storeRowOf(const Write& write)
{
    return db::collatedKey(write.line->goodsNo);
}

QString lotRowOf(const Write& write)
{
    return lotKey(write.line->goodsNo, write.lot, write.inDate.toString());
}

// No two writes update the same row (rowOf names it): their updates go as one.
template <class RowOf>
bool rowsApart(const std::vector<Write>& updates, RowOf rowOf)
{
    QSet<QString> rows;
    for (const Write& write : updates)
        rows.insert(rowOf(write));
    return rows.size() == qsizetype(updates.size());
}

// The writes planned from the rows read, each statement once for all its
// lines, a row's insert before its updates. None reads what another wrote.
void writePlanned(db::Connection::Batch& writes, const MoveWriter& writer, const PlannedWrites& planned)
{
    const auto bind = [&](Parameters& params, const Write& write) { writer.bind(params, write); };
    const auto bindLot = [&](Parameters& params, const Write& write) { writer.bindLot(params, write); };
    executeFor(writes, writer.inStore().insert, planned.storeInserts, bind);
    executeFor(writes, writer.inStore().update, planned.storeUpdates, bind, rowsApart(planned.storeUpdates, storeRowOf));
    executeFor(writes, writer.inLot().insert, planned.lotInserts, bindLot);
    executeFor(writes, writer.inLot().update, planned.lotUpdates, bindLot, rowsApart(planned.lotUpdates, lotRowOf));
}

// The writes of rows not read: each line's rows updated, those of every line
// together, then made where the update found none; line by line where two
// lines share a row.
void writeUnread(db::Connection& connection, const MoveWriter& writer, const std::vector<Write>& unread, bool lots)
{
    Parameters params;
    if (!rowsApart(unread, storeRowOf) || (lots && !rowsApart(unread, lotRowOf))) {
        for (const Write& write : unread) {
            writer.bind(params, write);
            if (connection.execute(writer.inStore().update, &params) == 0)
                connection.execute(writer.inStore().insert, &params);
            if (lots && connection.execute(writer.inLot().update, &params) == 0)
                connection.execute(writer.inLot().insert, &params);
        }
        return;
    }
    std::vector<std::int64_t> inStoreFound(unread.size(), 0), inLotFound(unread.size(), 0);
    db::Connection::Batch updates(connection);
    for (std::size_t i = 0; i < unread.size(); ++i) {
        writer.bind(params, unread[i]);
        updates.addApart(writer.inStore().update, &params, &inStoreFound[i]);
    }
    for (std::size_t i = 0; i < unread.size() && lots; ++i) {
        writer.bind(params, unread[i]);
        updates.addApart(writer.inLot().update, &params, &inLotFound[i]);
    }
    updates.run();
    db::Connection::Batch inserts(connection);
    for (std::size_t i = 0; i < unread.size(); ++i) {
        const bool inLotMissing = lots && inLotFound[i] == 0;
        if (inStoreFound[i] != 0 && !inLotMissing)
            continue;
        writer.bind(params, unread[i]);
        if (inStoreFound[i] == 0)
            inserts.add(writer.inStore().insert, &params);
        if (inLotMissing)
            inserts.add(writer.inLot().insert, &params);
    }
    inserts.runLater();
}

// The goods whose lot rows read do not all hold its cost price as the move
// leaves it (every goods where the moved rows did not take it).
QStringList lotsBehind(const GoodsOfLines& of, const std::vector<OtherLot>& otherLots,
                       const QHash<QString, double>& costPrices, bool costed)
{
    QSet<QString> behind;   // goods with a lot row not holding its cost price
    for (const OtherLot& lot : otherLots)
        if (!lot.costPrice || *lot.costPrice != costPrices.value(lot.goods))
            behind.insert(lot.goods);
    QStringList others;
    for (const QString& goodsNo : of.goods)
        if (!costed || behind.contains(db::collatedKey(goodsNo)))
            others << goodsNo;
    return others;
}

} // namespace

bool moveStock(db::Connection& connection, const posting::Lines& lines, const posting::StockMove& move,
               std::optional<posting::StockShortage>& shortage)
{
    shortage.reset();
    const GoodsOfLines of = goodsOf(lines);
    if (!move.costPrices.empty() && of.repeated)
        return false;   // the second line's cost price would start from the first's
    CostMove cost = movedCosts(connection, lines, move, of);

    const bool inStore = !move.storeNo.isEmpty();
    MovedColumns columns;
    if (inStore) {
        const std::optional<MovedColumns> moved = movedColumns(move);
        if (!moved)
            return false;
        columns = *moved;
        if (goesSetBased(connection, lines, move, of)) {
            LargeMove large(connection, move, columns.name(), columns.also);
            large.fill(lines);
            // Lines that all bring stock in take no row below zero.
            const bool takesOut = std::any_of(lines.begin(), lines.end(), [&](const posting::Line& line) {
                return (move.inOutFlag == 1 ? -line.quantity : line.quantity) < 0;
            });
            if (move.refuseNegative && takesOut && (shortage = large.shortage(&lines)))
                return true;
            large.write(cost.moved, lines.size());
            return true;
        }
    }
    std::optional<StockRows> rows;
    if (inStore && move.refuseNegative)
        rows = readStockRows(connection, move, columns, of, cost);
    PlannedWrites planned;
    if (inStore && !planWrites(lines, move, of, rows ? &*rows : nullptr, planned, shortage))
        return true;

    // Where the rows were read and every goods' cost price is known, the lot
    // rows moved take it as they are written; the goods' other lot rows that
    // do not hold it follow it after them. Otherwise every lot row of the
    // goods follows it.
    const bool lotsRead = inStore && move.lots && move.refuseNegative;
    QHash<QString, double> costPrices = cost.read;   // by goods, as the move leaves them
    for (const auto& [goodsNo, price] : cost.moved)
        costPrices[db::collatedKey(goodsNo)] = price;
    bool costed = lotsRead;
    for (const QString& key : of.keys)
        costed = costed && costPrices.contains(key);
    const MoveWriter writer(move, columns, costed ? std::optional(costPrices) : std::nullopt);

    // What the rows read decided goes out together, in a transaction with
    // what the posting asks next.
    db::Connection::Batch writes(connection);
    writeCostPrices(writes, cost.moved);
    writePlanned(writes, writer, planned);
    if (lotsRead)
        keepLotCostPrices(writes, lotsBehind(of, rows->elsewhere, costPrices, costed));
    writes.runLater();
    writeUnread(connection, writer, planned.unread, move.lots);

    // The lots of every goods whose cost price or lot stock moved hold its
    // cost price.
    if (!lotsRead) {
        db::Connection::Batch kept(connection);
        keepLotCostPrices(kept, inStore && move.lots ? of.goods : cost.movedGoods);
        kept.runLater();
    }
    return true;
}

bool moveStoredStock(db::Connection& connection, const posting::StockMove& move,
                     std::optional<posting::StockShortage>& shortage)
{
    shortage.reset();
    if (!move.stored || move.storeNo.isEmpty() || !move.lots || !move.costPrices.empty() || !move.alsoColumn.isEmpty())
        return false;
    const QString column = posting::checkedName(
        QStringLiteral("column name"), move.column.trimmed().isEmpty() ? kColumns.first() : move.column.trimmed(), kColumns);
    LargeMove large(connection, move, column, QString());
    const std::optional<std::int64_t> lines = large.fillStoredOnly();
    if (!lines)
        return false;
    // Lines that share a goods go with the move (one by one), which tells a
    // shortage by the stock the lines before leave. Looking for them sorts
    // every line: it is done only where their writes, or a shortage, may
    // show them. Outside a transaction nothing written can be taken back,
    // and it is done first.
    const bool canTakeBack = connection.inTransaction();
    if (!canTakeBack && large.repeated())
        return false;
    if (move.refuseNegative && (shortage = large.shortage(nullptr))) {
        if (canTakeBack && large.repeated()) {
            shortage.reset();
            return false;
        }
        return true;
    }
    if (!canTakeBack) {
        large.write({}, std::size_t(*lines));
        return true;
    }
    static constexpr char kMark[] = "korvex_stored_move";
    connection.savepoint(db::Connection::SavepointAction::Set, kMark);
    if (!large.write({}, std::size_t(*lines), true)) {
        connection.savepoint(db::Connection::SavepointAction::RollBack, kMark);
        return false;
    }
    connection.savepoint(db::Connection::SavepointAction::Release, kMark);
    return true;
}

QDateTime lotInDate(const QDate& date)
{
    thread_local std::pair<QDate, QDateTime> last;
    if (last.first != date || !last.second.isValid())
        last = {date, QDateTime(date, QTime(0, 0))};
    return last.second;
}

void registerInOutCurrStock()
{
    const db::ProcedureParameter out[] = {{QStringLiteral("ReturnMsg"), true, std::nullopt},
                                          {QStringLiteral("ReturnQty"), true, std::nullopt}};
    std::vector<db::ProcedureParameter> head = {{QStringLiteral("GoodsNo")},
                                                {QStringLiteral("StoreNo")},
                                                {QStringLiteral("Quantity")},
                                                {QStringLiteral("NegInFlag"), false, Value(0)},
                                                {QStringLiteral("InOutFlag"), false, Value(0)},
                                                {QStringLiteral("QTYFieldName"), false, Value(QStringLiteral("Quantity"))}};
    auto store = head;
    store.insert(store.end(), std::begin(out), std::end(out));
    db::ProcedureRegistry::add(QStringLiteral("P_InOutCurrStock"), store, inOutCurrStock, db::ProcedureWrites::AtMostOne);

    auto lot = head;
    lot.push_back({QStringLiteral("LotNo"), false, Value(QString())});
    lot.push_back({QStringLiteral("InDate"), false, Value()});
    lot.push_back({QStringLiteral("ValiDay"), false, Value(0)});
    lot.insert(lot.end(), std::begin(out), std::end(out));
    db::ProcedureRegistry::add(QStringLiteral("P_InOutCurrStockDetail"), lot, inOutCurrStockDetail,
                               db::ProcedureWrites::AtMostOne);
}

} // namespace stock
