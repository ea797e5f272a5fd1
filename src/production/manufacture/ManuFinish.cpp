#include "production/manufacture/ManuFinish.h"

#include "framework/posting/OrderProgress.h"

#include <mutex>

namespace manufacture {

void registerModule()
{
    static std::once_flag once;
    std::call_once(once, [] {
        posting::registerProgressProcedure(QStringLiteral("P_UpdateManuFinishi"), {},
                                           {{QStringLiteral("SCManuOrderDetail"), QStringLiteral("TakeQuantity"),
                                             QStringLiteral("SCManuOrder"), QStringLiteral("FinishFlag")}});
    });
}

} // namespace manufacture
