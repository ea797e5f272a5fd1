/*
 * Joins a bill setup and a stock schedule into one stock document and runs the window shared by
 * such documents. A setup function calls stockDocument, the window's constructor turns the
 * schedule into the postings part through withStockPostings, and the bill then goes to the
 * warehouse base. On a save, ValidateDocument stops at the first refusal, and a successful save is
 * followed by a reload.
 */
#include "warehouse/movement/StockDocument.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

namespace movement {

StockDocumentSetup stockDocument(framework::BillSetup bill, StockSchedule schedule, const QString& finderName)
{
    // These overwrite whatever the caller put there, so a caller fills only the rest of the
    // schedule, as the transfer does with linesWording.
    schedule.moduleNo = bill.document.formName;
    schedule.mainTable = bill.document.mainTable;
    schedule.detailTable = bill.document.detailTable;
    bill.document.finder = finderName;
    // Every stock document is dated and has lines.
    std::vector<framework::ValidationRule>& rules = bill.document.validation;
    rules.insert(rules.begin(), framework::ValidationRule::orderDate());
    rules.push_back(framework::ValidationRule::lines({}, framework::ValidationRule::Blank::After));
    return {.bill = std::move(bill), .schedule = std::move(schedule)};
}

framework::DocumentSetup withCostFooter(framework::DocumentSetup document)
{
    document.sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("CKAmount")};
    document.totalFields = {{QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}};
    // Prices are not listed, so they keep their sign and the product still holds: 5 at a cost of
    // 12, amount 60, becomes -5 at 12, amount -60.
    document.copyColumns = {.masterNegated = {QStringLiteral("CKAmount")},
                            .masterProgress = {},
                            .lineNegated = {QStringLiteral("Quantity"), QStringLiteral("CKAmount")},
                            .lineProgress = {}};
    return document;
}

framework::BillSetup withStockPostings(StockDocumentSetup setup)
{
    // The schedule moves into the postings and only the bill is returned, so the setup is used up
    // here.
    setup.bill.document.postings = std::make_shared<StockPostings>(std::move(setup.schedule));
    return std::move(setup.bill);
}

TfrmStockDocument::TfrmStockDocument(StockDocumentSetup setup, QWidget* parent)
    : TfrmWarehouseBill(withStockPostings(setup), {QStringLiteral("CKPrice"), QStringLiteral("CKAmount")}, parent)
{
}

void TfrmStockDocument::RecalcLineAmounts(db::Field field)
{
    TfrmWarehouseBill::RecalcLineAmounts(field);
    db::DataSet& line = *dtsDetail;
    const db::Field quantity = line.findField(QStringLiteral("Quantity"));
    if (db::Field amount = line.findField(QStringLiteral("Amount")),
        price = line.findField(QStringLiteral("Price"));
        amount.isValid() && price.isValid()) {
        // With Amount's handler detached, the write below does not start this calculation again.
        // Quantity 3 at Price 2.5 gives 7.5, replacing an Amount typed by hand.
        framework::FieldHandlers::Detached quiet(*lineHandlers, {QStringLiteral("Amount")});
        ui::beginEditing(line);
        amount.setAsFloat(quantity.asFloat() * price.asFloat());
    }
}

bool TfrmStockDocument::editing() const
{
    return bSave->isEnabled();
}

QString TfrmStockDocument::headerText(const QString& field) const
{
    const ui::DBEdit* edit = headerInput(field);
    return edit ? edit->text().trimmed() : QString();
}

void TfrmStockDocument::ValidateDocument(db::DataSet&, db::DataSet& lines, QString& errorText)
{
    if (refuseByRules(*dtsMain, lines, errorText, framework::RuleGroup::OrderDate))
        return;
    QWidget* focus = nullptr;
    // The header is checked before the lines, so a missing store is reported even when the
    // document has no lines yet.
    if (const QString text = headerRefusal(focus); !text.isEmpty())
        return refuseInput(errorText, text, focus);
    if (refuseByRules(*dtsMain, lines, errorText, framework::RuleGroup::Lines))
        return;
    if (const QString text = afterLinesRefusal(); !text.isEmpty())
        return refuseInput(errorText, text);
    // Lots come last, once the document is known to have lines.
    checkLotNumbers(lines, errorText);
}

void TfrmStockDocument::SaveDocument(int flag, QString& errorText)
{
    TfrmWarehouseBill::SaveDocument(flag, errorText);
    // A refused save, or one that leaves the window in editing, is not reloaded, so the operator's
    // entries stay on screen.
    if (errorText.isEmpty() && !editing()) {
        CurrentOrderNo = document->masterOrderNo();
        ReloadDocument();
    }
}

} // namespace movement
