/*
 * Builds the whole description of the document as one value: names and tables first, then the
 * header inputs, then the line rules and settlement options around it. The function keeps no
 * state, so each call returns a fresh setup.
 */
#include "framework/documents/tests/billmodule/FxBill.h"

namespace billmodule {

framework::BillSetup fxBillSetup()
{
    // Prices are not among the negated line columns: a line of 2 at 10 becomes -2 at 10, and its
    // amount of -20 still equals quantity times price.
    framework::DocumentSetup document{
        .formName = QStringLiteral("frmFxBill"),
        .caption = QStringLiteral("样板进货单"),
        .billTitle = QStringLiteral("样  板  进  货  单"),
        .dataNo = QStringLiteral("SQLFxBill"),
        .detailDataNo = QStringLiteral("SQLFxBillDetail"),
        .mainTable = QStringLiteral("FxBill"),
        .detailTable = QStringLiteral("FxBillDetail"),
        .sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("UnitQuantity"), QStringLiteral("BuyAmount"),
                      QStringLiteral("TaxAmount"), QStringLiteral("Amount")},
        .totalFields = {{QStringLiteral("Amount"), QStringLiteral("Amount")},
                        {QStringLiteral("BuyAmount"), QStringLiteral("BuyAmount")},
                        {QStringLiteral("TaxAmount"), QStringLiteral("TaxAmount")}},
        .copyColumns = {.masterNegated = {QStringLiteral("Amount"), QStringLiteral("BuyAmount"), QStringLiteral("TaxAmount")},
                        .lineNegated = {QStringLiteral("Quantity"), QStringLiteral("UnitQuantity"),
                                        QStringLiteral("BuyAmount"), QStringLiteral("TaxAmount"), QStringLiteral("Amount")}},
    };
    // The field name also ends the widget names, as in dbHeaderSupplierName and
    // btHeaderSupplierName, by which the tests find them.
    document.addHeaderInput(QStringLiteral("供应商"), QStringLiteral("SupplierName"), QStringLiteral("Supplier"))
        .addHeaderInput(QStringLiteral("仓库"), QStringLiteral("StoreName"), QStringLiteral("Store"))
        .addHeaderInput(QStringLiteral("业务员"), QStringLiteral("EmployeeName"), QStringLiteral("Salesman"))
        .addHeaderInput(QStringLiteral("备注"), QStringLiteral("Memo"));
    // The document is moved because it is not read again here.
    return {.document = std::move(document),
            .lineRules = {.priceSide = framework::PriceSide::Purchase},
            .settlement = framework::SettlementOptions::SettleType};
}

} // namespace billmodule
