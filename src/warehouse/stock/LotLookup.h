#pragma once
// The lot lookup of the document lines and the stock windows, over the lot
// stock; registered as the document base's lot lookup (framework::LotLookup).

class QString;

namespace db { class Connection; class DataSet; }

namespace stock {

// The stock lot LotNo of the goods in the store (either may be empty): true
// with the data set on the lot (LotNo, InDate, ValiDay, Quantity, StoreName)
// when exactly one lot matches. No lot: false, the data set open and empty.
// Several: the lot picker; false whatever was chosen, the data set holding
// one row LotNo, InDate, ValiDay (LotNo empty when nothing was chosen).
bool LookupLotNo(db::Connection& connection, const QString& LotNo, const QString& StoreNo, const QString& GoodsNo, db::DataSet& DataSet);
// As LookupLotNo, but the picker also opens when no lot matches.
bool LookupLotNoOrPick(db::Connection& connection, const QString& LotNo, const QString& StoreNo, const QString& GoodsNo, db::DataSet& DataSet);

// LookupLotNo, or LookupLotNoOrPick when pickWhenNone.
bool lookupLot(db::Connection& connection, const QString& lotNo, const QString& storeNo, const QString& goodsNo,
               db::DataSet& dataSet, bool pickWhenNone);

// Registers lookupLot as the document base's lot lookup.
void registerLotLookup();

} // namespace stock
