// The goods lines of the line-editing base: a typed name, code or barcode
// found or picked, the line filled from the goods with its proposed prices,
// and the goods and employees a picker sends.

#include "framework/documents/RootOrderBill.h"

#include "framework/documents/RootOrderBillParts.h"
#include "framework/documents/lines/LinePrices.h"
#include "masterdata/lookups/SelectGoods.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormMessages.h"

#include <optional>
#include <utility>

namespace framework {

using namespace billparts;

// ---- Goods -------------------------------------------------------------------------------------------------

namespace {

// The goods' columns a filled line takes, with those its arithmetic and its
// proposed prices read: the fill reads the goods once. Made at the first
// fill, once the other file's constant it joins is surely made.
const QString& goodsLineColumns()
{
    static const QString columns = qs("GoodsNo,GoodsCode,GoodsName,BarCode,Model,ProduceArea,ProduceName,CGQtyCheck,"
                                      "XSQtyCheck,SCQtyCheck,WWQtyCheck,IsLotLotNo,ValiDay,")
                                   + GoodsRuleColumns;
    return columns;
}

} // namespace

void TfrmRootOrderBill::ResolveGoods(db::Field field)
{
    const QString text = field.asString();
    const QString condition = GoodsFilter.trimmed().isEmpty() ? qs(" 1=1 ") : GoodsFilter;
    {
        db::Connection::OneLook once(connection());
        db::Parameters params;
        params.set(qs("Text"), text);
        // The goods of that name, else of that code, else of that barcode (an
        // empty barcode never matches, said so the barcode's index serves
        // it), read whole in one statement: the first kind found decides.
        const std::optional<db::Result> found = db::query(
            connection(),
            qs("Select Top 1 ") + goodsLineColumns()
                + qs(",Case When GoodsName=:Text Then 1 When GoodsCode=:Text Then 2 Else 3 End As FoundBy"
                     " From JBGoods Where StopFlag=0 And (")
                + condition
                + qs(") And (GoodsName=:Text Or GoodsCode=:Text Or (BarCode=:Text And BarCode<>''))"
                     " Order By FoundBy, GoodsNo"),
            &params);
        if (found && !found->rows.empty()) {
            fillGoodsLine(*found, found->value(0, qs("BarCode")).toString());
            return;
        }
        // The goods' extra barcodes.
        std::optional<std::pair<QString, QString>> extra;
        db::forEachRow(
            connection(),
            qs("Select a.GoodsNo,a.BarCode   From JBGoodsBarCode a    Left Join JBGoods b On a.GoodsNo=b.GoodsNo  Where "
               "b.StopFlag=0 And ")
                + condition + qs(" And a.BarCode=:Text"),
            [&](const db::Row& row) {
                if (!extra)
                    extra.emplace(row.toString(0), row.toString(1));
            },
            &params);
        if (extra) {
            FillGoodsLine(extra->first, extra->second);
            return;
        }
    }
    // None: the goods picker; each goods chosen arrives as a message.
    masterdata::TfrmSelectGoods picker(this);
    picker.WorkOn(connection());
    picker.CodeText = text;
    picker.NameText = text;
    picker.ExtraWhere = qs(" a.StopFlag=0 And ") + condition + qs(" ");
    picker.ShowModal();
    // Left without a choice: the clerk goes on typing in the cell that
    // brought the picker up.
    if (!picker.Selected)
        if (ui::DataGrid* grid = linesGrid())
            grid->stayOnCell();
}

void TfrmRootOrderBill::FillGoodsLine(const QString& goodsNo, const QString& barCode)
{
    db::Connection::OneLook once(connection());
    db::Parameters params;
    params.set(qs("goodsNo"), goodsNo);
    const std::optional<db::Result> read =
        db::query(connection(), qs("Select ") + goodsLineColumns() + qs(" From JBGoods Where GoodsNo=:goodsNo"), &params);
    fillGoodsLine(read ? *read : db::Result{}, barCode);
}

void TfrmRootOrderBill::fillGoodsLine(const db::Result& read, const QString& barCode)
{
    db::Connection::OneLook once(connection());
    FieldHandlers::Detached quiet(handlers(), {qs("GoodsCode"), qs("GoodsName"), qs("Unit")});
    const auto goods = [&](const QString& name) { return read.value(0, name); };
    db::DataSet& line = lines();
    ui::beginEditing(line);
    // The grid is told the filled line once, not each of its fields.
    db::DataSet::ChangesHeld held(line);
    if (read.rows.empty()) {
        line.setIfPresent(qs("GoodsNo"), db::Value());
        line.setIfPresent(qs("GoodsCode"), db::Value());
        for (const char* name : {"GoodsName", "Model", "BaseUnit"})
            line.setIfPresent(QString::fromLatin1(name), QString());
        return;
    }
    const QString goodsNo = goods(qs("GoodsNo")).toString();
    // The arithmetic of the writes below goes by the goods' rules as read here.
    typedRules_.try_emplace(goodsNo, LineRulesOf(billSetup_.lineRules, read));
    for (const char* name : {"GoodsNo", "GoodsCode", "GoodsName"})
        line.setIfPresent(QString::fromLatin1(name), goods(QString::fromLatin1(name)));
    line.setIfPresent(qs("BarCode"), barCode.isEmpty() ? goods(qs("BarCode")) : db::Value(barCode));
    for (const char* name : {"Model", "BaseUnit", "SmallUnit", "SmallUnitQty", "BigUnit", "BigUnitQty", "ProduceArea", "ProduceName"})
        line.setIfPresent(QString::fromLatin1(name), goods(QString::fromLatin1(name)));
    line.setIfPresent(qs("CKPrice"), goods(qs("CostPrice")));
    if (hasField(line, qs("Unit"))) {
        const QString base = goods(qs("BaseUnit")).toString();
        line.setIfPresent(qs("Unit"), base);
        line.setIfPresent(qs("UnitRate"), 1);
        line.setIfPresent(qs("MixUnit"), QStringLiteral("1") + base);
    }
    for (const QString& column : InspectionColumns) {
        if (billSetup_.goodsAndProcessLinesOnly || !hasField(line, column))
            continue;
        line.setIfPresent(qs("QtyCheckOK"), 1);
        const db::Value kind = goods(column);
        if (kind.isNull())
            continue;
        const qint64 code = kind.toInt();
        if (code < 0 || code > 2)
            continue;
        line.setIfPresent(column, InspectionWords[int(code)]);
        if (code == 0)
            line.setIfPresent(qs("QtyCheckOK"), 0);
    }
    if (!billSetup_.goodsAndProcessLinesOnly) {
        line.setIfPresent(qs("IsLotLotNo"), goods(qs("IsLotLotNo")));
        line.setIfPresent(qs("ValiDay"), goods(qs("ValiDay")));
    }
    // Through the arithmetic, once per write.
    line.setIfPresent(qs("UnitQuantity"), 1);
    line.setIfPresent(qs("Quantity"), 1);
    line.setIfPresent(qs("Discount"), 100);

    // The proposed prices, each through its row of the arithmetic; the
    // goods' own prices as read above, the last price only for a line that
    // shows it (or a rule that proposes it).
    const LineDocumentRules& document = billSetup_.lineRules;
    const QString partner =
        dtsMain->findField(document.priceSide == PriceSide::Purchase ? qs("SupplierNo") : qs("ClientNo")).value().toString();
    const std::optional<GoodsPrices> known = GoodsPricesOf(read);
    const DefaultPrices prices =
        GetDefaultPrices(connection(), document, partner, goodsNo, {.known = &*known, .withLastPrice = hasField(line, qs("LastPrice"))});
    if (prices.line.OrigPrice)
        line.setIfPresent(qs("OrigPrice"), *prices.line.OrigPrice);
    if (prices.line.Price)
        line.setIfPresent(qs("Price"), *prices.line.Price);
    if (prices.LastPrice)
        line.setIfPresent(qs("LastPrice"), *prices.LastPrice);
    if (prices.CPrice)
        line.setIfPresent(qs("CPrice"), *prices.CPrice);
    if (prices.CKPrice)
        line.setIfPresent(qs("CKPrice"), *prices.CKPrice);
    if (hasField(line, qs("Price")))
        line.setIfPresent(qs("UnitPrice"), line.findField(qs("Price")).value());

    CopyHeaderStoreToLine(line);
    AfterFillGoodsLine();
}

void TfrmRootOrderBill::FillGoodsLine(db::DataSet& lines, const QString& goodsNo, const QString& barCode)
{
    OnLines on(*this, lines);
    FillGoodsLine(goodsNo, barCode);
}

void TfrmRootOrderBill::AfterFillGoodsLine() {}

void TfrmRootOrderBill::CopyHeaderStoreToLine(db::DataSet& lines)
{
    if (!hasField(lines, qs("StoreNo")) || !hasField(lines, qs("StoreName")))
        return;
    FieldHandlers::Detached quiet(handlers(), {qs("StoreName")});
    lines.setIfPresent(qs("StoreNo"), dtsMain->findField(qs("StoreNo")).value());
    if (hasField(lines, qs("StoreCode")) && hasField(*dtsMain, qs("StoreCode")))
        lines.setIfPresent(qs("StoreCode"), dtsMain->findField(qs("StoreCode")).value());
    lines.setIfPresent(qs("StoreName"), dtsMain->findField(qs("StoreName")).value());
}

void TfrmRootOrderBill::closeEditorOverPickedLine()
{
    // The cell editor that brought the picker up (or was opened over the
    // line meanwhile) holds what the pick replaces: it closes unwritten, so
    // that the next keys go to the line the cursor moves to, not into this
    // one.
    if (ui::DataGrid* grid = linesGrid())
        grid->discardOpenEditor();
}

void TfrmRootOrderBill::moveToNextLine()
{
    if (lines().state() != db::DataSetState::Browse)
        lines().post();
    if (lines().recNo() >= lines().recordCount())
        lines().append();
    else
        lines().next();
}

bool TfrmRootOrderBill::handleMessage(int message, qint64 wParam, qint64 lParam)
{
    if (message == ui::GoodsPicked) {
        // The goods go into the active tab's detail.
        OnLines on(*this, document->activeDetailSet());
        closeEditorOverPickedLine();
        FillGoodsLine(QString::number(wParam), QString());
        if (lParam == 1)
            moveToNextLine();
        return true;
    }
    if (message == ui::EmployeePicked) {
        closeEditorOverPickedLine();
        if (FillEmployeeLine(QString::number(wParam)) && lParam == 1)
            moveToNextLine();
        return true;
    }
    return TfrmRootOrder::handleMessage(message, wParam, lParam);
}

} // namespace framework
