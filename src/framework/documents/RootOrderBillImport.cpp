// The line import of the line-editing base (导入, from a workbook) and the
// goods search on its lines (查找商品).

#include "framework/documents/RootOrderBill.h"

#include "framework/lineimport/LineImport.h"
#include "platform/db/DataSet.h"

namespace framework {

void TfrmRootOrderBill::btAAClick()
{
    framework::LineImportHooks hooks;
    hooks.fillGoodsLine = [this](const QString& goodsNo) { FillGoodsLine(goodsNo, QString()); };
    const auto kind =
        billSetup_.lineRules.countsUnitQuantity ? framework::ImportKind::Stocktake : framework::ImportKind::Lines;
    framework::ImportLinesFromSpreadsheet(connection(), lines(), kind, bSave->isEnabled(), hooks);
}

void TfrmRootOrderBill::NQGoodsClick()
{
    framework::FindGoodsLineAsked(lines());
}

} // namespace framework
