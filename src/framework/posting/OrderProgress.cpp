/*
 * Adds quantities to the progress column of order lines and then works out again whether the whole
 * order is finished. Registration fills two static maps behind one mutex, the targets by procedure
 * and flag and the name of each procedure's flag parameter. Progress arrives through the
 * registered procedure one line at a time, through a list of calls sent as one batch, or through a
 * single update over a document's own lines. Each way ends in updateFinishFlag, which must run
 * after the line updates because it reads the progress they wrote.
 */
#include "framework/posting/OrderProgress.h"

#include "platform/db/Connection.h"
#include "platform/db/NameCompare.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/db/Registrations.h"

#include <QSet>
#include <QStringList>
#include <map>
#include <mutex>
#include <optional>

namespace posting {

namespace {

// The statement adding :Delta to a line's progress (:OrderNo, :SerialNo).
QString lineProgressUpdate(const ProgressTarget& target)
{
    QString set = QStringLiteral("%1=IsNull(%1,0)+:Delta").arg(target.column);
    // An Update's right-hand sides read the row as it was before the statement, so the flag
    // repeats the addition instead of reading the new progress. With progress 6 and quantity 10, a
    // delta of 4 gives 10>=10 and sets 1; a later delta of -1 gives 9 and sets 0 again.
    if (!target.lineFlag.isEmpty())
        set += QStringLiteral(",%1=Case When IsNull(%2,0)+:Delta>=IsNull(%3,0) Then 1 Else 0 End")
                   .arg(target.lineFlag, target.column, target.quantityColumn);
    return QStringLiteral("Update %1 Set %2 Where OrderNo=:OrderNo And SerialNo=:SerialNo").arg(target.lineTable, set);
}

// Adds delta to the line's progress in the batch through the target's
// statement; the batch writes whether the line was there (the rows changed)
// to *found. False when there is no order.
bool addLineProgress(db::Connection::Batch& batch, const QString& update, const QString& orderNo,
                     const db::Value& serialNo, double delta, std::int64_t* found)
{
    if (orderNo.trimmed().isEmpty())
        return false;
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    params.set(QStringLiteral("SerialNo"), serialNo);
    params.set(QStringLiteral("Delta"), delta);
    batch.add(update, &params, found);
    return true;
}

} // namespace

void addProgress(db::Connection& connection, const ProgressTarget& target, const QString& orderNo,
                 const db::Value& serialNo, double delta)
{
    db::Connection::Batch batch(connection);
    std::int64_t found = 0;
    // A blank order number leaves the batch without a statement, so nothing is run and no finish
    // flag is touched.
    if (!addLineProgress(batch, lineProgressUpdate(target), orderNo, serialNo, delta, &found))
        return;
    batch.run();
    if (found > 0)
        updateFinishFlag(connection, target, orderNo);
}

void updateFinishFlag(db::Connection& connection, const ProgressTarget& target, const QString& orderNo)
{
    // A target without a master table tracks its lines only.
    if (target.masterTable.isEmpty())
        return;
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    const QString filter = target.lineFilter.isEmpty() ? QString() : QStringLiteral(" And (%1)").arg(target.lineFilter);
    // The order is finished when no line is short: lines at 10 of 10 and 4 of 5 give 0, and once
    // the second reaches 5 the flag turns 1. Lines outside lineFilter don't count, so an order
    // with none left to check also gets 1. The flag is computed afresh each time, so progress
    // taken back clears it.
    connection.executeWrite(QStringLiteral("Update %1 Set %2=Case When Exists(Select * From %3 Where OrderNo=:OrderNo "
                                           "And IsNull(%4,0)<IsNull(%5,0)%6) Then 0 Else 1 End Where OrderNo=:OrderNo")
                                .arg(target.masterTable, target.masterFlag, target.lineTable, target.column,
                                     target.quantityColumn, filter),
                            &params);
}

namespace {

// The targets of each progress procedure by flag, the procedure's name in upper case.
std::map<QString, std::map<int, ProgressTarget>>& targetsByProcedure()
{
    static std::map<QString, std::map<int, ProgressTarget>> registered;
    return registered;
}

// Guards both maps. It is not recursive, so a function holding it must not call another one that
// locks it.
std::mutex& targetsGuard()
{
    static std::mutex m;
    return m;
}

// The name of each progress procedure's flag parameter, by the procedure's name in upper case.
std::map<QString, QString>& flagNames()
{
    static std::map<QString, QString> registered;
    return registered;
}

std::optional<ProgressTarget> targetOf(const QString& procedure, int flag)
{
    const std::lock_guard<std::mutex> lock(targetsGuard());
    // The operator[] adds an empty entry for an unknown procedure, so even this lookup writes to
    // the map and needs the lock. The target is returned as a copy, usable after the lock is
    // released.
    const auto& targets = targetsByProcedure()[procedure.toUpper()];
    const auto found = targets.find(flag);
    if (found == targets.end())
        return std::nullopt;
    return found->second;
}

} // namespace

namespace {

// The target a call of the procedure with this flag reaches; refused as the
// procedure refuses it.
ProgressTarget checkedTarget(const QString& procedure, const QString& flagName, int flag)
{
    std::optional<ProgressTarget> target = targetOf(procedure, flag);
    if (!target)
        throw db::Error(db::ErrorCode::BadArgument, QStringLiteral("Invalid %1 %2.").arg(flagName).arg(flag));
    return std::move(*target);
}

// The name of the flag parameter of a progress procedure registered here
// (empty: it has none), or nothing.
std::optional<QString> flagNameOf(const QString& procedure)
{
    const std::lock_guard<std::mutex> lock(targetsGuard());
    const auto found = flagNames().find(procedure.toUpper());
    if (found == flagNames().end())
        return std::nullopt;
    return found->second;
}

double signedQuantity(int addFlag, double quantity)
{
    // An addFlag of 1 takes the quantity back, so 5 becomes -5; any other value adds it.
    return addFlag == 1 ? -quantity : quantity;
}

} // namespace

bool addProgressOfCalls(db::Connection& connection, const QString& procedure, const std::vector<ProgressCall>& calls,
                        int addFlag, int flag)
{
    const std::optional<QString> flagName = flagNameOf(procedure);
    // False tells the caller that the procedure has no registration here and nothing was written.
    // An empty list for a registered one returns true before its flag is checked.
    if (!flagName)
        return false;
    if (calls.empty())
        return true;
    const ProgressTarget target = checkedTarget(procedure, *flagName, flagName->isEmpty() ? 0 : flag);
    // The lines' updates go out together; the orders with a line found are
    // finished after them, in the order of their first line.
    const QString update = lineProgressUpdate(target);
    db::Connection::Batch batch(connection);
    // Sized in full before the batch is filled, because the batch keeps pointers to these elements
    // until it runs.
    std::vector<std::int64_t> found(calls.size(), 0);
    std::vector<bool> added(calls.size(), false);
    // Lines of different order lines (as the server compares their keys)
    // each change a row of their own.
    QSet<QString> orderLines;
    // The separator keeps number and serial apart: order A1 with serial 2 and order A with serial
    // 12 would otherwise both read A12. Blank order numbers take part too, so two blank calls with
    // the same serial send the whole list to the other branch.
    for (const ProgressCall& call : calls)
        orderLines.insert(db::caseFolded(call.orderNo.trimmed()) + QChar(0x1f) + call.serialNo.toString());
    const bool apart = orderLines.size() == qsizetype(calls.size());
    if (apart) {
        // One statement run for every line that names an order.
        std::vector<std::size_t> runs;
        db::Parameters params;
        // Loads params with the next call that names an order and returns false when none is left.
        // The last entry in runs marks where to go on, so each index must be recorded as its row
        // is handed out.
        const auto nextRow = [&] {
            std::size_t i = runs.empty() ? 0 : runs.back() + 1;
            while (i < calls.size() && calls[i].orderNo.trimmed().isEmpty())
                ++i;
            if (i == calls.size())
                return false;
            params.set(QStringLiteral("OrderNo"), calls[i].orderNo);
            params.set(QStringLiteral("SerialNo"), calls[i].serialNo);
            params.set(QStringLiteral("Delta"), signedQuantity(addFlag, calls[i].quantity));
            runs.push_back(i);
            added[i] = true;
            return true;
        };
        std::vector<std::int64_t> changed(calls.size(), 0);
        batch.addEachApart(update, params, nextRow, changed.data());
        batch.run();
        // The counts come back by run, not by call. If the second of three calls is blank, runs
        // holds 0 and 2, and changed[1] belongs to found[2].
        for (std::size_t r = 0; r < runs.size(); ++r)
            found[runs[r]] = changed[r];
    } else {
        // Here a line may occur twice, so each call gets its own statement, and a repeated line
        // adds up: 3 and then 2 raise its progress by 5.
        for (std::size_t i = 0; i < calls.size(); ++i)
            added[i] = addLineProgress(batch, update, calls[i].orderNo, calls[i].serialNo,
                                       signedQuantity(addFlag, calls[i].quantity), &found[i]);
        batch.run();
    }
    QStringList changedOrders;
    // An order with several changed lines is listed once, so its finish flag is computed once for
    // them all.
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (added[i] && found[i] > 0 && !changedOrders.contains(calls[i].orderNo))
            changedOrders << calls[i].orderNo;
    for (const QString& orderNo : changedOrders)
        updateFinishFlag(connection, target, orderNo);
    return true;
}

bool addProgressOfOwnLines(db::Connection& connection, const QString& procedure, const QString& lineTable,
                           const QString& orderNo, const QString& where, int addFlag, int flag)
{
    const std::optional<QString> flagName = flagNameOf(procedure);
    if (!flagName)
        return false;
    if (orderNo.trimmed().isEmpty())
        return false;
    const ProgressTarget target = checkedTarget(procedure, *flagName, flagName->isEmpty() ? 0 : flag);
    // The statement below reads Quantity from the very row it updates, which works only when the
    // target's lines are the document's own. False means nothing was written.
    if (!db::sameName(target.lineTable, lineTable))
        return false;
    // What each line's own statement adds, its quantity, read from the row.
    const QString delta = (addFlag == 1 ? QStringLiteral("-") : QStringLiteral("+")) + QStringLiteral("IsNull(Quantity,0)");
    QString set = QStringLiteral("%1=IsNull(%1,0)%2").arg(target.column, delta);
    if (!target.lineFlag.isEmpty())
        set += QStringLiteral(",%1=Case When IsNull(%2,0)%3>=IsNull(%4,0) Then 1 Else 0 End")
                   .arg(target.lineFlag, target.column, delta, target.quantityColumn);
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    // The brackets around the condition keep an Or inside it from reaching lines of other orders.
    const std::int64_t changed = connection.execute(
        QStringLiteral("Update %1 Set %2 Where OrderNo=:OrderNo%3")
            .arg(target.lineTable, set, where.isEmpty() ? QString() : QStringLiteral(" And (%1)").arg(where)),
        &params);
    if (changed > 0)
        updateFinishFlag(connection, target, orderNo);
    return true;
}

void registerProgressProcedure(const QString& name, const QString& flagName, std::vector<ProgressTarget> targets)
{
    // A target's position in the list is its flag, so reordering the list changes what callers
    // reach.
    for (std::size_t flag = 0; flag < targets.size(); ++flag)
        registerProgressTarget(name, static_cast<int>(flag), std::move(targets[flag]));
    {
        // Locked only after the loop, since registerProgressTarget takes the same mutex itself. A
        // name already present keeps its first flag name.
        const std::lock_guard<std::mutex> lock(targetsGuard());
        flagNames().try_emplace(name.toUpper(), flagName);
    }
    std::vector<db::ProcedureParameter> parameters = {{QStringLiteral("OrderNo")},
                                                      {QStringLiteral("SerialNo")},
                                                      {QStringLiteral("Quantity")},
                                                      {QStringLiteral("AddFlag"), false, db::Value(0)}};
    if (!flagName.isEmpty())
        parameters.push_back({flagName, false, db::Value(0)});
    // The handler outlives this call and so captures both names by value. It looks its target up
    // at each call, so targets registered later for further flags are reached as well.
    db::ProcedureRegistry::add(name, parameters, [name, flagName](db::ProcedureCall& call) {
        const auto flag = flagName.isEmpty() ? 0 : call.in(flagName).toInt();
        const ProgressTarget target = checkedTarget(name, flagName, static_cast<int>(flag));
        addProgress(call.connection(), target, call.in("OrderNo").toString(), call.in("SerialNo"),
                    signedQuantity(static_cast<int>(call.in("AddFlag").toInt()), call.in("Quantity").toDouble()));
    });
}

void registerProgressTarget(const QString& procedure, int flag, ProgressTarget target)
{
    const std::lock_guard<std::mutex> lock(targetsGuard());
    // The emplace leaves an existing target in place, so a second one for the same flag is
    // reported and not stored.
    if (!targetsByProcedure()[procedure.toUpper()].emplace(flag, std::move(target)).second)
        registry::duplicateRegistration("progress target", procedure + QStringLiteral(" @Flag=") + QString::number(flag));
}

QString checkedName(const QString& what, const QString& value, const QStringList& names)
{
    // Returns the spelling from the list, not the caller's: with Price listed, " price " gives
    // Price. The error quotes the value untrimmed.
    const QString trimmed = value.trimmed();
    for (const QString& name : names)
        if (name.compare(trimmed, Qt::CaseInsensitive) == 0)
            return name;
    throw db::Error(db::ErrorCode::BadArgument, QStringLiteral("Invalid %1 '%2'.").arg(what, value));
}

} // namespace posting
