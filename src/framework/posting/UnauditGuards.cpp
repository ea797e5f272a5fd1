/*
 * Keeps un-audit guards in registration order and asks those registered for a document's table,
 * names compared without regard to case, until one refuses.
 */
#include "framework/posting/UnauditGuards.h"

#include <utility>
#include <vector>

namespace posting {

namespace {

std::vector<std::pair<QString, UnauditGuard>>& guards()
{
    // Built on first use, so a registration made during static initialisation finds it ready.
    static std::vector<std::pair<QString, UnauditGuard>> registered;
    return registered;
}

} // namespace

void registerUnauditGuard(const QString& documentTable, UnauditGuard guard)
{
    guards().emplace_back(documentTable, std::move(guard));
}

QString unauditGuardRefusal(db::Connection& connection, const QString& documentTable, const QString& orderNo)
{
    for (const auto& [table, guard] : guards())
        if (table.compare(documentTable, Qt::CaseInsensitive) == 0)
            if (QString refusal = guard(connection, orderNo); !refusal.isEmpty())
                return refusal;
    return {};
}

} // namespace posting
