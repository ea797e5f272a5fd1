/*
 * Sets up and runs the sales stock-out window. stockOutSetup describes the document as data for
 * the base class, and the window adds what is special to it: choosing a source order or return,
 * filling lines from it, and checks before saving and auditing. The choice of stock-out type
 * steers the rest, since it decides which finder opens, which stored queries fill reads and what
 * AuditDocument passes to the source check. Both the button and the two public Fill methods end in
 * fill, so quantities and amounts are worked out in one place.
 */
#include "trade/sales/CKXSOrder.h"

#include "common/DataSetRows.h"
#include "common/GoodsQueries.h"
#include "common/Messages.h"
#include "framework/documents/DocumentFlags.h"
#include "framework/finders/FinderRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "trade/sales/SalesPostings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace sales {

namespace {

const QString Ship = QStringLiteral("销售出货");
const QString TakeBack = QStringLiteral("销售退回");
} // namespace

framework::BillSetup stockOutSetup()
{
    framework::DocumentSetup document{
        .formName = QStringLiteral("frmCKXSOrder"),
        .caption = QStringLiteral("销售出库单"),
        .billTitle = QStringLiteral("销 售 出 库 单"),
        .dataNo = QStringLiteral("SQLCKXSCheck"),
        .detailDataNo = QStringLiteral("SQLCKXSCheckeDetail"),
        .mainTable = QStringLiteral("CKXSCheck"),
        .detailTable = QStringLiteral("CKXSCheckDetail"),
        .billName = QStringLiteral("CKXSCheck"),
        .sumFields = fieldNames({"GoodsCode", "Quantity", "SaleAmount", "TaxAmount", "Amount"}),
        .totalFields = {{QStringLiteral("Amount"), QStringLiteral("Amount")},
                        {QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}},
        .copyColumns = {.masterNegated = fieldNames({"Amount", "CKAmount", "PayAmount", "AdjustAmount"}),
                        .masterProgress = {},
                        .lineNegated = fieldNames({"Quantity", "Amount", "TaxAmount", "SaleAmount", "CKAmount"}),
                        .lineProgress = {}},
        .finder = QStringLiteral("frmSelectCKXSOrder"),
        .postings = std::make_shared<StockOutPostings>(),
    };
    // The BillOrderNo input must stay: the constructor looks up a button by the name
    // btHeaderBillOrderNo and wires it to btClick.
    document.addHeaderInput(QStringLiteral("客    户"), QStringLiteral("ClientName"), QStringLiteral("Client"))
        .addHeaderInput(QStringLiteral("仓  库"), QStringLiteral("StoreName"), QStringLiteral("Store"))
        .addHeaderInput(QStringLiteral("订 单 号"), QStringLiteral("BillOrderNo"), QStringLiteral("SourceDocument"))
        .addHeaderInput(QStringLiteral("部    门"), QStringLiteral("DepartmentName"), QStringLiteral("Department"))
        .addHeaderInput(QStringLiteral("业务员"), QStringLiteral("EmployeeName"), QStringLiteral("Salesman"))
        .addHeaderInput(QStringLiteral("备    注"), QStringLiteral("Memo"));
    // The order of the items carries meaning, because btClick reads type 2 as a return. The
    // constructor also takes the first entry of headerChoices as the type box, so another choice
    // must not be put before this one.
    document.headerChoices = {{.caption = QStringLiteral("出库类型"),
                               .objectName = QStringLiteral("suiCmbInStoreType"),
                               .field = QStringLiteral("InOutTypeNo"),
                               .items = {Ship, TakeBack},
                               .onNew = 0}};
    using Rule = framework::ValidationRule;
    // ValidateDocument runs these two rules as separate groups, with its client and store checks
    // between them.
    document.validation = {Rule::orderDate(), Rule::lines({}, Rule::Blank::After)};
    // The document is moved from here, so any further setting has to be made above this return.
    return {.document = std::move(document),
            .lineRules = {.priceSide = framework::PriceSide::Sale},
            .settlement = framework::SettlementOptions::Collate};
}

TfrmCKXSOrder::TfrmCKXSOrder() : TfrmSalesBill(stockOutSetup()), suiCmbInStoreType(headerChoices.front())
{
    // The lookup has to come before the rename below, after which the button no longer answers to
    // this name.
    bt = findChild<QPushButton*>(QStringLiteral("btHeaderBillOrderNo"));
    bt->setObjectName(QStringLiteral("bt"));
    connect(bt, &QPushButton::clicked, this, [this] { btClick(); });
    addCreditDisplay();
}

int TfrmCKXSOrder::shownType() const
{
    return chosenItem(QStringLiteral("InOutTypeNo"));
}

// The base prepares the new document first; the box is cleared afterwards so that its state is the
// last one set. The box may be absent, hence the test.
void TfrmCKXSOrder::bAddExecute()
{
    TfrmSalesBill::bAddExecute();
    if (chkCollateMoney)
        chkCollateMoney->setChecked(false);
}

// Picks a source only for a new document with a type chosen. The finder is narrowed by the client
// and store already entered, and the credit is shown again after filling because the source brings
// its own client.
void TfrmCKXSOrder::btClick()
{
    if (EditMode != framework::NewMode) {
        common::ShowError(QStringLiteral("单据不是新增单据，不能选单号"));
        return;
    }
    if (suiCmbInStoreType->currentText().trimmed().isEmpty()) {
        common::ShowError(QStringLiteral("请选择出库类型"));
        suiCmbInStoreType->setFocus();
        return;
    }
    const QString client = dtsMain->findField(QStringLiteral("ClientNo")).asString().trimmed();
    const QString store = dtsMain->findField(QStringLiteral("StoreNo")).asString().trimmed();
    const bool fromReturn = shownType() == 2;
    // For orders the condition keeps lines with something still to ship: 10 ordered and 4 shipped
    // leaves 6, and a null OutStoreQty counts as 0. Abs on both sides lets negative quantities
    // pass the same test, -10 against -4 also giving 6.
    const QString number = framework::SelectOrder(
        connection(), fromReturn ? QStringLiteral("frmSelectReSOrder") : QStringLiteral("frmSelectSOrder"),
        framework::OpenSourceCondition(QStringLiteral("ClientNo"), client, store), this,
        fromReturn ? QString() : QStringLiteral(" QtyCheckOK=0 And (Abs(a.Quantity)-Abs(IsNull(a.OutStoreQty,0)))>0 "));
    // An empty number means nothing was chosen, and the document stays as it was.
    if (number.isEmpty())
        return;
    fill(fromReturn, number);
    ShowClientCredit();
}

// Goes straight to fill, without btClick's checks of mode and type and without refreshing the
// credit display.
void TfrmCKXSOrder::FillFromSalesOrder(const QString& orderNo)
{
    fill(false, orderNo);
}

void TfrmCKXSOrder::FillFromSalesReturn(const QString& orderNo)
{
    fill(true, orderNo);
}

// Describes the source in a SourceFill and leaves the reading and copying to FillFromSource.
// Header and line fields listed by name are separate from the figures that fillLine works out for
// each line.
void TfrmCKXSOrder::fill(bool fromReturn, const QString& orderNo)
{
    SourceFill f;
    f.unitConvertsQuantity = true;
    f.dataNo = fromReturn ? QStringLiteral("SQLXSReOrder") : QStringLiteral("SQLXSOrder");
    f.detailDataNo = fromReturn ? QStringLiteral("SQLXSReOrderDetail") : QStringLiteral("SQLXSOderDetail");
    f.number = orderNo;
    // Lines already delivered in full are left out for both kinds of source; only sales orders are
    // also tested on QtyCheckOk, where null counts as 0.
    f.lineCondition = fromReturn ? QStringLiteral(" And (Abs(a.Quantity)-Abs(IsNull(a.OutStoreQty,0)))>0")
                                 : QStringLiteral(" And ISNull(QtyCheckOk,0)=0 And (Abs(a.Quantity)-Abs(IsNull(a.OutStoreQty,0)))>0");
    f.headerFields = fieldNames({"ClientNo", "ClientName", "StoreNo", "StoreName", "DepartmentNo", "DepartmentName",
                            "EmployeeNo", "EmployeeName"});
    f.linkField = QStringLiteral("BillOrderNo");
    f.memo = (fromReturn ? QStringLiteral("由销售退回单《") : QStringLiteral("由销售订单《")) + orderNo + QStringLiteral("》生成");
    f.lineFields = fieldNames({"GoodsNo", "GoodsCode", "GoodsName", "BarCode", "Model", "BaseUnit", "SmallUnit", "BigUnit",
                          "BigUnitQty", "SmallUnitQty", "ProduceArea", "ProduceName", "OrigPrice", "Price", "DisCount",
                          "TaxRate", "Unit", "MixUnit", "UnitRate", "UnitPrice"});
    // orderNo is captured by value, so the function does not depend on the caller's string. Fields
    // the line lacks are skipped by set.
    f.fillLine = [this, orderNo](const SourceLine& source, db::DataSet& line) {
        const auto number = [&](const char* name) { return source.value(QString::fromLatin1(name)).toDouble(); };
        const auto set = [&](const char* name, const db::Value& value) {
            if (db::Field field = line.findField(QString::fromLatin1(name)); field.isValid())
                field.setValue(value);
        };
        // The cost comes from the goods through GetGoodsPrice, not from the source line, and feeds
        // both CKPrice and CKAmount.
        const double cost = stored(common::GetGoodsPrice(connection(), QString(), source.value(QStringLiteral("GoodsNo")).toString(), 1), 4);
        // Only the open remainder is taken. With 10 ordered, 4 shipped, price 5 and tax rate 13,
        // quantity is 6, the sale amount 30, the tax 3.90 and Amount 33.90; at a cost of 3,
        // CKAmount is 18.
        const double quantity = number("Quantity") - number("OutStoreQty");
        const double saleAmount = stored(quantity * number("Price"), 2);
        const double taxAmount = stored(number("TaxRate") * saleAmount / 100, 2);
        set("CKPrice", cost);
        set("Quantity", quantity);
        set("UnitQuantity", source.inLineUnit(number("Quantity")));
        set("SaleAmount", saleAmount);
        set("TaxAmount", taxAmount);
        set("Amount", saleAmount + taxAmount);
        set("CKAmount", stored(quantity * cost, 2));
        set("RelatedOrderNo", orderNo);
        set("OrderSerialNo", source.value(QStringLiteral("SerialNo")));
    };
    FillFromSource(f);
}

// Checks run in a fixed order, and the first refusal ends them, so the clerk gets one message at a
// time: date, client, store, lines, then account or lot numbers.
void TfrmCKXSOrder::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    errorText.clear();
    if (refuseByRules(master, lines, errorText, framework::RuleGroup::OrderDate))
        return;
    if (master.text(QStringLiteral("ClientNo")).isEmpty())
        return refuseInput(errorText, QStringLiteral("客户不能为空！ "), QStringLiteral("ClientName"));
    if (master.text(QStringLiteral("StoreNo")).isEmpty())
        return refuseInput(errorText, QStringLiteral("仓库不能为空！"), QStringLiteral("StoreName"));
    if (refuseByRules(master, lines, errorText, framework::RuleGroup::Lines))
        return;
    // A CollateType of 1 needs an account in RePayType. The lot check is the else branch, so it
    // runs only once this one passes.
    if (master.findField(QStringLiteral("CollateType")).asInteger() == 1 && master.text(QStringLiteral("RePayType")).isEmpty()) {
        refuseInput(errorText, QStringLiteral("结款时,请选择结算帐户！ "));
        // No field name was given to refuseInput here, so the focus is set directly.
        suidbRePayType->setFocus();
    } else if (const common::LotCheck lots = common::CheckLotNumbers(lines, QStringLiteral("LotNo"), QStringLiteral("GoodsName"));
               !lots.ok) {
        refuseInput(errorText, lots.message);
    }
}

void TfrmCKXSOrder::AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    errorText.clear();
    // The source is checked before the base audit runs, so a refusal stops the audit before it
    // starts. Without a master row there is no source to ask about, and the base method decides.
    const QString refusal = document->hasMasterRow()
                                ? stockOutSourceRefusal(connection(), shownType(),
                                                        dtsMain->findField(QStringLiteral("BillOrderNo")).asString())
                                : QString();
    if (!refusal.isEmpty()) {
        // The reason is shown to the clerk and also returned in errorText, which tells the caller
        // that the audit was refused.
        common::ShowInfo(refusal);
        errorText = refusal;
    } else {
        TfrmSalesBill::AuditDocument(master, lines, errorText);
    }
    // The client's debt as the audit left it, refused or not.
    ShowClientCredit(true);
}

} // namespace sales
