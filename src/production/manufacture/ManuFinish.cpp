/*
 * Carries out P_UpdateManuFinishi in C++ and ties it to the posting of material issues. The hook
 * turns each posted line that names a source order into one Exec of the procedure, on the
 * connection it was handed; the procedure folds quantity and flag into one signed amount and
 * offers it to a manufacture order line first, then to a production order's material row. The
 * number is not tested for its kind: an update simply finds no row when the number belongs to the
 * other kind.
 */
#include "production/manufacture/ManuFinish.h"

#include "framework/posting/OrderProgress.h"
#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "platform/db/ProcedureRegistry.h"

#include <mutex>

namespace manufacture {

namespace {

void manuFinish(db::ProcedureCall& call)
{
    static const posting::ProgressTarget manufactureLine{QStringLiteral("SCManuOrderDetail"), QStringLiteral("TakeQuantity"),
                                                         QStringLiteral("SCManuOrder"), QStringLiteral("FinishFlag")};
    const QString orderNo = call.in("OrderNo").toString();
    const double quantity = call.in("Quantity").toDouble();
    // AddFlag 1 takes the quantity off, any other value adds it. A return of 1.5 gives -1.5; a red
    // issue of -4.5 with AddFlag 0 stays -4.5 and so lowers the total too.
    const double delta = call.in("AddFlag").toInt() == 1 ? -quantity : quantity;
    posting::addProgress(call.connection(), manufactureLine, orderNo, call.in("SerialNo"), delta);
    if (orderNo.trimmed().isEmpty())
        return;
    // A production order's material row: the order line it belongs to has
    // had material issued while HasTake is not 0 (its un-audit is refused).
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    params.set(QStringLiteral("SerialNo"), call.in("SerialNo"));
    params.set(QStringLiteral("Delta"), delta);
    call.connection().execute(QStringLiteral("Update SCOrderDetail Set HasTake=IsNull(HasTake,0)+:Delta "
                                             "Where OrderNo=:OrderNo And SerialNo=(Select GSerialNo From SCOrderMaterial "
                                             "Where OrderNo=:OrderNo And SerialNo=:SerialNo)"),
                              &params);
}

} // namespace

void registerModule()
{
    static std::once_flag once;
    // Later calls of registerModule pass over this block, so procedure and hook are registered
    // once per process.
    std::call_once(once, [] {
        db::ProcedureRegistry::add(QStringLiteral("P_UpdateManuFinishi"),
                                   {{QStringLiteral("OrderNo")},
                                    {QStringLiteral("SerialNo")},
                                    {QStringLiteral("Quantity")},
                                    {QStringLiteral("AddFlag"), false, db::Value(0)}},
                                   manuFinish);
        // What an issue of material reports: each line taken from a manufacture order's line.
        posting::registerProgressHook(posting::Progress::ManufactureOrder,
                                      [](db::Connection& connection, const posting::Lines& lines, int addFlag, int,
                                         posting::KeyKind) {
                                          db::Parameters params;
                                          for (const posting::Line& line : lines) {
                                              // A line entered without a source order has no
                                              // progress to report.
                                              if (line.relatedOrderNo.isEmpty())
                                                  continue;
                                              // The one parameter set serves all lines; all four
                                              // values are set again each time, so none carries
                                              // over from the line before.
                                              params.set(QStringLiteral("OrderNo"), line.relatedOrderNo);
                                              params.set(QStringLiteral("SerialNo"), line.orderSerialNo);
                                              params.set(QStringLiteral("Quantity"), line.quantity);
                                              params.set(QStringLiteral("AddFlag"), addFlag);
                                              connection.execute(QStringLiteral("Exec P_UpdateManuFinishi :OrderNo,:SerialNo,:Quantity,:AddFlag"),
                                                                 &params);
                                          }
                                      });
    });
}

} // namespace manufacture
