#pragma once
// The goods catalogue shipped beside the program (Data/sysgoods.mdb, a Jet
// file with the table xtgoods): common goods by barcode, from which the goods
// editor fills a new goods.

#include <QString>
#include <optional>

namespace goods {

struct CatalogueGoods {
    QString barcode;
    QString goodsName;
    QString model;
    QString unit;
    QString produceArea;
};

// The catalogue file in the program folder.
QString CatalogueFile();

// The catalogue's goods with this barcode, read on a connection of its own
// that is closed at once. Nothing when the file is missing or holds no such
// barcode; a file that cannot be read throws db::Error.
std::optional<CatalogueGoods> FindCatalogueGoods(const QString& barcode);

} // namespace goods
