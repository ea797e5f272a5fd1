/*
 * Connects the planning code to the rest of the program: it registers the procedures, forms and
 * finders, and the hook through which purchase orders report what they took from the suggestions.
 * The hook turns each order line into one call of P_UpMrpBuy, the procedure registered just before
 * it.
 */
#include "production/mrp/MrpTaken.h"

#include "production/mrp/MRPCalculate.h"
#include "production/mrp/MrpRun.h"
#include "production/mrp/MrpSuggestionDocument.h"
#include "production/mrp/QryMrpAccount.h"
#include "production/mrp/QrySCRequery.h"
#include "production/mrp/RequirementBalance.h"
#include "forms/registry/FormRegistry.h"
#include "production/mrp/SelectCGOrder.h"

#include "framework/posting/OrderProgress.h"
#include "platform/db/Connection.h"
#include "framework/posting/Posting.h"

#include <mutex>

namespace mrp {

void registerModule()
{
    static std::once_flag once;
    // Guards the progress procedure and its hook against a second registration; the registrations
    // after this block run on every call.
    std::call_once(once, [] {
        auto target = [](const char* lines, const char* flag) {
            return posting::ProgressTarget{QString::fromLatin1(lines), QStringLiteral("OrderQty"), QStringLiteral("SCMrp"),
                                           QString::fromLatin1(flag), QStringLiteral("FinishFlag")};
        };
        // The Kind argument picks among these targets, and the hook's 0 means the purchase lines
        // in SCMrpBuy, so the order of the list must stay.
        posting::registerProgressProcedure(
            QStringLiteral("P_UpMrpBuy"), QStringLiteral("Kind"),
            {target("SCMrpBuy", "CGFinishFlag"), target("SCMrpWW", "WWFinishFlag"), target("SCMrpManufacture", "SCFinishFlag")});
        // A purchase order takes the purchase suggestions (kind 0) its lines came from.
        posting::registerProgressHook(posting::Progress::PlanSuggestion,
            [](db::Connection& connection, const posting::Lines& lines, int addFlag, int, posting::KeyKind) {
                // One parameter set serves all lines; every value is set again before each call,
                // so nothing carries over from the line before.
                db::Parameters p;
                for (const posting::Line& line : lines) {
                    p.set(QStringLiteral("OrderNo"), line.relatedOrderNo);
                    p.set(QStringLiteral("SerialNo"), line.orderSerialNo);
                    p.set(QStringLiteral("Quantity"), line.quantity);
                    p.set(QStringLiteral("Addflag"), addFlag);
                    connection.execute(QStringLiteral("Exec P_UpMrpBuy :OrderNo,:SerialNo,:Quantity,:Addflag,0"), &p);
                }
            });
    });
    registerSelectCGOrder();
    registerRunProcedure();
    registerBalanceProcedures();
    registerQrySCRequery();
    forms::registerForm<TfrmMRPCalculate>();
    registerSuggestionDocuments();
    // The result report is opened with its run and goods (it wants a goods to query).
    registerQryMrpAccount();
}

} // namespace mrp
