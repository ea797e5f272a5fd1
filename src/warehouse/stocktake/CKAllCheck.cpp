/*
 * Takes a whole store through a stocktake: lines are created from its stock rows, the counts of
 * separate sheets are summed into them, and the differences are audited. The summary, run by its
 * button or by the audit, first requires counts and no unapproved sheet, then compares counted
 * goods with lines in both directions. The button's run writes the counts into the lines; the
 * audit's run only reads the lines, so the counts must have been summed and saved before. Goods
 * missed or in excess go to a dialog whose answer decides whether the audit goes on.
 */
#include "warehouse/stocktake/CKAllCheck.h"

#include "common/DataSetRows.h"
#include "common/GoodsQueries.h"
#include "common/Messages.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetCell.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "warehouse/stocktake/StocktakeDialogs.h"
#include "warehouse/stocktake/StocktakePostings.h"
#include "warehouse/stocktake/StocktakeText.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace stocktake {

framework::BillSetup wholeStocktakeSetup()
{
    return countSetup({
        .formName = qs("frmCKAllCheck"),
        .caption = QStringLiteral("仓库盘点单（方法2）"),
        .billTitle = QStringLiteral("仓 库 盘 点 单 （方法2）"),
        .dataNo = qs("SQLCKWholeCheck"),
        .detailDataNo = qs("SQLCKWholeCheckDetail"),
        .mainTable = qs("CKWholeCheck"),
        .detailTable = qs("CKWholeCheckDetail"),
        .finder = qs("frmSelectCKAllCheck"),
    });
}

TfrmCKAllCheck::TfrmCKAllCheck()
    : TfrmStockBill(wholeStocktakeSetup(),
                    {.costColumns = {qs("CKPrice"), qs("CKAmount")}, .timed = true})
{
    auto* header = qobject_cast<QGridLayout*>(pnlMain->layout());
    grbFunctions = new QGroupBox(QStringLiteral("功能按扭"), pnlMain);
    grbFunctions->setObjectName(qs("grbFunctions"));
    auto* buttons = new QHBoxLayout(grbFunctions);
    suibtCreateGoods = new QPushButton(QStringLiteral("开始盘点"), grbFunctions);
    suibtCreateGoods->setObjectName(qs("suibtCreateGoods"));
    suibtDistrCheck = new QPushButton(QStringLiteral("盘点数据汇总"), grbFunctions);
    suibtDistrCheck->setObjectName(qs("suibtDistrCheck"));
    buttons->addWidget(suibtCreateGoods);
    buttons->addWidget(suibtDistrCheck);
    // rowCount() is the first row below the base form's header fields, so the box lands under them
    // whatever their number.
    header->addWidget(grbFunctions, header->rowCount(), 0, 1, 6);
    // Off until bAddExecute turns it on: filling the lines deletes the ones already there, so it
    // is offered for a new document and taken away again on edit and cancel.
    suibtCreateGoods->setEnabled(false);
    connect(suibtCreateGoods, &QPushButton::clicked, this, [this] { suibtCreateGoodsClick(); });
    connect(suibtDistrCheck, &QPushButton::clicked, this, [this] { suibtDistrCheckClick(); });
}

// ---- modes

void TfrmCKAllCheck::SetEditMode(int mode)
{
    TfrmStockBill::SetEditMode(mode);
    // Set after the base call, which may have made the grid writable for the new mode. The add and
    // edit commands repeat it for the same reason.
    dbgDetail->setReadOnly(true);
}

void TfrmCKAllCheck::bAddExecute()
{
    TfrmStockBill::bAddExecute();
    dbgDetail->setReadOnly(true);
    suibtCreateGoods->setEnabled(true);
}

void TfrmCKAllCheck::bEditExecute()
{
    TfrmStockBill::bEditExecute();
    dbgDetail->setReadOnly(true);
    suibtCreateGoods->setEnabled(false);
}

void TfrmCKAllCheck::bCancelExecute()
{
    TfrmStockBill::bCancelExecute();
    suibtCreateGoods->setEnabled(false);
}

void TfrmCKAllCheck::dtsMainAfterOpen()
{
    TfrmStockBill::dtsMainAfterOpen();
    const db::Field flag = dtsMain->findField(qs("CheckFlag"));
    // The summary is off only for a document row whose CheckFlag is present and not 0; an empty
    // data set or a query without that column leaves it on.
    suibtDistrCheck->setEnabled(!flag.isValid() || dtsMain->isEmpty() || flag.asInteger() == 0);
}

void TfrmCKAllCheck::dtsDetailAfterOpen()
{
    TfrmStockBill::dtsDetailAfterOpen();
    lineHandlers->bind(qs("RealQuantity"), qs("RecalcLineAmounts"), [this](db::Field f) { RecalcLineAmounts(f); });
}

namespace {

// The count columns of the current line: the difference and its amount
// follow the counted quantity.
struct CountColumns {
    // The fields are looked up once and then read whichever line is current, so takeCounts can
    // keep one object while it walks through all lines.
    explicit CountColumns(db::DataSet& lines)
        : real(lines.fieldByName(qs("RealQuantity"))), account(lines.fieldByName(qs("AccountQuantity"))),
          difference(lines.fieldByName(qs("Quantity"))), price(lines.fieldByName(qs("CKPrice"))),
          amount(lines.fieldByName(qs("CKAmount")))
    {
    }
    // Needs the line in edit state and leaves posting to the caller. Counted 8 against a book
    // quantity of 10 at price 3 gives Quantity -2 and CKAmount -6.
    void follow() const
    {
        // The members are const in here, so copies are written through; a copy still addresses the
        // same column of the current line.
        db::Field d = difference, a = amount;
        d.setAsFloat(real.asFloat() - account.asFloat());
        a.setAsFloat(d.asFloat() * price.asFloat());
    }
    // Whether the line holds this count with the difference and amount that
    // follow it (as a summary run again mostly finds its lines).
    bool holds(double counted) const
    {
        // A null is not taken for 0: a line just created has no RealQuantity, and it must still
        // get its 0 and its difference when nobody counted the goods.
        if (real.isNull() || difference.isNull() || amount.isNull() || real.asFloat() != counted)
            return false;
        // The same arithmetic as follow(), so an exact comparison works for figures it wrote. If a
        // stored figure came back rounded, the line would merely be written once more.
        const double d = counted - account.asFloat();
        return difference.asFloat() == d && amount.asFloat() == d * price.asFloat();
    }
    db::Field real, account, difference, price, amount;
};

// The count of the goods a line names, its number read in place where it is
// text.
const double* countOfLine(CountedGoods& counted, const db::DataSet& lines, int row, int goods)
{
    // Returns null when the goods has no count, which callers must keep apart from a count of 0.
    // The cell's own text is used where there is one; otherwise the value is converted to a string
    // first.
    const db::DataSetCell* cells = goods < 0 ? nullptr : lines.cellsOf(row);
    if (cells && cells[goods].isText())
        return counted.ofLine(cells[goods].text());
    return counted.ofLine(lines.value(row, goods).toString());
}

// Whether a line names no goods code (blanks aside).
bool blankCode(const db::DataSet& lines, int row, int code)
{
    const db::DataSetCell* cells = code < 0 ? nullptr : lines.cellsOf(row);
    if (cells && cells[code].isText())
        return cells[code].text().trimmed().isEmpty();
    return lines.value(row, code).toString().trimmed().isEmpty();
}

// The header holds what was read or saved: browsed without a change, or
// being edited (as after 修改) with every field as it was.
bool headerAsRead(db::DataSet& master)
{
    if (master.state() == db::DataSetState::Browse)
        return !master.hasPendingChanges();
    // An inserted header, or one whose row is already marked as changed, never counts as read, and
    // the caller then reloads the document.
    if (master.state() != db::DataSetState::Edit || master.rowCount() != 1 || master.rowStatus(0) != db::RowStatus::Unchanged)
        return false;
    // While the row is being edited, each field is held against its old value; a single difference
    // is enough to answer no.
    for (int column = 0; column < master.fieldCount(); ++column) {
        const db::Field field = master.field(column);
        if (!(field.value() == field.oldValue()))
            return false;
    }
    return true;
}

} // namespace

void TfrmCKAllCheck::RecalcLineAmounts(db::Field)
{
    // follow() writes Quantity, which must not start a recalculation of its own. The base method
    // is not called, so the difference and its amount are all that changes here.
    framework::FieldHandlers::Detached quiet(*lineHandlers, {qs("Quantity")});
    ui::beginEditing(*dtsDetail);
    CountColumns(*dtsDetail).follow();
}

// ---- 开始盘点 and 盘点数据汇总

void TfrmCKAllCheck::suibtCreateGoodsClick()
{
    // The button can still be enabled when the document is no longer being edited; the save button
    // tells whether lines may be replaced.
    if (!bSave->isEnabled())
        return;
    const QString store = masterText(qs("StoreNo"));
    if (store.isEmpty()) {
        common::ShowInfo(QStringLiteral("盘点仓库不能为空！"));
        return;
    }
    db::DataSet& lines = *dtsDetail;
    // The goods come in uncounted, their cost amount not worked out yet.
    framework::FieldHandlers::Detached quiet(*lineHandlers, {qs("GoodsCode"), qs("GoodsName"), qs("Quantity"), qs("CKPrice")});
    lines.disableControls();
    common::DeleteAllRows(lines);
    // Numbering starts afresh because the old lines have just been deleted.
    LastSerialNo = 0;
    // The store's row of a goods holds its book quantity there.
    db::DataSet stock(&connection());
    stock.setLockType(db::LockType::ReadOnly);
    // The Left Join keeps a stock row whose goods record is absent; its line then has a GoodsNo
    // but null names and units.
    stock.setCommandText(qs(" Select a.GoodsNo,a.Quantity,b.GoodsCode,b.GoodsName,b.BarCode,b.Model,b.BaseUnit,b.SmallUnit,"
                           "b.SmallUnitQty,b.BigUnit,b.BigUnitQty,b.ProduceArea,b.ProduceName,b.CostPrice From CKCurrStore a "
                           " Left Join JBGoods b On a.GoodsNo=b.GoodsNo Where StoreNo=:StoreNo Order By a.GoodsNo"));
    stock.parameters().set(qs("StoreNo"), store);
    stock.open();
    for (stock.first(); !stock.eof(); stock.next()) {
        lines.append();
        for (const char* name : {"GoodsNo", "GoodsCode", "GoodsName", "BarCode", "Model", "BaseUnit", "SmallUnit",
                                 "SmallUnitQty", "BigUnit", "BigUnitQty", "ProduceArea", "ProduceName"})
            lines.fieldByName(qs(name)).setValue(stock.fieldByName(qs(name)).value());
        lines.fieldByName(qs("AccountQuantity")).setAsFloat(stock.fieldByName(qs("Quantity")).asFloat());
        lines.fieldByName(qs("CKPrice")).setAsFloat(stock.fieldByName(qs("CostPrice")).asFloat());
        // The difference stays 0 until the summary runs. Goods with a book quantity of 10 show 0
        // here, and -10 once takeCounts finds no count for them.
        lines.fieldByName(qs("Quantity")).setAsFloat(0);
        lines.post();
    }
    lines.first();
    lines.enableControls();
}

void TfrmCKAllCheck::suibtDistrCheckClick()
{
    // The count sheets are looked up by this order number, so a document without one has nothing
    // to sum.
    const QString number = masterText(qs("OrderNo"));
    if (number.isEmpty()) {
        common::ShowInfo(QStringLiteral("空单不能进行盘点数据的汇总！"));
        return;
    }
    SummarizeCounts(number, 1);
}

// Both modes pass the same two checks and differ after the reload. Mode 1 drops blank lines,
// writes the counts, appends the excess goods and saves nothing itself; mode 2 leaves the lines
// alone and only builds the lists. False means no counts, an unapproved sheet, or a dialog that
// was not confirmed.
bool TfrmCKAllCheck::SummarizeCounts(const QString& orderNo, int mode)
{
    const SheetCounts counted = sheetCounts(connection(), orderNo, true);
    if (counted.empty()) {
        common::ShowInfo(QStringLiteral("没有找到该单的盘点数据录入单(方法2),请先录入盘点数据！"));
        return false;
    }
    if (hasUnapprovedCounts(connection(), orderNo)) {
        common::ShowInfo(QStringLiteral("该单的盘点数据录入单(方法2)有单据未审核,请先审核！"));
        return false;
    }
    // Read again only when another program may have changed it since, or
    // the window shows changes of its own: the audit then checks what it
    // posts against the stored rows under its write lock.
    const bool shownAsStored = showsStoredDocument(orderNo);
    CurrentOrderNo = orderNo;
    if (!shownAsStored)
        ReloadDocument();
    // Goods counted that all have a line are no excess: the read of the
    // excess is asked only when a counted goods has none.
    CountedGoods goods(counted);
    QString excess;
    if (mode == 2) {
        // The audit posts the stored lines as they are: the check only lists
        // them, the goods counted in excess numbered after them.
        const auto [missed, listed] = missedLines(goods);
        if (goods.anyWithoutLine()) {
            // With 20 lines that name goods, the first excess goods is listed as 21, the number
            // mode 1 would give it by appending it after the blank lines are gone.
            int recNo = listed;
            for (const ExcessCount& extra : excessCounts(connection(), orderNo))
                excess += checkListEntry(++recNo, extra.goodsName);
        }
        return confirmCheck(missed, excess, true);
    }
    db::DataSet& lines = *dtsDetail;
    lines.disableControls();
    // Blank lines go before the counts are taken, so that the record numbers in the lists are
    // those of the lines that remain.
    common::DeleteEmptyRows(lines, qs("GoodsCode"));
    const QString missed = takeCounts(goods);
    // Asked only after takeCounts has looked up every line, since before that no counted goods has
    // been matched with a line.
    if (goods.anyWithoutLine())
        excess = addExcessCounts(excessCounts(connection(), orderNo));
    lines.first();
    lines.enableControls();
    return confirmCheck(missed, excess, false);
}

bool TfrmCKAllCheck::confirmCheck(const QString& missed, const QString& excess, bool auditing)
{
    // With nothing to report no dialog appears and the answer is yes. The summary button ignores
    // the answer; the audit stops on a no.
    if (missed.isEmpty() && excess.isEmpty())
        return true;
    TfrmAllCheckMsg check(this);
    check.WorkOn(connection());
    check.setLists(masterText(qs("StoreName")), missed, excess, auditing);
    check.ShowModal();
    return check.Confirmed;
}

QString TfrmCKAllCheck::takeCounts(CountedGoods& counted)
{
    db::DataSet& lines = *dtsDetail;
    // The difference follows each count here, the line's fields found once
    // for all lines rather than by the handler for each.
    framework::FieldHandlers::Detached quiet(*lineHandlers, {qs("RealQuantity"), qs("Quantity")});
    const int goods = lines.fieldIndex(qs("GoodsNo"));
    const db::Field name = lines.fieldByName(qs("GoodsName"));
    const CountColumns count(lines);
    QString missed;
    for (lines.first(); !lines.eof(); lines.next()) {
        // recNo() counts from 1, rows from 0.
        const double* sum = countOfLine(counted, lines, lines.recNo() - 1, goods);
        // Lines that already hold their count are not edited, so a repeated summary does not mark
        // them as changed. Without a count the line gets 0: book quantity 10 at price 3 becomes
        // Quantity -10 and CKAmount -30, and the goods is listed as missed.
        if (!count.holds(sum ? *sum : 0)) {
            lines.edit();
            db::Field(count.real).setAsFloat(sum ? *sum : 0);
            count.follow();
            lines.post();
        }
        if (!sum)
            missed += checkListEntry(lines.recNo(), name.asString());
    }
    return missed;
}

std::pair<QString, int> TfrmCKAllCheck::missedLines(CountedGoods& counted) const
{
    // The record numbers the lines get once those without goods are dropped.
    const db::DataSet& lines = *dtsDetail;
    const int code = lines.fieldIndex(qs("GoodsCode")), goods = lines.fieldIndex(qs("GoodsNo")),
              name = lines.fieldIndex(qs("GoodsName"));
    QString missed;
    int recNo = 0;
    // Read by row index, so neither the cursor nor any line's state changes; showing the check
    // must not alter what the audit is about to post.
    for (int row = 0; row < lines.rowCount(); ++row) {
        if (blankCode(lines, row, code))
            continue;
        ++recNo;
        if (!countOfLine(counted, lines, row, goods))
            missed += checkListEntry(recNo, lines.value(row, name).toString());
    }
    return {missed, recNo};
}

bool TfrmCKAllCheck::showsStoredDocument(const QString& orderNo)
{
    // The checks on the window come first, cheapest first, and the database is read only when they
    // all pass. Any doubt answers false, which costs no more than a reload.
    if (!document->hasMasterRow() || masterText(qs("OrderNo")) != orderNo || !headerAsRead(*dtsMain) || !dtsDetail->isOpen()
        || dtsDetail->state() != db::DataSetState::Browse)
        return false;
    const db::DataSet& lines = *dtsDetail;
    const int code = lines.fieldIndex(qs("GoodsCode"));
    // The order must match the Sum columns of the query below, where sums[k] is compared with
    // result column k + 1.
    const char* const summed[] = {"AccountQuantity", "RealQuantity", "Quantity", "CKAmount"};
    int columns[4];
    for (int k = 0; k < 4; ++k)
        if ((columns[k] = lines.fieldIndex(qs(summed[k]))) < 0)
            return false;
    int count = 0;
    double sums[4] = {};
    for (int row = 0; row < lines.rowCount(); ++row) {
        const db::RowStatus status = lines.rowStatus(row);
        if (status == db::RowStatus::Inserted && lines.value(row, code).toString().trimmed().isEmpty())
            continue;   // a blank line the window pads with
        if (status != db::RowStatus::Unchanged)
            return false;
        ++count;
        for (int k = 0; k < 4; ++k)
            sums[k] += lines.number(row, columns[k]);
    }
    db::Parameters params;
    params.set(qs("OrderNo"), orderNo);
    // Stays false when the header row no longer exists, so a deleted document is never taken as
    // shown.
    bool stored = false;
    db::forEachRow(connection(), qs("Select BeginTime,IsNull(CheckFlag,0) From CKWholeCheck Where OrderNo=:OrderNo"),
                   [&](const db::Row& row) {
                       stored = row.toString(0) == masterText(qs("BeginTime")) && row.toInt(1) == 0;
                   },
                   &params);
    if (!stored)
        return false;
    // The lines summed without grouping: a grouped read sorts them first.
    db::forEachRow(connection(),
                   qs("Select Count(*),Sum(AccountQuantity),Sum(RealQuantity),Sum(Quantity),Sum(CKAmount) From CKWholeCheckDetail "
                      "Where OrderNo=:OrderNo"),
                   [&](const db::Row& row) {
                       stored = row.toInt(0) == count;
                       // The test of stored in the loop condition keeps a matching sum from
                       // overwriting an earlier mismatch in the line count or in another sum.
                       for (int k = 0; k < 4 && stored; ++k) {
                           const double sum = row.toDouble(k + 1);
                           // The tolerance is relative above 1 and absolute below: a sum of
                           // 2,000,000 may differ by 2, a sum of 0.5 by 0.000001. It absorbs
                           // rounding from adding the lines in another order.
                           stored = std::abs(sum - sums[k]) <= 1e-6 * std::max(1.0, std::abs(sum));
                       }
                   },
                   &params);
    return stored;
}

QString TfrmCKAllCheck::addExcessCounts(const std::vector<ExcessCount>& extras)
{
    db::DataSet& lines = *dtsDetail;
    const QString store = masterText(qs("StoreNo"));
    QString excess;
    for (const ExcessCount& extra : extras) {
        lines.append();
        const std::pair<const char*, QString> columns[] = {
            {"GoodsNo", extra.goodsNo},   {"GoodsCode", extra.goodsCode},     {"GoodsName", extra.goodsName},
            {"BarCode", extra.barCode},   {"Model", extra.model},             {"BaseUnit", extra.baseUnit},
            {"SmallUnit", extra.smallUnit}, {"BigUnit", extra.bigUnit},       {"ProduceArea", extra.produceArea},
            {"ProduceName", extra.produceName}};
        for (const auto& [name, value] : columns)
            lines.fieldByName(qs(name)).setAsString(value);
        lines.fieldByName(qs("BigUnitQty")).setAsFloat(extra.bigUnitQty);
        lines.fieldByName(qs("AccountQuantity")).setAsFloat(common::GetStockQty(connection(), store, extra.goodsNo));
        lines.fieldByName(qs("CKPrice")).setAsFloat(common::GetGoodsPrice(connection(), QString(), extra.goodsNo, 1));
        // Written after the book quantity and the price because its handler, attached again by
        // now, works out the difference from them. Book 0, price 3 and a count of 4 give Quantity
        // 4 and CKAmount 12.
        lines.fieldByName(qs("RealQuantity")).setAsFloat(extra.quantity);
        lines.post();
        excess += checkListEntry(lines.recNo(), extra.goodsName);
    }
    return excess;
}

// ---- validation and audit

void TfrmCKAllCheck::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    refuseByRules(master, lines, errorText);
}

void TfrmCKAllCheck::AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    if (auditRefused(errorText))
        return;
    const QString number = document->masterOrderNo();
    // Missing counts, an unapproved sheet and a declined dialog all end here; the text set in
    // errorText tells the caller that nothing was posted.
    if (!SummarizeCounts(number, 2)) {
        errorText = CheckFailedText;
        return;
    }
    // The check left the stored lines, as last saved, shown: they are what
    // the audit posts.
    TfrmStockBill::AuditDocument(master, lines, errorText);
}

} // namespace stocktake
