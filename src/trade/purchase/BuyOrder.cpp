#include "trade/purchase/BuyOrder.h"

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

QString s(const char* latin)
{
    return QString::fromLatin1(latin);
}

// What the order and the return share of their setup.
framework::DocumentSetup settledSetup(bool isReturn)
{
    framework::DocumentSetup document{
        .formName = isReturn ? s("frmBuyReturnOrder") : s("frmBuyOrder"),
        .caption = isReturn ? QStringLiteral("进货退回单") : QStringLiteral("进货订单"),
        .billTitle = isReturn ? QStringLiteral("进 货 退 回 单") : QStringLiteral("进  货  订  单"),
        .dataNo = isReturn ? s("SQLJHReOrder") : s("SQLJHOrder"),
        .detailDataNo = isReturn ? s("SQLJHReORderDetail") : s("SQLJHOrderDetail"),
        .mainTable = isReturn ? s("JHReOrder") : s("JHOrder"),
        .detailTable = isReturn ? s("JHReOrderDetail") : s("JHOrderDetail"),
        .sumFields = {s("GoodsCode"), s("Quantity"), s("BuyAmount"), s("TaxAmount"), s("Amount")},
        .totalFields = {{s("Amount"), s("Amount")}, {s("BuyAmount"), s("BuyAmount")}, {s("TaxAmount"), s("TaxAmount")}},
        .copyColumns = {.masterNegated = {s("Amount"), s("PreAmount"), s("TaxAmount"), s("BuyAmount")},
                        .masterProgress = {s("FinishFlag")},
                        .lineNegated = {s("Quantity"), s("Amount"), s("TaxAmount"), s("BuyAmount")},
                        .lineProgress = {s("InStoreQty"), s("ReturnQty")}},
        .goodsFilter = QStringLiteral(" IsNull(IsBuy,0)=1 "),
        .finder = isReturn ? s("frmSelectReBOrder") : s("frmSelectBOrder"),
        .finderCondition = QStringLiteral(" ISNull(a.StopFlag,0)=0 "),
        .deletesGeneratedFollowUps = true,
        .postings = std::make_shared<SettledOrderPostings>(isReturn),
    };
    document.addHeaderInput(QStringLiteral("供应商"), s("SupplierName"), s("Supplier"))
        .addHeaderInput(isReturn ? QStringLiteral("仓  库") : QStringLiteral("订货仓库"), s("StoreName"), s("Store"));
    if (isReturn)
        document.addHeaderInput(QStringLiteral("订单号"), s("ReturnOrderNo"), s("SourceDocument"));
    else
        document.addHeaderInput(QStringLiteral("收货日期"), s("DeliveryDate"));
    document.addHeaderInput(QStringLiteral("部  门"), s("DepartmentName"), s("Department"))
        .addHeaderInput(QStringLiteral("业务员"), s("EmployeeName"), s("Salesman"))
        .addHeaderInput(QStringLiteral("备  注"), s("Memo"));
    return document;
}

} // namespace

framework::BillSetup buyOrderSetup()
{
    return {.document = settledSetup(false),
            .lineRules = {.priceSide = framework::PriceSide::Purchase, .warnsAboveHighestPrice = true},
            .settlement = framework::SettlementOptions::SettleType};
}

framework::BillSetup buyReturnOrderSetup()
{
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
    connect(btBB, &QPushButton::clicked, this, [this] { btBBClick(); });
}

void TfrmBuyOrder::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    ValidateSettledOrder(master, lines, errorText,
                         {.partnerField = s("SupplierNo"),
                          .partnerInput = s("SupplierName"),
                          .noPartner = QStringLiteral("供应商不能为空！"),
                          .noStore = QStringLiteral("清货或货款结清时请选择仓库！"),
                          .noLines = QStringLiteral("单据明细不能为空！"),
                          .noPreAmount = QStringLiteral("预付时,请先输入预付金额！"),
                          .afterDate = [&](QString& error) {
                              const db::Field delivery = master.fieldByName(s("DeliveryDate"));
                              if (!delivery.isNull() && delivery.asDateTime().isValid())
                                  return false;
                              refuseInput(error, QStringLiteral("收货日期不能为空！"), s("DeliveryDate"));
                              return true;
                          }});
}

void TfrmBuyOrder::RecalcLineAmounts(db::Field field)
{
    TfrmRootOrderBill::RecalcLineAmounts(field);
    if (field.name().compare(s("Quantity"), Qt::CaseInsensitive) != 0)
        return;
    const db::Field received = dtsDetail->findField(s("InStoreQty"));
    if (!received.isValid() || received.asFloat() <= field.asFloat())
        return;
    common::ShowInfo(QStringLiteral("订货数量不能小于入库数量!"));
    field.setAsFloat(received.asFloat());
}

// ---- TfrmBuyReturnOrder -----------------------------------------------------------------------------------

TfrmBuyReturnOrder::TfrmBuyReturnOrder() : TfrmRootOrderBill(buyReturnOrderSetup())
{
    bt = sourceButton(*this, s("ReturnOrderNo"), QStringLiteral("选择进货订单"));
    connect(bt, &QPushButton::clicked, this, [this] { btClick(); });
}

void TfrmBuyReturnOrder::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    ValidateSettledOrder(master, lines, errorText,
                         {.partnerField = s("SupplierNo"),
                          .partnerInput = s("SupplierName"),
                          .noPartner = QStringLiteral("供应商不能为空！ "),
                          .noStore = QStringLiteral("清货或或货款结清时请选择仓库！"),
                          .noLines = QStringLiteral("单据明细不能为空！ "),
                          .noPreAmount = QStringLiteral("预付时,请选输入预付金额！ ")});
}

void TfrmBuyReturnOrder::btClick()
{
    if (!mayChooseSource(*this))
        return;
    const QString number = framework::SelectOrder(
        connection(), s("frmSelectBOrder"),
        framework::OpenSourceCondition(s("SupplierNo"), dtsMain->fieldByName(s("SupplierNo")).asString().trimmed(),
                                       dtsMain->fieldByName(s("StoreNo")).asString().trimmed(), true),
        this);
    if (!number.isEmpty())
        FillFromPurchaseOrder(number);
}

// ---- Lines from other documents ------------------------------------------------------------------------

namespace {

const QStringList GoodsColumns = {QStringLiteral("GoodsNo"), QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"),
                                  QStringLiteral("BarCode"), QStringLiteral("Model"), QStringLiteral("BaseUnit"),
                                  QStringLiteral("SmallUnit"), QStringLiteral("SmallUnitQty"), QStringLiteral("BigUnit"),
                                  QStringLiteral("BigUnitQty"), QStringLiteral("ProduceArea"), QStringLiteral("ProduceName")};

} // namespace

void TfrmBuyReturnOrder::FillFromPurchaseOrder(const QString& orderNo)
{
    SourceFill fill;
    fill.dataNo = s("SQLJHOrder");
    fill.detailDataNo = s("SQLJHOrderDetail");
    fill.number = orderNo;
    fill.lineCondition = QStringLiteral(" And ISNull(InStoreQty,0)<>0");
    fill.headerFields = {s("SupplierNo"), s("SupplierName"), s("StoreNo"), s("StoreName"), s("DepartMentNo"),
                         s("DepartmentName"), s("EmployeeNo"), s("EmployeeName"), s("Discount"), s("TaxRate")};
    fill.linkField = s("ReturnOrderNo");
    fill.memo = QStringLiteral("由进货订单《") + orderNo + QStringLiteral("》生成");
    fill.lineFields = GoodsColumns;
    fill.lineFields << s("OrigPrice") << s("Price") << s("DisCount") << s("TaxRate") << s("Unit") << s("MixUnit")
                    << s("UnitRate") << s("UnitPrice");
    fill.fillLine = [orderNo](const SourceLine& source, db::DataSet& line) {
        const auto value = [&](const char* name) { return source.value(s(name)); };
        // Everything received, whatever was returned before.
        const double quantity = value("InStoreQty").toDouble();
        const double buyAmount = std::round(quantity * value("Price").toDouble() * 100) / 100;
        const double tax = std::round(value("TaxRate").toDouble() * buyAmount) / 100;
        setIfPresent(line, s("Quantity"), quantity);
        setIfPresent(line, s("UnitQuantity"), value("Quantity").toDouble() * value("UnitRate").toDouble());
        setIfPresent(line, s("BuyAmount"), buyAmount);
        setIfPresent(line, s("TaxAmount"), tax);
        setIfPresent(line, s("Amount"), tax + buyAmount);
        setIfPresent(line, s("RelateOrderNo"), orderNo);
        // The copied serials stand: lines added by hand go on above them.
        setIfPresent(line, s("OrderSerialNo"), value("SerialNo"));
        setIfPresent(line, s("SerialNo"), value("SerialNo"));
    };
    int filled = 0;
    if (!FillFromSource(fill, &filled) || filled == 0)
        common::ShowInfo(QStringLiteral("该进货订单商品未入库！"));
}

void TfrmBuyOrder::btBBClick()
{
    if (dbgDetail->isReadOnly())
        return;
    if (EditMode != framework::NewMode && EditMode != framework::EditingMode) {
        common::ShowError(QStringLiteral("单据不是编辑状态，不能选单号"));
        return;
    }
    if (dtsMain->state() != db::DataSetState::Browse)
        dtsMain->post();
    std::unique_ptr<framework::TfrmRootSelectOrder> picker = framework::createFinder(s("frmSelectCGOrder"), this);
    auto* lines = dynamic_cast<framework::LineSource*>(picker.get());
    if (!lines)
        return;
    picker->WorkOn(connection());
    if (const db::Field delivery = dtsMain->fieldByName(s("DeliveryDate")); !delivery.isNull())
        lines->SetLineDate(delivery.asDateTime().date());
    picker->ShowModal();
    const QString source = picker->SelectedOrderNo;
    db::DataSet* picked = lines->PickedLines();
    if (!picked || picked->isEmpty())
        return;
    dtsMain->fieldByName(s("Memo")).setAsString(QStringLiteral("由MRP运算单[") + source + QStringLiteral("]生成！"));
    AddMrpLines(*picked);
}

void TfrmBuyOrder::AddMrpLines(db::DataSet& pickedLines)
{
    common::DeleteEmptyRows(*dtsDetail, s("GoodsNo"));
    LastSerialNo = static_cast<int>(common::MaxIntInColumn(*dtsDetail, s("SerialNo")));
    {
        framework::FieldHandlers::Detached quiet(*lineHandlers, {s("GoodsCode"), s("GoodsName"), s("Quantity"), s("Unit")});
        db::Field delivery = dtsMain->fieldByName(s("DeliveryDate"));
        const int bill = dtsDetail->fieldIndex(s("OrderBill"));
        const int serial = dtsDetail->fieldIndex(s("SerialBill"));
        for (pickedLines.first(); !pickedLines.eof(); pickedLines.next()) {
            const auto value = [&](const char* name) { return pickedLines.fieldByName(s(name)).value(); };
            const QString sourceNo = value("OrderNo").toString();
            const int sourceSerial = static_cast<int>(value("SerialNo").toDouble());
            bool taken = false;
            for (int row = 0; row < dtsDetail->rowCount() && !taken; ++row)
                taken = dtsDetail->value(row, bill).toString() == sourceNo
                        && !dtsDetail->isNull(row, serial) && dtsDetail->value(row, serial).toDouble() == sourceSerial;
            if (taken) {
                common::ShowInfo(QStringLiteral("(") + value("GoodsName").toString() + QStringLiteral(")已经选择，不能再选"));
                continue;
            }
            const QDateTime suggested = value("Suggestdate").toDateTime();
            if (suggested.isValid() && (delivery.isNull() || suggested < delivery.asDateTime()))
                delivery.setAsDateTime(suggested);
            dtsDetail->append();
            for (const QString& column : GoodsColumns)
                setIfPresent(*dtsDetail, column, pickedLines.fieldByName(column).value());
            const QString baseUnit = value("BaseUnit").toString();
            setIfPresent(*dtsDetail, s("Unit"), baseUnit);
            setIfPresent(*dtsDetail, s("UnitRate"), 1);
            setIfPresent(*dtsDetail, s("MixUnit"), QStringLiteral("1") + baseUnit);
            setIfPresent(*dtsDetail, s("Price"), value("Price"));
            setIfPresent(*dtsDetail, s("OrigPrice"), value("Price"));
            setIfPresent(*dtsDetail, s("UnitQuantity"), value("UnitQuantity"));
            setIfPresent(*dtsDetail, s("Quantity"), value("Quantity"));
            setIfPresent(*dtsDetail, s("BuyAmount"), value("BuyAmount"));
            setIfPresent(*dtsDetail, s("CGQtyCheck"), value("CGQtyCheck"));
            setIfPresent(*dtsDetail, s("QtyCheckOK"), value("QtyCheckOK"));
            setIfPresent(*dtsDetail, s("Discount"), 100);
            setIfPresent(*dtsDetail, s("OrderBill"), sourceNo);
            setIfPresent(*dtsDetail, s("SerialBill"), sourceSerial);
            dtsDetail->post();
        }
    }
    common::PadRows(*dtsDetail, 20);
    dtsDetail->first();
}

} // namespace purchase
