/*
 * Runs the sales return window, whose lines come from what a sales order has shipped. The button
 * beside the order number opens the sales order finder, and the number picked goes to
 * FillFromSalesOrder, which describes the header and line copy in a SourceFill and leaves the
 * reading to FillFromSource. Amounts are worked out again from the shipped quantity instead of
 * being copied. Validation is the shared check of settled orders with the client as partner.
 */
#include "trade/sales/SaleReturnOrder.h"

#include "common/GoodsQueries.h"
#include "common/Messages.h"
#include "framework/finders/FinderRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "trade/sales/SalesPostings.h"

#include <QPushButton>

namespace sales {

framework::BillSetup saleReturnSetup()
{
    framework::DocumentSetup document = framework::documentOfTable(
        QStringLiteral("frmSaleReturnOrder"), QStringLiteral("销售退回单"), QStringLiteral("销 售 退 回 单"),
        QStringLiteral("XSReOrder"));
    document.finder = QStringLiteral("frmSelectReSOrder");
    document.finderCondition = QStringLiteral(" ISNull(a.StopFlag,0)=0 ");
    document.postings = std::make_shared<SettledDocumentPostings>(saleReturnDocument());
    document.addHeaderInput(QStringLiteral("客    户"), QStringLiteral("ClientName"), QStringLiteral("Client"))
        .addHeaderInput(QStringLiteral("仓  库"), QStringLiteral("StoreName"), QStringLiteral("Store"))
        .addHeaderInput(QStringLiteral("订单号"), QStringLiteral("ReturnOrderNo"), QStringLiteral("SourceDocument"))
        .addHeaderInput(QStringLiteral("部    门"), QStringLiteral("DepartmentName"), QStringLiteral("Department"))
        .addHeaderInput(QStringLiteral("业务员"), QStringLiteral("EmployeeName"), QStringLiteral("Salesman"))
        .addHeaderInput(QStringLiteral("备    注"), QStringLiteral("Memo"));
    using Rule = framework::ValidationRule;
    document.validation = {Rule::orderDate(), Rule::lines(QStringLiteral("GoodsNo"), Rule::Blank::After)};
    // A copied return starts only OutStoreQty again; the sales order's setup names ReturnQty as
    // well.
    return settledOrderSetup(std::move(document), fieldNames({"OutStoreQty"}));
}

TfrmSaleReturnOrder::TfrmSaleReturnOrder() : TfrmSalesBill(saleReturnSetup())
{
    // The button is found by a name that ends in the field name ReturnOrderNo, declared in
    // saleReturnSetup. If that input is renamed, this name must follow, because the next line uses
    // the pointer without a null test.
    bt = findChild<QPushButton*>(QStringLiteral("btHeaderReturnOrderNo"));
    bt->setObjectName(QStringLiteral("bt"));
    connect(bt, &QPushButton::clicked, this, [this] { btClick(); });
}

void TfrmSaleReturnOrder::btClick()
{
    // Only a new document may take a source, so the lines of a stored return are not replaced from
    // here.
    if (EditMode != framework::NewMode) {
        common::ShowError(QStringLiteral("单据不是新增单据，不能选单号"));
        return;
    }
    const QString client = dtsMain->findField(QStringLiteral("ClientNo")).asString().trimmed();
    const QString store = dtsMain->findField(QStringLiteral("StoreNo")).asString().trimmed();
    // The client and store already entered, trimmed, go into the finder's condition; either may
    // still be empty at this point.
    const QString number =
        framework::SelectOrder(connection(), QStringLiteral("frmSelectSOrder"),
                               framework::OpenSourceCondition(QStringLiteral("ClientNo"), client, store, true), this);
    // An empty number means nothing was picked, and the document stays as it is.
    if (!number.isEmpty())
        FillFromSalesOrder(number);
}

void TfrmSaleReturnOrder::FillFromSalesOrder(const QString& orderNo)
{
    SourceFill f;
    f.unitConvertsQuantity = true;
    f.dataNo = QStringLiteral("SQLXSOrder");
    f.detailDataNo = QStringLiteral("SQLXSOderDetail");
    f.number = orderNo;
    // Lines that have shipped nothing are left out; a null OutStoreQty counts as 0.
    f.lineCondition = QStringLiteral("  And ISNull(OutStoreQty,0)<>0");
    // The settlement type is not among the copied fields, so how the return is settled is chosen
    // on the return itself.
    f.headerFields = fieldNames({"ClientNo", "ClientName", "StoreNo", "StoreName", "DepartmentNo", "DepartmentName",
                            "EmployeeNo", "EmployeeName", "Discount", "TaxRate"});
    f.linkField = QStringLiteral("ReturnOrderNo");
    f.memo = QStringLiteral("由销售订单《") + orderNo + QStringLiteral("》生成");
    f.lineFields = fieldNames({"GoodsNo", "GoodsCode", "GoodsName", "BarCode", "Model", "BaseUnit", "SmallUnit", "BigUnit",
                          "BigUnitQty", "SmallUnitQty", "ProduceArea", "ProduceName", "OrigPrice", "Price", "DisCount",
                          "TaxRate", "Unit", "MixUnit", "UnitRate", "UnitPrice", "SerialNo"});
    // Runs for a source line after it is chosen by the condition above. It captures orderNo by
    // value and this for the connection, so it does not depend on the parameter's lifetime.
    f.fillLine = [this, orderNo](const SourceLine& source, db::DataSet& line) {
        const auto number = [&](const char* name) { return source.value(QString::fromLatin1(name)).toDouble(); };
        // A column the line data set lacks is skipped without an error.
        const auto set = [&](const char* name, const db::Value& value) {
            if (db::Field field = line.findField(QString::fromLatin1(name)); field.isValid())
                field.setValue(value);
        };
        // The quantity returned starts from what was shipped, not from what was ordered: an order
        // line of 10 with 3 shipped gives 3.
        const double quantity = number("OutStoreQty");
        // With 3 shipped at a price of 9.99 and a tax rate of 13, the sale amount is 29.97, the
        // tax 3.8961 is kept as 3.90, and the amount is 33.87. Adding the two stored figures keeps
        // the three columns consistent with one another.
        const double saleAmount = stored(quantity * number("Price"), 2);
        const double taxAmount = stored(number("TaxRate") * saleAmount / 100, 2);
        set("Quantity", quantity);
        set("UnitQuantity", source.inLineUnit(number("Quantity")));
        set("SaleAmount", saleAmount);
        set("TaxAmount", taxAmount);
        set("Amount", saleAmount + taxAmount);
        set("CKAmount", stored(quantity * common::GetGoodsPrice(connection(), QString(),
                                                                source.value(QStringLiteral("GoodsNo")).toString(), 1),
                               2));
        set("RelateOrderNo", orderNo);
        set("OrderSerialNo", source.value(QStringLiteral("SerialNo")));
    };
    f.padTo = 20;
    int filled = 0;
    // The notice needs both a fill that succeeded and no lines; when FillFromSource returns false,
    // nothing is said here.
    if (FillFromSource(f, &filled) && filled == 0)
        common::ShowInfo(QStringLiteral("该销售订单商品未出库！"));
}

void TfrmSaleReturnOrder::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    // No afterDate check is passed, because a return has no delivery date to demand.
    ValidateSettledOrder(master, lines, errorText,
                         {.partnerField = QStringLiteral("ClientNo"),
                          .partnerInput = QStringLiteral("ClientName"),
                          .noPartner = QStringLiteral("客户不能为空！ "),
                          .noStore = QStringLiteral("清货或或货款结清时请选择仓库！"),
                          .noPreAmount = QStringLiteral("预收时,请选输入预付金额！ ")});
}

} // namespace sales
