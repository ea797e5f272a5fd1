#include "production/mrp/MrpTaken.h"

#include "framework/posting/OrderProgress.h"

#include <mutex>

namespace mrp {

void registerModule()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto target = [](const char* lines, const char* flag) {
            return posting::ProgressTarget{QString::fromLatin1(lines), QStringLiteral("OrderQty"), QStringLiteral("SCMrp"),
                                           QString::fromLatin1(flag), QStringLiteral("FinishFlag")};
        };
        posting::registerProgressProcedure(
            QStringLiteral("P_UpMrpBuy"), QStringLiteral("Kind"),
            {target("SCMrpBuy", "CGFinishFlag"), target("SCMrpWW", "WWFinishFlag"), target("SCMrpManufacture", "SCFinishFlag")});
    });
}

} // namespace mrp
