/*
 * Sets up and runs the bill that reprices goods at cost. Choosing goods fills a line with the
 * present cost price, once as the old and once as the new price, and with the stock quantity. From
 * then on the old price is only read, while the difference and the new price are worked out from
 * each other and the amount from the difference. Nothing is posted here: the setup hands the
 * postings object and the validation rules to the base form.
 */
#include "warehouse/stocktake/CKAdjPrice.h"

#include "common/GoodsQueries.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "warehouse/stocktake/StocktakePostings.h"
#include "warehouse/stocktake/StocktakeText.h"

namespace stocktake {

namespace {

const QStringList PriceFields = {qs("Amount"), qs("Quantity"), qs("Price"), qs("CkNPrice")};

} // namespace

framework::BillSetup costPriceSetup()
{
    framework::DocumentSetup document{
        .formName = qs("frmCKAdjPrice"),
        .caption = QStringLiteral("成本调价单"),
        .billTitle = QStringLiteral("成 本 调 价 单"),
        .dataNo = qs("SQLCKAdjPrice"),
        .detailDataNo = qs("SQLCKAdjPriceDetail"),
        .mainTable = qs("CKAdjustPc"),
        .detailTable = qs("CKAdjustPcDetail"),
        .sumFields = {qs("GoodsCode"), qs("Quantity"), qs("Amount")},
        .totalFields = {{qs("Amount"), qs("Amount")}},
        .finder = qs("frmSelectCKAdjPrice"),
        .postings = std::make_shared<CostPricePostings>(),
    };
    document.addHeaderInput(QStringLiteral("部门"), qs("DepartmentName"), qs("Department"))
        .addHeaderInput(QStringLiteral("业务员"), qs("EmployeeName"), qs("Salesman"))
        .addHeaderInput(QStringLiteral("备注"), qs("Memo"));
    using framework::ValidationRule;
    document.validation = {ValidationRule::orderDate(),
                           ValidationRule::lines(QStringLiteral("GoodsNo"), ValidationRule::Blank::After)};
    return {.document = std::move(document), .keepsZeroQuantities = true};
}

TfrmCKAdjPrice::TfrmCKAdjPrice()
    : TfrmStockBill(costPriceSetup(), {})
{
}

void TfrmCKAdjPrice::dtsDetailAfterOpen()
{
    TfrmStockBill::dtsDetailAfterOpen();
    lineHandlers->bind(qs("CkNPrice"), qs("RecalcLineAmounts"), [this](db::Field f) { RecalcLineAmounts(f); });
}

void TfrmCKAdjPrice::AfterFillGoodsLine()
{
    db::DataSet& line = *dtsDetail;
    const QString goods = line.fieldByName(qs("GoodsNo")).asString();
    ui::beginEditing(line);
    const double price = common::GetGoodsPrice(connection(), QString(), goods, 1);
    // The old price goes in first because the handler bound to CkNPrice subtracts it; the other
    // way round the difference would be taken from a stale CkOPrice.
    line.fieldByName(qs("CkOPrice")).setAsFloat(price);
    line.fieldByName(qs("CkNPrice")).setAsFloat(price);
    line.fieldByName(qs("Quantity")).setAsFloat(common::GetStockQty(connection(), QString(), goods));
}

void TfrmCKAdjPrice::RecalcLineAmounts(db::Field field)
{
    const bool price = field.name().compare(qs("Price"), Qt::CaseInsensitive) == 0;
    const bool newPrice = field.name().compare(qs("CkNPrice"), Qt::CaseInsensitive) == 0;
    if (!price && !newPrice)
        return;
    // The two prices are written from each other, so with the handlers still attached each write
    // could set off another recalculation.
    framework::FieldHandlers::Detached quiet(*lineHandlers, PriceFields);
    db::DataSet& line = *dtsDetail;
    ui::beginEditing(line);
    const double oldPrice = line.fieldByName(qs("CkOPrice")).asFloat();
    // With CkOPrice 10, a typed Price of -1.5 gives CkNPrice 8.5, and a typed CkNPrice of 12 gives
    // Price 2.
    if (price)
        line.fieldByName(qs("CkNPrice")).setAsFloat(oldPrice + line.fieldByName(qs("Price")).asFloat());
    else
        line.fieldByName(qs("Price")).setAsFloat(line.fieldByName(qs("CkNPrice")).asFloat() - oldPrice);
    // Price is up to date in both branches by now. Quantity 5 with Price 2 gives 10, the change in
    // value and not the value of the stock.
    line.fieldByName(qs("Amount")).setAsFloat(line.fieldByName(qs("Quantity")).asFloat() * line.fieldByName(qs("Price")).asFloat());
}

void TfrmCKAdjPrice::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    refuseByRules(master, lines, errorText);
}

} // namespace stocktake
