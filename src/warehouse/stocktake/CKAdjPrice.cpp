#include "warehouse/stocktake/CKAdjPrice.h"

#include "common/GoodsQueries.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "warehouse/stocktake/StocktakePostings.h"
#include "warehouse/stocktake/StocktakeText.h"

namespace stocktake {

namespace {

const QStringList PriceFields = {s("Amount"), s("Quantity"), s("Price"), s("CkNPrice")};

} // namespace

framework::BillSetup costPriceSetup()
{
    framework::DocumentSetup document{
        .formName = s("frmCKAdjPrice"),
        .caption = QStringLiteral("成本调价单"),
        .billTitle = QStringLiteral("成 本 调 价 单"),
        .dataNo = s("SQLCKAdjPrice"),
        .detailDataNo = s("SQLCKAdjPriceDetail"),
        .mainTable = s("CKAdjustPc"),
        .detailTable = s("CKAdjustPcDetail"),
        .sumFields = {s("GoodsCode"), s("Quantity"), s("Amount")},
        .totalFields = {{s("Amount"), s("Amount")}},
        .finder = s("frmSelectCKAdjPrice"),
        .postings = std::make_shared<CostPricePostings>(),
    };
    document.addHeaderInput(QStringLiteral("部门"), s("DepartmentName"), s("Department"))
        .addHeaderInput(QStringLiteral("业务员"), s("EmployeeName"), s("Salesman"))
        .addHeaderInput(QStringLiteral("备注"), s("Memo"));
    return {.document = std::move(document), .keepsZeroQuantities = true};
}

TfrmCKAdjPrice::TfrmCKAdjPrice()
    : TfrmStockBill(costPriceSetup(), {})
{
}

void TfrmCKAdjPrice::dtsDetailAfterOpen()
{
    TfrmStockBill::dtsDetailAfterOpen();
    lineHandlers->bind(s("CkNPrice"), s("RecalcLineAmounts"), [this](db::Field f) { RecalcLineAmounts(f); });
}

void TfrmCKAdjPrice::AfterFillGoodsLine()
{
    db::DataSet& line = *dtsDetail;
    const QString goods = line.fieldByName(s("GoodsNo")).asString();
    ui::beginEditing(line);
    const double price = common::GetGoodsPrice(connection(), QString(), goods, 1);
    line.fieldByName(s("CkOPrice")).setAsFloat(price);
    line.fieldByName(s("CkNPrice")).setAsFloat(price);
    line.fieldByName(s("Quantity")).setAsFloat(common::GetStockQty(connection(), QString(), goods));
}

void TfrmCKAdjPrice::RecalcLineAmounts(db::Field field)
{
    const bool price = field.name().compare(s("Price"), Qt::CaseInsensitive) == 0;
    const bool newPrice = field.name().compare(s("CkNPrice"), Qt::CaseInsensitive) == 0;
    if (!price && !newPrice)
        return;
    framework::FieldHandlers::Detached quiet(*lineHandlers, PriceFields);
    db::DataSet& line = *dtsDetail;
    ui::beginEditing(line);
    const double oldPrice = line.fieldByName(s("CkOPrice")).asFloat();
    if (price)
        line.fieldByName(s("CkNPrice")).setAsFloat(oldPrice + line.fieldByName(s("Price")).asFloat());
    else
        line.fieldByName(s("Price")).setAsFloat(line.fieldByName(s("CkNPrice")).asFloat() - oldPrice);
    line.fieldByName(s("Amount")).setAsFloat(line.fieldByName(s("Quantity")).asFloat() * line.fieldByName(s("Price")).asFloat());
}

void TfrmCKAdjPrice::ValidateDocument(db::DataSet&, db::DataSet&, QString& errorText)
{
    checkRules({{[this] { return masterText(s("OrderDate")).isEmpty(); }, QStringLiteral("开单日期不能为空！"), dbOrderDate},
                {[this] { return !hasGoodsLines(); }, QStringLiteral("单据明细不能为空！ ")}},
               errorText);
}

} // namespace stocktake
