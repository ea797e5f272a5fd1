/*
 * Writes stock documents and payments that are audited from the start, and keeps the paid amounts
 * and returned quantities of the documents they refer to. Modules register their tables in one
 * shared registry; the writers look a table up there, build the SQL from the registered names and
 * bind the values. A stock document's master has to be inserted before its lines, because writing
 * the lines ends by updating the master's totals. The functions run several statements on the
 * caller's connection without opening a transaction, so the caller's has to hold them together.
 */
#include "framework/posting/GeneratedDocuments.h"

#include "common/DocumentNumbers.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "framework/documents/DocumentController.h"
#include "framework/documents/DocumentFlags.h"
#include "framework/posting/OrderProgress.h"
#include "framework/posting/StockKinds.h"
#include "platform/db/Connection.h"
#include "platform/db/NameCompare.h"
#include "platform/db/Registrations.h"
#include "platform/db/Rows.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <utility>

namespace posting {

namespace {

// What the modules registered; filled at start-up, read after.
struct Registered {
    std::map<QString, GeneratedStockDocument, std::less<>> stockDocuments;   // by table, case ignored
    // Keyed like stockDocuments by the table name in upper case, which lookUp relies on.
    std::map<QString, GeneratedPayment, std::less<>> payments;
    // By party, then by the TableType that payment lines carry. The number picks the table, so
    // changing one redirects the lines already stored.
    std::map<Party, std::map<int, QString>> settled;
    // Table and extra SQL condition, in the order registered, which is the order isAdvanceSource
    // asks them.
    std::map<Party, std::vector<std::pair<QString, QString>>> advanceSources;
    // By kind: the order's line table first, the return order's line table second.
    std::map<int, std::pair<QString, QString>> returns;
};

// Built at the first call, so a registration that runs during another file's static initialisation
// finds it ready.
Registered& registered()
{
    static Registered r;
    return r;
}

// Finds an entry by the upper-cased name, so the map's keys must be stored in upper case. An
// unregistered table throws before any SQL is built from its name. The returned reference points
// into the map and stays valid while the entry stands.
template <class Map>
const typename Map::mapped_type& lookUp(const Map& map, const QString& what, const QString& table)
{
    const auto found = map.find(table.toUpper());
    if (found == map.end())
        throw db::Error(db::ErrorCode::BadArgument, QStringLiteral("Invalid %1 '%2'.").arg(what, table));
    return found->second;
}

const GeneratedStockDocument& stockDocument(const QString& table)
{
    return lookUp(registered().stockDocuments, QStringLiteral("stock document"), table);
}

const GeneratedPayment& payment(const QString& table)
{
    return lookUp(registered().payments, QStringLiteral("payment"), table);
}

// The registered settled document of that name, as registered.
QString settledTable(const QString& table)
{
    // Both parties' tables are gathered, since the callers pass a table name without saying which
    // side it belongs to.
    QStringList known;
    for (const auto& [party, tables] : registered().settled)
        for (const auto& [type, name] : tables)
            known << name;
    return checkedName(QStringLiteral("table name"), table, known);
}

db::Value dateValue(const QDateTime& d)
{
    // An unset date, such as the RedDate of a document that is not reversed, is written as null.
    return d.isValid() ? db::Value(d) : db::Value();
}

// A reference to other records: none when empty.
db::Value keyValue(const QString& key)
{
    return key.isEmpty() ? db::Value() : db::Value(key);
}

// Midnight of the server's day: CheckDate holds the date without a time, and does not depend on
// the workstation's clock.
db::Value serverDate(db::Connection& connection)
{
    return db::Value(QDateTime(common::GetServerTime(connection).date(), QTime(0, 0)));
}

// A name: none when empty.
db::Value nameValue(const QString& name)
{
    return name.isEmpty() ? db::Value() : db::Value(name);
}

// The names beside the numbers, bound as :PartnerName, :DepartmentName,
// :EmployeeName and :RePayName.
void bindNames(db::Parameters& p, const Source& source)
{
    p.set(QStringLiteral("PartnerName"), nameValue(source.partnerName));
    p.set(QStringLiteral("DepartmentName"), nameValue(source.departmentName));
    p.set(QStringLiteral("EmployeeName"), nameValue(source.employeeName));
    p.set(QStringLiteral("RePayName"), nameValue(source.rePayName));
}

// Writes the header already audited (CheckFlag 1, today's CheckDate, the current user) and unpaid,
// with BillOrderNo leading back to the source. A red source passes its red flag, date and man on.
void insertStockMaster(db::Connection& connection, const QString& table, const QString& partnerColumn, bool isReturn,
                       const Source& source, const QString& orderNo, const QString& memo)
{
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    p.set(QStringLiteral("OrderDate"), dateValue(source.orderDate));
    // The parameter has this name for either party; the column it fills is partnerColumn, so a
    // client's number goes through it too.
    p.set(QStringLiteral("SupplierNo"), keyValue(source.partnerNo));
    p.set(QStringLiteral("StoreNo"), keyValue(source.storeNo));
    p.set(QStringLiteral("InOutTypeNo"), isReturn ? 2 : 1);
    p.set(QStringLiteral("BillOrderNo"), source.orderNo);
    p.set(QStringLiteral("DepartmentNo"), keyValue(source.departmentNo));
    p.set(QStringLiteral("EmployeeNo"), keyValue(source.employeeNo));
    p.set(QStringLiteral("Operator"), source.operatorName);
    p.set(QStringLiteral("PayAmount"), 0.0);
    // This amount and CKAmount stand until insertStockLines replaces them with the sums of the
    // lines written.
    p.set(QStringLiteral("Amount"), source.amount);
    p.set(QStringLiteral("CKAmount"), source.ckAmount);
    p.set(QStringLiteral("PatchAmount"), 0.0);
    p.set(QStringLiteral("CheckFlag"), 1);
    p.set(QStringLiteral("CheckDate"), serverDate(connection));
    p.set(QStringLiteral("CheckMan"), common::CurrentUserName);
    p.set(QStringLiteral("RePayType"), keyValue(source.rePayType));
    p.set(QStringLiteral("RecordCount"), source.recordCount);
    p.set(QStringLiteral("Memo"), memo);
    p.set(QStringLiteral("RedFlag"), source.redFlag ? 1 : 0);
    p.set(QStringLiteral("RedDate"), dateValue(source.redDate));
    p.set(QStringLiteral("RedMan"), source.redMan);
    p.set(QStringLiteral("CollateType"), source.settleTypeFlag == 3 ? 1 : 0);
    bindNames(p, source);
    p.set(QStringLiteral("StoreName"), nameValue(source.storeName));
    connection.execute(
        QStringLiteral("Insert Into %1(OrderNo,OrderDate,%2,StoreNo,InOutTypeNo,BillOrderNo,DepartmentNo, EmployeeNo,Operator,"
                       "PayAmount,Amount,CKAmount,PatchAmount,CheckFlag,CheckDate, CheckMan,RePayType,RecordCount,Memo,RedFlag,"
                       "RedDate,RedMan,CollateType,%3,StoreName,DepartmentName,EmployeeName,RePayName) "
                       "Values(:OrderNo,:OrderDate,:SupplierNo,:StoreNo,:InOutTypeNo,:BillOrderNo,"
                       ":DepartmentNo, :EmployeeNo,:Operator,:PayAmount,:Amount,:CKAmount,:PatchAmount,:CheckFlag,:CheckDate, "
                       ":CheckMan,:RePayType,:RecordCount,:Memo,:RedFlag,:RedDate,:RedMan,:CollateType,:PartnerName,:StoreName,"
                       ":DepartmentName,:EmployeeName,:RePayName)")
            .arg(table, partnerColumn, partnerNameColumn(partnerColumn)),
        &p);
}

// A generated line is worth the stock it moves: its own price where its kind
// moves the goods' cost at the line's Price the way the document goes (a
// purchase stock-in, received or returned), else the goods' cost (a sales
// stock-out). A table no stock row declares goes at its price.
bool linesAtTheirPrice(const QString& lineTable, bool fromReturn)
{
    // The first row declared for the line table decides. A return turns the row's direction round:
    // for a table whose stock comes in, comesIn() is true, and with fromReturn true the comparison
    // gives false, so the price asked for is that of goods going out.
    for (const StockLines& s : stockLines())
        if (!s.headerIsLine() && s.lines.compare(lineTable, Qt::CaseInsensitive) == 0)
            return s.movingPrice(s.comesIn() != fromReturn).compare(QLatin1String("Price"), Qt::CaseInsensitive) == 0;
    return true;
}

// Works in three steps: reads what the lines need from their goods, inserts the lines, then sums
// them into the master. The master row must exist by then, or the last update changes nothing.
void insertStockLines(db::Connection& connection, const QString& masterTable, const QString& table,
                      const QString& amountColumn, bool atCost, bool namesGoods, bool unitQuantity, const Lines& lines,
                      const QString& orderNo)
{
    // These columns and the marks in names below must keep the same order. The same two flags
    // decide further down whether the values are bound.
    const QString named = QString(namesGoods ? QStringLiteral(",GoodsCode,GoodsName") : QString())
                          + (unitQuantity ? QStringLiteral(",UnitQuantity") : QString());
    const QString names = QString(namesGoods ? QStringLiteral(",:GoodsCode,:GoodsName") : QString())
                          + (unitQuantity ? QStringLiteral(",:UnitQuantity") : QString());
    const QString text = QStringLiteral("Insert %1(OrderNo,SerialNo,GoodsNo,Quantity, OrigPrice,Price,DisCount,%2,TaxRate,"
                                        "TaxAmount,Amount,CKPrice,CKAmount, PatchPrice,PatchAmount,Unit,MixUnit,UnitRate,"
                                        "RelatedOrderNo,OrderSerialNo,Memo%3 ) Values(:OrderNo,:SerialNo,:GoodsNo,:Quantity, "
                                        ":OrigPrice,:Price,:DisCount,:GoodsAmount,:TaxRate,:TaxAmount,:Amount,:CKPrice,"
                                        ":CKAmount, :PatchPrice,:PatchAmount,:Unit,:MixUnit,:UnitRate,:RelatedOrderNo,"
                                        ":OrderSerialNo,:Memo%4)")
                             .arg(table, amountColumn, named, names);
    // What a line takes from its goods: the cost price (0 when none), and the
    // code and name (none for goods not on file).
    struct Goods {
        double cost = 0;
        db::Value code, name;
        QString smallUnit, bigUnit;
        double smallUnitQty = 0, bigUnitQty = 0;
    };
    // Runs parallel to lines, one entry at the same index. A line whose goods are not found keeps
    // the defaults, so at cost it is written with CKPrice and CKAmount 0 and does not fail.
    std::vector<Goods> goods(lines.size());
    // The goods are read only if a flag needs them; lines at their own price without names or unit
    // quantity do without the query.
    if (atCost || namesGoods || unitQuantity) {
        // The lines' goods read together, a few hundred at a time, each row
        // given to the lines whose goods number it matches as the server
        // compares them (case and trailing blanks aside).
        const auto keyOf = [](const QString& goodsNo) { return db::collatedKey(goodsNo); };
        // Bounds the number of parameters in one statement: 450 lines are read as 200, 200 and 50.
        constexpr std::size_t perRead = 200;
        for (std::size_t first = 0; first < lines.size(); first += perRead) {
            db::Parameters keys;
            QStringList marks;
            QHash<QString, std::vector<std::size_t>> linesOf;
            for (std::size_t i = first; i < std::min(first + perRead, lines.size()); ++i) {
                // Lines of the same goods share one key and one parameter; only the first of them
                // adds a mark. The reference holds until the next insertion into the hash, so it
                // must not be kept beyond this pass.
                std::vector<std::size_t>& same = linesOf[keyOf(lines[i].goodsNo)];
                if (same.empty()) {
                    const QString name = QStringLiteral("G%1").arg(marks.size());
                    keys.set(name, lines[i].goodsNo);
                    marks << QLatin1Char(':') + name;
                }
                same.push_back(i);
            }
            // The In list is never empty here, because each pass of the outer loop covers at least
            // one line and the first line of a pass adds a mark.
            db::forEachRow(connection,
                           QStringLiteral("Select GoodsNo,CostPrice,GoodsCode,GoodsName,SmallUnit,SmallUnitQty,BigUnit,BigUnitQty "
                                          "From JBGoods Where GoodsNo In (%1)")
                               .arg(marks.join(QLatin1Char(','))),
                           [&](const db::Row& row) {
                               const auto found = linesOf.find(keyOf(row.toString(0)));
                               if (found == linesOf.end())
                                   return;
                               // The values follow the order of the fields in Goods, not of the
                               // Select: both unit names come before both quantities, hence
                               // columns 4, 6, 5, 7. Reordering the struct or the Select means
                               // changing this list too.
                               for (const std::size_t i : *found)
                                   goods[i] = {row.toDouble(1), row.value(2), row.value(3), row.toString(4),
                                               row.toString(6), row.toDouble(5), row.toDouble(7)};
                               // The key is taken out once served, so if two rows compare as equal
                               // the first one read counts and the second is passed over.
                               linesOf.erase(found);
                           },
                           &keys);
        }
    }
    // One statement run for every line.
    db::Parameters p;
    // Lives outside the callback, which takes one line per call and returns false when they are
    // used up. With no lines the first call already returns false and nothing is inserted.
    std::size_t next = 0;
    connection.executeEach(text, p, [&] {
        if (next == lines.size())
            return false;
        const std::size_t at = next++;
        const Line& line = lines[at];
        p.set(QStringLiteral("OrderNo"), orderNo);
        p.set(QStringLiteral("SerialNo"), line.serialNo);
        p.set(QStringLiteral("GoodsNo"), line.goodsNo);
        p.set(QStringLiteral("Quantity"), line.quantity);
        p.set(QStringLiteral("OrigPrice"), line.origPrice);
        // A missing price is written as 0, whereas a missing discount in the next lines stays
        // null.
        p.set(QStringLiteral("Price"), line.price.value_or(0));
        p.set(QStringLiteral("DisCount"), line.discount ? db::Value(*line.discount) : db::Value());
        // Fills the column named by amountColumn, which differs between the registered tables.
        p.set(QStringLiteral("GoodsAmount"), line.goodsAmount);
        p.set(QStringLiteral("TaxRate"), line.taxRate);
        p.set(QStringLiteral("TaxAmount"), line.taxAmount);
        p.set(QStringLiteral("Amount"), line.amount);
        // At cost, the goods' cost price read above is frozen into the line: cost 2.5 and quantity
        // 4 give CKAmount 10. Otherwise CKAmount takes goodsAmount as it stands and is not
        // multiplied out again, so it cannot differ from the goods amount by rounding.
        if (atCost) {
            p.set(QStringLiteral("CKPrice"), goods[at].cost);
            p.set(QStringLiteral("CKAmount"), goods[at].cost * line.quantity);
        } else {
            p.set(QStringLiteral("CKPrice"), line.price.value_or(0));
            p.set(QStringLiteral("CKAmount"), line.goodsAmount);
        }
        p.set(QStringLiteral("PatchPrice"), 0.0);
        p.set(QStringLiteral("PatchAmount"), 0.0);
        p.set(QStringLiteral("Unit"), line.unit);
        p.set(QStringLiteral("MixUnit"), line.mixUnit);
        p.set(QStringLiteral("UnitRate"), line.unitRate);
        // The new line points at the line it was written from: its document in RelatedOrderNo, its
        // serial number in OrderSerialNo. The serial number is also the new line's own. The line's
        // own relatedOrderNo is not carried over.
        p.set(QStringLiteral("RelatedOrderNo"), line.orderNo);
        p.set(QStringLiteral("OrderSerialNo"), line.serialNo);
        p.set(QStringLiteral("Memo"), line.memo);
        // Bound under the same flag that put :GoodsCode and :GoodsName into the text. Goods not
        // found leave both null.
        if (namesGoods) {
            p.set(QStringLiteral("GoodsCode"), goods[at].code);
            p.set(QStringLiteral("GoodsName"), goods[at].name);
        }
        if (unitQuantity) {
            // The quantity in the line's unit (UnitRate chosen units per base
            // unit): the goods' small or big unit by its quantity exactly, as
            // the window's line arithmetic takes it (36 are 3 boxes of 12,
            // where the stored rate reads 0.0833); any other by the rate.
            const Goods& g = goods[at];
            // The big unit is tried first, then the small one, then the rate. With 1000 small
            // units per base unit, a quantity of 0.5 gives 500. A unit quantity of 0 falls through
            // to the rate, which also keeps the division from meeting a zero, and a rate of 0
            // counts as 1. An empty unit matches neither name, even where the goods have none.
            const double inUnit = !line.unit.isEmpty() && line.unit == g.bigUnit && g.bigUnitQty != 0
                                      ? line.quantity / g.bigUnitQty
                                  : !line.unit.isEmpty() && line.unit == g.smallUnit && g.smallUnitQty != 0
                                      ? line.quantity * g.smallUnitQty
                                      : line.quantity * (line.unitRate == 0 ? 1 : line.unitRate);
            p.set(QStringLiteral("UnitQuantity"), inUnit);
        }
        return true;
    });
    // The master's totals are the sums of its lines (none without lines),
    // summed once and written as values.
    db::Parameters totals;
    totals.set(QStringLiteral("OrderNo"), orderNo);
    // Has to come after the inserts. A sum without Group By returns one row even when there are no
    // lines, so both parameters get bound, then as null.
    db::forEachRow(connection,
                   QStringLiteral("Select Sum(IsNull(CKAmount,0)),Sum(Amount) From %1 Where OrderNo=:OrderNo").arg(table),
                   [&](const db::Row& row) {
                       totals.set(QStringLiteral("CKAmount"), row.value(0));
                       totals.set(QStringLiteral("Amount"), row.value(1));
                   },
                   &totals);
    connection.execute(QStringLiteral("Update %1 Set CKAmount=:CKAmount,Amount=:Amount Where OrderNo=:OrderNo").arg(masterTable),
                       &totals);
}

// Writes the payment's header already audited, with BillOrderNo leading back to the source. The
// amount carries the direction: 100 is stored as 100 with increase and as -100 without it.
void insertPayMaster(db::Connection& connection, const QString& table, const QString& partnerColumn,
                     const Source& source, const QString& orderNo, const QString& memo, int payType, bool increase)
{
    // Type 2 takes the source's preAmount; the other types take its full amount.
    const double amount = payType == 2 ? source.preAmount : source.amount;
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    p.set(QStringLiteral("OrderDate"), dateValue(source.orderDate));
    p.set(QStringLiteral("Partner"), keyValue(source.partnerNo));
    p.set(QStringLiteral("DepartmentNo"), keyValue(source.departmentNo));
    p.set(QStringLiteral("EmployeeNo"), keyValue(source.employeeNo));
    p.set(QStringLiteral("Operator"), source.operatorName);
    p.set(QStringLiteral("PayType"), payType);
    p.set(QStringLiteral("RePayType"), keyValue(source.rePayType));
    p.set(QStringLiteral("CheckFlag"), 1);
    p.set(QStringLiteral("CheckMan"), common::CurrentUserName);
    p.set(QStringLiteral("CheckDate"), serverDate(connection));
    p.set(QStringLiteral("LastAmount"), 0.0);
    p.set(QStringLiteral("Amount"), increase ? amount : -amount);
    // Matches insertPayLine, which writes a single line with SerialNo 1.
    p.set(QStringLiteral("RecordCount"), 1);
    p.set(QStringLiteral("Memo"), memo);
    p.set(QStringLiteral("RedFlag"), source.redFlag ? 1 : 0);
    p.set(QStringLiteral("RedDate"), dateValue(source.redDate));
    p.set(QStringLiteral("RedMan"), source.redMan);
    p.set(QStringLiteral("BillOrderNo"), source.orderNo);
    bindNames(p, source);
    connection.execute(QStringLiteral("Insert Into %1(OrderNo,OrderDate,%2,DepartmentNo,EmployeeNo,Operator,PayType,RePayType, "
                                      "CheckFlag,CheckMan,CheckDate,LastAmount,Amount,RecordCount,Memo,RedFlag,RedDate,RedMan,"
                                      "BillOrderNo,%3,DepartmentName,EmployeeName,RePayName) Values(:OrderNo,:OrderDate,:Partner,"
                                      ":DepartmentNo,:EmployeeNo,:Operator,:PayType,:RePayType, :CheckFlag,:CheckMan,:CheckDate,"
                                      ":LastAmount,:Amount,:RecordCount,:Memo,:RedFlag,:RedDate,:RedMan,:BillOrderNo,:PartnerName,"
                                      ":DepartmentName,:EmployeeName,:RePayName)")
                           .arg(table, partnerColumn, partnerNameColumn(partnerColumn)),
                       &p);
}

void insertPayLine(db::Connection& connection, const QString& table, const Source& source, const QString& orderNo,
                   const QString& payOrderNo, const QString& memo, bool increase, int tableType)
{
    const double amount = increase ? source.amount : -source.amount;
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    p.set(QStringLiteral("SerialNo"), 1);
    p.set(QStringLiteral("PayOrderNo"), payOrderNo);
    p.set(QStringLiteral("TableType"), tableType);
    p.set(QStringLiteral("NowCollated"), amount);
    p.set(QStringLiteral("Adjust"), 0.0);
    p.set(QStringLiteral("Amount"), amount);
    p.set(QStringLiteral("Memo"), memo);
    connection.execute(QStringLiteral("Insert Into %1(OrderNo,SerialNo,PayOrderNo,TableType,NowCollated,Adjust,Amount,Memo)  "
                                      "Values(:OrderNo,:SerialNo,:PayOrderNo,:TableType,:NowCollated,:Adjust,:Amount,:Memo)")
                           .arg(table),
                       &p);
}

// Adds to what is stored, with null as 0, so calling it again with negated amounts takes the first
// call back. The table name goes straight into the text; the callers here pass registered names.
void addPaid(db::Connection& connection, const QString& table, const QString& orderNo, double payAmount, double adjustAmount)
{
    db::Parameters p;
    p.set(QStringLiteral("PayAmount"), payAmount);
    p.set(QStringLiteral("AdjustAmount"), adjustAmount);
    p.set(QStringLiteral("OrderNo"), orderNo);
    connection.execute(QStringLiteral("Update %1 Set PayAmount=IsNull(PayAmount,0)+:PayAmount,"
                                      "AdjustAmount=IsNull(AdjustAmount,0)+:AdjustAmount Where OrderNo=:OrderNo")
                           .arg(table),
                       &p);
}

// Counts each line's settled amount and adjustment on the document it pays, or takes both back
// without increase. TableType counts from 1 and the list from 0, so type 2 updates tables[1]. An
// invalid type throws after the lines before it have been applied, so the caller must roll back.
void applyLines(db::Connection& connection, const QStringList& tables, const std::vector<PayLine>& lines, bool increase)
{
    for (const PayLine& line : lines) {
        if (line.tableType < 1 || line.tableType > tables.size())
            throw db::Error(db::ErrorCode::BadArgument, QStringLiteral("Invalid TableType %1 of the line paying %2.")
                                                            .arg(line.tableType)
                                                            .arg(line.payOrderNo));
        const double sign = increase ? 1 : -1;
        addPaid(connection, tables[line.tableType - 1], line.payOrderNo, sign * line.nowCollated, sign * line.adjust);
    }
}

// Gives the quantity as text for the SQL itself. QString::number writes a decimal point whatever
// the locale, and 15 significant digits keep noise such as 0.30000000000000004 out. A negative
// quantity makes "+-3", which SQL reads as adding -3.
QString returnQuantity(const Line& line, bool increase)
{
    return QString::number(increase ? line.quantity : -line.quantity, 'g', 15);
}

} // namespace

// An empty number becomes a refusal shown to the user, so callers can use the result without
// testing it.
QString takeGeneratedNumber(db::Connection& connection, const QString& billName)
{
    const QString number = common::NextDocumentNumber(connection, billName, 1);
    if (number.isEmpty())
        throw framework::DocumentRefusal(QStringLiteral("取单号失败！"));
    return number;
}

// An empty number does nothing, so an un-audit can call this for a document that was not
// generated. AuditedToo is needed because the documents written here carry CheckFlag 1.
void deleteGeneratedDocument(db::Connection& connection, const QString& table, const QString& lineTable,
                             const QString& number)
{
    if (!number.isEmpty())
        framework::DeleteOrderRows(connection, table, {lineTable}, QStringLiteral("OrderNo"), number,
                                   framework::RowDeletion::AuditedToo);
}

// The key is copied first because the document is moved into the map. For a table already known,
// try_emplace keeps the first registration and the second is reported as a duplicate.
void registerGeneratedStockDocument(GeneratedStockDocument document)
{
    const QString key = document.table.toUpper();
    if (!registered().stockDocuments.try_emplace(key, std::move(document)).second)
        registry::duplicateRegistration("generated stock document", key);
}

// Payments have their own map, so a name collides only with another payment's.
void registerGeneratedPayment(GeneratedPayment payment)
{
    const QString key = payment.table.toUpper();
    if (!registered().payments.try_emplace(key, std::move(payment)).second)
        registry::duplicateRegistration("generated payment", key);
}

// The table keeps its spelling here, unlike the upper-case keys above. Types should run from 1
// without gaps, since settledDocuments stops at the first one missing.
void registerSettledDocument(Party party, int tableType, const QString& table)
{
    if (!registered().settled[party].try_emplace(tableType, table).second)
        registry::duplicateRegistration("settled document", table);
}

// Returns the tables so that type n stands at index n-1, as applyLines expects. With types 1, 2
// and 4 registered the list holds two tables, and a line of type 4 is then refused as invalid.
QStringList settledDocuments(Party party)
{
    QStringList tables;
    // For a party without registrations, operator[] adds an empty entry and the list comes out
    // empty.
    const auto& byType = registered().settled[party];
    for (int type = 1; byType.count(type) > 0; ++type)
        tables << byType.at(type);
    return tables;
}

// The condition is SQL appended to the lookup by number, so it must come from the program; empty
// means that any document of the table counts.
void registerAdvanceSource(Party party, const QString& table, const QString& condition)
{
    auto& sources = registered().advanceSources[party];
    for (const auto& [known, _] : sources)
        if (known == table)
            return registry::duplicateRegistration("advance source", table);
    sources.emplace_back(table, condition);
}

// Asks the party's tables one after another and stops at the first that has the number. A query
// without a result counts as not found.
bool isAdvanceSource(db::Connection& connection, Party party, const QString& orderNo)
{
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    for (const auto& [table, condition] : registered().advanceSources[party]) {
        // The brackets keep a condition containing Or tied to the number; without them it could
        // match other documents.
        const auto r = db::query(connection,
                                 QStringLiteral("Select OrderNo From %1 Where OrderNo=:OrderNo%2")
                                     .arg(table, condition.isEmpty() ? QString() : QStringLiteral(" And (%1)").arg(condition)),
                                 &p);
        if (r && !r->rows.empty())
            return true;
    }
    return false;
}

// The order of the two tables matters: updateReturnQty uses the first alone, while
// updateReturnQtyViaReturnOrder finds its way through the second to the first.
void registerReturnedOrderLines(int kind, const QString& orderLines, const QString& returnLines)
{
    if (!registered().returns.try_emplace(kind, orderLines, returnLines).second)
        registry::duplicateRegistration("returned order lines", orderLines);
}

// The lookup comes first, so an unregistered table throws before anything is written. The amounts
// are provisional until insertStockDocumentLines runs for the same number.
void insertStockDocument(db::Connection& connection, const QString& table, bool fromReturn, const Source& source,
                         const QString& orderNo, const QString& memo)
{
    const GeneratedStockDocument& d = stockDocument(table);
    insertStockMaster(connection, d.table, d.partnerColumn, fromReturn, source, orderNo, memo);
}

// fromReturn should be the value given to insertStockDocument: there it sets InOutTypeNo, here it
// decides whether the lines are valued at their price or at the goods' cost.
void insertStockDocumentLines(db::Connection& connection, const QString& table, bool fromReturn, const Lines& lines,
                              const QString& orderNo)
{
    const GeneratedStockDocument& d = stockDocument(table);
    insertStockLines(connection, d.table, d.lineTable, d.goodsAmountColumn, !linesAtTheirPrice(d.lineTable, fromReturn),
                     d.namesGoods, d.writesUnitQuantity, lines, orderNo);
}

// SupplierNo becomes SupplierName, the ending being matched in any case. A column without it just
// gets the suffix: Partner becomes PartnerName.
QString partnerNameColumn(const QString& partnerColumn)
{
    QString column = partnerColumn;
    if (column.endsWith(QLatin1String("No"), Qt::CaseInsensitive))
        column.chop(2);
    return column + QStringLiteral("Name");
}

// Writes the header alone; its line comes from insertPaymentLine under the same orderNo.
void insertPayment(db::Connection& connection, const QString& table, const Source& source, const QString& orderNo,
                   const QString& memo, int payType, bool increase)
{
    const GeneratedPayment& d = payment(table);
    insertPayMaster(connection, d.table, d.partnerColumn, source, orderNo, memo, payType, increase);
}

// Here table names the payment, not its line table, which comes from the registration. orderNo is
// the payment and payOrderNo the document it settles, whose table tableType tells.
void insertPaymentLine(db::Connection& connection, const QString& table, const Source& source, const QString& orderNo,
                       const QString& payOrderNo, const QString& memo, bool increase, int tableType)
{
    insertPayLine(connection, payment(table).lineTable, source, orderNo, payOrderNo, memo, increase, tableType);
}

// The name is first resolved among the settled documents, because addPaid puts it into the
// statement unchecked.
void addPaidAmount(db::Connection& connection, const QString& table, const QString& orderNo, double payAmount,
                   double adjustAmount)
{
    addPaid(connection, settledTable(table), orderNo, payAmount, adjustAmount);
}

// Counts TableType by the supplier's list. The same number can mean another table in
// applyReceiveLines, so the two must not be swapped.
void applyPayLines(db::Connection& connection, const std::vector<PayLine>& lines, bool increase)
{
    applyLines(connection, settledDocuments(Party::Supplier), lines, increase);
}

void applyReceiveLines(db::Connection& connection, const std::vector<PayLine>& lines, bool increase)
{
    applyLines(connection, settledDocuments(Party::Client), lines, increase);
}

// Overwrites where addPaidAmount adds: whatever was paid or adjusted before is lost, and repeating
// the call changes nothing more. Without increase the stored amount is negative, so 100 leaves
// -100.
void setPaidAmount(db::Connection& connection, const QString& table, const QString& orderNo, double amount, bool increase)
{
    const QString known = settledTable(table);
    db::Parameters p;
    p.set(QStringLiteral("PayAmount"), increase ? amount : -amount);
    p.set(QStringLiteral("OrderNo"), orderNo);
    connection.execute(QStringLiteral("Update %1 Set PayAmount=:PayAmount,AdjustAmount=0 Where OrderNo=:OrderNo").arg(known), &p);
}

// Each line names the original order's line itself, by relateOrderNo and orderSerialNo. With 2
// already returned, a line of 3 makes ReturnQty 5, and the same call without increase brings it
// back to 2.
void updateReturnQty(db::Connection& connection, int kind, const Lines& lines, bool increase)
{
    const auto found = registered().returns.find(kind);
    const QString table = found == registered().returns.end() ? QString() : found->second.first;
    // An unknown kind is an error only when there are lines to count; an empty list passes.
    if (table.isEmpty() && !lines.empty())
        throw db::Error(db::ErrorCode::BadArgument, QStringLiteral("Invalid return kind %1.").arg(kind));
    db::Parameters p;
    for (const Line& line : lines) {
        p.set(QStringLiteral("RelateOrderNo"), line.relateOrderNo);
        p.set(QStringLiteral("OrderSerialNo"), QString::number(line.orderSerialNo));
        connection.execute(QStringLiteral("Update %1 Set ReturnQty=IsNull(ReturnQty,0)+%2 Where OrderNo=:RelateOrderNo And "
                                          "SerialNo=:OrderSerialNo")
                               .arg(table, returnQuantity(line, increase)),
                           &p);
    }
}

void updateReturnQtyViaReturnOrder(db::Connection& connection, int kind, const Lines& lines, bool increase)
{
    const auto found = registered().returns.find(kind);
    if (found == registered().returns.end())
        return;
    const auto& [orderLines, returnLines] = found->second;
    db::Parameters p;
    for (const Line& line : lines) {
        // relatedOrderNo, the return order, is a different field from the relateOrderNo that
        // updateReturnQty binds. Mixing them up would look for the number in the wrong table.
        p.set(QStringLiteral("R"), line.relatedOrderNo);
        p.set(QStringLiteral("S"), line.orderSerialNo);
        connection.execute(QStringLiteral(" UpDate %1 Set ReturnQty=ISNull(ReturnQty,0)+%3    Where OrderNo=(Select "
                                          "RelateOrderNo From %2 Where OrderNo=:R And SerialNo=:S) And          "
                                          "SerialNo=(Select OrderSerialNo From  %2 Where OrderNo=:R And SerialNo=:S)")
                               .arg(orderLines, returnLines, returnQuantity(line, increase)),
                           &p);
    }
}

} // namespace posting
