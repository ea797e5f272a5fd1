/*
 * Sets up the purchase order and the purchase return, two bills built from one shared setup that
 * switches names, tables and inputs on a flag. Each form adds its own checks when the document is
 * validated and its own way of drawing lines from another document. The order appends lines picked
 * from an MRP calculation and skips those it already holds. The return is filled from a purchase
 * order, taking the quantities received rather than those ordered. Both copy the same list of
 * goods columns, so a change to that list reaches both.
 */
#include "trade/purchase/BuyOrder.h"
#include "common/Text.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "framework/finders/FinderRegistry.h"
#include "framework/finders/LineSource.h"
#include "framework/finders/RootSelectOrder.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "trade/purchase/PurchaseBill.h"
#include "trade/purchase/SettledOrderPostings.h"

#include <QPushButton>
#include <cmath>

namespace purchase {

namespace {

using common::qs;

// What the order and the return share of their setup.
framework::DocumentSetup settledSetup(bool isReturn)
{
    // The flag picks the names that differ; everything not switched on it holds for both bills.
    // The negated and progress columns are named once here, so a new amount column on these tables
    // has to be considered for the master list, the line list and the totals.
    framework::DocumentSetup document{
        .formName = isReturn ? qs("frmBuyReturnOrder") : qs("frmBuyOrder"),
        .caption = isReturn ? QStringLiteral("进货退回单") : QStringLiteral("进货订单"),
        .billTitle = isReturn ? QStringLiteral("进 货 退 回 单") : QStringLiteral("进  货  订  单"),
        .dataNo = isReturn ? qs("SQLJHReOrder") : qs("SQLJHOrder"),
        .detailDataNo = isReturn ? qs("SQLJHReORderDetail") : qs("SQLJHOrderDetail"),
        .mainTable = isReturn ? qs("JHReOrder") : qs("JHOrder"),
        .detailTable = isReturn ? qs("JHReOrderDetail") : qs("JHOrderDetail"),
        .sumFields = {qs("GoodsCode"), qs("Quantity"), qs("BuyAmount"), qs("TaxAmount"), qs("Amount")},
        .totalFields = {{qs("Amount"), qs("Amount")}, {qs("BuyAmount"), qs("BuyAmount")}, {qs("TaxAmount"), qs("TaxAmount")}},
        .copyColumns = {.masterNegated = {qs("Amount"), qs("PreAmount"), qs("TaxAmount"), qs("BuyAmount")},
                        .masterProgress = {qs("FinishFlag")},
                        .lineNegated = {qs("Quantity"), qs("Amount"), qs("TaxAmount"), qs("BuyAmount")},
                        .lineProgress = {qs("InStoreQty"), qs("ReturnQty")}},
        .goodsFilter = QStringLiteral(" IsNull(IsBuy,0)=1 "),
        .finder = isReturn ? qs("frmSelectReBOrder") : qs("frmSelectBOrder"),
        .finderCondition = QStringLiteral(" ISNull(a.StopFlag,0)=0 "),
        .deletesGeneratedFollowUps = true,
        .postings = std::make_shared<SettledOrderPostings>(isReturn),
    };
    document.addHeaderInput(QStringLiteral("供应商"), qs("SupplierName"), qs("Supplier"))
        .addHeaderInput(isReturn ? QStringLiteral("仓  库") : QStringLiteral("订货仓库"), qs("StoreName"), qs("Store"));
    // The third input is where the bills part: the return shows the order it was filled from,
    // while the order asks for the delivery date that its validation insists on.
    if (isReturn)
        document.addHeaderInput(QStringLiteral("订单号"), qs("ReturnOrderNo"), qs("SourceDocument"));
    else
        document.addHeaderInput(QStringLiteral("收货日期"), qs("DeliveryDate"));
    document.addHeaderInput(QStringLiteral("部  门"), qs("DepartmentName"), qs("Department"))
        .addHeaderInput(QStringLiteral("业务员"), qs("EmployeeName"), qs("Salesman"))
        .addHeaderInput(QStringLiteral("备  注"), qs("Memo"));
    // The return words its missing lines with a blank after the mark.
    using Rule = framework::ValidationRule;
    document.validation = {Rule::orderDate(),
                           Rule::lines(qs("GoodsNo"), isReturn ? Rule::Blank::After : Rule::Blank::None)};
    return document;
}

} // namespace

// Only the order asks for the warning above the highest price; the return leaves that rule at its
// default.
framework::BillSetup buyOrderSetup()
{
    return {.document = settledSetup(false),
            .lineRules = {.priceSide = framework::PriceSide::Purchase, .warnsAboveHighestPrice = true},
            .settlement = framework::SettlementOptions::SettleType};
}

framework::BillSetup buyReturnOrderSetup()
{
    // Held in a variable rather than returned at once, because a flag that the shared setup turns
    // on has to be turned off for the return.
    framework::BillSetup setup{.document = settledSetup(true),
                               .lineRules = {.priceSide = framework::PriceSide::Purchase},
                               .settlement = framework::SettlementOptions::SettleType};
    // The return's own rows go through the audited test like any other
    // document's; its un-audit deletes its generated documents by itself.
    setup.document.deletesGeneratedFollowUps = false;
    return setup;
}

// ---- TfrmBuyOrder ----------------------------------------------------------------------------------------

TfrmBuyOrder::TfrmBuyOrder() : TfrmRootOrderBill(buyOrderSetup())
{
    btBB->setText(QStringLiteral("选单"));
    btBB->show();
    // Passing the form as context ends the connection with the form, so the captured pointer is
    // not used after it is gone.
    connect(btBB, &QPushButton::clicked, this, [this] { btBBClick(); });
}

// The common rules run in ValidateSettledOrder, which gets the field names and wording from here.
// The delivery date test goes in as a callback that returns true once it has refused and false
// when a valid date is present. It captures by reference, so it must not outlive this call.
void TfrmBuyOrder::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    ValidateSettledOrder(master, lines, errorText,
                         {.partnerField = qs("SupplierNo"),
                          .partnerInput = qs("SupplierName"),
                          .noPartner = QStringLiteral("供应商不能为空！"),
                          .noStore = QStringLiteral("清货或货款结清时请选择仓库！"),
                          .noPreAmount = QStringLiteral("预付时,请先输入预付金额！"),
                          .afterDate = [&](QString& error) {
                              const db::Field delivery = master.fieldByName(qs("DeliveryDate"));
                              if (!delivery.isNull() && delivery.asDateTime().isValid())
                                  return false;
                              refuseInput(error, QStringLiteral("收货日期不能为空！"), qs("DeliveryDate"));
                              return true;
                          }});
}

// Keeps the ordered quantity from dropping below what has already been received. With 10 received,
// typing 6 shows the message and puts 10 back; typing 10 or more stands.
void TfrmBuyOrder::RecalcLineAmounts(db::Field field)
{
    TfrmRootOrderBill::RecalcLineAmounts(field);
    if (field.name().compare(qs("Quantity"), Qt::CaseInsensitive) != 0)
        return;
    // A line set without this column gives an invalid field, and the rule is then skipped.
    const db::Field received = dtsDetail->findField(qs("InStoreQty"));
    if (!received.isValid() || received.asFloat() <= field.asFloat())
        return;
    common::ShowInfo(QStringLiteral("订货数量不能小于入库数量!"));
    field.setAsFloat(received.asFloat());
}

// ---- TfrmBuyReturnOrder -----------------------------------------------------------------------------------

TfrmBuyReturnOrder::TfrmBuyReturnOrder() : TfrmRootOrderBill(buyReturnOrderSetup())
{
    bt = sourceButton(*this, qs("ReturnOrderNo"), QStringLiteral("选择进货订单"));
    connect(bt, &QPushButton::clicked, this, [this] { btClick(); });
}

// No delivery date callback is given, as the return has no such input.
void TfrmBuyReturnOrder::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    ValidateSettledOrder(master, lines, errorText,
                         {.partnerField = qs("SupplierNo"),
                          .partnerInput = qs("SupplierName"),
                          .noPartner = QStringLiteral("供应商不能为空！ "),
                          .noStore = QStringLiteral("清货或或货款结清时请选择仓库！"),
                          .noPreAmount = QStringLiteral("预付时,请选输入预付金额！ ")});
}

void TfrmBuyReturnOrder::btClick()
{
    if (!mayChooseSource(*this))
        return;
    // The choice is narrowed by the supplier and store already on the header. An empty result
    // means no order was chosen, and the bill is left as it was.
    const QString number = framework::SelectOrder(
        connection(), qs("frmSelectBOrder"),
        framework::OpenSourceCondition(qs("SupplierNo"), dtsMain->fieldByName(qs("SupplierNo")).asString().trimmed(),
                                       dtsMain->fieldByName(qs("StoreNo")).asString().trimmed(), true),
        this);
    if (!number.isEmpty())
        FillFromPurchaseOrder(number);
}

// ---- Lines from other documents ------------------------------------------------------------------------

namespace {

// Shared by both fills below. AddMrpLines reads each of these from the picked lines by name, so a
// column added here must exist in that source as well as in the purchase order's lines.
const QStringList GoodsColumns = {QStringLiteral("GoodsNo"), QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"),
                                  QStringLiteral("BarCode"), QStringLiteral("Model"), QStringLiteral("BaseUnit"),
                                  QStringLiteral("SmallUnit"), QStringLiteral("SmallUnitQty"), QStringLiteral("BigUnit"),
                                  QStringLiteral("BigUnitQty"), QStringLiteral("ProduceArea"), QStringLiteral("ProduceName")};

} // namespace

void TfrmBuyReturnOrder::FillFromPurchaseOrder(const QString& orderNo)
{
    SourceFill fill;
    fill.dataNo = qs("SQLJHOrder");
    fill.detailDataNo = qs("SQLJHOrderDetail");
    fill.number = orderNo;
    // Lines with nothing received are left out, so an order not yet received yields no lines and
    // ends in the message at the bottom.
    fill.lineCondition = QStringLiteral(" And ISNull(InStoreQty,0)<>0");
    fill.headerFields = {qs("SupplierNo"), qs("SupplierName"), qs("StoreNo"), qs("StoreName"), qs("DepartMentNo"),
                         qs("DepartmentName"), qs("EmployeeNo"), qs("EmployeeName"), qs("Discount"), qs("TaxRate")};
    fill.linkField = qs("ReturnOrderNo");
    fill.memo = QStringLiteral("由进货订单《") + orderNo + QStringLiteral("》生成");
    fill.lineFields = GoodsColumns;
    fill.lineFields << qs("OrigPrice") << qs("Price") << qs("DisCount") << qs("TaxRate") << qs("Unit") << qs("MixUnit")
                    << qs("UnitRate") << qs("UnitPrice");
    // The order number is captured by value because the callback is stored in the fill.
    fill.fillLine = [orderNo](const SourceLine& source, db::DataSet& line) {
        const auto value = [&](const char* name) { return source.value(qs(name)); };
        // Everything received, whatever was returned before.
        const double quantity = value("InStoreQty").toDouble();
        // Amounts are rounded to two decimals. The tax rate is a percentage, so rate times amount
        // is already in hundredths and is rounded before the division. 3 received at 1.239 give
        // 3.72; at a rate of 13 the tax is 0.48 and the line total 4.20.
        const double buyAmount = std::round(quantity * value("Price").toDouble() * 100) / 100;
        const double tax = std::round(value("TaxRate").toDouble() * buyAmount) / 100;
        line.setIfPresent(qs("Quantity"), quantity);
        line.setIfPresent(qs("UnitQuantity"), source.inLineUnit(value("Quantity").toDouble()));
        line.setIfPresent(qs("BuyAmount"), buyAmount);
        line.setIfPresent(qs("TaxAmount"), tax);
        line.setIfPresent(qs("Amount"), tax + buyAmount);
        // Together with the source serial below, this ties the return line to one exact line of
        // the order.
        line.setIfPresent(qs("RelateOrderNo"), orderNo);
        // The copied serials stand: lines added by hand go on above them.
        line.setIfPresent(qs("OrderSerialNo"), value("SerialNo"));
        line.setIfPresent(qs("SerialNo"), value("SerialNo"));
    };
    int filled = 0;
    if (!FillFromSource(fill, &filled) || filled == 0)
        common::ShowInfo(QStringLiteral("该进货订单商品未入库！"));
}

void TfrmBuyOrder::btBBClick()
{
    // A read-only grid ends the click silently, whereas a bill that is not being entered or edited
    // gets an explanation.
    if (dbgDetail->isReadOnly())
        return;
    if (EditMode != framework::NewMode && EditMode != framework::EditingMode) {
        common::ShowError(QStringLiteral("单据不是编辑状态，不能选单号"));
        return;
    }
    // A header edit in progress is posted first, so the delivery date handed to the picker is the
    // posted one. A blank date is passed as an invalid QDate.
    if (dtsMain->state() != db::DataSetState::Browse)
        dtsMain->post();
    const db::Field delivery = dtsMain->fieldByName(qs("DeliveryDate"));
    const framework::PickedLines picked = framework::pickLines(this, connection(), qs("frmSelectCGOrder"), {},
                                                               delivery.isNull() ? QDate() : delivery.asDateTime().date());
    // Nothing picked leaves both the memo and the lines untouched.
    if (!picked.lines)
        return;
    dtsMain->fieldByName(qs("Memo")).setAsString(QStringLiteral("由MRP运算单[") + picked.orderNo + QStringLiteral("]生成！"));
    AddMrpLines(*picked.lines);
}

void TfrmBuyOrder::AddMrpLines(db::DataSet& pickedLines)
{
    // Blank rows go first so that picked lines follow the real ones directly, and the serial is
    // read afterwards so that it is the highest among the lines kept. The padding is put back at
    // the end.
    common::DeleteEmptyRows(*dtsDetail, qs("GoodsNo"));
    LastSerialNo = static_cast<int>(common::MaxIntInColumn(*dtsDetail, qs("SerialNo")));
    {
        // Holds off the handlers of these four columns until the block closes, so that writing the
        // picked values does not set off recalculation line by line.
        framework::FieldHandlers::Detached quiet(*lineHandlers, {qs("GoodsCode"), qs("GoodsName"), qs("Quantity"), qs("Unit")});
        db::Field delivery = dtsMain->fieldByName(qs("DeliveryDate"));
        const int bill = dtsDetail->fieldIndex(qs("OrderBill"));
        const int serial = dtsDetail->fieldIndex(qs("SerialBill"));
        for (pickedLines.first(); !pickedLines.eof(); pickedLines.next()) {
            const auto value = [&](const char* name) { return pickedLines.fieldByName(qs(name)).value(); };
            const QString sourceNo = value("OrderNo").toString();
            const int sourceSerial = static_cast<int>(value("SerialNo").toDouble());
            bool taken = false;
            // A line counts as taken when both source number and serial match. Lines appended
            // earlier in this loop are scanned too, so a duplicate within one pick is caught. The
            // null test matters because an empty serial would read as 0 and could match a source
            // serial of 0.
            for (int row = 0; row < dtsDetail->rowCount() && !taken; ++row)
                taken = dtsDetail->value(row, bill).toString() == sourceNo
                        && !dtsDetail->isNull(row, serial) && dtsDetail->value(row, serial).toDouble() == sourceSerial;
            if (taken) {
                common::ShowInfo(QStringLiteral("(") + value("GoodsName").toString() + QStringLiteral(")已经选择，不能再选"));
                // Only this line is passed over; the rest of the pick is still added.
                continue;
            }
            const QDateTime suggested = value("Suggestdate").toDateTime();
            // Leaves the earliest date on the header. With a blank delivery date and suggestions
            // of 10, 5 and 8 March, it becomes the 10th, then the 5th, and stays there. Lines
            // skipped above have no say in it.
            if (suggested.isValid() && (delivery.isNull() || suggested < delivery.asDateTime()))
                delivery.setAsDateTime(suggested);
            dtsDetail->append();
            for (const QString& column : GoodsColumns)
                dtsDetail->setIfPresent(column, pickedLines.fieldByName(column).value());
            const QString baseUnit = value("BaseUnit").toString();
            // Picked lines are entered in the base unit, hence the rate of 1 and a mixed unit such
            // as 1个.
            dtsDetail->setIfPresent(qs("Unit"), baseUnit);
            dtsDetail->setIfPresent(qs("UnitRate"), 1);
            dtsDetail->setIfPresent(qs("MixUnit"), QStringLiteral("1") + baseUnit);
            dtsDetail->setIfPresent(qs("Price"), value("Price"));
            dtsDetail->setIfPresent(qs("OrigPrice"), value("Price"));
            dtsDetail->setIfPresent(qs("UnitQuantity"), value("UnitQuantity"));
            dtsDetail->setIfPresent(qs("Quantity"), value("Quantity"));
            dtsDetail->setIfPresent(qs("BuyAmount"), value("BuyAmount"));
            dtsDetail->setIfPresent(qs("CGQtyCheck"), value("CGQtyCheck"));
            dtsDetail->setIfPresent(qs("QtyCheckOK"), value("QtyCheckOK"));
            dtsDetail->setIfPresent(qs("Discount"), 100);
            // These two values are what the scan above compares, so without them the same source
            // line could be picked again.
            dtsDetail->setIfPresent(qs("OrderBill"), sourceNo);
            dtsDetail->setIfPresent(qs("SerialBill"), sourceSerial);
            dtsDetail->post();
        }
    }
    common::PadRows(*dtsDetail, 20);
    dtsDetail->first();
}

} // namespace purchase
