/*
 * Builds the assembly and dismantling documents: a product in the header, its parts as the lines,
 * and a cost that runs from the lines up to the product. Choosing a product copies its goods data
 * into the header and replaces the lines with its parts list for a quantity of 1; a new header
 * quantity then scales the lines by the ratio to LastQuantity. Changes in the lines come back
 * through dbSumListSumListChanged, which writes the header's cost amount and unit price. Handlers
 * that write fields they are bound to detach themselves first, so that they do not start again.
 * Before a save the two refusal methods name what the header still lacks.
 */
#include "warehouse/movement/KitDocument.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "framework/documents/DocumentController.h"
#include "masterdata/goods/GoodsLookup.h"
#include "warehouse/stock/LotLookup.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "common/SingleValues.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace movement {

namespace {

// These names serve as input names, handler bindings and detach lists alike, so a binding and the
// place that silences it have to use the same one.
const QString GoodsNameField = QStringLiteral("GoodsName");
const QString QuantityField = QStringLiteral("Quantity");
const QString LotNoField = QStringLiteral("LotNo");

} // namespace

// Both kinds share one set of header fields; the kind decides the table, the captions and the
// finder. The form name is "frm" plus the table, so an assembly gives frmCKCombine and a
// dismantling frmCKDepart.
StockDocumentSetup kitSetup(KitKind kind)
{
    const bool assembly = kind == KitKind::Assembly;
    const QString table = assembly ? QStringLiteral("CKCombine") : QStringLiteral("CKDepart");
    framework::DocumentSetup document = withCostFooter(
        framework::documentOfTable(QStringLiteral("frm") + table, assembly ? QStringLiteral("组装单") : QStringLiteral("拆卸单"),
                        assembly ? QStringLiteral("组  装  单") : QStringLiteral("拆 卸 单"), table));
    // The red copy also negates the product quantity.
    document.copyColumns.masterNegated << QuantityField;
    document.addHeaderInput(assembly ? QStringLiteral("组装仓库") : QStringLiteral("拆卸仓库"), QStringLiteral("StoreName"),
                            QStringLiteral("Store"))
        .addHeaderInput(QStringLiteral("商品名称"), GoodsNameField, QStringLiteral("Product"))
        .addHeaderInput(QStringLiteral("规  格"), QStringLiteral("Model"))
        .addHeaderInput(assembly ? QStringLiteral("单 位") : QStringLiteral("单  位"), QStringLiteral("BaseUnit"))
        .addHeaderInput(assembly ? QStringLiteral("组装数量") : QStringLiteral("拆卸数量"), QuantityField)
        .addHeaderInput(QStringLiteral("单  价"), QStringLiteral("CKPrice"))
        .addHeaderInput(assembly ? QStringLiteral("金 额") : QStringLiteral("金  额"), QStringLiteral("CKAmount"))
        .addHeaderInput(QStringLiteral("部  门"), QStringLiteral("DepartmentName"), QStringLiteral("Department"))
        .addHeaderInput(QStringLiteral("业务员"), QStringLiteral("EmployeeName"), QStringLiteral("Salesman"))
        .addHeaderInput(QStringLiteral("备    注"), QStringLiteral("Memo"));
    return stockDocument({.document = std::move(document)}, {},
                         assembly ? QStringLiteral("frmSelectCKCombine") : QStringLiteral("frmSelectCKDepart"));
}

KitSetup assemblySetup()
{
    return {.kind = KitKind::Assembly, .stock = kitSetup(KitKind::Assembly)};
}

KitSetup dismantlingSetup()
{
    return {.kind = KitKind::Dismantling, .stock = kitSetup(KitKind::Dismantling)};
}

// Only the stock member is moved into the base class, so setup.kind can still be read afterwards.
TfrmKitDocument::TfrmKitDocument(KitSetup setup) : TfrmStockDocument(std::move(setup.stock)), kind_(setup.kind)
{
    // These four are not for typing: Model and BaseUnit come with the product, CKPrice and
    // CKAmount from the parts' cost.
    for (const char* field : {"Model", "BaseUnit", "CKPrice", "CKAmount"})
        headerInput(QString::fromLatin1(field))->setReadOnly(true);
    // The handlers of these two fields rescale every part or replace the whole parts list, so they
    // should see a finished entry and not each keystroke.
    headerInput(QuantityField)->setWritesWhenFinished(true);
    headerInput(GoodsNameField)->setWritesWhenFinished(true);
    // The button is found by its object name, which ends in the GoodsName field of the header
    // input declared in kitSetup; renaming that field would leave the click unconnected.
    suitbGoodsName = findChild<QPushButton*>(QStringLiteral("btHeaderGoodsName"));
    connect(suitbGoodsName, &QPushButton::clicked, this, [this] {
        // The button runs the same PickProduct as a typed name, but a click can come at a moment
        // when the document is only viewed or has no row, so that is checked here.
        if (editing() && !headerInput(GoodsNameField)->isReadOnly() && dtsMain->isOpen()
            && !dtsMain->isEmpty())
            PickProduct(dtsMain->fieldByName(GoodsNameField));
    });

    gdpLotNo = new QGroupBox(pnlMain);
    gdpLotNo->setObjectName(QStringLiteral("gdpLotNo"));
    auto* lot = new QHBoxLayout(gdpLotNo);
    suiDBLotNo = new ui::DBEdit(gdpLotNo);
    suiDBLotNo->setObjectName(QStringLiteral("suiDBLotNo"));
    suiDBLotNo->setDataField(dtsMain, LotNoField);
    suiDBLotNo->setWritesWhenFinished(true);
    suiButton1 = pickerButton(gdpLotNo, QStringLiteral("suiButton1"));
    dtInDate = new ui::DBDateEdit(gdpLotNo);
    dtInDate->setObjectName(QStringLiteral("dtInDate"));
    dtInDate->setDataField(dtsMain, QStringLiteral("InDate"));
    suiDBValiDay = new ui::DBEdit(gdpLotNo);
    suiDBValiDay->setObjectName(QStringLiteral("suiDBValiDay"));
    suiDBValiDay->setDataField(dtsMain, QStringLiteral("ValiDay"));
    lot->addWidget(new QLabel(QStringLiteral("批  号"), gdpLotNo));
    lot->addWidget(suiDBLotNo, 1);
    lot->addWidget(suiButton1);
    lot->addWidget(new QLabel(QStringLiteral("采购/生产日期"), gdpLotNo));
    lot->addWidget(dtInDate);
    lot->addWidget(new QLabel(QStringLiteral("有效期"), gdpLotNo));
    lot->addWidget(suiDBValiDay);
    // The cast is unchecked: the layout of pnlMain has to be a QGridLayout. Taking rowCount() as
    // the row puts the lot group below the header inputs, across six columns.
    auto* header = static_cast<QGridLayout*>(pnlMain->layout());
    header->addWidget(gdpLotNo, header->rowCount(), 0, 1, 6);
    // Hidden until showLotGroup finds a product that is kept by lots.
    gdpLotNo->hide();
    connect(suiButton1, &QPushButton::clicked, this, [this] {
        if (editing() && !suiDBLotNo->isReadOnly() && dtsMain->isOpen() && !dtsMain->isEmpty())
            PickHeaderLotNo(dtsMain->fieldByName(LotNoField));
    });

    // The product's cost follows the parts' cost amount.
    for (auto signal : {&db::DataSet::rowChanged, &db::DataSet::rowRemoved, &db::DataSet::rowInserted})
        connect(dtsDetail, signal, this, [this](int) { dbSumListSumListChanged(); });
    connect(dtsDetail, &db::DataSet::reset, this, [this] { dbSumListSumListChanged(); });
    // ... and a part's cost amount as soon as it is typed, before its line is left.
    connect(dtsDetail, &db::DataSet::fieldChanged, this, [this](int, int column) {
        // The index is looked up at each change; other columns reach the sum through the row
        // signals above.
        if (column == dtsDetail->fieldIndex(QStringLiteral("CKAmount")))
            dbSumListSumListChanged();
    });
}

// The word that opens the refusal texts, so that one set of checks serves both kinds.
QString TfrmKitDocument::word() const
{
    return kind_ == KitKind::Assembly ? QStringLiteral("组装") : QStringLiteral("拆卸");
}

void TfrmKitDocument::dtsMainAfterOpen()
{
    TfrmStockDocument::dtsMainAfterOpen();
    masterHandlers->bind(GoodsNameField, QStringLiteral("PickProduct"), [this](db::Field f) { PickProduct(f); });
    masterHandlers->bind(QuantityField, QStringLiteral("RescaleParts"), [this](db::Field f) { RescaleParts(f); });
    masterHandlers->bind(LotNoField, QStringLiteral("ResolveHeaderLotNo"), [this](db::Field f) { ResolveHeaderLotNo(f); });
    // The stored quantity is the base of the first rescaling: a document opened with 4 and changed
    // to 8 doubles its parts.
    LastQuantity = dtsMain->number(QuantityField);
    // Taken as the starting point, so that opening a document does not count as a change of cost.
    // It is 0 while the lines are not open.
    lastPartsCost_ = partsCostAmount();
    showLotGroup();
}

// The lot fields show only for a product whose IsLotLotNo is 1, the same condition under which
// afterLinesRefusal demands a lot number.
void TfrmKitDocument::showLotGroup()
{
    gdpLotNo->setVisible(dtsMain->isOpen() && !dtsMain->isEmpty() && dtsMain->number(QStringLiteral("IsLotLotNo")) == 1);
}

// Runs for a typed product name and for the picker button. Without a warehouse the entry is
// undone; otherwise the name is looked up among goods whose CombineFlag is 1, and the result
// either fills the document or, when nothing was chosen, clears the product.
void TfrmKitDocument::PickProduct(db::Field field)
{
    if (dtsMain->text(QStringLiteral("StoreNo")).isEmpty()) {
        common::ShowInfo(QStringLiteral("请先选择组装仓库！"));
        keepProductName();
        return;
    }
    // Hidden before the lookup: only takeProduct shows the group again, so it stays away when no
    // product is found.
    gdpLotNo->hide();
    db::DataSet goods(&connection());
    goods::LookupGoods(connection(), GoodsNameField, field.asString().trimmed(),
                            QStringLiteral("IsNull(CombineFlag,0)=1"), goods);
    {
        // Both branches write GoodsName, which would otherwise call PickProduct again from within
        // itself.
        framework::FieldHandlers::Detached quiet(*masterHandlers, {GoodsNameField});
        if (goods.isOpen() && !goods.isEmpty())
            takeProduct(goods);
        else
            clearProduct();
    }
    // takeProduct has put the goods' own CostPrice into the header; where a cost amount stands
    // there already, the parts' sum is compared with it once more.
    if (dtsMain->number(QStringLiteral("CKAmount")) != 0)
        dbSumListSumListChanged();
}

void TfrmKitDocument::keepProductName()
{
    // The typed name goes: the product stays what it was.
    framework::FieldHandlers::Detached quiet(*masterHandlers, {GoodsNameField});
    // GoodsNo still belongs to the product chosen before, since typing changed only the name. Its
    // name is read back from JBGoods, or left blank if there was no product.
    const QString goodsNo = dtsMain->text(QStringLiteral("GoodsNo"));
    dtsMain->fieldByName(GoodsNameField)
        .setAsString(goodsNo.isEmpty() ? QString()
                                       : common::LookupValue(connection(), QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"),
                                                             GoodsNameField, goodsNo));
}

// With GoodsNo null, headerRefusal reports the missing product. The quantity goes to 1 and not 0,
// because the unit price is a division by it.
void TfrmKitDocument::clearProduct()
{
    ui::beginEditing(*dtsMain);
    dtsMain->fieldByName(QStringLiteral("GoodsNo")).setValue(db::Value());
    for (const char* name : {"GoodsCode", "GoodsName", "BaseUnit", "Model"})
        dtsMain->fieldByName(QString::fromLatin1(name)).setValue(QString());
    dtsMain->fieldByName(QStringLiteral("CKPrice")).setValue(db::Value());
    dtsMain->fieldByName(QuantityField).setAsFloat(1);
}

// The goods data must be in the header before the parts are read, because the query takes its
// GoodsNo from there, and IsLotLotNo must be there before showLotGroup tests it.
void TfrmKitDocument::takeProduct(db::DataSet& goods)
{
    ui::beginEditing(*dtsMain);
    for (const char* name : {"IsLotLotNo", "ValiDay", "GoodsNo", "GoodsCode", "GoodsName", "BaseUnit", "Model"})
        dtsMain->fieldByName(QString::fromLatin1(name)).setValue(goods.fieldByName(QString::fromLatin1(name)).value());
    dtsMain->fieldByName(QStringLiteral("CKPrice")).setValue(goods.fieldByName(QStringLiteral("CostPrice")).value());
    // The parts list holds quantities for one product, so the header starts at 1 to match the
    // lines FillParts writes.
    dtsMain->fieldByName(QuantityField).setAsFloat(1);
    db::DataSet parts(&connection());
    parts.setLockType(db::LockType::ReadOnly);
    // The left join keeps a part whose goods record is missing; its code, name and cost are then
    // null.
    parts.setCommandText(QStringLiteral(
        "Select a.CGoodsNo,a.Quantity,b.GoodsCode,b.GoodsName,b.BaseUnit,b.Model,b.BarCode,b.CostPrice "
        "From JBGoodsCombine a Left Join JBGoods b On a.CGoodsNo=b.GoodsNo Where a.GoodsNo=:GoodsNo"));
    parts.parameters().set(QStringLiteral("GoodsNo"), dtsMain->text(QStringLiteral("GoodsNo")));
    parts.open();
    FillParts(parts);
    showLotGroup();
}

// Replaces all lines with the given parts and pads the grid with blank rows again. The controls
// are off meanwhile, and each disableControls needs its enableControls at the end.
void TfrmKitDocument::FillParts(db::DataSet& parts)
{
    dtsDetail->disableControls();
    {
        // Code and name come together from the same goods record, so the lookups bound to them
        // need not run for each part.
        framework::FieldHandlers::Detached quiet(*lineHandlers, {GoodsNameField, QStringLiteral("GoodsCode")});
        common::DeleteAllRows(*dtsDetail);
        for (parts.first(); !parts.eof(); parts.next()) {
            dtsDetail->append();
            const auto set = [&](const char* name, const db::Value& value) {
                // A column the lines do not have is passed over.
                if (db::Field f = dtsDetail->findField(QString::fromLatin1(name)); f.isValid())
                    f.setValue(value);
            };
            set("GoodsNo", parts.fieldByName(QStringLiteral("CGoodsNo")).value());
            for (const char* name : {"GoodsCode", "GoodsName", "BarCode", "Model", "BaseUnit"})
                set(name, parts.fieldByName(QString::fromLatin1(name)).value());
            set("CKPrice", parts.fieldByName(QStringLiteral("CostPrice")).value());
            set("Quantity", parts.fieldByName(QuantityField).value());
            dtsDetail->post();
        }
        common::PadRows(*dtsDetail, framework::PaddedLineCount);
    }
    dtsDetail->first();
    dtsDetail->enableControls();
}

// Scales each part by new quantity over LastQuantity. From 1 to 5, a part of 2 becomes 5 * (2 / 1)
// = 10, and at a CKPrice of 3 its cost amount becomes 30.
void TfrmKitDocument::RescaleParts(db::Field)
{
    const double quantity = dtsMain->number(QuantityField);
    if (quantity == 0) {
        common::ShowInfo(QStringLiteral("成品数量不能为0！"));
        headerInput(QuantityField)->setFocus();
    }
    // From a previous quantity of 0 there is no ratio to scale by, and the division below would
    // fail.
    if (LastQuantity != 0) {
        // The parts' quantities are the product's, not typed: no line
        // arithmetic runs on them (a zero would be refused there), only the
        // cost amount follows.
        framework::FieldHandlers::Detached quiet(*lineHandlers, {QuantityField, QStringLiteral("CKAmount")});
        dtsDetail->disableControls();
        for (dtsDetail->first(); !dtsDetail->eof(); dtsDetail->next()) {
            // Blank padding rows have no goods code and stay untouched.
            if (dtsDetail->text(QStringLiteral("GoodsCode")).isEmpty())
                continue;
            dtsDetail->edit();
            const double part = quantity * (dtsDetail->number(QuantityField) / LastQuantity);
            dtsDetail->fieldByName(QuantityField).setAsFloat(part);
            if (db::Field amount = dtsDetail->findField(QStringLiteral("CKAmount")); amount.isValid())
                amount.setAsFloat(part * dtsDetail->number(QStringLiteral("CKPrice")));
            dtsDetail->post();
        }
        dtsDetail->first();
        dtsDetail->enableControls();
    }
    // The lines now stand for this quantity, so the next change has to be measured from it.
    LastQuantity = quantity;
    dbSumListSumListChanged();
}

// Adds up the cost column by row index, leaving the current line where it is; the sum can
// therefore be taken while a line is being typed in. Closed lines or a missing column give 0.
double TfrmKitDocument::partsCostAmount() const
{
    const int column = dtsDetail->isOpen() ? dtsDetail->fieldIndex(QStringLiteral("CKAmount")) : -1;
    double sum = 0;
    if (column >= 0)
        for (int row = 0; row < dtsDetail->rowCount(); ++row)
            sum += dtsDetail->value(row, column).toDouble();
    return sum;
}

// Carries the parts' cost to the product. Parts costing 6 and 4 for a quantity of 2 give a
// CKAmount of 10 and a CKPrice of 10 / 2 = 5.
void TfrmKitDocument::dbSumListSumListChanged()
{
    const double sum = partsCostAmount();
    const bool changed = sum != lastPartsCost_;
    // Remembered before the returns below, so that the sum is current even when the header may not
    // be written, as in a document that is only viewed.
    lastPartsCost_ = sum;
    if (!editing() || !dtsMain->isOpen() || dtsMain->isEmpty())
        return;
    const double quantity = dtsMain->number(QuantityField);
    // No unit price can be formed from a quantity of 0; the header keeps its cost.
    if (quantity == 0)
        return;
    // The line signals also come for changes that leave the cost alone, and those should not put
    // the header into editing.
    if (!changed && dtsMain->number(QStringLiteral("CKAmount")) == sum)
        return;
    ui::beginEditing(*dtsMain);
    dtsMain->fieldByName(QStringLiteral("CKAmount")).setAsFloat(sum);
    dtsMain->fieldByName(QStringLiteral("CKPrice")).setAsFloat(sum / quantity);
}

// Without a lot found, the header stays as typed, so a number not yet in stock can be entered. A
// found lot brings its date and validity along.
void TfrmKitDocument::takeHeaderLot(db::DataSet& lot)
{
    if (!lot.isOpen() || lot.isEmpty() || lot.text(LotNoField).isEmpty())
        return;
    ui::beginEditing(*dtsMain);
    for (const char* name : {"LotNo", "InDate", "ValiDay"})
        dtsMain->fieldByName(QString::fromLatin1(name)).setValue(lot.fieldByName(QString::fromLatin1(name)).value());
}

// Looks up a typed lot number for the header's warehouse and product. LotNo is detached because
// takeHeaderLot writes that same field.
void TfrmKitDocument::ResolveHeaderLotNo(db::Field field)
{
    framework::FieldHandlers::Detached quiet(*masterHandlers, {LotNoField});
    db::DataSet lot(&connection());
    stock::LookupLotNo(connection(), field.asString().trimmed(), dtsMain->text(QStringLiteral("StoreNo")),
                            dtsMain->text(QStringLiteral("GoodsNo")), lot);
    takeHeaderLot(lot);
}

// The button's counterpart to ResolveHeaderLotNo, differing only in the lookup it calls.
void TfrmKitDocument::PickHeaderLotNo(db::Field field)
{
    framework::FieldHandlers::Detached quiet(*masterHandlers, {LotNoField});
    db::DataSet lot(&connection());
    stock::LookupLotNoOrPick(connection(), field.asString().trimmed(), dtsMain->text(QStringLiteral("StoreNo")),
                                  dtsMain->text(QStringLiteral("GoodsNo")), lot);
    takeHeaderLot(lot);
}

// Returns the first missing entry's message, or an empty text when the header is complete. The
// focus is set before each test, so on a refusal it points at the input concerned.
QString TfrmKitDocument::headerRefusal(QWidget*& focus)
{
    focus = headerInput(QStringLiteral("StoreName"));
    if (masterText(QStringLiteral("StoreNo")).isEmpty())
        return word() + QStringLiteral("仓库不能为空！ ");
    focus = headerInput(GoodsNameField);
    if (masterText(QStringLiteral("GoodsNo")).isEmpty())
        return word() + QStringLiteral("商品不能为空！ ");
    focus = headerInput(QuantityField);
    if (masterText(QuantityField).isEmpty())
        return word() + QStringLiteral("数量不能为空！ ");
    return {};
}

// The lot number is required only of a product kept by lots; for others the lot fields are hidden
// and nothing is asked.
QString TfrmKitDocument::afterLinesRefusal()
{
    if (dtsMain->number(QStringLiteral("IsLotLotNo")) == 1 && masterText(LotNoField).isEmpty())
        return word() + QStringLiteral("商品的批号不能为空！ ");
    return {};
}

} // namespace movement
