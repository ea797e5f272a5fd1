/*
 * Adds cost masking, master text reading and a lot number check to the base order window, working
 * on the data sets that window owns.
 */
#include "warehouse/stock/WarehouseBill.h"

#include "common/DataSetRows.h"
#include "common/Rights.h"
#include "platform/db/DataSet.h"

namespace stock {

TfrmWarehouseBill::TfrmWarehouseBill(framework::BillSetup setup, QStringList costColumns, QWidget* parent)
    : TfrmRootOrderBill(std::move(setup), parent), costColumns_(std::move(costColumns))
{
}

// The base handler runs first. With fewer than three cost columns, value() supplies an empty name
// for the rest; with none, masking is skipped.
void TfrmWarehouseBill::dtsDetailAfterOpen()
{
    TfrmRootOrderBill::dtsDetailAfterOpen();
    if (!costColumns_.isEmpty())
        common::ApplyCostVisibility(connection(), *dtsDetail, costColumns_.value(0), costColumns_.value(1),
                                    costColumns_.value(2));
}

// A closed or empty master and an unknown column all give an empty string.
QString TfrmWarehouseBill::masterText(const QString& field) const
{
    if (!dtsMain->isOpen() || dtsMain->isEmpty())
        return {};
    const db::Field f = dtsMain->findField(field);
    return f.isValid() ? f.asString().trimmed() : QString();
}

void TfrmWarehouseBill::checkLotNumbers(db::DataSet& lines, QString& errorText)
{
    if (const common::LotCheck lots = common::CheckLotNumbers(lines, QStringLiteral("LotNo"), QStringLiteral("GoodsName"));
        !lots.ok)
        refuseInput(errorText, lots.message);
}

} // namespace stock
