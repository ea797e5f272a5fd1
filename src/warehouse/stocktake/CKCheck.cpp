/*
 * Runs a stocktake in which counts are entered lot by lot in the document itself. Picking a store
 * replaces the lines with its lots, each counted 0; counts then arrive from the grid, from goods
 * typed into a line, or from an entry dialog that reports each count by message. These paths keep
 * the difference equal to counted less book quantity, and detach the field handlers while they
 * write so that one change does not set off another. The audit saves open changes, reloads, asks
 * for a method, may add goods without a line as counted 0, saves again and then posts.
 */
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

framework::BillSetup stocktakeSetup()
{
    return countSetup({
        .formName = qs("frmCKCheck"),
        .caption = QStringLiteral("仓库盘点单（方法1）"),
        .billTitle = QStringLiteral("仓 库 盘 点 单"),
        .dataNo = qs("SQLCKCheck"),
        .detailDataNo = qs("SQLCKCheckeDetail"),
        .mainTable = qs("CKCheck"),
        .detailTable = qs("CKCheckDetail"),
        .finder = qs("frmSelectCKCheck"),
    });
}

TfrmCKCheck::TfrmCKCheck()
    : TfrmStockBill(stocktakeSetup(), {.costColumns = {qs("CKPrice"), qs("CKAmount")}, .timed = true})
{
    auto* header = qobject_cast<QGridLayout*>(pnlMain->layout());
    const int row = header->rowCount();
    lblHint = new QLabel(QStringLiteral("先选择盘点仓库，然后添加盘点数量或直接在表格中录入盘点数量"), pnlMain);
    lblHint->setObjectName(qs("lblHint"));
    lblHint->setStyleSheet(qs("QLabel { color: red; }"));
    suiButton2 = new QPushButton(QStringLiteral("添加盘点数量"), pnlMain);
    suiButton2->setObjectName(qs("suiButton2"));
    header->addWidget(lblHint, row, 0, 1, 4);
    header->addWidget(suiButton2, row, 5);
    connect(suiButton2, &QPushButton::clicked, this, [this] { suiButton2Click(); });
}

void TfrmCKCheck::dtsDetailAfterOpen()
{
    TfrmStockBill::dtsDetailAfterOpen();
    lineHandlers->bind(qs("RealQuantity"), qs("RecalcLineAmounts"), [this](db::Field f) { RecalcLineAmounts(f); });
}

// ---- the store and its lots

void TfrmCKCheck::PickStore()
{
    db::DataSet& lines = *dtsDetail;
    // The check below looks at the first line only: a store already set and goods on that line
    // mean a count is under way.
    if (lines.isOpen() && !lines.isEmpty())
        lines.first();
    if (!masterText(qs("StoreNo")).isEmpty() && lines.isOpen() && !lines.isEmpty()
        && !lines.fieldByName(qs("GoodsNo")).asString().trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("盘点进行中.....不允许修改仓库！"));
        // The typed name goes back to the store being counted.
        framework::FieldHandlers::Detached quiet(*masterHandlers, {qs("StoreName")});
        db::Parameters params;
        params.set(qs("StoreNo"), masterText(qs("StoreNo")));
        const auto store = db::query(connection(), qs("Select StoreName From JBStore Where StoreNo=:StoreNo"), &params);
        // When the store cannot be read, the typed name stays as it is; StoreNo is untouched
        // either way.
        if (store && !store->rows.empty()) {
            ui::beginEditing(*dtsMain);
            dtsMain->fieldByName(qs("StoreName")).setValue(store->rows[0][0]);
        }
        return;
    }
    TfrmStockBill::PickStore();
    // Read again after the base call, which is what sets the number; with no store picked the
    // present lines are kept.
    if (const QString store = masterText(qs("StoreNo")); !store.isEmpty())
        LoadStoreLots(store);
}

void TfrmCKCheck::LoadStoreLots(const QString& storeNo)
{
    // The lots come in counted 0, their cost amount not worked out yet.
    framework::FieldHandlers::Detached quiet(*lineHandlers, {qs("GoodsCode"), qs("GoodsName"), qs("LotNo"), qs("RealQuantity"),
                                                             qs("Quantity"), qs("CKPrice")});
    db::DataSet& lines = *dtsDetail;
    lines.disableControls();
    common::DeleteAllRows(lines);
    LastSerialNo = 0;
    db::DataSet lots(&connection());
    lots.setLockType(db::LockType::ReadOnly);
    // One line per lot, sorted by goods, lot and date. The Left Join keeps lots whose goods record
    // is absent, with null names.
    lots.setCommandText(qs(" Select a.*,b.GoodsCode,b.GoodsName,b.BarCode,b.Model,b.BaseUnit,b.SmallUnit,       b.SmallUnitQty,"
                          "b.BigUnit,b.BigUnitQty,b.ProduceArea,b.ProduceName,b.IsLotLotNo From CKCurrStoreDetail a  Left Join "
                          "JBGoods b On a.GoodsNo=b.GoodsNo Where StoreNo=:StoreNo Order By a.GoodsNo,a.LotNo,a.InDate"));
    lots.parameters().set(qs("StoreNo"), storeNo);
    lots.open();
    for (lots.first(); !lots.eof(); lots.next()) {
        lines.append();
        for (const char* name : {"GoodsNo", "GoodsCode", "GoodsName", "LotNo", "InDate", "ValiDay", "BarCode", "Model",
                                 "BaseUnit", "SmallUnit", "SmallUnitQty", "BigUnit", "BigUnitQty", "ProduceArea",
                                 "ProduceName", "IsLotLotNo"})
            lines.setIfPresent(qs(name), lots.fieldByName(qs(name)).value());
        const double book = lots.fieldByName(qs("Quantity")).asFloat();
        lines.fieldByName(qs("AccountQuantity")).setAsFloat(book);
        lines.fieldByName(qs("CKPrice")).setValue(lots.fieldByName(qs("CostPrice")).value());
        lines.fieldByName(qs("RealQuantity")).setAsFloat(0);
        // Written directly because the RealQuantity handler is detached: a lot with book quantity
        // 10 starts at -10, as if nothing had been found, until a count is entered.
        lines.fieldByName(qs("Quantity")).setAsFloat(-book);
        lines.post();
    }
    lines.first();
    lines.enableControls();
}

// ---- a line's figures

void TfrmCKCheck::setLineDifference()
{
    db::DataSet& line = *dtsDetail;
    framework::FieldHandlers::Detached quiet(*lineHandlers, {qs("Quantity"), qs("UnitQuantity"), qs("RealQuantity")});
    ui::beginEditing(line);
    const double difference = line.number(qs("RealQuantity")) - line.number(qs("AccountQuantity"));
    line.fieldByName(qs("Quantity")).setAsFloat(difference);
    line.fieldByName(qs("CKAmount")).setAsFloat(difference * line.number(qs("CKPrice")));
}

void TfrmCKCheck::AfterFillGoodsLine()
{
    const QString store = masterText(qs("StoreNo"));
    // Without a store there is no book quantity to compare with, so the line keeps its goods but
    // gets no figures.
    if (store.isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择盘点仓库！"));
        return;
    }
    db::DataSet& line = *dtsDetail;
    framework::FieldHandlers::Detached quiet(*lineHandlers, {qs("RealQuantity")});
    ui::beginEditing(line);
    // This is the quantity of the goods in the whole store. placeTypedGoods and addCountedLine
    // replace it with that of a single lot.
    line.fieldByName(qs("AccountQuantity"))
        .setAsFloat(common::GetStockQty(connection(), store, line.fieldByName(qs("GoodsNo")).asString()));
    line.fieldByName(qs("RealQuantity")).setAsFloat(0);
    setLineDifference();
    // Set only while ResolveGoods runs. Fills started by placeTypedGoods or addCountedLine from
    // code do not come through there, so they queue no further placement.
    if (typing_) {
        // Once the typed value is in, when the line is no longer being written.
        // The line is remembered: the key that left the cell (Down, a click
        // on another row) may have moved the cursor by then.
        const QString goodsNo = line.fieldByName(qs("GoodsNo")).asString();
        const db::Bookmark typed = line.bookmark();
        // The queued call runs from the event loop after the present edit has finished. Goods
        // number and bookmark are captured by value because the locals are gone by then, and Qt
        // drops the call if the form is destroyed first.
        QMetaObject::invokeMethod(this, [this, goodsNo, typed] { placeTypedGoods(goodsNo, typed); }, Qt::QueuedConnection);
    }
}

void TfrmCKCheck::ResolveGoods(db::Field field)
{
    // The former value is restored instead of false, so a nested call does not clear the flag for
    // the outer one. The catch does the same: a flag left on would make later fills from code
    // queue placements too.
    const bool was = typing_;
    typing_ = true;
    try {
        TfrmStockBill::ResolveGoods(field);
    } catch (...) {
        typing_ = was;
        throw;
    }
    typing_ = was;
}

// Turns a line with freshly typed goods into lines per lot. If the goods, or the lot named on the
// line, already has a line, the typed one is deleted and the cursor goes to the existing one.
// Otherwise the line takes the named lot, or the first lot while new lines take the rest.
void TfrmCKCheck::placeTypedGoods(const QString& goodsNo, const db::Bookmark& typedLine)
{
    db::DataSet& lines = *dtsDetail;
    // Checked here because the call arrives late: the document may have been closed or have left
    // editing in the meantime.
    if (!lines.isOpen() || goodsNo.isEmpty() || dbgDetail->isReadOnly())
        return;
    framework::FieldHandlers::Detached quiet(*lineHandlers, {qs("GoodsCode"), qs("GoodsName"), qs("LotNo"),
                                                             qs("RealQuantity"), qs("Quantity")});
    // The line being edited, possibly another one by now, is posted before the cursor moves.
    if (lines.state() != db::DataSetState::Browse)
        lines.post();
    if (!typedLine.isNull())
        lines.gotoBookmark(typedLine);
    const int typed = lines.recNo() - 1;
    const int goods = lines.fieldIndex(qs("GoodsNo")), lot = lines.fieldIndex(qs("LotNo"));
    // The remembered line must still hold the same goods; if it was changed or removed meanwhile,
    // nothing is touched.
    if (typed < 0 || typed >= lines.rowCount() || lines.value(typed, goods).toString() != goodsNo)
        return;
    db::Parameters params;
    params.set(qs("StoreNo"), masterText(qs("StoreNo")));
    params.set(qs("GoodsNo"), goodsNo);
    const auto lots = db::query(connection(),
                                qs("Select LotNo,InDate,ValiDay,Quantity,CostPrice From CKCurrStoreDetail "
                                   "Where StoreNo=:StoreNo And GoodsNo=:GoodsNo Order By LotNo,InDate"),
                                &params);
    // The lot the line names, when it is one of the goods' lots in the store.
    const QString typedLot = lines.value(typed, lot).toString();
    // Stays null when the line names no lot or one the store does not hold. The loop does not stop
    // at a match, so of several rows with the same LotNo the one with the latest InDate is used.
    const std::vector<db::Value>* named = nullptr;
    if (lots && !typedLot.isEmpty())
        for (const std::vector<db::Value>& row : lots->rows)
            if (row[0].toString() == typedLot)
                named = &row;
    // A line of the goods (of that lot) already: the typed line goes.
    for (int row = 0; row < lines.rowCount(); ++row) {
        // Without a named lot any other line of the goods counts as a duplicate; with one, only a
        // line of the same lot does, so a second lot of the goods keeps its own line.
        if (row == typed || lines.value(row, goods).toString() != goodsNo
            || (named && lines.value(row, lot).toString() != typedLot))
            continue;
        lines.setRecNo(typed + 1);
        lines.deleteRecord();
        // Deleting shifts the rows below up by one. With the typed line at row 5, a duplicate at
        // row 7 moves to row 6 and is reached as record 7, while one at row 2 stays put and is
        // record 3.
        lines.setRecNo((row > typed ? row - 1 : row) + 1);
        return;
    }
    // The indexes follow the column order of the Select above: LotNo, InDate, ValiDay, Quantity,
    // CostPrice. A null cost price leaves the price the line already has. Any count on the line
    // goes back to 0.
    const auto takeLot = [&](const std::vector<db::Value>& taken) {
        ui::beginEditing(lines);
        lines.fieldByName(qs("LotNo")).setValue(taken[0]);
        lines.fieldByName(qs("InDate")).setValue(taken[1]);
        lines.fieldByName(qs("ValiDay")).setValue(taken[2]);
        lines.fieldByName(qs("AccountQuantity")).setAsFloat(taken[3].toDouble());
        if (!taken[4].isNull())
            lines.fieldByName(qs("CKPrice")).setAsFloat(taken[4].toDouble());
        lines.fieldByName(qs("RealQuantity")).setAsFloat(0);
        setLineDifference();
        lines.post();
    };
    if (named)
        return takeLot(*named);
    // Goods without a lot in the store keep the line as AfterFillGoodsLine left it.
    if (!lots || lots->rows.empty())
        return;
    // The typed line takes the first lot, a new line each further one.
    takeLot(lots->rows[0]);
    // With three lots the typed line takes the first and two lines are appended. Each is filled
    // with the goods before takeLot, which then overwrites the book quantity with the lot's own.
    for (std::size_t i = 1; i < lots->rows.size(); ++i) {
        lines.append();
        FillGoodsLine(goodsNo, QString());
        takeLot(lots->rows[i]);
    }
    lines.setRecNo(typed + 1);
}

void TfrmCKCheck::btAAClick()
{
    // The store is required only while the document can be saved; outside editing the click goes
    // straight to the base form.
    if (bSave->isEnabled() && masterText(qs("StoreNo")).isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择盘点仓库！"));
        return;
    }
    TfrmStockBill::btAAClick();
}

void TfrmCKCheck::RecalcLineAmounts(db::Field field)
{
    TfrmStockBill::RecalcLineAmounts(field);
    // Comes after the base calculation so that counted less book quantity has the last word on
    // Quantity, whichever field was changed.
    setLineDifference();
    // The unit figures depend on the count, so they are renewed only when the count itself
    // changed, and only where the lines have a Unit column.
    if (field.name().compare(qs("RealQuantity"), Qt::CaseInsensitive) == 0 && dtsDetail->fieldIndex(qs("Unit")) >= 0)
        ConvertCountUnit();
}

// Expresses the counted quantity in the line's unit without altering RealQuantity. The difference
// and its amount therefore stay in the terms of the count.
void TfrmCKCheck::ConvertCountUnit()
{
    db::DataSet& line = *dtsDetail;
    const std::optional<framework::GoodsUnits> units =
        framework::ReadGoodsUnits(connection(), line.fieldByName(qs("GoodsNo")).asString());
    if (!units)
        return;
    const QString unit = line.fieldByName(qs("Unit")).asString();
    const double counted = line.number(qs("RealQuantity"));
    // The rate is 1 for the base unit, SmallUnitQty for the small one and 1 / BigUnitQty for the
    // big one, so a BigUnitQty of 12 gives about 0.0833. It stays 0 for an unknown unit or a
    // quantity of 0, and the line is then left unchanged.
    double rate = 0;
    if (unit == units->BaseUnit)
        rate = 1;
    else if (unit == units->SmallUnit)
        rate = units->SmallUnitQty;
    else if (unit == units->BigUnit && units->BigUnitQty != 0)
        rate = 1 / units->BigUnitQty;
    if (rate == 0)
        return;
    // These are results of the count; were their handlers attached, writing them could start a
    // calculation back towards Quantity.
    framework::FieldHandlers::Detached quiet(*lineHandlers, {qs("UnitQuantity"), qs("Unit"), qs("Quantity")});
    ui::beginEditing(line);
    line.fieldByName(qs("UnitRate")).setAsFloat(rate);
    const double inUnit = framework::quantityInUnit(counted, unit, *units, rate);
    line.fieldByName(qs("UnitQuantity")).setAsFloat(inUnit);
    line.fieldByName(qs("MixUnit")).setAsString(framework::decimalText(inUnit) + unit);
}

void TfrmCKCheck::ApplyUnitChange(db::Field)
{
    framework::FieldHandlers::Detached quiet(*lineHandlers, {qs("Unit")});
    const std::optional<framework::GoodsUnits> units =
        framework::ReadGoodsUnits(connection(), dtsDetail->fieldByName(qs("GoodsNo")).asString());
    if (!units)
        return;
    PickLineUnit(*units);
    // Last, because it reads the Unit that the line has after PickLineUnit.
    ConvertCountUnit();
}

// ---- the count entry

void TfrmCKCheck::suiButton2Click()
{
    if (masterText(qs("StoreNo")).isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择仓库！"));
        return;
    }
    if (!bSave->isEnabled()) {
        common::ShowInfo(QStringLiteral("非编辑状态不能录入！"));
        return;
    }
    TfrmInpuCheckGoods entry(this);
    entry.WorkOn(connection());
    entry.StoreNo = masterText(qs("StoreNo"));
    // Points to a dialog on the stack, so it is valid only while ShowModal runs. It is cleared
    // right after, and handleMessage tests it before reading a count.
    countEntry_ = &entry;
    entry.ShowModal();
    countEntry_ = nullptr;
}

bool TfrmCKCheck::handleMessage(int message, qint64 wParam, qint64 lParam)
{
    if (message != ui::CountReady)
        return TfrmStockBill::handleMessage(message, wParam, lParam);
    // A count without goods or lot number is dropped, since MergeCount finds its line by both. The
    // message is still reported as handled.
    if (countEntry_ && !countEntry_->Counted.goodsNo.isEmpty() && !countEntry_->Counted.lotNo.isEmpty()) {
        const CountedLine& line = countEntry_->Counted;
        MergeCount(line.goodsNo, line.lotNo, line.inDate, line.valiDay, line.quantity);
    }
    return true;
}

// Adds to what is already counted, so the same lot can be entered in several parts: 5 and then 3
// make 8, and against a book quantity of 10 Quantity becomes -2.
void TfrmCKCheck::MergeCount(const QString& goodsNo, const QString& lotNo, const QDateTime& inDate, int valiDay,
                             double quantity)
{
    if (dbgDetail->isReadOnly())
        return;
    db::DataSet& lines = *dtsDetail;
    framework::FieldHandlers::Detached quiet(*lineHandlers, {qs("RealQuantity"), qs("Quantity")});
    // An open edit is posted first, so its values are kept and the row search below sees them.
    if (lines.state() != db::DataSetState::Browse)
        lines.post();
    if (const int row = countedLineRow(goodsNo, lotNo, inDate, valiDay); row >= 0) {
        lines.setRecNo(row + 1);
        lines.edit();
        lines.fieldByName(qs("RealQuantity")).setAsFloat(lines.number(qs("RealQuantity")) + quantity);
        lines.fieldByName(qs("Quantity")).setAsFloat(lines.number(qs("RealQuantity")) - lines.number(qs("AccountQuantity")));
        lines.post();
        return;
    }
    addCountedLine(goodsNo, lotNo, inDate, valiDay, quantity);
}

// Goods, lot, date and days of validity must all agree. Only the date part of InDate is compared,
// so a time of day does not split a lot. Returns the first matching row, counted from 0, or -1.
int TfrmCKCheck::countedLineRow(const QString& goodsNo, const QString& lotNo, const QDateTime& inDate, int valiDay) const
{
    const db::DataSet& lines = *dtsDetail;
    const int goods = lines.fieldIndex(qs("GoodsNo")), lot = lines.fieldIndex(qs("LotNo")),
              date = lines.fieldIndex(qs("InDate")), days = lines.fieldIndex(qs("ValiDay"));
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
    const int goods = lines.fieldIndex(qs("GoodsNo"));
    int blank = -1;
    for (int row = 0; row < lines.rowCount() && blank < 0; ++row)
        if (lines.value(row, goods).toString().trimmed().isEmpty())
            blank = row;
    if (blank >= 0)
        lines.setRecNo(blank + 1);
    else
        lines.append();
    // Goods first, lot after: the fill goes by goods alone, and the lot's date, price and book
    // quantity below must replace whatever it put there.
    FillGoodsLine(goodsNo, QString());
    db::Parameters params;
    params.set(qs("StoreNo"), masterText(qs("StoreNo")));
    params.set(qs("GoodsNo"), goodsNo);
    params.set(qs("LotNo"), lotNo);
    // The query compares InDate for equality, so the time is cut to midnight here, and the line
    // stores the same value.
    params.set(qs("InDate"), db::Value(QDateTime(inDate.date(), QTime(0, 0))));
    const auto book = db::query(connection(),
                                qs("Select Quantity,CostPrice From CKCurrStoreDetail Where StoreNo=:StoreNo And GoodsNo=:GoodsNo "
                                  "And LotNo=:LotNo And InDate=:InDate"),
                                &params);
    const bool held = book && !book->rows.empty();
    ui::beginEditing(lines);
    lines.fieldByName(qs("LotNo")).setAsString(lotNo);
    lines.fieldByName(qs("InDate")).setValue(db::Value(QDateTime(inDate.date(), QTime(0, 0))));
    lines.fieldByName(qs("ValiDay")).setAsInteger(valiDay);
    lines.fieldByName(qs("AccountQuantity")).setAsFloat(held ? book->rows[0][0].toDouble() : 0);
    // A lot not held, or held without a cost price, keeps the price that the line got from the
    // fill.
    if (held && !book->rows[0][1].isNull())
        lines.fieldByName(qs("CKPrice")).setAsFloat(book->rows[0][1].toDouble());
    lines.fieldByName(qs("RealQuantity")).setAsFloat(quantity);
    // Called explicitly because MergeCount still has the RealQuantity handler detached while this
    // method runs.
    setLineDifference();
    lines.post();
}

// ---- validation, save, audit

void TfrmCKCheck::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    // The checks run in a fixed order, date, store, lines, lot numbers, and stop at the first
    // refusal, so errorText carries one reason at a time.
    if (refuseByRules(master, lines, errorText, framework::RuleGroup::OrderDate))
        return;
    checkRules({{[this] { return masterText(qs("StoreNo")).isEmpty(); }, QStringLiteral("盘点仓库不能为空！"),
                 findChild<QWidget*>(qs("dbHeaderStoreName"))}},
               errorText);
    if (errorText.isEmpty() && !refuseByRules(master, lines, errorText, framework::RuleGroup::Lines))
        checkLotNumbers(lines, errorText);
}

// Works by goods and not by lot: goods with a single counted lot in the document are not added
// again for their other lots.
void TfrmCKCheck::AddUncountedGoods()
{
    framework::FieldHandlers::Detached quiet(*lineHandlers, {qs("RealQuantity"), qs("GoodsCode"), qs("GoodsName"), qs("CKPrice")});
    db::DataSet& lines = *dtsDetail;
    lines.disableControls();
    db::DataSet stock(&connection());
    stock.setLockType(db::LockType::ReadOnly);
    // The comparison is with the saved lines in CKCheckDetail, not with those in the window, which
    // is why AuditDocument saves and reloads before it calls this.
    stock.setCommandText(qs("select a.*,GoodsName,GoodsCode,BaseUnit,BarCode,Model,c.CostPrice as CPrice1 from CKCurrstore a left "
                           "join JBgoods c on a.GoodsNo=c.GoodsNo where StoreNo=:StoreNo And (not exists (select GoodsNo from "
                           "CKCheckDetail b where a.GoodsNo=b.GoodsNo and OrderNo=:OrderNo)) Order By a.GoodsNo"));
    stock.parameters().set(qs("StoreNo"), masterText(qs("StoreNo")));
    stock.parameters().set(qs("OrderNo"), masterText(qs("OrderNo")));
    stock.open();
    common::DeleteEmptyRows(lines, qs("GoodsCode"));
    // Taken after the blank lines are gone, so that the added lines number on from the highest
    // serial number left.
    LastSerialNo = int(common::MaxIntInColumn(lines, qs("SerialNo")));
    for (stock.first(); !stock.eof(); stock.next()) {
        lines.append();
        lines.fieldByName(qs("OrderNo")).setAsString(masterText(qs("OrderNo")));
        for (const char* name : {"GoodsNo", "GoodsCode", "GoodsName", "BaseUnit"})
            lines.fieldByName(qs(name)).setValue(stock.fieldByName(qs(name)).value());
        const double book = stock.fieldByName(qs("Quantity")).asFloat();
        const double price = stock.fieldByName(qs("CPrice1")).asFloat();
        lines.fieldByName(qs("AccountQuantity")).setAsFloat(book);
        lines.fieldByName(qs("RealQuantity")).setAsFloat(0);
        lines.fieldByName(qs("Quantity")).setAsFloat(-book);
        lines.fieldByName(qs("CKPrice")).setAsFloat(price);
        // Worked out here because the handler that would do it is detached. Goods with book
        // quantity 10 at price 3 come in as Quantity -10 and CKAmount -30, so the audit treats
        // their whole stock as missing.
        lines.fieldByName(qs("CKAmount")).setAsFloat(-book * price);
        lines.post();
    }
    lines.enableControls();
}

void TfrmCKCheck::AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    if (auditRefused(errorText))
        return;
    // Kept before the save and the reload, and then used to reload this same document.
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
    // A negative choice means the dialog was left without one. Counts saved above stay saved; only
    // the audit is given up.
    if (method.MethodChoice < 0) {
        errorText = AuditCancelledText;
        common::ShowInfo(errorText);
        return;
    }
    EditMode = framework::EditingMode;
    // Choice 1 treats goods without a line as counted 0; with another choice they stay out of the
    // document and their stock is not touched by it.
    if (method.MethodChoice == 1)
        AddUncountedGoods();
    // The added lines must be stored before the base audit runs. If the save fails, the form
    // returns to browsing and nothing is posted.
    SaveDocument(1, errorText);
    if (!errorText.isEmpty()) {
        SetEditMode(framework::BrowseMode);
        return;
    }
    TfrmStockBill::AuditDocument(master, lines, errorText);
}

} // namespace stocktake
