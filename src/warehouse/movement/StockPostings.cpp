#include "warehouse/movement/StockPostings.h"

#include "common/ProcessValues.h"
#include "common/SingleValues.h"
#include "framework/posting/Reservations.h"
#include "framework/posting/StockKinds.h"
#include "platform/db/Rows.h"

#include <QDate>
#include <QDateTime>
#include <stdexcept>

namespace movement {

namespace {

// The stored master row of a document, by column name.
class StoredMaster {
public:
    StoredMaster(db::Connection& connection, const QString& table, const QString& orderNo)
    {
        db::Parameters params;
        params.set(QStringLiteral("OrderNo"), orderNo);
        result_ = db::query(connection, QStringLiteral("Select * From %1 Where OrderNo=:OrderNo").arg(table), &params);
    }
    bool exists() const { return result_ && !result_->rows.empty(); }
    db::Value value(const QString& column) const { return exists() ? result_->value(0, column) : db::Value(); }
    QString text(const QString& column) const { return value(column).toString().trimmed(); }
    double number(const QString& column) const { return value(column).toDouble(); }

private:
    std::optional<db::Result> result_;
};

[[noreturn]] void refuse(const QString& goodsName, double stock)
{
    throw posting::StockRefusal(posting::negativeStockText(goodsName, stock, posting::RefusalWording::CommaAfterMark));
}

// How a step treats stock going below zero: a reservation always may; the
// book quantity only while the account allows negative stock, else the
// procedures' answer 1 refuses the movement.
struct NegativeStockRule {
    int negInFlag;   // sent to the procedures
    bool refuses;    // their answer 1 refuses
};

NegativeStockRule negativeStockRule(const StockStep& step)
{
    const bool book = step.column == posting::Quantity;
    const bool allowNegative = common::AllowNegativeStock;
    return {allowNegative && book ? 0 : 1, book && !allowNegative};
}

// The transfer's posting: each line to the store of the named master column,
// whether or not it names one.
void postToNamedStore(db::Connection& connection, const posting::Lines& lines, const QString& storeNo,
                      const StockStep& step)
{
    const auto [negInFlag, refuses] = negativeStockRule(step);
    for (const posting::Line& line : lines) {
        if (step.updateCost)
            posting::callUpdateCostPrice(connection, line.goodsNo, step.inOutFlag, line.quantity, line.price.value_or(0));
        double stock = 0;
        int answer = posting::callInOutCurrStock(connection, line.goodsNo, storeNo, line.quantity, negInFlag,
                                                 step.inOutFlag, step.column, stock);
        if (answer != 1) {
            double lotStock = 0;
            answer = posting::callInOutCurrStockDetail(connection, line.goodsNo, storeNo, line.lotNo, line.inDate,
                                                       line.valiDay, line.quantity, negInFlag, step.inOutFlag,
                                                       step.column, lotStock);
        }
        if (answer == 1 && refuses)
            refuse(common::LookupValue(connection, QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"),
                                       QStringLiteral("GoodsName"), line.goodsNo),
                   stock);
    }
}

// The product of the header: its store row and its lot row. A removal that
// would take its stock below zero is refused while the account does not
// allow negative stock.
void postProduct(db::Connection& connection, const StoredMaster& master, const StockStep& step)
{
    const QString goodsNo = master.text(QStringLiteral("GoodsNo"));
    const QString storeNo = master.text(step.storeField);
    const double quantity = master.number(QStringLiteral("Quantity"));
    if (step.updateCost)
        posting::callUpdateCostPrice(connection, goodsNo, step.inOutFlag, quantity, master.number(QStringLiteral("CKPrice")));
    const auto [negInFlag, refuses] = negativeStockRule(step);
    double stock = 0;
    const int answer =
        posting::callInOutCurrStock(connection, goodsNo, storeNo, quantity, negInFlag, step.inOutFlag, step.column, stock);
    if (answer == 1 && refuses)
        refuse(master.text(QStringLiteral("GoodsName")), stock);
    const db::Value inDate = master.value(QStringLiteral("InDate"));
    double lotStock = 0;
    posting::callInOutCurrStockDetail(connection, goodsNo, storeNo, master.text(QStringLiteral("LotNo")),
                                      inDate.isNull() ? QDate() : inDate.toDateTime().date(),
                                      static_cast<int>(master.number(QStringLiteral("ValiDay"))), quantity, negInFlag,
                                      step.inOutFlag, step.column, lotStock);
}

} // namespace

StockActions reservedThenMoved(const StockSteps& reserve, const StockSteps& move)
{
    return {.reserve = reserve, .audit = move};
}

StockActions reservedThenDeclared(const StockSteps& reserve)
{
    return {.reserve = reserve, .audit = {}, .declared = true};
}

void registerReservations(const StockSchedule& schedule)
{
    const auto reservations = [&](const StockActions& actions, const QString& direction) {
        for (const StockStep& step : actions.reserve) {
            const QString sign = step.inOutFlag == posting::Receipt ? QString() : QStringLiteral("-");
            if (step.goods == StockGoods::Lines) {
                posting::registerUnauditedLines({.kind = schedule.mainTable,
                                                 .lineTable = schedule.detailTable,
                                                 .column = step.column,
                                                 .quantity = sign + QStringLiteral("IsNull(d.Quantity,0)"),
                                                 .where = direction,
                                                 .store = step.storeField});
                continue;
            }
            posting::registerReservationRule(
                {.kind = schedule.mainTable,
                 .column = step.column,
                 .select = QStringLiteral("Select o.%1,o.GoodsNo,%2IsNull(o.Quantity,0),o.LotNo,o.InDate From %3 o")
                               .arg(step.storeField, sign, schedule.mainTable),
                 .where = QStringLiteral("IsNull(o.GoodsNo,'')<>''") + (direction.isEmpty() ? QString() : QStringLiteral(" And ") + direction),
                 .open = QStringLiteral("IsNull(o.CheckFlag,0)=0"),
                 .number = QStringLiteral("o.OrderNo"),
                 .lots = true});
        }
    };
    if (!schedule.issueActions) {
        reservations(schedule.actions, {});
        return;
    }
    reservations(schedule.actions, QStringLiteral("IsNull(o.InOutFlag,0)<>1"));
    reservations(*schedule.issueActions, QStringLiteral("IsNull(o.InOutFlag,0)=1"));
}

namespace {

// The audit's steps of a document as its stock table declares them.
StockSteps declaredMoves(const QString& document)
{
    StockSteps steps;
    for (const posting::StockLines& s : posting::stockLines()) {
        if (s.document.compare(document, Qt::CaseInsensitive) != 0)
            continue;
        const bool in = s.comesIn();
        steps.push_back({.goods = s.headerIsLine() ? StockGoods::Product : StockGoods::Lines,
                         .column = posting::Quantity,
                         .inOutFlag = in ? posting::Receipt : posting::Issue,
                         .storeField = s.store,
                         .updateCost = !(in ? s.receiptPrice : s.issuePrice).isEmpty()});
    }
    if (steps.empty())
        throw std::logic_error("no stock lines are declared for " + document.toStdString());
    return steps;
}

// The stored document as the steps read it.
struct StoredDocument : posting::Posted {
    const StockSchedule* schedule = nullptr;
    const StoredMaster* master = nullptr;
    posting::Lines lines;
};

void postStep(db::Connection& connection, const StoredDocument& d, const StockStep& step)
{
    if (step.goods == StockGoods::Product) {
        postProduct(connection, *d.master, step);
        return;
    }
    const QString storeNo = d.master->text(step.storeField);
    if (d.schedule->route == LineRoute::NamedStore) {
        postToNamedStore(connection, d.lines, storeNo, step);
        return;
    }
    posting::StockPosting where = posting::withAccountOptions(d.schedule->moduleNo, storeNo);
    where.costAtStockValue = d.schedule->costAtStockValue;
    posting::postStockMovement(connection, d.lines, where, step.inOutFlag, step.updateCost, step.column);
}

} // namespace

void StockPostings::run(db::Connection& connection, const QString& orderNo, Which which)
{
    const StoredMaster master(connection, schedule_.mainTable, orderNo);
    if (!master.exists())
        return;
    const bool issue = schedule_.issueActions && master.value(QStringLiteral("InOutFlag")).toInt() == 1;
    const StockActions& actions = issue ? *schedule_.issueActions : schedule_.actions;
    StoredDocument d;
    d.schedule = &schedule_;
    d.master = &master;
    d.orderNo = orderNo;
    if (which == Which::Save || which == Which::Delete) {
        posting::postReservationOf(connection, schedule_.moduleNo, schedule_.mainTable, orderNo,
                                   which == Which::Save ? 1 : -1);
        return;
    }
    d.lines = posting::readLines(connection, schedule_.detailTable, orderNo, QStringLiteral("GoodsCode Is Not Null"));
    d.action = which == Which::Audit ? posting::Action::Audit
             : which == Which::Unaudit ? posting::Action::Unaudit
                                       : posting::Action::Reverse;
    posting::ReservationChange reservations =
        posting::ReservationChange::ofUnaudited(connection, schedule_.moduleNo, schedule_.mainTable, orderNo, d.action);
    posting::Steps<StoredDocument> steps;
    for (const StockStep& step : actions.declared ? declaredMoves(schedule_.mainTable) : actions.audit)
        steps.push_back({.post = [step](db::Connection& c, StoredDocument& doc) {
            StockStep turned = step;
            turned.inOutFlag = doc.way(step.inOutFlag);
            postStep(c, doc, turned);
        }});
    posting::runSteps(connection, d, steps);
    reservations.apply();
}

void StockPostings::saved(db::Connection& connection, const QString& orderNo)
{
    run(connection, orderNo, Which::Save);
}

void StockPostings::deleting(db::Connection& connection, const QString& orderNo)
{
    run(connection, orderNo, Which::Delete);
}

void StockPostings::audit(db::Connection& connection, const QString& orderNo)
{
    run(connection, orderNo, Which::Audit);
}

void StockPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    run(connection, orderNo, Which::Unaudit);
}

void StockPostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    run(connection, red.redNo, Which::Reverse);
}

} // namespace movement
