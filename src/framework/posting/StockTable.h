#pragma once
// What each stock document moves, declared once by the module that owns its
// tables: a table of stock lines (stock.table beside the module, named by
// "stock:" of its manifest), one row per kind of line a document moves. The
// program registers the rows (registerStockTable, StockKinds.h) and derives
// from them the cost recalculation's replay and MRP's netting of open
// documents; the account builder reads the same text to make the stock
// in/out view V_CKInOutLine and to check every column it names. So this
// reader and the statements it makes need nothing but QtCore and stay in
// this header.
//
//   # comment
//   | Document | Lines | Store | Lot | Direction | Kind | Type | Receipt price | Issue price | Red copy | MRP | Reserves | Value | Total |
//   |---|---|---|---|---|---|---|---|---|---|---|---|---|---|
//   | `CKJHCheck` | `CKJHCheckDetail` | `StoreNo` | `LotNo` | in, out when `h.InOutTypeNo=2` | purchase | "进货收货", "进货退货" | `Price` | `Price` | yes | "未审核采购入库" under `ChkJHCheck` | `WillInQty` where `IsNull(d.RelatedOrderNo,'')='' And h.InOutTypeNo In (1,2)` | price | `CKAmount` |
//
// Document: the header table (h in conditions). Lines: the line table (d),
//   or "header" when the header row itself is the line (its goods, quantity
//   and amount; line number 0).
// Store: the header's store column. Lot: the lines' lot column, or none.
// Direction: in; out; "in, out when <condition>"; "out, in when
//   <condition>" (T-SQL over the header h: a document goes one way); or
//   "by sign": the quantity is
//   signed, a line below nothing goes out, a line of nothing moves nothing.
// Kind: purchase (1 in the stock reports), sale (3), other (2 in, 4 out) or
//   transfer (2 in, 4 out, and no goods' total changes: the cost replay
//   leaves it out).
// Type: the text the stock reports show; two texts (in, then out) when the
//   direction depends on the line.
// Receipt price / Issue price: the line column whose price moves the goods'
//   cost when the line comes in / goes out, or "cost": it moves at the cost
//   the goods stands at.
// Red copy: yes when the document is taken back by a red copy (the replay
//   takes the reversed document and its copy each where its stock moved),
//   else no.
// MRP: none, or what the open (unaudited) documents bring to MRP's netting:
//   "<text>" under <switch> (one source, its role from the main direction,
//   the other direction counted negative) or "<in text>", "<out text>"
//   under <switch> (a source for each direction). The switch is the
//   SCMrpSys column that turns it on.
// Reserves: none, or the stock columns an unaudited document's lines
//   reserve in the row's store (Reservations.h): "<columns>" (a line going
//   the other way than the row's main direction counted negative) or
//   "<in columns>, <out columns>" (the lines coming in reserve the first,
//   those going out the second), columns (WillInQty, WillOutQty,
//   WillTakeQty, MoveInQty, MoveOutQty) joined by " + " reserved alike;
//   then "by lot" when the lot rows keep them too, and "where <condition>"
//   (T-SQL over h and d) for the lines that reserve at all, the others
//   reserving through the order they came from.
// Value: what each line is worth, the one rule the audit, the cost
//   recalculation and the stock check value it by (StockValue.h): "price"
//   (CKPrice = Price, CKAmount its amount without tax: a purchase
//   stock-in's), "own" (the CKPrice it brings, CKAmount Quantity × CKPrice
//   to the cent), "moment" (the goods' cost when its stock moved, CKAmount
//   Quantity × CKPrice), "lines" (the header's goods worth the document's
//   lines: an assembled product), "none" (a transfer's, which moves no
//   value), or the name of a rule its module registers
//   (posting::registerValueRule: the outsourcing receipt's); two, in then
//   out, for a line of either direction.
// Total: the header column that holds the sum of the lines' CKAmount, or
//   none.
//
// Backticks and double quotes around a value are dropped.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <utility>
#include <vector>

namespace posting {

// When a document's stock moved, as a text that sorts in the order stock
// moved: its StockMoved ("yyyy-MM-dd hh:mm:ss nnnnnn"), else (a document
// whose audit recorded none) the day of its audit, else its own date,
// "yyyy-MM-dd", which sorts before every moment of that day. `header` is
// the header table's alias.
inline QString stockMovedKey(const QString& header)
{
    return QStringLiteral("IsNull(%1.StockMoved,Convert(varchar(10),IsNull(%1.CheckDate,%1.OrderDate),120))").arg(header);
}

// Documents in the order their stock moved, as an Order By list: by
// stockMovedKey, then date and number (latestFirst: the other way round).
// The cost replay keeps the same order (and, among one day's documents
// without a moment, counts what came in before what went out).
inline QString stockMovedOrder(const QString& header, bool latestFirst = false)
{
    const QString way = latestFirst ? QStringLiteral(" Desc") : QString();
    return QStringLiteral("%1%2,%3.OrderDate%2,%3.OrderNo%2").arg(stockMovedKey(header), way, header);
}

struct StockLines {
    enum class Direction { In, Out, InUnless, OutUnless, BySign };
    enum class Kind { Purchase, Sale, Other, Transfer };
    // How a line is worth (the Value cell); Rule: the rule registered under valueRule.
    enum class Value { None, AtPrice, Own, AtMoment, OfLines, Rule };

    QString document;
    QString lines;             // empty: the header is the line
    QString store;
    QString lot;               // empty: none
    Direction direction = Direction::In;
    QString condition;         // InUnless: when it goes out; OutUnless: when it comes in
    Kind kind = Kind::Other;
    QString typeIn, typeOut;
    QString receiptPrice, issuePrice;   // empty: at cost
    bool redCopy = true;
    QString mrpIn, mrpOut;     // MRP's texts; both empty: none
    QString mrpSwitch;
    QStringList reserveIn, reserveOut;   // the columns open lines reserve; both empty: none
    bool reserveByLot = false;
    QString reserveWhere;      // the lines that reserve; empty: every line with goods
    Value valueIn = Value::None, valueOut = Value::None;
    QString valueRuleIn, valueRuleOut;   // Rule: the registered rule's name
    QString total;             // the header's column totalling the lines' CKAmount; empty: none
    int line = 0;              // in its table

    bool headerIsLine() const { return lines.isEmpty(); }
    bool changesGoodsTotal() const { return kind != Kind::Transfer; }
    bool inMrp() const { return !mrpIn.isEmpty() || !mrpOut.isEmpty(); }
    bool comesIn() const { return direction == Direction::In || direction == Direction::InUnless; }
    // Whether any of its lines comes in (in) or goes out.
    bool moves(bool in) const { return in ? direction != Direction::Out : direction != Direction::In; }
    // The line column whose price moves the goods' cost when a line comes in
    // (in) or goes out; empty: the goods' own cost.
    const QString& movingPrice(bool in) const { return in ? receiptPrice : issuePrice; }
    // How a line coming in (in) or going out is worth, and the rule's name.
    Value value(bool in) const { return in ? valueIn : valueOut; }
    const QString& valueRule(bool in) const { return in ? valueRuleIn : valueRuleOut; }
    // Whether a line coming in moves the goods' cost by its CKAmount (its
    // value is its document's lines or a rule of its kind): the price it
    // moves at is CKAmount / Quantity, not the CKPrice rounded from it.
    bool movesCostByAmount() const
    {
        return receiptPrice.compare(QLatin1String("CKPrice"), Qt::CaseInsensitive) == 0
            && (valueIn == Value::OfLines || valueIn == Value::Rule);
    }

    // The table the lines are read from, the header as h and the lines as d.
    QString from() const
    {
        return headerIsLine() ? document + QStringLiteral(" h")
                              : QStringLiteral("%1 d Join %2 h On h.OrderNo=d.OrderNo").arg(lines, document);
    }
    QString column(const QString& name) const { return (headerIsLine() ? QStringLiteral("h.") : QStringLiteral("d.")) + name; }
    QString serial() const { return headerIsLine() ? QStringLiteral("0") : QStringLiteral("d.SerialNo"); }

    // A T-SQL condition that holds when the line goes out.
    QString goesOut() const
    {
        switch (direction) {
        case Direction::In: return QStringLiteral("1=0");
        case Direction::Out: return QStringLiteral("1=1");
        case Direction::InUnless: return condition;
        case Direction::OutUnless: return QStringLiteral("Not (") + condition + QLatin1Char(')');
        case Direction::BySign: return column(QStringLiteral("Quantity")) + QStringLiteral("<0");
        }
        return {};
    }
    // `whenOut` when the line goes out, else `whenIn`, as a T-SQL expression.
    QString either(const QString& whenOut, const QString& whenIn) const
    {
        switch (direction) {
        case Direction::In: return whenIn;
        case Direction::Out: return whenOut;
        case Direction::OutUnless: return QStringLiteral("Case When %1 Then %2 Else %3 End").arg(condition, whenIn, whenOut);
        default: return QStringLiteral("Case When %1 Then %2 Else %3 End").arg(goesOut(), whenOut, whenIn);
        }
    }
    static QString text(const QString& value) { return QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }
    int kindIn() const { return kind == Kind::Purchase ? 1 : kind == Kind::Sale ? 3 : 2; }
    int kindOut() const { return kind == Kind::Purchase ? 1 : kind == Kind::Sale ? 3 : 4; }
    // The quantity the line moves, as stored (a red copy's negative), and its cost amount.
    QString quantity() const
    {
        const QString q = column(QStringLiteral("Quantity"));
        return direction == Direction::BySign ? QStringLiteral("Abs(%1)").arg(q) : q;
    }
    QString amount() const
    {
        const QString a = column(QStringLiteral("CKAmount"));
        return direction == Direction::BySign ? QStringLiteral("Abs(IsNull(%1,0))").arg(a) : a;
    }
    // The stock value of a line worth its price (Value "price": a purchase
    // stock-in's): its amount without tax (BuyAmount, where the
    // line table keeps one: `buyAmount`), what the supplier is owed for it;
    // a line that holds none (empty, or nothing against a price) Quantity ×
    // Price to the cent.
    QString amountAtPrice(bool buyAmount) const
    {
        const QString atPrice = QStringLiteral("Round(IsNull(%1,0)*IsNull(%2,0),2)")
                                    .arg(column(QStringLiteral("Quantity")), column(QStringLiteral("Price")));
        if (!buyAmount)
            return atPrice;
        const QString typed = column(QStringLiteral("BuyAmount"));
        return QStringLiteral("Case When IsNull(%1,0)<>0 Or %2=0 Then IsNull(%1,0) Else %2 End").arg(typed, atPrice);
    }
    // What a stock document of the kind must hold for its lines to move.
    QString moving() const
    {
        return direction == Direction::BySign ? QStringLiteral(" And IsNull(%1,0)<>0").arg(column(QStringLiteral("Quantity")))
                                              : QString();
    }

    // Its branch of the stock in/out view: OrderNo, SerialNo, OrderDate,
    // Type, Kind, StoreNo, GoodsNo, DepartmentName, EmployeeName, InQty,
    // InAmount, OutQty, OutAmount of every audited line.
    QString inOutLines() const
    {
        const QString zero = QStringLiteral("0");
        return QStringLiteral("Select h.OrderNo, %1 As SerialNo, h.OrderDate, %2 As Type, %3 As Kind, h.%4 As StoreNo, %5 As GoodsNo, "
                              "h.DepartmentName, h.EmployeeName,\n       %6 As InQty, %7 As InAmount, %8 As OutQty, %9 As OutAmount\n"
                              "From %10\nWhere IsNull(h.CheckFlag,0)=1%11")
            .arg(serial(), either(text(typeOut), text(typeIn)),
                 either(QString::number(kindOut()), QString::number(kindIn())), store, column(QStringLiteral("GoodsNo")),
                 either(zero, quantity()), either(zero, amount()), either(quantity(), zero), either(amount(), zero), from(),
                 moving());
    }

    // Its lines as the cost replay reads them: `source`, OrderNo, GoodsNo,
    // SerialNo, the quantity (negative going out), the price it moves the
    // cost at (Null: at the goods' cost), OrderDate, when the stock moved
    // (stockMovedKey), the CKPrice the line holds and 1 for a red copy's
    // line. A reversed document and its red copy are both read: each moved
    // the stock where it stands.
    QString replayLines(int source) const
    {
        const QString q = QStringLiteral("IsNull(%1,0)").arg(column(QStringLiteral("Quantity")));
        // Typed, as a union takes a column's type from its first select.
        const QString none = QStringLiteral("Cast(Null As numeric(18,4))");
        const QString amount = QStringLiteral("IsNull(%1,0)").arg(column(QStringLiteral("CKAmount")));
        const QString in = receiptPrice.isEmpty() ? none
                         : movesCostByAmount()
                             ? QStringLiteral("Case When %1=0 Then IsNull(%2,0) Else %3*1.0/%1 End").arg(q, column(receiptPrice), amount)
                             : QStringLiteral("IsNull(%1,0)").arg(column(receiptPrice));
        const QString out = issuePrice.isEmpty() ? none : QStringLiteral("IsNull(%1,0)").arg(column(issuePrice));
        return QStringLiteral("Select %1,h.OrderNo,%2,%3,%4,%5,h.OrderDate,%7,IsNull(%8,0),%9 From %6 Where h.CheckFlag=1")
            .arg(QString::number(source), column(QStringLiteral("GoodsNo")), serial(),
                 direction == Direction::BySign ? q : either(QLatin1Char('-') + q, q), in == out ? in : either(out, in), from(),
                 stockMovedKey(QStringLiteral("h")), column(QStringLiteral("CKPrice")),
                 redCopy ? QStringLiteral("IsNull(h.RedFlag,0)") : QStringLiteral("0"));
    }

    // The open lines MRP nets: GoodsNo, DueDate, Qty, OrderNo of the
    // unaudited documents. `out` names the source of the lines going out
    // when the kind has two; else one source, the other direction negative.
    QString openLines(bool twoSources, bool out) const
    {
        const QString q = QStringLiteral("IsNull(%1,0)").arg(column(QStringLiteral("Quantity")));
        QString where = QStringLiteral("IsNull(h.CheckFlag,0)=0");
        QString qty = q;
        if (twoSources) {
            if (direction != Direction::In && direction != Direction::Out)
                where += QStringLiteral(" And %1=%2").arg(either(QStringLiteral("1"), QStringLiteral("0")), out ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (direction != Direction::In && direction != Direction::Out) {
            qty = comesIn() ? either(QLatin1Char('-') + q, q) : either(q, QLatin1Char('-') + q);
        }
        return QStringLiteral("Select %1 As GoodsNo, h.OrderDate As DueDate, %2 As Qty, h.OrderNo From %3 Where %4")
            .arg(column(QStringLiteral("GoodsNo")), qty, from(), where);
    }
};

struct StockTableError : std::runtime_error {
    StockTableError(int line, QString message)
        : std::runtime_error(message.toStdString()), line(line), message(std::move(message)) {}
    int line;
    QString message;
};

namespace stocktable {

inline QString bare(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && ((value.startsWith(QLatin1Char('`')) && value.endsWith(QLatin1Char('`')))
                              || (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))))
        value = value.mid(1, value.size() - 2);
    return value;
}

// "text" or "text", "text": the texts in double quotes.
inline QStringList texts(const QString& cell)
{
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    QStringList result;
    for (auto it = quoted.globalMatch(cell); it.hasNext();)
        result << it.next().captured(1);
    return result;
}

// The backticks around a condition are dropped wherever they stand.
inline QString condition(const QString& text)
{
    return QString(text).remove(QLatin1Char('`')).trimmed();
}

inline bool none(const QString& cell)
{
    const QString v = bare(cell);
    return v.isEmpty() || v == QLatin1String("none") || v == QStringLiteral("—");
}

} // namespace stocktable

// The Reserves cell of a row.
inline void readReserves(StockLines& s, QString cell, int line)
{
    using namespace stocktable;
    cell = cell.trimmed();
    if (const qsizetype where = cell.indexOf(QLatin1String(" where ")); where >= 0) {
        s.reserveWhere = condition(cell.mid(where + 7));
        cell = cell.left(where).trimmed();
    }
    if (cell.endsWith(QLatin1String(" by lot"))) {
        s.reserveByLot = true;
        cell.chop(7);
    }
    const QStringList groups = cell.split(QLatin1Char(','));
    const auto columns = [line](const QString& group) {
        static const QStringList reservations{QStringLiteral("WillInQty"), QStringLiteral("WillOutQty"),
                                              QStringLiteral("WillTakeQty"), QStringLiteral("MoveInQty"),
                                              QStringLiteral("MoveOutQty")};
        QStringList names;
        for (const QString& name : group.split(QLatin1Char('+'))) {
            const QString column = bare(name);
            if (!reservations.contains(column))
                throw StockTableError(line, QStringLiteral("'%1' is no reservation column (%2)")
                                                .arg(column, reservations.join(QStringLiteral(", "))));
            names << column;
        }
        return names;
    };
    const bool either = s.direction == StockLines::Direction::InUnless || s.direction == StockLines::Direction::OutUnless;
    if (groups.size() > 2 || (groups.size() == 2 && !either) || s.direction == StockLines::Direction::BySign)
        throw StockTableError(line, QStringLiteral("Reserves is none, \"columns\" or, for a line of either direction, "
                                                   "\"in columns, out columns\""));
    s.reserveIn = columns(groups.first());
    s.reserveOut = groups.size() == 2 ? columns(groups.last()) : QStringList();
    if (groups.size() == 1 && !s.comesIn())
        std::swap(s.reserveIn, s.reserveOut);
    if (s.reserveByLot && s.lot.isEmpty())
        throw StockTableError(line, QStringLiteral("a line without a lot column reserves by lot"));
}

// The Value cell of a row: one rule, or for a line of either direction
// two, in then out.
inline void readValue(StockLines& s, const QString& cell, int line)
{
    using namespace stocktable;
    using Value = StockLines::Value;
    const auto rule = [line](const QString& text, QString& name) {
        const QString v = bare(text);
        if (v.isEmpty())
            throw StockTableError(line, QStringLiteral("Value names a rule: price, own, moment, lines, none or a registered rule"));
        if (v == QLatin1String("none"))
            return Value::None;
        if (v == QLatin1String("price"))
            return Value::AtPrice;
        if (v == QLatin1String("own"))
            return Value::Own;
        if (v == QLatin1String("moment"))
            return Value::AtMoment;
        if (v == QLatin1String("lines"))
            return Value::OfLines;
        name = v;
        return Value::Rule;
    };
    const QStringList rules = cell.split(QLatin1Char(','));
    const bool either = s.direction != StockLines::Direction::In && s.direction != StockLines::Direction::Out;
    if (rules.size() > 2 || (rules.size() == 2 && !either))
        throw StockTableError(line, QStringLiteral("Value is one rule, or for a line of either direction two, in then out"));
    s.valueIn = rule(rules.first(), s.valueRuleIn);
    s.valueOut = rule(rules.last(), s.valueRuleOut);
    if ((s.valueIn == Value::OfLines || s.valueOut == Value::OfLines) && !s.headerIsLine())
        throw StockTableError(line, QStringLiteral("only a header that is a line is worth its document's lines"));
    if (s.valueIn == Value::AtPrice && s.receiptPrice.compare(QLatin1String("Price"), Qt::CaseInsensitive) != 0)
        throw StockTableError(line, QStringLiteral("a line worth its price comes in at its Price"));
}

// The rows of a stock table; a row it cannot read throws StockTableError.
inline std::vector<StockLines> readStockTable(const QString& text)
{
    using namespace stocktable;
    std::vector<StockLines> rows;
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool header = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (!line.startsWith(QLatin1Char('|')))
            throw StockTableError(i + 1, QStringLiteral("a stock table holds rows between | only"));
        if (!header) {   // the column titles, then the rule under them
            header = true;
            ++i;
            continue;
        }
        QStringList cells = line.mid(1, line.size() - (line.endsWith(QLatin1Char('|')) ? 2 : 1)).split(QLatin1Char('|'));
        if (cells.size() != 14)
            throw StockTableError(i + 1, QStringLiteral("a stock line has 14 cells, not %1").arg(cells.size()));
        StockLines s;
        s.line = i + 1;
        s.document = bare(cells[0]);
        s.lines = bare(cells[1]) == QLatin1String("header") ? QString() : bare(cells[1]);
        s.store = bare(cells[2]);
        s.lot = none(cells[3]) ? QString() : bare(cells[3]);
        const QString direction = cells[4].trimmed();
        if (direction == QLatin1String("in"))
            s.direction = StockLines::Direction::In;
        else if (direction == QLatin1String("out"))
            s.direction = StockLines::Direction::Out;
        else if (direction == QLatin1String("by sign"))
            s.direction = StockLines::Direction::BySign;
        else if (direction.startsWith(QLatin1String("in, out when ")))
            s.direction = StockLines::Direction::InUnless, s.condition = condition(direction.mid(13));
        else if (direction.startsWith(QLatin1String("out, in when ")))
            s.direction = StockLines::Direction::OutUnless, s.condition = condition(direction.mid(13));
        else
            throw StockTableError(i + 1, QStringLiteral("unknown direction '%1'").arg(direction));
        if (s.condition.contains(QLatin1String("d.")))
            throw StockTableError(i + 1, QStringLiteral("a direction's condition reads the header (h.), not the lines"));
        const QString kind = bare(cells[5]);
        if (kind == QLatin1String("purchase"))
            s.kind = StockLines::Kind::Purchase;
        else if (kind == QLatin1String("sale"))
            s.kind = StockLines::Kind::Sale;
        else if (kind == QLatin1String("other"))
            s.kind = StockLines::Kind::Other;
        else if (kind == QLatin1String("transfer"))
            s.kind = StockLines::Kind::Transfer;
        else
            throw StockTableError(i + 1, QStringLiteral("unknown kind '%1'").arg(kind));
        const bool both = s.direction != StockLines::Direction::In && s.direction != StockLines::Direction::Out;
        const QStringList types = texts(cells[6]);
        if (types.size() != (both ? 2 : 1))
            throw StockTableError(i + 1, both ? QStringLiteral("a line of either direction has two type texts, in then out")
                                              : QStringLiteral("a line of one direction has one type text"));
        s.typeIn = types.first();
        s.typeOut = types.last();
        s.receiptPrice = bare(cells[7]) == QLatin1String("cost") ? QString() : bare(cells[7]);
        s.issuePrice = bare(cells[8]) == QLatin1String("cost") ? QString() : bare(cells[8]);
        const QString red = bare(cells[9]);
        if (red != QLatin1String("yes") && red != QLatin1String("no"))
            throw StockTableError(i + 1, QStringLiteral("'Red copy' is yes or no"));
        s.redCopy = red == QLatin1String("yes");
        if (!none(cells[10])) {
            const QString mrp = cells[10].trimmed();
            const qsizetype under = mrp.lastIndexOf(QLatin1String(" under "));
            const QStringList names = texts(mrp.left(under));
            if (under < 0 || names.isEmpty() || names.size() > 2)
                throw StockTableError(i + 1, QStringLiteral("MRP is none, \"text\" under Switch or \"in text\", \"out text\" under Switch"));
            s.mrpIn = names.first();
            s.mrpOut = names.size() == 2 ? names.last() : QString();
            if (names.size() == 1 && !s.comesIn())
                std::swap(s.mrpIn, s.mrpOut);
            s.mrpSwitch = bare(mrp.mid(under + 7));
        }
        if (!none(cells[11]))
            readReserves(s, cells[11], i + 1);
        readValue(s, cells[12], i + 1);
        s.total = none(cells[13]) ? QString() : bare(cells[13]);
        if (s.document.isEmpty() || s.store.isEmpty())
            throw StockTableError(i + 1, QStringLiteral("a stock line names its document and its store column"));
        rows.push_back(std::move(s));
    }
    return rows;
}

// The stock in/out view over every declared line.
inline QString stockInOutView(const std::vector<StockLines>& rows)
{
    QStringList branches;
    for (const StockLines& s : rows)
        branches << s.inOutLines();
    return branches.isEmpty() ? QString() : QStringLiteral("Create View V_CKInOutLine As\n") + branches.join(QStringLiteral("\nUnion All\n"));
}

} // namespace posting
