/*
 * Keeps one callback for the opening stock in a function-local static, which registration fills
 * and the reset later calls; a reset with nothing registered throws.
 */
#include "framework/posting/OpeningStockReset.h"

#include "platform/db/Connection.h"
#include "platform/db/Registrations.h"

#include <utility>

namespace posting {

namespace {

OpeningStockReset& registeredReset()
{
    static OpeningStockReset reset;
    return reset;
}

} // namespace

void registerOpeningStockReset(OpeningStockReset reset)
{
    // An empty std::function tests false, so only a slot already filled counts as a duplicate.
    if (registeredReset())
        return registry::duplicateRegistration("opening stock reset", QStringLiteral("opening stock reset"));
    registeredReset() = std::move(reset);
}

void resetOpeningStock(db::Connection& connection, bool keep)
{
    if (!registeredReset())
        throw db::Error(db::ErrorCode::BadArgument, QStringLiteral("No module keeps the opening stock."));
    registeredReset()(connection, keep);
}

} // namespace posting
