/*
 * Sets up and runs the sales order window. saleOrderSetup describes the tables, header inputs,
 * checks and postings, and settledOrderSetup adds what the order shares with the sales return. The
 * constructor then places the delivery date box and the credit figures by hand, in that order, as
 * each takes its place from what is already there. Saving passes through ValidateDocument;
 * auditing passes through AuditDocument, which may refuse before the base class posts anything.
 */
#include "trade/sales/SaleOrder.h"

#include "common/ServerAccess.h"
#include "framework/documents/DocumentFlags.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "trade/sales/SalesPostings.h"

#include <QGridLayout>
#include <QLabel>

namespace sales {

framework::BillSetup saleOrderSetup()
{
    framework::DocumentSetup document{
        .formName = QStringLiteral("frmSaleOrder"),
        .caption = QStringLiteral("销售订单"),
        .billTitle = QStringLiteral("销   售  订 单  "),
        .dataNo = QStringLiteral("SQLXSOrder"),
        .detailDataNo = QStringLiteral("SQLXSOderDetail"),
        .mainTable = QStringLiteral("XSOrder"),
        .detailTable = QStringLiteral("XSOrderDetail"),
        .billName = QStringLiteral("XSOrder"),
        .finder = QStringLiteral("frmSelectSOrder"),
        .finderCondition = QStringLiteral(" ISNull(a.StopFlag,0)=0 "),
        .deletesGeneratedFollowUps = true,
        .postings = std::make_shared<SettledDocumentPostings>(saleOrderDocument()),
    };
    // The number of inputs added here also decides where the constructor puts the delivery date,
    // so adding or dropping one moves that box too.
    document.addHeaderInput(QStringLiteral("客  户"), QStringLiteral("ClientName"), QStringLiteral("Client"))
        .addHeaderInput(QStringLiteral("订货仓库"), QStringLiteral("StoreName"), QStringLiteral("Store"))
        .addHeaderInput(QStringLiteral("部  门"), QStringLiteral("DepartmentName"), QStringLiteral("Department"))
        .addHeaderInput(QStringLiteral("业务员"), QStringLiteral("EmployeeName"), QStringLiteral("Salesman"))
        .addHeaderInput(QStringLiteral("备  注"), QStringLiteral("Memo"));
    using Rule = framework::ValidationRule;
    document.validation = {Rule::orderDate(), Rule::lines(QStringLiteral("GoodsNo"))};
    return settledOrderSetup(std::move(document), fieldNames({"OutStoreQty", "ReturnQty"}));
}

TfrmSaleOrder::TfrmSaleOrder() : TfrmSalesBill(saleOrderSetup())
{
    auto* grid = qobject_cast<QGridLayout*>(pnlMain->layout());
    dbDtDeleryDate = new ui::DBDateEdit(pnlMain);
    dbDtDeleryDate->setObjectName(QStringLiteral("dbDtDeleryDate"));
    dbDtDeleryDate->setDataField(dtsMain, QStringLiteral("DeliveryDate"));
    // After the setup's inputs, three to a row from the grid's third row.
    const int row = 2 + int(setup().headerInputs.size() / 3);
    // Each input takes two grid columns, label then editor. With the five inputs of
    // saleOrderSetup, 5 / 3 = 1 gives row 3 and 5 % 3 = 2 gives column 4, so the label sits in
    // column 4 and the date box in column 5.
    const int column = int(setup().headerInputs.size() % 3) * 2;
    grid->addWidget(new QLabel(QStringLiteral("发货日期"), pnlMain), row, column, Qt::AlignRight);
    grid->addWidget(dbDtDeleryDate, row, column + 1);
    addCreditDisplay();
}

void TfrmSaleOrder::bAddExecute()
{
    // The base class must add the new row first, since the date below is read from its OrderDate.
    // Only a null delivery date is filled, so a value already set stays.
    TfrmSalesBill::bAddExecute();
    // The delivery date proposed is the order's, as the date box shows it.
    if (dtsMain->isOpen())
        if (db::Field f = dtsMain->findField(QStringLiteral("DeliveryDate")); f.isValid() && f.isNull())
            f.setValue(dtsMain->findField(QStringLiteral("OrderDate")).value());
}

void TfrmSaleOrder::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    // The afterDate check returns true once it has refused and moved the focus, false when a date
    // is present. It captures master by reference, so it must not be kept beyond this call.
    ValidateSettledOrder(master, lines, errorText,
                         {.partnerField = QStringLiteral("ClientNo"),
                          .partnerInput = QStringLiteral("ClientName"),
                          .noPartner = QStringLiteral("客户不能为空！"),
                          .noStore = QStringLiteral("清货或或货款结清时请选择仓库！"),
                          .noPreAmount = QStringLiteral("预付时,请选输入预收额！"),
                          .afterDate = [&](QString& error) {
                              if (!master.text(QStringLiteral("DeliveryDate")).isEmpty())
                                  return false;
                              refuseInput(error, QStringLiteral("发货日期不能为空！"));
                              dbDtDeleryDate->setFocus();
                              return true;
                          }});
}

void TfrmSaleOrder::AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    errorText.clear();
    // The cost test reads the stored lines by this number, not the lines passed in. A document
    // without a row, or one already audited, skips the test and goes straight to the base audit.
    const QString number = document->masterOrderNo();
    // A sale below cost is refused after the empty and audited tests, which
    // the frame makes, and before anything moves.
    if (document->hasMasterRow()
        && !framework::IsDocumentFlagSet(connection(), setup().mainTable, framework::status::CheckFlag, number)
        && refusesBelowCostSale(connection(), number))
        errorText = QStringLiteral("不允许单价低于成本销售");
    else
        TfrmSalesBill::AuditDocument(master, lines, errorText);
    // The client's debt as the audit left it, refused or not.
    ShowClientCredit(true);
}

} // namespace sales
