#include "retail/dayend/DayEnd.h"

#include "common/DocumentNumbers.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "framework/posting/DeclaredStock.h"
#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "platform/db/InList.h"
#include "platform/db/NameCompare.h"
#include "platform/db/Rows.h"
#include "retail/shops/RetailTransaction.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace dayend {

namespace {

const QString RetailAccount = QStringLiteral("003");


void report(const std::function<void(int)>& progress, int percent)
{
    if (progress)
        progress(percent);
}

QDateTime dayOf(const QDate& date)
{
    return date.startOfDay();
}

QString employeeKey(const std::optional<QString>& employee)
{
    return employee.value_or(QString());
}

// ---- one day-end at a time ----------------------------------------------------------------

bool sessionAlive(db::Connection& connection, std::int64_t sessionId)
{
    bool alive = false;
    const std::optional<db::Result> sessions = db::query(connection, QStringLiteral("Exec sp_who"));
    if (!sessions)
        return false;
    const int spid = sessions->column(QStringLiteral("spid"));
    for (const auto& row : sessions->rows)
        if (spid >= 0 && row[std::size_t(spid)].toInt() == sessionId)
            alive = true;
    return alive;
}

// Claims the account's day-end for this session and marks the open till
// sales the run takes, committed together; another live session's claim
// refuses the run.
void claimDayEnd(db::Connection& connection)
{
    const std::int64_t mine = connection.sessionId();
    shops::RunInTransaction(connection, [&] {
        std::optional<std::int64_t> holder;
        db::forEachRow(connection, QStringLiteral("Select SessionId From QTDayEndRun"),
                       [&](const db::Row& row) { holder = row.toInt(0); });
        if (holder && *holder != mine && sessionAlive(connection, *holder))
            throw DayEndError(QStringLiteral("其他操作员正在进行零售日结！"));
        db::Parameters params;
        params.set(QStringLiteral("SessionId"), mine);
        connection.executeWrite(QStringLiteral("Delete From QTDayEndRun"));
        connection.executeWrite(QStringLiteral("Insert Into QTDayEndRun(SessionId,StartTime) Values(:SessionId,GetDate())"), &params);
        MarkOpenTillSales(connection);
    });
}

void releaseDayEnd(db::Connection& connection)
{
    db::Parameters params;
    params.set(QStringLiteral("SessionId"), connection.sessionId());
    connection.execute(QStringLiteral("Delete From QTDayEndRun Where SessionId=:SessionId"), &params);
}

// ---- the grouped till lines ---------------------------------------------------------------

// The open till sales: TotalFlag 0 or null, in terms the index on
// TotalFlag serves, so that a run reads the sales not yet closed, not every
// sale the till ever made.
QString openSales(const QString& alias = {})
{
    return QStringLiteral("(%1TotalFlag=0 Or %1TotalFlag Is Null)").arg(alias);
}

// The marked till lines as the till stored them: the returns (a quantity
// below 0) are told apart and their figures taken back, so that both come
// positive, as the lines are summed (groupedTillLines). The marked sales
// are read first and their lines found by their numbers. A line's list
// price depends on its price and discount alone, which its group shares:
// it is worked out once per group (setListPrices), not for every line.
QString markedLinesSql()
{
    return QStringLiteral(" Select convert(varchar(10),OrderDate,20)As OrderDate,StoreNo,EmployeeNo,"
                          "      a.GoodsNo,Price,a.Discount,CKPrice,IsNull(a.Memo,'')As Memo,a.Quantity,a.Amount,a.CKAmount"
                          " From QTSaleORder b Join QTSaleORderDetail a On a.OrderNo=b.OrderNo"
                          " Where %1 And b.Memo=1 ")
        .arg(openSales(QStringLiteral("b.")));
}

// The columns of markedLinesSql.
enum TillColumn { TillDate, TillStore, TillEmployee, TillGoods, TillPrice, TillDiscount, TillCKPrice, TillMemo, TillQuantity,
                  TillAmount, TillCKAmount };

// A sum of quantities or amounts as a decimal column sums them: exactly,
// in ten-thousandths, while every value has no more places than that.
class DecimalTotal {
public:
    void add(double value)
    {
        approximate_ += value;
        // the value is the double nearest to a decimal of four places at most
        const double units = std::nearbyint(value * 1e4);
        if (exact_ && std::fabs(units) < 0x1p52 && units / 1e4 == value)
            units_ += static_cast<std::int64_t>(units);
        else
            exact_ = false;
    }
    double value() const { return exact_ ? static_cast<double>(units_) / 1e4 : approximate_; }

private:
    std::int64_t units_ = 0;
    double approximate_ = 0;
    bool exact_ = true;
};

// A number of a grouped column: null apart from every value.
struct NumberKey {
    bool null = true;
    double value = 0;
    static NumberKey of(const db::Row& row, int column)
    {
        // (0 and -0 are the same value)
        return row.isNull(column) ? NumberKey{} : NumberKey{false, row.toDouble(column) + 0.0};
    }
    bool operator==(const NumberKey& other) const { return null == other.null && value == other.value; }
    // Nulls first, as the embedded server sorts them.
    bool operator<(const NumberKey& other) const { return null != other.null ? null : value < other.value; }
};

// The texts of a grouped column, each kept once: a text's number, and the
// number of its key as the server compares it (case and trailing blanks
// aside), whose rank in the keys' order is known once every line is read.
class TextColumn {
public:
    int of(const QString& text)
    {
        const auto found = numbers_.constFind(text);
        if (found != numbers_.cend())
            return *found;
        const QString key = db::collatedKey(text);
        auto keyNo = keyNumbers_.constFind(key);
        if (keyNo == keyNumbers_.cend()) {
            keyNo = keyNumbers_.insert(key, int(keys_.size()));
            keys_.push_back(key);
        }
        texts_.push_back(text);
        keyOf_.push_back(*keyNo);
        return *numbers_.insert(text, int(texts_.size()) - 1);
    }
    const QString& text(int number) const { return texts_[std::size_t(number)]; }
    int key(int number) const { return keyOf_[std::size_t(number)]; }
    // Ranks the keys, after which rank() tells a key's place among them.
    void rankKeys()
    {
        std::vector<int> order(keys_.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return keys_[std::size_t(a)] < keys_[std::size_t(b)]; });
        rank_.resize(order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            rank_[std::size_t(order[i])] = int(i);
    }
    int rank(int key) const { return rank_[std::size_t(key)]; }

private:
    QHash<QString, int> numbers_, keyNumbers_;
    std::vector<QString> texts_, keys_;
    std::vector<int> keyOf_, rank_;
};

// What the till lines are grouped by: their direction, then the keys of
// their day, store, assistant (-1: none), goods and remark, and their price,
// discount and cost price.
struct GroupKey {
    bool returned = false;
    int date = 0, store = 0, employee = -1, goods = 0, memo = 0;
    NumberKey price, discount, ckPrice;
    bool operator==(const GroupKey& o) const
    {
        return returned == o.returned && date == o.date && store == o.store && employee == o.employee && goods == o.goods
               && memo == o.memo && price == o.price && discount == o.discount && ckPrice == o.ckPrice;
    }
};

struct GroupKeyHash {
    std::size_t operator()(const GroupKey& k) const
    {
        std::size_t h = std::size_t(k.returned);
        const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        for (const int part : {k.date, k.store, k.employee, k.goods, k.memo})
            mix(std::hash<int>()(part));
        for (const NumberKey* n : {&k.price, &k.discount, &k.ckPrice})
            mix(n->null ? 1 : std::hash<double>()(n->value));
        return h;
    }
};

// One group of till lines: one goods at one price, discount, cost price and
// remark, sold (or taken back) on one day in one store by one assistant,
// with the texts of its first line and its list price.
struct TillGroup {
    GroupKey key;
    int date = 0, store = 0, employee = -1, goods = 0, memo = 0;   // the first line's texts
    double origPrice = 0;
    DecimalTotal quantity, amount, ckAmount;
};

// The marked till lines summed per group, in the grouped lines' order:
// direction, day, store, assistant (none first), goods, price, then the rest
// of the key. Summed here rather than grouped by the server, which sorts
// every line by the whole key first, its texts compared by their collation
// each time.
struct TillGroups {
    TextColumn dates, stores, employees, goods, memos;
    std::vector<TillGroup> groups;
    // The document a group goes to: its direction, day, store and assistant.
    static bool sameDocument(const TillGroup& a, const TillGroup& b)
    {
        return a.key.returned == b.key.returned && a.key.date == b.key.date && a.key.store == b.key.store
               && a.key.employee == b.key.employee;
    }
};

// Gives each group the list price of its price and discount, as the server
// works it out from a till line's (Price*100/Discount, a discount of 0 or
// none taken as 100, to three places): for each price and discount once,
// as values of the till lines' types, a batch of them at a time.
void setListPrices(db::Connection& connection, std::vector<TillGroup>& groups)
{
    struct PairHash {
        std::size_t operator()(const std::pair<NumberKey, NumberKey>& p) const
        {
            std::size_t h = 0;
            for (const NumberKey* n : {&p.first, &p.second})
                h = h * 31 + (n->null ? 1 : std::hash<double>()(n->value));
            return h;
        }
    };
    std::unordered_map<std::pair<NumberKey, NumberKey>, std::size_t, PairHash> pairOf;
    std::vector<std::pair<NumberKey, NumberKey>> pairs;
    for (const TillGroup& group : groups)
        if (pairOf.try_emplace({group.key.price, group.key.discount}, pairs.size()).second)
            pairs.emplace_back(group.key.price, group.key.discount);
    std::vector<double> listPrices(pairs.size(), 0.0);
    const auto number = [](const NumberKey& n) { return n.null ? db::Value() : db::Value(n.value); };
    constexpr std::size_t Batch = 200;
    for (std::size_t first = 0; first < pairs.size(); first += Batch) {
        db::Parameters params;
        QStringList values;
        for (std::size_t i = first; i < std::min(pairs.size(), first + Batch); ++i) {
            const QString n = QString::number(i - first);
            params.set(QStringLiteral("P") + n, number(pairs[i].first));
            params.set(QStringLiteral("D") + n, number(pairs[i].second));
            values << QStringLiteral("Select %1 As Pair,Convert(Numeric(18,4),:P%2) As Price,Convert(Numeric(18,2),:D%2) As Discount")
                          .arg(i)
                          .arg(n);
        }
        db::forEachRow(connection,
                       QStringLiteral("Select p.Pair,Convert(Numeric(18,3),(p.Price*100/(Case IsNull(p.Discount,0) When 0 then 100 "
                                      "Else p.Discount End))) From (%1) p")
                           .arg(values.join(QStringLiteral(" Union All "))),
                       [&](const db::Row& row) { listPrices[std::size_t(row.toInt(0))] = row.toDouble(1); }, &params);
    }
    for (TillGroup& group : groups)
        group.origPrice = listPrices[pairOf.at({group.key.price, group.key.discount})];
}

TillGroups groupedTillLines(db::Connection& connection)
{
    TillGroups till;
    std::unordered_map<GroupKey, std::size_t, GroupKeyHash> byKey;
    // The lines of a sale come together: their day, store, assistant and
    // mostly their remark repeat from line to line, and are numbered once.
    struct LastText {
        QString text;
        int number = -1;
    };
    LastText lastDate, lastStore, lastEmployee, lastGoods, lastMemo;
    const auto numberOf = [](const db::Row& row, int column, TextColumn& texts, LastText& last) {
        if (last.number < 0 || !row.holdsText(column, last.text)) {
            last.text = row.toString(column);
            last.number = texts.of(last.text);
        }
        return last.number;
    };
    db::forEachRow(connection, markedLinesSql(), [&](const db::Row& row) {
        TillGroup line;
        line.date = numberOf(row, TillDate, till.dates, lastDate);
        line.store = numberOf(row, TillStore, till.stores, lastStore);
        line.employee = row.isNull(TillEmployee) ? -1 : numberOf(row, TillEmployee, till.employees, lastEmployee);
        line.goods = numberOf(row, TillGoods, till.goods, lastGoods);
        line.memo = numberOf(row, TillMemo, till.memos, lastMemo);
        // a null figure reads as 0; a return's figures are taken back
        const double quantity = row.toDouble(TillQuantity);
        GroupKey& key = line.key;
        key.returned = quantity < 0;
        const auto figure = [&](double value) { return key.returned ? -value : value; };
        key.date = till.dates.key(line.date);
        key.store = till.stores.key(line.store);
        key.employee = line.employee < 0 ? -1 : till.employees.key(line.employee);
        key.goods = till.goods.key(line.goods);
        key.memo = till.memos.key(line.memo);
        key.price = NumberKey::of(row, TillPrice);
        key.discount = NumberKey::of(row, TillDiscount);
        key.ckPrice = NumberKey::of(row, TillCKPrice);
        const auto [at, added] = byKey.try_emplace(key, till.groups.size());
        if (added)
            till.groups.push_back(line);
        TillGroup& group = till.groups[at->second];
        group.quantity.add(figure(quantity));
        group.amount.add(figure(row.toDouble(TillAmount)));
        group.ckAmount.add(figure(row.toDouble(TillCKAmount)));
    });
    setListPrices(connection, till.groups);
    for (TextColumn* column : {&till.dates, &till.stores, &till.employees, &till.goods, &till.memos})
        column->rankKeys();
    const auto ranked = [&](const GroupKey& k) {
        return std::tuple(k.returned, till.dates.rank(k.date), till.stores.rank(k.store),
                          k.employee < 0 ? -1 : till.employees.rank(k.employee), till.goods.rank(k.goods));
    };
    std::sort(till.groups.begin(), till.groups.end(), [&](const TillGroup& a, const TillGroup& b) {
        const GroupKey &x = a.key, &y = b.key;
        if (const auto rx = ranked(x), ry = ranked(y); rx != ry)
            return rx < ry;
        if (!(x.price == y.price))
            return x.price < y.price;
        if (!(x.discount == y.discount))
            return x.discount < y.discount;
        if (!(x.ckPrice == y.ckPrice))
            return x.ckPrice < y.ckPrice;
        return till.memos.rank(x.memo) < till.memos.rank(y.memo);
    });
    return till;
}

// ---- writing ------------------------------------------------------------------------------

QString memoOf(const RetailDocument& document)
{
    return (document.direction == Direction::Sales ? QStringLiteral("由(零售)销售订单《") : QStringLiteral("由(零售)销售退回单《"))
           + document.orderNo + QStringLiteral("》的<货款结清>方式生成");
}

QString masterTable(Direction direction)
{
    return direction == Direction::Sales ? QStringLiteral("XSOrder") : QStringLiteral("XSReOrder");
}

void setEmployee(db::Parameters& params, const std::optional<QString>& employee)
{
    params.set(QStringLiteral("EmployeeNo"), employee ? db::Value(*employee) : db::Value());
}

// The names of a record the till names, by its key as the server compares
// keys (another case, trailing blanks).
class NamesByKey {
public:
    NamesByKey() = default;
    NamesByKey(db::Connection& connection, const QString& sql) { read(connection, sql); }
    void read(db::Connection& connection, const QString& sql, db::Parameters* params = nullptr)
    {
        db::forEachRow(
            connection, sql,
            [&](const db::Row& row) {
                QStringList names;
                for (int c = 1; c < row.size(); ++c)
                    names << row.toString(c);
                names_.insert(db::collatedKey(row.toString(0)), names);
            },
            params);
    }
    QString name(const QString& key, int which = 0) const { return names_.value(db::collatedKey(key)).value(which); }
    // Every name of the record (none: an empty list).
    QStringList names(const QString& key) const { return names_.value(db::collatedKey(key)); }

private:
    QHash<QString, QStringList> names_;
};

// Gives the documents the names the records they name hold: the retail
// client's, the store's, the assistant's; each line its goods' code, name,
// model and base unit, which is the line's unit.
void nameDocuments(db::Connection& connection, RetailDocuments& built)
{
    QString clientName;
    db::forEachRow(connection, QStringLiteral("Select ClientName From JBClient Where ClientNo='0'"),
                   [&](const db::Row& row) { clientName = row.toString(0); });
    const NamesByKey stores(connection, QStringLiteral("Select StoreNo,StoreName From JBStore"));
    const NamesByKey employees(connection, QStringLiteral("Select EmployeeNo,EmployeeName From JBEmployee"));
    // The goods the lines name, read by their numbers a batch at a time:
    // far fewer than the till lines they were summed from.
    // Each goods number the lines hold is looked at once (the goods repeat
    // from document to document), and its names found once.
    NamesByKey goods;
    QStringList goodsNos;
    QSet<QString> listed;
    QHash<QString, QStringList> namesOf;   // by the number as the lines hold it
    for (const std::vector<RetailDocument>* documents : {&built.sales, &built.returns})
        for (const RetailDocument& document : *documents)
            for (const RetailLine& line : document.lines) {
                if (namesOf.contains(line.goodsNo))
                    continue;
                namesOf.insert(line.goodsNo, {});
                if (QString key = db::collatedKey(line.goodsNo); !listed.contains(key)) {
                    listed.insert(std::move(key));
                    goodsNos << line.goodsNo;
                }
            }
    // A hundred at a time: each parameter is set by its name, found among
    // those set before it, so a batch costs as the square of its size.
    constexpr qsizetype GoodsBatch = 100;
    for (qsizetype first = 0; first < goodsNos.size(); first += GoodsBatch) {
        db::Parameters params;
        const QString list = db::inListParameters(params, goodsNos, first, GoodsBatch);
        goods.read(connection, QStringLiteral("Select GoodsNo,GoodsCode,GoodsName,Model,BaseUnit From JBGoods Where GoodsNo In (%1)").arg(list),
                   &params);
    }
    for (auto at = namesOf.begin(); at != namesOf.end(); ++at)
        *at = goods.names(at.key());
    for (std::vector<RetailDocument>* documents : {&built.sales, &built.returns})
        for (RetailDocument& document : *documents) {
            document.clientName = clientName;
            document.storeName = stores.name(document.storeNo);
            document.employeeName = document.employeeNo ? employees.name(*document.employeeNo) : QString();
            for (RetailLine& line : document.lines) {
                const QStringList& names = *namesOf.constFind(line.goodsNo);
                line.goodsCode = names.value(0);
                line.goodsName = names.value(1);
                line.model = names.value(2);
                line.unit = names.value(3);
            }
        }
}

// An amount shared among a line's lots by their quantities, to the cent:
// each share the amount up to its lot less the amount up to the one
// before, so that the shares add up to the amount exactly.
std::vector<double> sharesOf(double amount, const std::vector<LotShare>& lots)
{
    double total = 0;
    for (const LotShare& lot : lots)
        total += lot.quantity;
    const std::int64_t cents = std::llround(amount * 100);
    std::vector<double> shares;
    shares.reserve(lots.size());
    double upTo = 0;
    std::int64_t before = 0;
    for (std::size_t i = 0; i < lots.size(); ++i) {
        upTo += lots[i].quantity;
        const std::int64_t reached =
            i + 1 == lots.size() || total == 0 ? cents : std::llround(static_cast<double>(cents) * upTo / total);
        shares.push_back(static_cast<double>(reached - before) / 100);
        before = reached;
    }
    return shares;
}

// A text column of a record's name: null where the record has none.
db::Value nameValue(const QString& name)
{
    return name.isEmpty() ? db::Value() : db::Value(name);
}

// The parameters of a statement run once for each of many lines: each
// found by its name once, then set in place line by line.
class LineParameters {
public:
    explicit LineParameters(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            params_.set(QString::fromLatin1(name), db::Value());
        // every name is in before any is held: the parameters stay where they are
        for (const char* name : names)
            slots_.push_back(&params_[QString::fromLatin1(name)].value);
    }
    LineParameters(const LineParameters&) = delete;
    LineParameters& operator=(const LineParameters&) = delete;
    db::Parameters& parameters() { return params_; }
    db::Value& operator[](std::size_t slot) { return *slots_[slot]; }

private:
    db::Parameters params_;
    std::vector<db::Value*> slots_;
};

} // namespace

void MarkOpenTillSales(db::Connection& connection)
{
    connection.executeWrite(QStringLiteral("Update QTSaleORder Set Memo=1 Where ") + openSales());
}

QString EnsureRetailClient(db::Connection& connection)
{
    connection.execute(QStringLiteral(
        "If Not Exists(Select ClientNo From JBClient Where ClientNo='0') Insert Into JBClient(ClientNo,ClientCode,ClientName,PriceLevel,AccounType,"
        "                      PreAmount,AdvanceAmount,NeedRecive,StopFlag,NewFlag) Values('0','RetailClient-999','零售顾客',0,0,0,0,0,0,0)"));
    return QStringLiteral("0");
}

void EnsureRetailAccount(db::Connection& connection)
{
    connection.execute(QStringLiteral(
        "If Not Exists (Select AccSubjectNo From  JBAccountDetail Where AccSubjectNo='003') Insert Into "
        "JBAccountDetail(AccSubjectNo,AccSubjectCode,AccSubjectName,TypeNo) Values('003','003','零售帐户','21120015') "));
}

RetailDocuments BuildRetailDocuments(db::Connection& connection)
{
    EnsureRetailClient(connection);
    RetailDocuments built;
    const TillGroups till = groupedTillLines(connection);
    const TillGroup* last = nullptr;
    for (const TillGroup& group : till.groups) {
        std::vector<RetailDocument>& documents = group.key.returned ? built.returns : built.sales;
        if (!last || !TillGroups::sameDocument(*last, group)) {
            RetailDocument document;
            document.direction = group.key.returned ? Direction::Returns : Direction::Sales;
            document.date = QDate::fromString(till.dates.text(group.date), QStringLiteral("yyyy-MM-dd"));
            document.storeNo = till.stores.text(group.store);
            if (group.employee >= 0)
                document.employeeNo = till.employees.text(group.employee);
            documents.push_back(std::move(document));
        }
        last = &group;
        RetailDocument& document = documents.back();
        RetailLine line;
        line.goodsNo = till.goods.text(group.goods);
        line.origPrice = group.origPrice;
        line.price = group.key.price.value;
        if (!group.key.discount.null)
            line.discount = group.key.discount.value;
        line.ckPrice = group.key.ckPrice.value;
        line.memo = till.memos.text(group.memo);
        line.quantity = group.quantity.value();
        line.amount = group.amount.value();
        line.ckAmount = group.ckAmount.value();
        document.amount += line.amount;
        document.ckAmount += line.ckAmount;
        document.lines.push_back(std::move(line));
    }
    nameDocuments(connection, built);
    // The numbers are taken for good, whatever becomes of the run: in a
    // transaction of their own, committed before the documents are written;
    // the sales orders' first.
    shops::RunInTransaction(connection, [&] {
        for (std::vector<RetailDocument>* documents : {&built.sales, &built.returns})
            for (RetailDocument& document : *documents) {
                document.orderNo = common::NextDocumentNumber(connection, masterTable(document.direction), 1);
                if (document.orderNo.isEmpty())
                    throw DayEndError(QStringLiteral("未找到该表相关单类型名"));
            }
    });
    return built;
}

void AssignWriteOffs(db::Connection& connection, std::vector<RetailDocument>& sales, std::vector<RetailDocument>& returns)
{
    // The write-offs of the marked sales summed per day, store and assistant
    // (none and '' alike), the store and assistant as the server compares
    // them; summed here rather than grouped by the server, which sorts the
    // sales first. Each text is numbered once: a day by its text, a store or
    // an assistant by its key as the server compares it.
    QHash<QString, int> days, keys, keyOfText;
    const auto dayNumber = [&](const QString& day) {
        auto found = days.constFind(day);
        if (found == days.cend())
            found = days.insert(day, int(days.size()));
        return *found;
    };
    const auto keyNumber = [&](const QString& text) {
        auto found = keyOfText.constFind(text);
        if (found == keyOfText.cend()) {
            const QString key = db::collatedKey(text);
            auto number = keys.constFind(key);
            if (number == keys.cend())
                number = keys.insert(key, int(keys.size()));
            found = keyOfText.insert(text, *number);
        }
        return *found;
    };
    using Key = std::tuple<int, int, int>;   // day, store, assistant
    std::map<Key, DecimalTotal> writeOffs;
    // A sale's texts mostly repeat the sale's before: read again only when not.
    struct LastText {
        QString text;
        int number = -1;
    };
    LastText lastDay, lastStore, lastEmployee;
    const auto numberOf = [](const db::Row& row, int column, LastText& last, const auto& number) {
        if (last.number < 0 || !row.holdsText(column, last.text)) {
            last.text = row.toString(column);
            last.number = number(last.text);
        }
        return last.number;
    };
    db::forEachRow(connection,
                   QStringLiteral("Select convert(varchar(10),OrderDate,20),StoreNo,IsNull(EmployeeNo,''),IsNull(AdjustAmount,0)"
                                  " From QTSaleORder Where %1 And Memo=1")
                       .arg(openSales()),
                   [&](const db::Row& row) {
                       writeOffs[Key(numberOf(row, 0, lastDay, dayNumber), numberOf(row, 1, lastStore, keyNumber),
                                     numberOf(row, 2, lastEmployee, keyNumber))]
                           .add(row.toDouble(3));
                   });
    const auto documentKey = [&](const RetailDocument& d) {
        return Key(dayNumber(d.date.toString(Qt::ISODate)), keyNumber(d.storeNo), keyNumber(employeeKey(d.employeeNo)));
    };
    const auto writeOff = [&](const Key& key) {
        const auto found = writeOffs.find(key);
        return found == writeOffs.end() ? 0.0 : found->second.value();
    };
    std::set<Key> hasOrder;
    for (RetailDocument& document : sales) {
        const Key key = documentKey(document);
        document.adjustAmount = writeOff(key);
        hasOrder.insert(key);
    }
    for (RetailDocument& document : returns) {
        const Key key = documentKey(document);
        document.adjustAmount = hasOrder.count(key) ? 0.0 : writeOff(key);
    }
}

void WriteRetailDocuments(db::Connection& connection, const std::vector<RetailDocument>& documents)
{
    if (documents.empty())
        return;
    const Direction direction = documents.front().direction;
    const QString table = masterTable(direction);
    const QDateTime checkDate = dayOf(common::GetServerTime(connection).date());
    db::Parameters head;
    for (const char* name : {"OrderNo", "OrderDate", "ClientName", "StoreNo", "StoreName", "EmployeeNo", "EmployeeName", "CheckMan",
                             "CheckDate", "Amount", "CKAmount", "AdjAmount"})
        head.set(QString::fromLatin1(name), db::Value());
    std::size_t next = 0;
    connection.executeEach(
        QStringLiteral("Insert Into %1(OrderNo,ORderDate,ClientNo,ClientName,StoreNo,StoreName,EmployeeNo,EmployeeName,RePayType,"
                       "Operator,CheckFlag,FinishFlag,CheckMan,CheckDate,SettleTypeFlag,SaleAmount,TaxAmount,Amount,CKAmount,"
                       "tmpAdjAmount,Memo)"
                       " Values(:OrderNo,:OrderDate,'0',:ClientName,:StoreNo,:StoreName,:EmployeeNo,:EmployeeName,'003','零售收银员',1,1,"
                       ":CheckMan,:CheckDate,3,:Amount,0,:Amount,:CKAmount,:AdjAmount,'零售日结单')")
            .arg(table),
        head, [&] {
            if (next == documents.size())
                return false;
            const RetailDocument& d = documents[next++];
            head.set(QStringLiteral("OrderNo"), d.orderNo);
            head.set(QStringLiteral("OrderDate"), dayOf(d.date));
            head.set(QStringLiteral("ClientName"), nameValue(d.clientName));
            head.set(QStringLiteral("StoreNo"), d.storeNo);
            head.set(QStringLiteral("StoreName"), nameValue(d.storeName));
            setEmployee(head, d.employeeNo);
            head.set(QStringLiteral("EmployeeName"), nameValue(d.employeeName));
            head.set(QStringLiteral("CheckMan"), common::CurrentUserName);
            head.set(QStringLiteral("CheckDate"), checkDate);
            head.set(QStringLiteral("Amount"), d.amount);
            head.set(QStringLiteral("CKAmount"), d.ckAmount);
            head.set(QStringLiteral("AdjAmount"), d.adjustAmount);
            return true;
        });

    enum { OrderNo, SerialNo, GoodsNo, GoodsCode, GoodsName, Model, Unit, OrigPrice, Price, DisCount, CKPrice, CKAmount, Memo, Quantity,
           Amount };
    LineParameters line({"OrderNo", "SerialNo", "GoodsNo", "GoodsCode", "GoodsName", "Model", "Unit", "OrigPrice", "Price",
                         "DisCount", "CKPrice", "CKAmount", "Memo", "Quantity", "Amount"});
    std::size_t doc = 0;
    std::size_t serial = 0;
    connection.executeEach(
        QStringLiteral("Insert Into %1Detail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,Unit,OrigPrice,Price,"
                       "DisCount,CKPrice,CKAmount,Memo,Quantity,OutStoreQty,SaleAmount,Amount,TaxAmount,UnitRate,UnitQuantity,UnitPrice)"
                       " Values(:OrderNo,:SerialNo,:GoodsNo,:GoodsCode,:GoodsName,:Model,:Unit,:Unit,:OrigPrice,:Price,"
                       ":DisCount,:CKPrice,:CKAmount,:Memo,:Quantity,:Quantity,:Amount,:Amount,0,1,:Quantity,:Price)")
            .arg(table),
        line.parameters(), [&] {
            while (doc < documents.size() && serial == documents[doc].lines.size()) {
                ++doc;
                serial = 0;
            }
            if (doc == documents.size())
                return false;
            const RetailDocument& d = documents[doc];
            const RetailLine& l = d.lines[serial++];
            line[OrderNo] = d.orderNo;
            line[SerialNo] = int(serial);
            line[GoodsNo] = l.goodsNo;
            line[GoodsCode] = nameValue(l.goodsCode);
            line[GoodsName] = nameValue(l.goodsName);
            line[Model] = nameValue(l.model);
            line[Unit] = nameValue(l.unit);
            line[OrigPrice] = l.origPrice;
            line[Price] = l.price;
            line[DisCount] = l.discount ? db::Value(*l.discount) : db::Value();
            line[CKPrice] = l.ckPrice;
            line[CKAmount] = l.ckAmount;
            line[Memo] = l.memo;
            line[Quantity] = l.quantity;
            line[Amount] = l.amount;
            return true;
        });
}

QStringList PostRetailDocuments(db::Connection& connection, const std::vector<RetailDocument>& documents)
{
    const QDateTime checkDate = dayOf(common::GetServerTime(connection).date());
    QStringList stockOuts;
    for (const RetailDocument& d : documents) {
        const bool sales = d.direction == Direction::Sales;
        const QString stockOutNo = common::NextDocumentNumber(connection, QStringLiteral("CKXSCheck"), 1);
        const QString memo = memoOf(d);
        const double collected = d.amount - d.adjustAmount;

        db::Parameters head;
        head.set(QStringLiteral("OrderNo"), stockOutNo);
        head.set(QStringLiteral("OrderDate"), dayOf(d.date));
        head.set(QStringLiteral("ClientName"), nameValue(d.clientName));
        head.set(QStringLiteral("StoreNo"), d.storeNo);
        head.set(QStringLiteral("StoreName"), nameValue(d.storeName));
        setEmployee(head, d.employeeNo);
        head.set(QStringLiteral("EmployeeName"), nameValue(d.employeeName));
        head.set(QStringLiteral("InOutTypeNo"), sales ? 1 : 2);
        head.set(QStringLiteral("BillOrderNo"), d.orderNo);
        head.set(QStringLiteral("PayAmount"), collected);
        head.set(QStringLiteral("Amount"), d.amount);
        head.set(QStringLiteral("AdjustAmount"), d.adjustAmount);
        head.set(QStringLiteral("CKAmount"), d.ckAmount);
        head.set(QStringLiteral("CheckDate"), checkDate);
        head.set(QStringLiteral("CheckMan"), common::CurrentUserName);
        head.set(QStringLiteral("Memo"), memo);
        connection.executeWrite(
            QStringLiteral("Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,ClientName,StoreNo,StoreName,InOutTypeNo,BillOrderNo,"
                           " DepartmentNo,EmployeeNo,EmployeeName,Operator,PayAmount,Amount,AdjustAmount,CKAmount,PatchAmount,CheckFlag,"
                           " CheckDate,CheckMan,RePayType,RecordCount,Memo) Values(:OrderNo,:OrderDate,'0',:ClientName,:StoreNo,:StoreName,"
                           " :InOutTypeNo,:BillOrderNo,Null,:EmployeeNo,:EmployeeName,'零售收银员',:PayAmount,:Amount,:AdjustAmount,"
                           " :CKAmount,0,1,:CheckDate,:CheckMan,'003',Null,:Memo)"),
            &head);

        // A line per till group, or per lot the group's goods moved on, each
        // in its place among the stock-out's lines: those of no lot by a
        // statement without the lot's columns, then those of a lot.
        std::vector<int> firstSerial(d.lines.size());
        int serials = 0;
        bool anyLots = false, anyPlain = false;
        for (std::size_t i = 0; i < d.lines.size(); ++i) {
            firstSerial[i] = serials + 1;
            serials += std::max<int>(1, int(d.lines[i].lots.size()));
            (d.lines[i].lots.empty() ? anyPlain : anyLots) = true;
        }
        const QString columns = QStringLiteral(
            "Insert CKXSCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,Quantity, Price,DisCount,"
            "SaleAmount,TaxRate,TaxAmount,Amount,CKPrice,CKAmount, PatchPrice,PatchAmount,Unit,MixUnit,UnitRate,"
            "UnitQuantity,UnitPrice,RelatedOrderNo,OrderSerialNo,Memo%1 )"
            " Values(:OrderNo,:SerialNo,:GoodsNo,:GoodsCode,:GoodsName,:Model,:Unit,:Quantity, :Price,:DisCount,"
            ":Amount,Null,0,:Amount,:CKPrice,:CKAmount, 0,0,:Unit,Null,1,:Quantity,:Price,:RelatedOrderNo,:OrderSerialNo,:Memo%2)");
        enum { OrderNo, SerialNo, GoodsNo, GoodsCode, GoodsName, Model, Unit, Quantity, Price, DisCount, Amount, CKPrice, CKAmount,
               RelatedOrderNo, OrderSerialNo, Memo, LotNo, InDate, ValiDay };
        const auto lineParameters = [](bool lots) {
            return lots ? std::make_unique<LineParameters>(std::initializer_list<const char*>{
                              "OrderNo", "SerialNo", "GoodsNo", "GoodsCode", "GoodsName", "Model", "Unit", "Quantity", "Price",
                              "DisCount", "Amount", "CKPrice", "CKAmount", "RelatedOrderNo", "OrderSerialNo", "Memo", "LotNo",
                              "InDate", "ValiDay"})
                        : std::make_unique<LineParameters>(std::initializer_list<const char*>{
                              "OrderNo", "SerialNo", "GoodsNo", "GoodsCode", "GoodsName", "Model", "Unit", "Quantity", "Price",
                              "DisCount", "Amount", "CKPrice", "CKAmount", "RelatedOrderNo", "OrderSerialNo", "Memo"});
        };
        const auto setLine = [&](LineParameters& line, std::size_t at, int serial, double quantity, double amount, double ckAmount) {
            const RetailLine& l = d.lines[at];
            line[OrderNo] = stockOutNo;
            line[SerialNo] = serial;
            line[GoodsNo] = l.goodsNo;
            line[GoodsCode] = nameValue(l.goodsCode);
            line[GoodsName] = nameValue(l.goodsName);
            line[Model] = nameValue(l.model);
            line[Unit] = nameValue(l.unit);
            line[Quantity] = quantity;
            line[Price] = l.price;
            line[DisCount] = l.discount ? db::Value(*l.discount) : db::Value();
            line[Amount] = amount;
            line[CKPrice] = l.ckPrice;
            line[CKAmount] = ckAmount;
            line[RelatedOrderNo] = d.orderNo;
            line[OrderSerialNo] = int(at + 1);
            line[Memo] = l.memo;
        };
        if (anyPlain) {
            const std::unique_ptr<LineParameters> line = lineParameters(false);
            std::size_t next = 0;
            connection.executeEach(columns.arg(QString(), QString()), line->parameters(), [&] {
                while (next < d.lines.size() && !d.lines[next].lots.empty())
                    ++next;
                if (next == d.lines.size())
                    return false;
                const RetailLine& l = d.lines[next];
                setLine(*line, next, firstSerial[next], l.quantity, l.amount, l.ckAmount);
                ++next;
                return true;
            });
        }
        if (anyLots) {
            const std::unique_ptr<LineParameters> line = lineParameters(true);
            std::size_t next = 0, part = 0;
            std::vector<double> amounts, ckAmounts;   // the shares of the line's lots
            connection.executeEach(columns.arg(QStringLiteral(",LotNo,InDate,ValiDay,IsLotLotNo"),
                                               QStringLiteral(",:LotNo,:InDate,:ValiDay,1")),
                                   line->parameters(), [&] {
                                       while (next < d.lines.size() && d.lines[next].lots.empty())
                                           ++next;
                                       if (next == d.lines.size())
                                           return false;
                                       const RetailLine& l = d.lines[next];
                                       if (part == 0) {
                                           amounts = sharesOf(l.amount, l.lots);
                                           ckAmounts = sharesOf(l.ckAmount, l.lots);
                                       }
                                       const LotShare& lot = l.lots[part];
                                       setLine(*line, next, firstSerial[next] + int(part), lot.quantity, amounts[part],
                                               ckAmounts[part]);
                                       (*line)[LotNo] = lot.lotNo;
                                       (*line)[InDate] = lot.inDate.startOfDay();
                                       (*line)[ValiDay] = lot.valiDay;
                                       if (++part == l.lots.size()) {
                                           part = 0;
                                           ++next;
                                       }
                                       return true;
                                   });
        }
        stockOuts << stockOutNo;

        const QString receiptNo = common::NextDocumentNumber(connection, QStringLiteral("XSReceive"), 1);
        const double nowCollated = sales ? collected : -collected;
        db::Parameters receipt;
        receipt.set(QStringLiteral("OrderNo"), receiptNo);
        receipt.set(QStringLiteral("OrderDate"), dayOf(d.date));
        setEmployee(receipt, d.employeeNo);
        receipt.set(QStringLiteral("CheckMan"), common::CurrentUserName);
        receipt.set(QStringLiteral("CheckDate"), checkDate);
        receipt.set(QStringLiteral("Amount"), sales ? d.amount : -d.amount);
        receipt.set(QStringLiteral("TAdjustAmount"), d.adjustAmount);
        receipt.set(QStringLiteral("Memo"), memo);
        receipt.set(QStringLiteral("PayOrderNo"), stockOutNo);
        receipt.set(QStringLiteral("NowCollated"), nowCollated);
        receipt.set(QStringLiteral("LineAmount"), nowCollated + d.adjustAmount);
        connection.executeWrite(
            QStringLiteral("Insert Into XSReceive(OrderNo,OrderDate,ClientNo,DepartmentNo,EmployeeNo,Operator,PayType,RePayType,"
                           " CheckFlag,CheckMan,CheckDate,LastAmount,Amount,TAdjustAmount,RecordCount,Memo)"
                           " Values(:OrderNo,:OrderDate,'0',Null,:EmployeeNo,'零售收银员',1,'003',"
                           " 1,:CheckMan,:CheckDate,0,:Amount,:TAdjustAmount,1,:Memo)"
                           " Insert Into XSReceiveDetail(OrderNo,SerialNo,PayOrderNo,NowCollated,Adjust,Amount,Memo)"
                           "  Values(:OrderNo,1,:PayOrderNo,:NowCollated,:TAdjustAmount,:LineAmount,'')"),
            &receipt);

        posting::updateAccountBalance(connection, RetailAccount, sales, collected);
    }
    return stockOuts;
}

void RecordRetailStockOuts(db::Connection& connection, const QStringList& stockOutNos)
{
    // The stock the run moved is the stock-outs': their sales lines are
    // worth the goods' cost when it moved (which the run does not move),
    // and each records its moment, as every stock document whose stock
    // moves. The valuation leaves each stock-out's cost its lines'; its
    // amount is its lines' as written (PostRetailDocuments: the lines of
    // a goods kept in lots share their line's amount to the cent).
    posting::recordDeclaredStock(connection, QStringLiteral("CKXSCheck"), stockOutNos);
}

void PostRetailStock(db::Connection& connection, std::vector<RetailDocument>& sales, std::vector<RetailDocument>& returns)
{
    std::vector<posting::StoreLine> lines;
    std::vector<RetailLine*> moved;
    for (std::vector<RetailDocument>* documents : {&sales, &returns})
        for (RetailDocument& d : *documents)
            for (RetailLine& l : d.lines) {
                lines.push_back({d.storeNo, l.goodsNo, l.quantity,
                                 d.direction == Direction::Sales ? posting::Issue : posting::Receipt});
                moved.push_back(&l);
            }
    std::vector<posting::LotPart> parts;
    const std::optional<posting::StockShortage> shortage =
        posting::moveStockAcrossStores(connection, lines, !common::AllowNegativeStock, &parts);
    if (!shortage) {
        for (RetailLine* l : moved)
            l->lots.clear();
        for (posting::LotPart& part : parts)
            moved[part.line]->lots.push_back({std::move(part.lotNo), part.inDate, part.valiDay, part.quantity});
        return;
    }
    db::Parameters goods;
    goods.set(QStringLiteral("GoodsNo"), lines[shortage->first].goodsNo);
    QString name;
    db::forEachRow(connection, QStringLiteral("Select GoodsName From JBGoods Where GoodsNo=:GoodsNo"),
                   [&](const db::Row& row) { name = row.toString(0); }, &goods);
    throw DayEndError(posting::negativeStockText(name, shortage->second, posting::RefusalWording::CommaAfterMark));
}

void CloseTillSales(db::Connection& connection)
{
    connection.executeWrite(QStringLiteral("Update QTSaleORder Set TotalFlag=1,Memo=''  Where %1 And Memo=1").arg(openSales()));
}

DayEndOutcome RunDayEnd(db::Connection& connection, const std::function<void(int)>& progress)
{
    claimDayEnd(connection);
    struct Release {
        db::Connection& connection;
        ~Release()
        {
            try {
                releaseDayEnd(connection);
            } catch (...) {
            }
        }
    } release{connection};

    DayEndOutcome outcome;
    // Numbers are taken while the documents are built, so a run with nothing
    // to close looks first.
    const std::optional<db::Result> open = db::query(
        connection, QStringLiteral("Select Top 1 a.OrderNo From QTSaleORderDetail a Left Join QTSaleORder b On a.OrderNo=b.OrderNo"
                                   " Where %1 And b.Memo=1")
                                .arg(openSales(QStringLiteral("b."))));
    if (!open || open->rows.empty()) {
        outcome.nothingToClose = true;
        return outcome;
    }
    report(progress, 10);
    RetailDocuments built = BuildRetailDocuments(connection);
    std::vector<RetailDocument>& sales = built.sales;
    std::vector<RetailDocument>& returns = built.returns;
    report(progress, 20);
    AssignWriteOffs(connection, sales, returns);
    report(progress, 30);

    shops::RunInTransaction(connection, [&] {
        EnsureRetailAccount(connection);
        PostRetailStock(connection, sales, returns);
        WriteRetailDocuments(connection, sales);
        report(progress, 65);
        QStringList stockOuts = PostRetailDocuments(connection, sales);
        report(progress, 75);
        WriteRetailDocuments(connection, returns);
        report(progress, 85);
        stockOuts += PostRetailDocuments(connection, returns);
        RecordRetailStockOuts(connection, stockOuts);
        CloseTillSales(connection);
        report(progress, 100);
    });
    outcome.salesOrders = int(sales.size());
    outcome.salesReturns = int(returns.size());
    return outcome;
}

// ---- the check ------------------------------------------------------------------------------

QString ShortageListSql()
{
    // Summed per store and goods first, so that only the short ones are
    // joined to their names.
    return QStringLiteral(
        "Select b.StoreCode,b.StoreName,c.GoodsCode,c.GoodsName,c.Model,c.BaseUnit,a.QTQuantity,a.STQuantity,a.Quantity From ("
        " Select StoreNo,GoodsNo,Sum(IsNull(QTQuantity,0)) AS QTQuantity,Sum(IsNull(STQuantity,0)) AS STQuantity,"
        "Sum(IsNull(Quantity,0)) As Quantity From ("
        "  Select StoreNo,GoodsNo,Quantity As QTQuantity,0 AS STQuantity,-Quantity As Quantity From V_QTSaleDetail"
        "  Union All Select StoreNo,GoodsNo,0,Quantity AS STQuantity,Quantity From CKCurrStore ) t"
        " Group By StoreNo,GoodsNo Having Sum(IsNull(Quantity,0))<0 And Sum(IsNull(QTQuantity,0))>0 ) a"
        "    Left Join JBStore b On a.StoreNo=b.StoreNo   Left Join JBGoods c On a.GoodsNo=c.GoodsNo");
}

CheckOutcome CheckTillData(db::Connection& connection, const std::function<void(int)>& progress)
{
    auto any = [&](const QString& sql) {
        const std::optional<db::Result> rows = db::query(connection, sql);
        return rows && !rows->rows.empty();
    };
    CheckOutcome outcome;
    report(progress, 10);
    if (!any(QStringLiteral("Select Top 1 OrderNo From V_QTSaleDetail"))) {
        outcome.nothingToCheck = true;
        return outcome;
    }
    // The four kinds of record a till line may name and the back office may
    // have deleted, looked for in one pass over the open lines.
    struct Orphans {
        const char* message;
        int percent;
    };
    static const Orphans orphans[] = {
        {"系统在检查仓库资料时发生错误！某些仓库可能后台已删除！", 20},
        {"系统在检查零售店资料时发生错误！某些零售店可能后台已删除！", 30},
        {"系统在检查导购员资料时发生错误！某些导购员可能后台已删除！", 40},
        {"系统在检查商品资料时发生错误！某些商品可能后台已删除！", 70},
    };
    const std::optional<db::Result> found = db::query(
        connection,
        QStringLiteral("Select Max(Case When (StoreNo is Not Null) And (ISNull(StoreCode,'')='') Then 1 Else 0 End),"
                       "Max(Case When (ShopNo is Not Null) And (ISNull(ShopCode,'')='') Then 1 Else 0 End),"
                       "Max(Case When (EmployeeNo is Not Null) And (ISNull(EmployeeCode,'')='') Then 1 Else 0 End),"
                       "Max(Case When (GoodsNo is Not Null) And (ISNull(GoodsCode,'')='') Then 1 Else 0 End)"
                       " From V_QTSaleDetail"));
    for (std::size_t i = 0; i < std::size(orphans); ++i) {
        if (found && !found->rows.empty() && found->rows.front()[i].toInt() == 1)
            outcome.findings.push_back({QString::fromUtf8(orphans[i].message), false});
        report(progress, orphans[i].percent);
    }
    if (!common::AllowNegativeStock && any(QStringLiteral("Select Top 1 * From (") + ShortageListSql() + QStringLiteral(") s")))
        outcome.findings.push_back({QStringLiteral("系统在检查库存时发生错误！某些商品可能产生负库存！"), true});
    report(progress, 100);
    return outcome;
}

} // namespace dayend
