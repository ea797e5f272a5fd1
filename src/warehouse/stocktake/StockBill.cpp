/*
 * Holds what the stocktake and loss documents share: the setup of the count documents, and a form
 * base that adapts to its options. Those options decide whether the reversal button shows and
 * whether the document is timed, which means stamped on saving and closed to typed times. The rule
 * and audit checks report through errorText, where an empty text means that the document may go
 * on.
 */
#include "warehouse/stocktake/StockBill.h"

#include "common/Messages.h"
#include "common/ServerAccess.h"
#include "framework/documents/DocumentFlags.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "warehouse/stocktake/StocktakePostings.h"
#include "warehouse/stocktake/StocktakeText.h"

#include <QAction>
#include <QWidget>

namespace stocktake {

framework::BillSetup countSetup(CountNames names)
{
    framework::DocumentSetup document{
        .formName = names.formName,
        .caption = names.caption,
        .billTitle = names.billTitle,
        .dataNo = names.dataNo,
        .detailDataNo = names.detailDataNo,
        .mainTable = names.mainTable,
        .detailTable = names.detailTable,
        .sumFields = {qs("GoodsCode"), qs("Quantity"), qs("AccountQuantity"), qs("RealQuantity"), qs("CKAmount")},
        .totalFields = {{qs("Amount"), qs("CKAmount")}},
        .finder = names.finder,
        .postings = std::make_shared<CountPostings>(names.formName, names.mainTable),
    };
    document.addHeaderInput(QStringLiteral("盘点仓库"), qs("StoreName"), qs("Store"))
        .addHeaderInput(QStringLiteral("开始时间"), qs("BeginTime"))
        .addHeaderInput(QStringLiteral("结束时间"), qs("EndTime"))
        .addHeaderInput(QStringLiteral("部门"), qs("DepartmentName"), qs("Department"))
        .addHeaderInput(QStringLiteral("业务员"), qs("EmployeeName"), qs("Salesman"))
        .addHeaderInput(QStringLiteral("备注"), qs("Memo"));
    using framework::ValidationRule;
    document.validation = {ValidationRule::orderDate(),
                           ValidationRule::lines(QStringLiteral("GoodsNo"), ValidationRule::Blank::After)};
    // Zero lines are kept because a count of 0 is a result: 5 on the books and 0 counted is a
    // difference of -5.
    return {.document = std::move(document), .lineRules = {.keepsZeroQuantities = true, .countsUnitQuantity = true}};
}

// The base is constructed before options_, so the cost columns are read before options is moved
// from.
TfrmStockBill::TfrmStockBill(framework::BillSetup setup, Options options, QWidget* parent)
    : TfrmWarehouseBill(std::move(setup), options.costColumns, parent), options_(std::move(options))
{
    bRed->setVisible(options_.reversible);
}

// A timed document gets BeginTime from the server's clock at every save, before the base saves, so
// the stamp is stored with it.
void TfrmStockBill::SaveDocument(int flag, QString& errorText)
{
    if (options_.timed && dtsMain->isOpen() && !dtsMain->isEmpty()) {
        ui::beginEditing(*dtsMain);
        dtsMain->fieldByName(QStringLiteral("BeginTime"))
            .setAsString(common::GetServerTime(connection()).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }
    TfrmWarehouseBill::SaveDocument(flag, errorText);
}

void TfrmStockBill::SetEditMode(int mode)
{
    TfrmWarehouseBill::SetEditMode(mode);
    if (!options_.timed)
        return;
    // Done after the base call, which may enable header inputs for the mode; the times stay closed
    // in all modes.
    for (const char* name : {"dbHeaderBeginTime", "dbHeaderEndTime"})
        if (auto* edit = findChild<QWidget*>(QString::fromLatin1(name)))
            edit->setEnabled(false);
}

// The first failing rule ends the check, so rules are listed by priority. When none fails,
// errorText is left as it was.
void TfrmStockBill::checkRules(std::initializer_list<Rule> rules, QString& errorText)
{
    for (const Rule& rule : rules)
        if (rule.fails())
            return refuseInput(errorText, rule.text, rule.focus);
}

bool TfrmStockBill::auditRefused(QString& errorText)
{
    errorText.clear();
    QString text;
    // The row is checked first, since the flag query needs the order number of an existing
    // document.
    if (!document->hasMasterRow())
        text = QStringLiteral("空单不能审核！");
    else if (framework::IsDocumentFlagSet(connection(), setup().mainTable, framework::status::CheckFlag,
                                          document->masterOrderNo()))
        text = QStringLiteral("该单已审核，不能再次审核。");
    if (text.isEmpty())
        return false;
    errorText = text;
    common::ShowInfo(text);
    return true;
}

} // namespace stocktake
