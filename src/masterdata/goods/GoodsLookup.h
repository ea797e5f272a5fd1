#pragma once
// The goods lookup: a goods code, name or barcode typed into a document,
// report filter or editor turned into its goods row (masterdata/lookups/
// Lookups.h has the rules every lookup follows); retired goods are not
// found, and the single-goods picker opens when the text finds none.

#include <QString>

namespace db {
class Connection;
class DataSet;
}

namespace goods {

bool LookupGoods(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere,
                 db::DataSet& DataSet);

} // namespace goods
