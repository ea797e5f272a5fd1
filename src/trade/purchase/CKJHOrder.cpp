/*
 * Runs the purchase stock-in window, from its setup data through the checks before saving to the
 * fill from a source document. The chosen kind, 1 to receive and 2 to give back, steers most of
 * it: it picks the finder that btClick opens, the statements the fill reads and the table whose
 * flags are tested at the audit. A picked number goes from the finder to fill, which describes the
 * source and hands it to the base's FillFromSource together with a callback that works out each
 * line. Stock, payable and progress are not touched here; the setup attaches StockInPostings for
 * that.
 */
#include "trade/purchase/CKJHOrder.h"
#include "common/Text.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "framework/finders/FinderRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/db/Decimals.h"
#include "platform/ui/DataControls.h"
#include "trade/purchase/PurchaseBill.h"
#include "trade/purchase/StockInPostings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace purchase {

namespace {

using common::qs;

const QString Receive = QStringLiteral("进货收货");
// These texts are also the items of the kind box. Receive stands before GiveBack there, in step
// with kinds 1 and 2.
const QString GiveBack = QStringLiteral("进货退回");
// The open quantity of an order line: passed inspection less received, or
// ordered less received for lines without inspection.
const QString OpenQuantity = QStringLiteral("(Case when a.CGQtyCheck='免检' then a.Quantity-isnull(InStoreQty,0) else "
                                            "isnull(HGQty,0)-isnull(InStoreQty,0)end) >0");

// Amounts to cents, as their columns store them (half a cent away from
// zero on the decimal value), before the tax is taken from them.
double cents(double value)
{
    return db::roundDecimal(value, 2);
}

} // namespace

// The window is described as data that the base class builds itself from. The columns under
// copyColumns marked negated are those a reversing copy carries with the opposite sign, and
// StockInPostings::reverse counts on that when it posts the copy like an ordinary audit.
framework::BillSetup ckjhOrderSetup()
{
    framework::DocumentSetup document{
        .formName = qs("frmCKJHOrder"),
        .caption = QStringLiteral("采购入库单"),
        .billTitle = QStringLiteral("采 购 入库单"),
        .dataNo = qs("SQLCKJHCheck"),
        .detailDataNo = qs("SQLCKJHCheckeDetail"),
        .mainTable = qs("CKJHCheck"),
        .detailTable = qs("CKJHCheckDetail"),
        .sumFields = {qs("GoodsCode"), qs("Quantity"), qs("BuyAmount"), qs("TaxAmount"), qs("Amount")},
        .totalFields = {{qs("Amount"), qs("Amount")}, {qs("CKAmount"), qs("CKAmount")}},
        .copyColumns = {.masterNegated = {qs("Amount"), qs("CKAmount"), qs("PayAmount"), qs("AdjustAmount")},
                        .masterProgress = {},
                        .lineNegated = {qs("Quantity"), qs("Amount"), qs("TaxAmount"), qs("BuyAmount"), qs("CKAmount")},
                        .lineProgress = {}},
        .goodsFilter = QStringLiteral(" IsNull(IsBuy,0)=1 "),
        .finder = qs("frmSelectCKJHOrder"),
        .postings = std::make_shared<StockInPostings>(),
    };
    // The picker named SourceDocument on BillOrderNo creates the button that the constructor
    // fetches through sourceButton, so that input must keep its picker.
    document.addHeaderInput(QStringLiteral("供应商"), qs("SupplierName"), qs("Supplier"))
        .addHeaderInput(QStringLiteral("仓  库"), qs("StoreName"), qs("Store"))
        .addHeaderInput(QStringLiteral("订 单 号"), qs("BillOrderNo"), qs("SourceDocument"))
        .addHeaderInput(QStringLiteral("部  门"), qs("DepartmentName"), qs("Department"))
        .addHeaderInput(QStringLiteral("业务员"), qs("EmployeeName"), qs("Salesman"))
        .addHeaderInput(QStringLiteral("备  注"), qs("Memo"));
    // The position of an item decides the number stored in InOutTypeNo, 1 for the first and 2 for
    // the second. Checks and postings compare against those numbers, so the items must not be
    // reordered.
    document.headerChoices = {{.caption = QStringLiteral("入库类型"),
                               .objectName = qs("suiCmbInStoreType"),
                               .field = qs("InOutTypeNo"),
                               .items = {Receive, GiveBack}}};
    using Rule = framework::ValidationRule;
    // The two rules belong to different groups, because ValidateDocument runs the date rule first
    // and the line rule only after kind, supplier and store are known to be filled.
    document.validation = {Rule::orderDate(), Rule::lines(qs("GoodsNo"), Rule::Blank::After)};
    return {.document = std::move(document),
            .lineRules = {.priceSide = framework::PriceSide::Purchase},
            .settlement = framework::SettlementOptions::Collate};
}

// The base is constructed from the setup before the member initializer runs, so headerChoices is
// already filled when its first entry is taken. The kind has to stay the first header choice of
// the setup.
TfrmCKJHOrder::TfrmCKJHOrder() : TfrmRootOrderBill(ckjhOrderSetup()), suiCmbInStoreType(headerChoices.front())
{
    bt = sourceButton(*this, qs("BillOrderNo"), QStringLiteral("选择源单"));
    connect(bt, &QPushButton::clicked, this, [this] { btClick(); });
}

int TfrmCKJHOrder::chosenKind() const
{
    return chosenItem(qs("InOutTypeNo"));
}

// Stops at the first failure, so the user sees one message at a time. Header checks come before
// line checks, and most refusals pass the input that should get the focus.
void TfrmCKJHOrder::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    const auto refuse = [&](const QString& text, QWidget* focus = nullptr) { refuseInput(errorText, text, focus); };
    if (refuseByRules(master, lines, errorText, framework::RuleGroup::OrderDate))
        return;
    // Without a kind the save would reserve nothing and the audit post nothing.
    if (master.fieldByName(qs("InOutTypeNo")).asInteger() != 1 && master.fieldByName(qs("InOutTypeNo")).asInteger() != 2)
        return refuse(QStringLiteral("请选择入库类型"), suiCmbInStoreType);
    if (master.text(qs("SupplierNo")).isEmpty())
        return refuse(QStringLiteral("供应商不能为空！ "), headerInput(qs("SupplierName")));
    if (master.text(qs("StoreNo")).isEmpty())
        return refuse(QStringLiteral("仓库不能为空！"), headerInput(qs("StoreName")));
    if (refuseByRules(master, lines, errorText, framework::RuleGroup::Lines))
        return;
    // An account is needed only with 结款 (CollateType 1), because the audit of such a document
    // writes a payment at once.
    if (master.fieldByName(qs("CollateType")).asInteger() == 1 && master.text(qs("RePayType")).isEmpty())
        return refuse(QStringLiteral("结款时,请选择结算帐户！ "), suidbRePayType);
    if (const common::LotCheck lot = common::CheckLotNumbers(lines, qs("LotNo"), qs("GoodsName")); !lot.ok)
        return refuse(lot.message);
}

// The source order may have been finished or stopped after its number was chosen, so its flags are
// read at the audit itself. On a refusal the base is not called and nothing is posted; the reason
// goes both to the user and into errorText for the caller. A document without a source number gets
// an empty refusal and passes on to the base.
void TfrmCKJHOrder::AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    errorText.clear();
    if (master.isOpen() && !master.isEmpty()) {
        const QString refusal =
            stockInSourceRefusal(connection(), chosenKind(), master.fieldByName(qs("BillOrderNo")).asString());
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
    // The base begins the new document first; clearing the box afterwards makes each new document
    // start without 结款, whatever the box showed before.
    TfrmRootOrderBill::bAddExecute();
    if (chkCollateMoney)
        chkCollateMoney->setChecked(false);
}

// Lets the user pick a source and fills the document from it. The kind must be chosen first, since
// it decides between the purchase order finder and the purchase return finder. An empty number
// from the finder leaves the document as it is.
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
    // Supplier and store are read from the header as it stands now, so the choice of orders
    // depends on what was entered before the button was pressed.
    QString condition =
        framework::OpenSourceCondition(qs("SupplierNo"), dtsMain->fieldByName(qs("SupplierNo")).asString().trimmed(),
                                       dtsMain->fieldByName(qs("StoreNo")).asString().trimmed());
    // In this condition the prefix a means the order header, so the open test is written out again
    // without a prefix for the subquery's own lines. OpenQuantity, where a is the line, goes to
    // the finder separately to filter the lines it shows. With 100 ordered and 80 received, a line
    // without inspection is still open; an inspected line with 80 passed is not, as 80 - 80 leaves
    // nothing. Both tests must change together, and fill uses OpenQuantity as well.
    if (kind == 1) {
        // Orders with a line still to receive, and only those lines.
        condition += QStringLiteral(" and a.OrderNo in(Select OrderNo from JHOrderDetail where a.OrderNo=OrderNo and "
                                    "(Case when CGQtyCheck='免检' then Quantity-isnull(InStoreQty,0) else "
                                    "isnull(HGQty,0)-isnull(InStoreQty,0)end) >0)");
        const QString number = framework::SelectOrder(connection(), qs("frmSelectBOrder"), condition, this, OpenQuantity);
        if (!number.isEmpty())
            FillFromPurchaseOrder(number);
    } else {
        // No line filter is passed here; lines already given back in full are dropped by the
        // condition that fill adds.
        const QString number = framework::SelectOrder(connection(), qs("frmSelectReBOrder"), condition, this);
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

// Describes the source and leaves reading and copying to FillFromSource. Orders and returns share
// the path and differ in their statements, the test for open lines, the memo and the way the
// remaining quantity is found.
void TfrmCKJHOrder::fill(bool fromReturn, const QString& orderNo)
{
    SourceFill fill;
    fill.dataNo = fromReturn ? qs("SQLJHReOrder") : qs("SQLJHOrder");
    fill.detailDataNo = fromReturn ? qs("SQLJHReORderDetail") : qs("SQLJHOrderDetail");
    fill.number = orderNo;
    // Return lines are compared by size, so the sign does not matter: -10 with -4 already moved
    // leaves 6 and the line is still taken. The ordering has to come last, after the conditions.
    fill.lineCondition = (fromReturn ? QStringLiteral(" And (Abs(a.Quantity)-Abs(IsNull(a.InStoreQty,0)))>0")
                                     : QStringLiteral(" and ") + OpenQuantity)
                         + QStringLiteral(" Order By a.SerialNo");
    fill.headerFields = {qs("SupplierNo"), qs("SupplierName"), qs("StoreNo"), qs("StoreName"),
                         qs("DepartMentNo"), qs("DepartmentName"), qs("EmployeeNo"), qs("EmployeeName")};
    // The source number lands in BillOrderNo, which AuditDocument reads back to test the flags of
    // the source.
    fill.linkField = qs("BillOrderNo");
    fill.memo = (fromReturn ? QStringLiteral("由进货退回单《") : QStringLiteral("由进货订单《")) + orderNo
                + QStringLiteral("》生成");
    // These columns are taken over as they are. Price, quantities and amounts are left out of the
    // list because fillLine sets them.
    for (const char* name : {"GoodsNo", "GoodsCode", "GoodsName", "BarCode", "Model", "BaseUnit", "SmallUnit", "BigUnit",
                             "BigUnitQty", "SmallUnitQty", "ProduceArea", "ProduceName", "OrigPrice", "DisCount",
                             "TaxRate", "Unit", "MixUnit", "UnitRate", "UnitPrice"})
        fill.lineFields << qs(name);
    fill.fillLine = [this, fromReturn, orderNo](const SourceLine& source, db::DataSet& line) {
        const auto value = [&](const char* name) { return source.value(qs(name)); };
        const double price = value("Price").toDouble();
        const double received = value("InStoreQty").toDouble();
        // Starts from ordered less received, which holds for returns and for lines without
        // inspection. An inspected order line is replaced by passed less received: 100 ordered, 80
        // passed and 30 received gives 50, not 70.
        double quantity = value("Quantity").toDouble() - received;
        if (!fromReturn && value("CGQtyCheck").toString() != QStringLiteral("免检"))
            quantity = value("HGQty").toDouble() - received;
        // The tax is taken from the rounded amount so that the stored columns add up. Quantity 7
        // at 1.333 is 9.331, stored as 9.33; with TaxRate 13, a percentage, the tax is 1.2129,
        // stored as 1.21, and Amount becomes 10.54.
        const double buyAmount = cents(quantity * price);
        const double tax = cents(value("TaxRate").toDouble() * buyAmount / 100);
        // The stock value (CKPrice, CKAmount) the base takes from the price:
        // the lines are worth what they were bought or returned at.
        line.setIfPresent(qs("Price"), price);
        line.setIfPresent(qs("Quantity"), quantity);
        line.setIfPresent(qs("UnitQuantity"), source.inLineUnit(value("Quantity").toDouble()));
        line.setIfPresent(qs("BuyAmount"), buyAmount);
        line.setIfPresent(qs("TaxAmount"), tax);
        line.setIfPresent(qs("Amount"), tax + buyAmount);
        // Order number and serial number together name the source line. The postings need the pair
        // to move the progress of the right line.
        line.setIfPresent(qs("RelatedOrderNo"), orderNo);
        line.setIfPresent(qs("OrderSerialNo"), value("SerialNo"));
    };
    FillFromSource(fill);
}

} // namespace purchase
