/*
 * Resolves a typed goods value through the shared lookup, giving it the JBGoods queries, the
 * condition that leaves out stopped goods and a way to create the picker.
 */
#include "masterdata/goods/GoodsLookup.h"

#include "masterdata/lookups/BasePickers.h"
#include "masterdata/lookups/Lookups.h"

namespace goods {

bool LookupGoods(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere,
                 db::DataSet& DataSet)
{
    static const masterdata::LookupTable Goods{"Select* From JBGoods a  Where ", " And a.StopFlag=0 ",
                                               "Select* From JBGoods where ", false};
    // The picker is built only if the lookup calls this function.
    return masterdata::LookupIn(connection, Goods, KeyField, Value, ExtraWhere, DataSet,
                                [] { return std::make_unique<masterdata::TfrmSelectGoodsOne>(nullptr); });
}

} // namespace goods
