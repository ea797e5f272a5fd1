/*
 * Looks one barcode up in a goods list kept as a Jet database in the program folder and returns
 * the row as plain strings. It builds the path, opens a private connection, runs one parameterised
 * query and copies the fields out before closing, so the result depends on no open data set.
 */
#include "masterdata/goods/GoodsCatalogue.h"

#include "common/ProgramPaths.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <QFileInfo>

namespace goods {

namespace {
const QString kCataloguePassword = QStringLiteral("tabulanzeqi");
}

QString CatalogueFile()
{
    return common::programFile(QStringLiteral("Data/sysgoods.mdb"));
}

std::optional<CatalogueGoods> FindCatalogueGoods(const QString& barcode)
{
    const QString file = CatalogueFile();
    // An empty barcode or an absent file ends the lookup here, before a connection is attempted.
    if (barcode.isEmpty() || !QFileInfo::exists(file))
        return std::nullopt;
    db::Connection catalogue;
    catalogue.setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False;"
                       "Jet OLEDB:Database Password=%2")
            .arg(file, kCataloguePassword));
    catalogue.open();
    std::optional<CatalogueGoods> found;
    {
        // The inner scope destroys the data set before its connection is closed below.
        db::DataSet row(&catalogue);
        row.setLockType(db::LockType::ReadOnly);
        row.setCommandText(QStringLiteral("Select * From xtgoods Where Barcode=:Barcode"));
        row.parameters().set(QStringLiteral("Barcode"), barcode);
        row.open();
        if (!row.isEmpty())
            found = CatalogueGoods{row.fieldByName(QStringLiteral("Barcode")).asString(),
                                   row.fieldByName(QStringLiteral("GoodsName")).asString(),
                                   row.fieldByName(QStringLiteral("Model")).asString(),
                                   row.fieldByName(QStringLiteral("Unit")).asString(),
                                   row.fieldByName(QStringLiteral("PArea")).asString()};
    }
    catalogue.close();
    return found;
}

} // namespace goods
