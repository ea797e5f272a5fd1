#include "trade/purchase/CKJHOrder.h"

#include "common/DataSetRows.h"
#include "common/GoodsQueries.h"
#include "common/Messages.h"
#include "framework/finders/FinderRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "trade/purchase/PurchaseBill.h"
#include "trade/purchase/StockInPostings.h"

#include <QComboBox>
#include <cmath>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace purchase {

namespace {

QString latin(const char* name)
{
    return QString::fromLatin1(name);
}

const QString Receive = QStringLiteral("进货收货");
const QString GiveBack = QStringLiteral("进货退回");
// The open quantity of an order line: passed inspection less received, or
// ordered less received for lines without inspection.
const QString OpenQuantity = QStringLiteral("(Case when a.CGQtyCheck='免检' then a.Quantity-isnull(InStoreQty,0) else "
                                            "isnull(HGQty,0)-isnull(InStoreQty,0)end) >0");

// Figures at the scale their columns store: amounts to cents, prices to
// four places, so that the lines shown are the lines stored.
double cents(double value)
{
    return std::round(value * 100) / 100;
}
double places4(double value)
{
    return std::round(value * 10000) / 10000;
}

} // namespace

framework::BillSetup ckjhOrderSetup()
{
    framework::DocumentSetup document{
        .formName = latin("frmCKJHOrder"),
        .caption = QStringLiteral("采购入库单"),
        .billTitle = QStringLiteral("采 购 入库单"),
        .dataNo = latin("SQLCKJHCheck"),
        .detailDataNo = latin("SQLCKJHCheckeDetail"),
        .mainTable = latin("CKJHCheck"),
        .detailTable = latin("CKJHCheckDetail"),
        .sumFields = {latin("GoodsCode"), latin("Quantity"), latin("BuyAmount"), latin("TaxAmount"), latin("Amount")},
        .totalFields = {{latin("Amount"), latin("Amount")}, {latin("CKAmount"), latin("CKAmount")}},
        .copyColumns = {.masterNegated = {latin("Amount"), latin("CKAmount"), latin("PayAmount"), latin("AdjustAmount")},
                        .masterProgress = {},
                        .lineNegated = {latin("Quantity"), latin("Amount"), latin("TaxAmount"), latin("BuyAmount"), latin("CKAmount")},
                        .lineProgress = {}},
        .goodsFilter = QStringLiteral(" IsNull(IsBuy,0)=1 "),
        .finder = latin("frmSelectCKJHOrder"),
        .postings = std::make_shared<StockInPostings>(),
    };
    document.addHeaderInput(QStringLiteral("供应商"), latin("SupplierName"), latin("Supplier"))
        .addHeaderInput(QStringLiteral("仓  库"), latin("StoreName"), latin("Store"))
        .addHeaderInput(QStringLiteral("订 单 号"), latin("BillOrderNo"), latin("SourceDocument"))
        .addHeaderInput(QStringLiteral("部  门"), latin("DepartmentName"), latin("Department"))
        .addHeaderInput(QStringLiteral("业务员"), latin("EmployeeName"), latin("Salesman"))
        .addHeaderInput(QStringLiteral("备  注"), latin("Memo"));
    document.headerChoices = {{.caption = QStringLiteral("入库类型"),
                               .objectName = latin("suiCmbInStoreType"),
                               .field = latin("InOutTypeNo"),
                               .items = {Receive, GiveBack}}};
    return {.document = std::move(document),
            .lineRules = {.priceSide = framework::PriceSide::Purchase},
            .settlement = framework::SettlementOptions::Collate};
}

TfrmCKJHOrder::TfrmCKJHOrder() : TfrmRootOrderBill(ckjhOrderSetup()), suiCmbInStoreType(headerChoices.front())
{
    bt = sourceButton(*this, latin("BillOrderNo"), QStringLiteral("选择源单"));
    connect(bt, &QPushButton::clicked, this, [this] { btClick(); });
}

int TfrmCKJHOrder::chosenKind() const
{
    return chosenItem(latin("InOutTypeNo"));
}

void TfrmCKJHOrder::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    const auto refuse = [&](const QString& text, QWidget* focus = nullptr) { refuseInput(errorText, text, focus); };
    if (isBlank(master, "OrderDate"))
        return refuse(QStringLiteral("开单日期不能为空！"), dbOrderDate);
    // Without a kind the save would reserve nothing and the audit post nothing.
    if (master.fieldByName(latin("InOutTypeNo")).asInteger() != 1 && master.fieldByName(latin("InOutTypeNo")).asInteger() != 2)
        return refuse(QStringLiteral("请选择入库类型"), suiCmbInStoreType);
    if (isBlank(master, "SupplierNo"))
        return refuse(QStringLiteral("供应商不能为空！ "), headerInput(latin("SupplierName")));
    if (isBlank(master, "StoreNo"))
        return refuse(QStringLiteral("仓库不能为空！"), headerInput(latin("StoreName")));
    if (!anyLineWith(lines, latin("GoodsNo")))
        return refuse(QStringLiteral("单据明细不能为空！ "));
    if (master.fieldByName(latin("CollateType")).asInteger() == 1 && isBlank(master, "RePayType"))
        return refuse(QStringLiteral("结款时,请选择结算帐户！ "), suidbRePayType);
    if (const common::LotCheck lot = common::CheckLotNumbers(lines, latin("LotNo"), latin("GoodsName")); !lot.ok)
        return refuse(lot.message);
}

void TfrmCKJHOrder::AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    errorText.clear();
    if (master.isOpen() && !master.isEmpty()) {
        const QString refusal =
            stockInSourceRefusal(connection(), chosenKind(), master.fieldByName(latin("BillOrderNo")).asString());
        if (!refusal.isEmpty()) {
            errorText = refusal;
            common::ShowInfo(refusal);
            return;
        }
    }
    TfrmRootOrderBill::AuditDocument(master, lines, errorText);
}

void TfrmCKJHOrder::bAddExecute()
{
    TfrmRootOrderBill::bAddExecute();
    if (chkCollateMoney)
        chkCollateMoney->setChecked(false);
}

void TfrmCKJHOrder::btClick()
{
    if (!mayChooseSource(*this))
        return;
    const int kind = chosenKind();
    if (kind == 0) {
        common::ShowError(QStringLiteral("请选择入库类型"));
        suiCmbInStoreType->setFocus();
        return;
    }
    QString condition =
        framework::OpenSourceCondition(latin("SupplierNo"), dtsMain->fieldByName(latin("SupplierNo")).asString().trimmed(),
                                       dtsMain->fieldByName(latin("StoreNo")).asString().trimmed());
    if (kind == 1) {
        // Orders with a line still to receive, and only those lines.
        condition += QStringLiteral(" and a.OrderNo in(Select OrderNo from JHOrderDetail where a.OrderNo=OrderNo and "
                                    "(Case when CGQtyCheck='免检' then Quantity-isnull(InStoreQty,0) else "
                                    "isnull(HGQty,0)-isnull(InStoreQty,0)end) >0)");
        const QString number = framework::SelectOrder(connection(), latin("frmSelectBOrder"), condition, this, OpenQuantity);
        if (!number.isEmpty())
            FillFromPurchaseOrder(number);
    } else {
        const QString number = framework::SelectOrder(connection(), latin("frmSelectReBOrder"), condition, this);
        if (!number.isEmpty())
            FillFromPurchaseReturn(number);
    }
}

void TfrmCKJHOrder::FillFromPurchaseOrder(const QString& orderNo)
{
    fill(false, orderNo);
}

void TfrmCKJHOrder::FillFromPurchaseReturn(const QString& orderNo)
{
    fill(true, orderNo);
}

void TfrmCKJHOrder::fill(bool fromReturn, const QString& orderNo)
{
    SourceFill fill;
    fill.dataNo = fromReturn ? latin("SQLJHReOrder") : latin("SQLJHOrder");
    fill.detailDataNo = fromReturn ? latin("SQLJHReORderDetail") : latin("SQLJHOrderDetail");
    fill.number = orderNo;
    fill.lineCondition = (fromReturn ? QStringLiteral(" And (Abs(a.Quantity)-Abs(IsNull(a.InStoreQty,0)))>0")
                                     : QStringLiteral(" and ") + OpenQuantity)
                         + QStringLiteral(" Order By a.SerialNo");
    fill.headerFields = {latin("SupplierNo"), latin("SupplierName"), latin("StoreNo"), latin("StoreName"),
                         latin("DepartMentNo"), latin("DepartmentName"), latin("EmployeeNo"), latin("EmployeeName")};
    fill.linkField = latin("BillOrderNo");
    fill.memo = (fromReturn ? QStringLiteral("由进货退回单《") : QStringLiteral("由进货订单《")) + orderNo
                + QStringLiteral("》生成");
    for (const char* name : {"GoodsNo", "GoodsCode", "GoodsName", "BarCode", "Model", "BaseUnit", "SmallUnit", "BigUnit",
                             "BigUnitQty", "SmallUnitQty", "ProduceArea", "ProduceName", "OrigPrice", "DisCount",
                             "TaxRate", "Unit", "MixUnit", "UnitRate", "UnitPrice"})
        fill.lineFields << latin(name);
    fill.fillLine = [this, fromReturn, orderNo](const SourceLine& source, db::DataSet& line) {
        const auto value = [&](const char* name) { return source.value(latin(name)); };
        const double price = value("Price").toDouble();
        const double received = value("InStoreQty").toDouble();
        double quantity = value("Quantity").toDouble() - received;
        double ckPrice = price;
        if (fromReturn)
            ckPrice = places4(common::GetGoodsPrice(connection(), latin("0"), value("GoodsNo").toString(), 1));
        else if (value("CGQtyCheck").toString() != QStringLiteral("免检"))
            quantity = value("HGQty").toDouble() - received;
        const double buyAmount = cents(quantity * price);
        const double tax = cents(value("TaxRate").toDouble() * buyAmount / 100);
        setIfPresent(line, latin("Price"), price);
        setIfPresent(line, latin("CKPrice"), ckPrice);
        setIfPresent(line, latin("Quantity"), quantity);
        setIfPresent(line, latin("UnitQuantity"), value("Quantity").toDouble() * value("UnitRate").toDouble());
        setIfPresent(line, latin("BuyAmount"), buyAmount);
        setIfPresent(line, latin("TaxAmount"), tax);
        setIfPresent(line, latin("Amount"), tax + buyAmount);
        setIfPresent(line, latin("CKAmount"), cents(ckPrice * quantity));
        setIfPresent(line, latin("RelatedOrderNo"), orderNo);
        setIfPresent(line, latin("OrderSerialNo"), value("SerialNo"));
    };
    FillFromSource(fill);
}

} // namespace purchase
