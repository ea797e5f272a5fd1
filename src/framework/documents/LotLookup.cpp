/*
 * Holds one lot lookup for the whole program and forwards calls to it; a second registration is
 * reported and leaves the first in place.
 */
#include "framework/documents/LotLookup.h"

#include "platform/db/Connection.h"
#include "platform/db/Registrations.h"

#include <utility>

namespace framework {

namespace {

LotLookup& registeredLookup()
{
    // Built at first use, so a registration made during static initialisation already finds it.
    static LotLookup lookup;
    return lookup;
}

} // namespace

void registerLotLookup(LotLookup lookup)
{
    if (registeredLookup())
        return registry::duplicateRegistration("lot lookup", QStringLiteral("lot lookup"));
    registeredLookup() = std::move(lookup);
}

bool lookupLot(db::Connection& connection, const QString& lotNo, const QString& storeNo, const QString& goodsNo,
               db::DataSet& dataSet, bool pickWhenNone)
{
    if (!registeredLookup())
        throw db::Error(db::ErrorCode::BadArgument, QStringLiteral("No module keeps the lot stock."));
    return registeredLookup()(connection, lotNo, storeNo, goodsNo, dataSet, pickWhenNone);
}

} // namespace framework
