// The fill of the line-editing base from a source document: its header
// fields and lines copied, each line's own figures written after.

#include "framework/documents/RootOrderBill.h"

#include "common/DataSetRows.h"
#include "common/ProcessValues.h"
#include "common/SqlTemplates.h"
#include "framework/documents/RootOrderBillParts.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataControls.h"

#include <optional>

namespace framework {

using namespace billparts;

// Fills a document from a source document: the old lines are deleted, the source's header and
// lines are read through SQL templates, and the chosen fields are copied. Each line may then be
// adjusted by the caller's own function, which sees the source row as a SourceLine, before its
// stock value is worked out and it is posted. Name and amount handlers stay detached throughout,
// so copied figures are not recalculated.
double TfrmRootOrderBill::stored(double value, int decimals)
{
    // Rounds by way of fixed-point text: 2.346 at 2 decimals becomes "2.35" and then 2.35.
    return QString::number(value, 'f', decimals).toDouble();
}

db::Value TfrmRootOrderBill::SourceLine::value(const QString& field) const
{
    return rows.value(row, field);
}

double TfrmRootOrderBill::SourceLine::inLineUnit(double quantity) const
{
    GoodsUnits units;
    units.BaseUnit = value(qs("BaseUnit")).toString();
    units.SmallUnit = value(qs("SmallUnit")).toString();
    units.BigUnit = value(qs("BigUnit")).toString();
    units.SmallUnitQty = value(qs("SmallUnitQty")).toDouble();
    units.BigUnitQty = value(qs("BigUnitQty")).toDouble();
    const db::Value rate = value(qs("UnitRate"));
    // A source line without a rate counts as 1.
    return quantityInUnit(quantity, value(qs("Unit")).toString(), units, rate.isNull() ? 1 : rate.toDouble());
}

bool TfrmRootOrderBill::FillFromSource(const SourceFill& fill, int* linesFilled)
{
    const bool filled = fillLines(fill, linesFilled);
    // Bound only after the fill, so the units copied into the lines do not convert their
    // quantities.
    if (fill.unitConvertsQuantity)
        lineHandlers->bind(qs("Unit"), qs("ConvertUnit"), [this](db::Field f) { ConvertUnit(f); });
    return filled;
}

bool TfrmRootOrderBill::fillLines(const SourceFill& fill, int* linesFilled)
{
    if (linesFilled)
        *linesFilled = 0;
    FieldHandlers::Detached quietMaster(*masterHandlers, {qs("SupplierName"), qs("ClientName"), qs("StoreName"),
                                                          qs("DepartmentName"), qs("EmployeeName")});
    FieldHandlers::Detached quietLines(*lineHandlers,
                                       {qs("GoodsCode"), qs("GoodsName"), qs("OrigPrice"), qs("Price"), qs("UnitPrice"),
                                        qs("UnitQuantity"), qs("Unit"), qs("Discount"), qs("TaxRate"), qs("TaxAmount"),
                                        qs("Quantity"), qs("BuyAmount"), qs("SaleAmount"), qs("Amount"), qs("CKPrice")});
    dtsDetail->disableControls();
    // Runs on every way out, early returns included. Being declared after the detached handlers,
    // it is destroyed before them, so the padding rows are added while those handlers are still
    // quiet.
    struct Unfreeze {
        db::DataSet& lines;
        int padTo;
        ~Unfreeze()
        {
            common::PadRows(lines, padTo);
            lines.first();
            lines.enableControls();
        }
    } unfreeze{*dtsDetail, fill.padTo};
    // The old lines go before the source is read, so a fill that returns false still leaves the
    // detail with padding rows only.
    common::DeleteAllRows(*dtsDetail);
    LastSerialNo = 0;

    db::Parameters key;
    key.set(QStringLiteral("OrderNo"), fill.number);
    const std::optional<QString> masterSql = common::GetModuleSql(connection(), fill.dataNo);
    const std::optional<QString> lineSql = common::GetModuleSql(connection(), fill.detailDataNo);
    if (!masterSql || !lineSql)
        return false;
    // The templates are read as the document's own are, in a reading scope.
    std::optional<db::Result> master, lines;
    {
        db::Connection::ReadingOnly reading(connection());
        // The condition is appended as text, so a template must not end in a Where or Order By of
        // its own, and lineCondition has to bring its own leading " And".
        master = db::query(connection(), *masterSql + QStringLiteral(" Where OrderNo=:OrderNo"), &key);
        if (master && !master->rows.empty())
            lines = db::query(connection(), *lineSql + QStringLiteral(" Where OrderNo=:OrderNo") + fill.lineCondition, &key);
    }
    if (!master || master->rows.empty())
        return false;
    ui::beginEditing(*dtsMain);
    for (const QString& field : fill.headerFields)
        dtsMain->setIfPresent(field, master->value(0, field));
    // Link and memo are written after the copied header fields and so win over a copied value of
    // the same name.
    dtsMain->setIfPresent(fill.linkField, fill.number);
    dtsMain->setIfPresent(QStringLiteral("Memo"), fill.memo);

    // True here stands for the filled header; the line count stays 0.
    if (!lines)
        return true;
    for (std::size_t row = 0; row < lines->rows.size(); ++row) {
        dtsDetail->append();
        for (const QString& field : fill.lineFields)
            dtsDetail->setIfPresent(field, lines->value(row, field));
        // Runs after the plain copy, so it can replace copied fields, and before the figures are
        // read, so the stock value follows what it wrote.
        if (fill.fillLine)
            fill.fillLine(SourceLine{*lines, row}, *dtsDetail);
        // A line worth its price takes its stock value from it.
        const LineFigures filled = readLineFigures(*dtsDetail);
        writeLineFigures(*dtsDetail, filled, valuedAtPrice(filled, billSetup_.lineRules));
        dtsDetail->post();
    }
    if (linesFilled)
        *linesFilled = int(lines->rows.size());
    // Lines may carry their source's serial numbers: lines added by hand
    // continue above the highest.
    LastSerialNo = int(common::MaxIntInColumn(*dtsDetail, QStringLiteral("SerialNo")));
    return true;
}

} // namespace framework
