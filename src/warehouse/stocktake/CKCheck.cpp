#include "warehouse/stocktake/CKCheck.h"

#include "common/DataSetRows.h"
#include "common/GoodsQueries.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "framework/documents/lines/LineArithmetic.h"
#include "framework/documents/lines/LinePrices.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormMessages.h"
#include "warehouse/stocktake/StocktakeDialogs.h"
#include "warehouse/stocktake/StocktakePostings.h"
#include "warehouse/stocktake/StocktakeText.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace stocktake {

namespace {

void setIf(db::DataSet& set, const QString& name, const db::Value& value)
{
    if (db::Field f = set.findField(name); f.isValid())
        f.setValue(value);
}

double number(db::DataSet& set, const char* name)
{
    const db::Field f = set.findField(s(name));
    return f.isValid() ? f.asFloat() : 0;
}

} // namespace

framework::BillSetup stocktakeSetup()
{
    return countSetup({
        .formName = s("frmCKCheck"),
        .caption = QStringLiteral("仓库盘点单（方法1）"),
        .billTitle = QStringLiteral("仓 库 盘 点 单"),
        .dataNo = s("SQLCKCheck"),
        .detailDataNo = s("SQLCKCheckeDetail"),
        .mainTable = s("CKCheck"),
        .detailTable = s("CKCheckDetail"),
        .finder = s("frmSelectCKCheck"),
    });
}

TfrmCKCheck::TfrmCKCheck()
    : TfrmStockBill(stocktakeSetup(), {.costColumns = {s("CKPrice"), s("CKAmount")}, .timed = true})
{
    auto* header = qobject_cast<QGridLayout*>(pnlMain->layout());
    const int row = header->rowCount();
    lblHint = new QLabel(QStringLiteral("先选择盘点仓库，然后添加盘点数量或直接在表格中录入盘点数量"), pnlMain);
    lblHint->setObjectName(s("lblHint"));
    lblHint->setStyleSheet(s("QLabel { color: red; }"));
    suiButton2 = new QPushButton(QStringLiteral("添加盘点数量"), pnlMain);
    suiButton2->setObjectName(s("suiButton2"));
    header->addWidget(lblHint, row, 0, 1, 4);
    header->addWidget(suiButton2, row, 5);
    connect(suiButton2, &QPushButton::clicked, this, [this] { suiButton2Click(); });
}

void TfrmCKCheck::dtsDetailAfterOpen()
{
    TfrmStockBill::dtsDetailAfterOpen();
    lineHandlers->bind(s("RealQuantity"), s("RecalcLineAmounts"), [this](db::Field f) { RecalcLineAmounts(f); });
}

// ---- the store and its lots

void TfrmCKCheck::PickStore()
{
    db::DataSet& lines = *dtsDetail;
    if (lines.isOpen() && !lines.isEmpty())
        lines.first();
    if (!masterText(s("StoreNo")).isEmpty() && lines.isOpen() && !lines.isEmpty()
        && !lines.fieldByName(s("GoodsNo")).asString().trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("盘点进行中.....不允许修改仓库！"));
        // The typed name goes back to the store being counted.
        framework::FieldHandlers::Detached quiet(*masterHandlers, {s("StoreName")});
        db::Parameters params;
        params.set(s("StoreNo"), masterText(s("StoreNo")));
        const auto store = db::query(connection(), s("Select StoreName From JBStore Where StoreNo=:StoreNo"), &params);
        if (store && !store->rows.empty()) {
            ui::beginEditing(*dtsMain);
            dtsMain->fieldByName(s("StoreName")).setValue(store->rows[0][0]);
        }
        return;
    }
    TfrmStockBill::PickStore();
    if (const QString store = masterText(s("StoreNo")); !store.isEmpty())
        LoadStoreLots(store);
}

void TfrmCKCheck::LoadStoreLots(const QString& storeNo)
{
    framework::FieldHandlers::Detached quiet(*lineHandlers,
                                             {s("GoodsCode"), s("GoodsName"), s("LotNo"), s("RealQuantity"), s("Quantity")});
    db::DataSet& lines = *dtsDetail;
    lines.disableControls();
    common::DeleteAllRows(lines);
    LastSerialNo = 0;
    db::DataSet lots(&connection());
    lots.setLockType(db::LockType::ReadOnly);
    lots.setCommandText(s(" Select a.*,b.GoodsCode,b.GoodsName,b.BarCode,b.Model,b.BaseUnit,b.SmallUnit,       b.SmallUnitQty,"
                          "b.BigUnit,b.BigUnitQty,b.ProduceArea,b.ProduceName,b.IsLotLotNo From CKCurrStoreDetail a  Left Join "
                          "JBGoods b On a.GoodsNo=b.GoodsNo Where StoreNo=:StoreNo Order By a.GoodsNo,a.LotNo,a.InDate"));
    lots.parameters().set(s("StoreNo"), storeNo);
    lots.open();
    for (lots.first(); !lots.eof(); lots.next()) {
        lines.append();
        for (const char* name : {"GoodsNo", "GoodsCode", "GoodsName", "LotNo", "InDate", "ValiDay", "BarCode", "Model",
                                 "BaseUnit", "SmallUnit", "SmallUnitQty", "BigUnit", "BigUnitQty", "ProduceArea",
                                 "ProduceName", "IsLotLotNo"})
            setIf(lines, s(name), lots.fieldByName(s(name)).value());
        const double book = lots.fieldByName(s("Quantity")).asFloat();
        lines.fieldByName(s("AccountQuantity")).setAsFloat(book);
        lines.fieldByName(s("CKPrice")).setValue(lots.fieldByName(s("CostPrice")).value());
        lines.fieldByName(s("RealQuantity")).setAsFloat(0);
        lines.fieldByName(s("Quantity")).setAsFloat(-book);
        lines.post();
    }
    lines.first();
    lines.enableControls();
}

// ---- a line's figures

void TfrmCKCheck::setLineDifference()
{
    db::DataSet& line = *dtsDetail;
    framework::FieldHandlers::Detached quiet(*lineHandlers, {s("Quantity"), s("UnitQuantity"), s("RealQuantity")});
    ui::beginEditing(line);
    const double difference = number(line, "RealQuantity") - number(line, "AccountQuantity");
    line.fieldByName(s("Quantity")).setAsFloat(difference);
    line.fieldByName(s("CKAmount")).setAsFloat(difference * number(line, "CKPrice"));
}

void TfrmCKCheck::AfterFillGoodsLine()
{
    const QString store = masterText(s("StoreNo"));
    if (store.isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择盘点仓库！"));
        return;
    }
    db::DataSet& line = *dtsDetail;
    framework::FieldHandlers::Detached quiet(*lineHandlers, {s("RealQuantity")});
    ui::beginEditing(line);
    line.fieldByName(s("AccountQuantity"))
        .setAsFloat(common::GetStockQty(connection(), store, line.fieldByName(s("GoodsNo")).asString()));
    line.fieldByName(s("RealQuantity")).setAsFloat(0);
    setLineDifference();
}

void TfrmCKCheck::btAAClick()
{
    if (bSave->isEnabled() && masterText(s("StoreNo")).isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择盘点仓库！"));
        return;
    }
    TfrmStockBill::btAAClick();
}

void TfrmCKCheck::RecalcLineAmounts(db::Field field)
{
    TfrmStockBill::RecalcLineAmounts(field);
    setLineDifference();
    if (field.name().compare(s("RealQuantity"), Qt::CaseInsensitive) == 0 && dtsDetail->fieldIndex(s("Unit")) >= 0)
        ConvertCountUnit();
}

void TfrmCKCheck::ConvertCountUnit()
{
    db::DataSet& line = *dtsDetail;
    const std::optional<framework::GoodsUnits> units =
        framework::ReadGoodsUnits(connection(), line.fieldByName(s("GoodsNo")).asString());
    if (!units)
        return;
    const QString unit = line.fieldByName(s("Unit")).asString();
    const double counted = number(line, "RealQuantity");
    double rate = 0;
    if (unit == units->BaseUnit)
        rate = 1;
    else if (unit == units->SmallUnit)
        rate = units->SmallUnitQty;
    else if (unit == units->BigUnit && units->BigUnitQty != 0)
        rate = 1 / units->BigUnitQty;
    if (rate == 0)
        return;
    framework::FieldHandlers::Detached quiet(*lineHandlers, {s("UnitQuantity"), s("Unit"), s("Quantity")});
    ui::beginEditing(line);
    line.fieldByName(s("UnitRate")).setAsFloat(rate);
    line.fieldByName(s("UnitQuantity")).setAsFloat(counted * rate);
    line.fieldByName(s("MixUnit")).setAsString(framework::decimalText(counted * rate) + unit);
}

void TfrmCKCheck::ApplyUnitChange(db::Field)
{
    framework::FieldHandlers::Detached quiet(*lineHandlers, {s("Unit")});
    const std::optional<framework::GoodsUnits> units =
        framework::ReadGoodsUnits(connection(), dtsDetail->fieldByName(s("GoodsNo")).asString());
    if (!units)
        return;
    PickLineUnit(*units);
    ConvertCountUnit();
}

// ---- the count entry

void TfrmCKCheck::suiButton2Click()
{
    if (masterText(s("StoreNo")).isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择仓库！"));
        return;
    }
    if (!bSave->isEnabled()) {
        common::ShowInfo(QStringLiteral("非编辑状态不能录入！"));
        return;
    }
    TfrmInpuCheckGoods entry(this);
    entry.WorkOn(connection());
    entry.StoreNo = masterText(s("StoreNo"));
    countEntry_ = &entry;
    entry.ShowModal();
    countEntry_ = nullptr;
}

bool TfrmCKCheck::handleMessage(int message, qint64 wParam, qint64 lParam)
{
    if (message != ui::CountReady)
        return TfrmStockBill::handleMessage(message, wParam, lParam);
    if (countEntry_ && !countEntry_->Counted.goodsNo.isEmpty() && !countEntry_->Counted.lotNo.isEmpty()) {
        const CountedLine& line = countEntry_->Counted;
        MergeCount(line.goodsNo, line.lotNo, line.inDate, line.valiDay, line.quantity);
    }
    return true;
}

void TfrmCKCheck::MergeCount(const QString& goodsNo, const QString& lotNo, const QDateTime& inDate, int valiDay,
                             double quantity)
{
    if (dbgDetail->isReadOnly())
        return;
    db::DataSet& lines = *dtsDetail;
    framework::FieldHandlers::Detached quiet(*lineHandlers, {s("RealQuantity"), s("Quantity")});
    if (lines.state() != db::DataSetState::Browse)
        lines.post();
    if (const int row = countedLineRow(goodsNo, lotNo, inDate, valiDay); row >= 0) {
        lines.setRecNo(row + 1);
        lines.edit();
        lines.fieldByName(s("RealQuantity")).setAsFloat(number(lines, "RealQuantity") + quantity);
        lines.fieldByName(s("Quantity")).setAsFloat(number(lines, "RealQuantity") - number(lines, "AccountQuantity"));
        lines.post();
        return;
    }
    addCountedLine(goodsNo, lotNo, inDate, valiDay, quantity);
}

int TfrmCKCheck::countedLineRow(const QString& goodsNo, const QString& lotNo, const QDateTime& inDate, int valiDay) const
{
    const db::DataSet& lines = *dtsDetail;
    const int goods = lines.fieldIndex(s("GoodsNo")), lot = lines.fieldIndex(s("LotNo")),
              date = lines.fieldIndex(s("InDate")), days = lines.fieldIndex(s("ValiDay"));
    for (int row = 0; row < lines.rowCount(); ++row)
        if (lines.value(row, goods).toString() == goodsNo && lines.value(row, lot).toString() == lotNo
            && lines.value(row, date).toDateTime().date() == inDate.date() && lines.value(row, days).toInt() == valiDay)
            return row;
    return -1;
}

void TfrmCKCheck::addCountedLine(const QString& goodsNo, const QString& lotNo, const QDateTime& inDate, int valiDay,
                                 double quantity)
{
    // A goods and lot without a line: a line of its own (the first blank
    // one, else a new one) whose book quantity is the lot's stock in the
    // store (0 for a lot the store does not hold).
    db::DataSet& lines = *dtsDetail;
    const int goods = lines.fieldIndex(s("GoodsNo"));
    int blank = -1;
    for (int row = 0; row < lines.rowCount() && blank < 0; ++row)
        if (lines.value(row, goods).toString().trimmed().isEmpty())
            blank = row;
    if (blank >= 0)
        lines.setRecNo(blank + 1);
    else
        lines.append();
    FillGoodsLine(goodsNo, QString());
    db::Parameters params;
    params.set(s("StoreNo"), masterText(s("StoreNo")));
    params.set(s("GoodsNo"), goodsNo);
    params.set(s("LotNo"), lotNo);
    params.set(s("InDate"), db::Value(QDateTime(inDate.date(), QTime(0, 0))));
    const auto book = db::query(connection(),
                                s("Select Quantity,CostPrice From CKCurrStoreDetail Where StoreNo=:StoreNo And GoodsNo=:GoodsNo "
                                  "And LotNo=:LotNo And InDate=:InDate"),
                                &params);
    const bool held = book && !book->rows.empty();
    ui::beginEditing(lines);
    lines.fieldByName(s("LotNo")).setAsString(lotNo);
    lines.fieldByName(s("InDate")).setValue(db::Value(QDateTime(inDate.date(), QTime(0, 0))));
    lines.fieldByName(s("ValiDay")).setAsInteger(valiDay);
    lines.fieldByName(s("AccountQuantity")).setAsFloat(held ? book->rows[0][0].toDouble() : 0);
    if (held && !book->rows[0][1].isNull())
        lines.fieldByName(s("CKPrice")).setAsFloat(book->rows[0][1].toDouble());
    lines.fieldByName(s("RealQuantity")).setAsFloat(quantity);
    setLineDifference();
    lines.post();
}

// ---- validation, save, audit

void TfrmCKCheck::ValidateDocument(db::DataSet&, db::DataSet& lines, QString& errorText)
{
    checkRules({{[this] { return masterText(s("OrderDate")).isEmpty(); }, QStringLiteral("开单日期不能为空！"), dbOrderDate},
                {[this] { return masterText(s("StoreNo")).isEmpty(); }, QStringLiteral("盘点仓库不能为空！"),
                 findChild<QWidget*>(s("dbHeaderStoreName"))},
                {[this] { return !hasGoodsLines(); }, QStringLiteral("单据明细不能为空！ ")}},
               errorText);
    if (errorText.isEmpty())
        checkLotNumbers(lines, errorText);
}

void TfrmCKCheck::AddUncountedGoods()
{
    framework::FieldHandlers::Detached quiet(*lineHandlers, {s("RealQuantity"), s("GoodsCode"), s("GoodsName")});
    db::DataSet& lines = *dtsDetail;
    lines.disableControls();
    db::DataSet stock(&connection());
    stock.setLockType(db::LockType::ReadOnly);
    stock.setCommandText(s("select a.*,GoodsName,GoodsCode,BaseUnit,BarCode,Model,c.CostPrice as CPrice1 from CKCurrstore a left "
                           "join JBgoods c on a.GoodsNo=c.GoodsNo where StoreNo=:StoreNo And (not exists (select GoodsNo from "
                           "CKCheckDetail b where a.GoodsNo=b.GoodsNo and OrderNo=:OrderNo)) Order By a.GoodsNo"));
    stock.parameters().set(s("StoreNo"), masterText(s("StoreNo")));
    stock.parameters().set(s("OrderNo"), masterText(s("OrderNo")));
    stock.open();
    common::DeleteEmptyRows(lines, s("GoodsCode"));
    LastSerialNo = int(common::MaxIntInColumn(lines, s("SerialNo")));
    for (stock.first(); !stock.eof(); stock.next()) {
        lines.append();
        lines.fieldByName(s("OrderNo")).setAsString(masterText(s("OrderNo")));
        for (const char* name : {"GoodsNo", "GoodsCode", "GoodsName", "BaseUnit"})
            lines.fieldByName(s(name)).setValue(stock.fieldByName(s(name)).value());
        const double book = stock.fieldByName(s("Quantity")).asFloat();
        const double price = stock.fieldByName(s("CPrice1")).asFloat();
        lines.fieldByName(s("AccountQuantity")).setAsFloat(book);
        lines.fieldByName(s("RealQuantity")).setAsFloat(0);
        lines.fieldByName(s("Quantity")).setAsFloat(-book);
        lines.fieldByName(s("CKPrice")).setAsFloat(price);
        lines.fieldByName(s("CKAmount")).setAsFloat(-book * price);
        lines.post();
    }
    lines.enableControls();
}

void TfrmCKCheck::AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    if (auditRefused(errorText))
        return;
    const QString number = document->masterOrderNo();
    // Counts typed but not saved yet are stored first; a failed save stops the audit.
    if (bSave->isEnabled()) {
        SaveDocument(1, errorText);
        if (!errorText.isEmpty())
            return;
    }
    CurrentOrderNo = number;
    ReloadDocument();
    TfrmCheckMethod method(this);
    method.WorkOn(connection());
    method.ShowModal();
    if (method.MethodChoice < 0) {
        errorText = AuditCancelledText;
        common::ShowInfo(errorText);
        return;
    }
    EditMode = framework::EditingMode;
    if (method.MethodChoice == 1)
        AddUncountedGoods();
    SaveDocument(1, errorText);
    if (!errorText.isEmpty()) {
        SetEditMode(framework::BrowseMode);
        return;
    }
    TfrmStockBill::AuditDocument(master, lines, errorText);
}

} // namespace stocktake
