#pragma once
// The lot lookup of a document's lines, registered by the module that keeps
// the lot stock: the lot lotNo of the goods in the store (either may be
// empty); pickWhenNone opens the lot picker when no lot matches too. The data
// set holds the lot found or picked (LotNo, InDate, ValiDay).

#include <functional>

class QString;

namespace db { class Connection; class DataSet; }

namespace framework {

using LotLookup = std::function<bool(db::Connection&, const QString& lotNo, const QString& storeNo,
                                     const QString& goodsNo, db::DataSet& dataSet, bool pickWhenNone)>;

// The first registration stands.
void registerLotLookup(LotLookup lookup);

// The registered lookup; none registered is refused (db::Error).
bool lookupLot(db::Connection& connection, const QString& lotNo, const QString& storeNo, const QString& goodsNo,
               db::DataSet& dataSet, bool pickWhenNone);

} // namespace framework
