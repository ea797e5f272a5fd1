/*
 * Sets up and runs the sheet on which counted quantities are entered for one whole-store
 * stocktake. Showing the window loads the unaudited stocktakes into stocktakes_ and the combo box
 * in the same order, so a combo index is also an index into the list. A user's choice there copies
 * the stocktake number and its store into the master record; opening a record runs the other way
 * and sets the combo from the record. Signals are blocked whenever code moves the combo, so that
 * displaying a record never writes to it.
 */
#include "warehouse/stocktake/CKInputCheck.h"

#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataControls.h"
#include "warehouse/stocktake/StocktakeText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace stocktake {

framework::BillSetup countSheetSetup()
{
    framework::DocumentSetup document = framework::documentOfTable(
        qs("frmCKInputCheck"), QStringLiteral("盘点数录入单(方法2)"), QStringLiteral("盘 点 数 录 入 单"), qs("CKSaveCheck"));
    document.sumFields = {qs("GoodsCode"), qs("Quantity")};
    document.totalFields = {};
    document.finder = qs("frmSelectInputCheck");
    document.addHeaderInput(QStringLiteral("仓  库"), qs("StoreName"))
        .addHeaderInput(QStringLiteral("部门"), qs("DepartmentName"), qs("Department"))
        .addHeaderInput(QStringLiteral("业务员"), qs("EmployeeName"), qs("Salesman"))
        .addHeaderInput(QStringLiteral("备注"), qs("Memo"));
    using framework::ValidationRule;
    document.validation = {ValidationRule::orderDate(),
                           ValidationRule::lines(QStringLiteral("GoodsNo"), ValidationRule::Blank::After)};
    return {.document = std::move(document), .keepsZeroQuantities = true};
}

TfrmCKInputCheck::TfrmCKInputCheck()
    : TfrmStockBill(countSheetSetup(), {.reversible = true})
{
    auto* header = qobject_cast<QGridLayout*>(pnlMain->layout());
    suidbCheckOrderNo = new QComboBox(pnlMain);
    suidbCheckOrderNo->setObjectName(qs("suidbCheckOrderNo"));
    // Read once before anything is added: the label makes rowCount() grow, and the combo must land
    // in the same row.
    const int row = header->rowCount();
    header->addWidget(new QLabel(QStringLiteral("盘点单号"), pnlMain), row, 0, Qt::AlignRight);
    header->addWidget(suidbCheckOrderNo, row, 1);
    connect(suidbCheckOrderNo, &QComboBox::currentIndexChanged, this, [this] { TakeStocktakeStore(); });
}

void TfrmCKInputCheck::FormShow()
{
    TfrmStockBill::FormShow();
    stocktakes_.clear();
    // A null CheckFlag counts as not audited. The left join keeps a stocktake whose store has no
    // JBStore row, with an empty store name.
    db::forEachRow(connection(),
                   qs(" Select OrderNo,a.StoreNo,b.StoreName From CKWholeCheck a   LEft Join JBStore  b On a.StoreNo=b.StoreNo "
                     "Where IsNull(CheckFlag,0)=0 Order By OrderNo"),
                   [&](const db::Row& row) { stocktakes_.push_back({row.toString(0), row.toString(1), row.toString(2)}); });
    const QSignalBlocker quiet(suidbCheckOrderNo);
    suidbCheckOrderNo->clear();
    for (const Stocktake& t : stocktakes_)
        suidbCheckOrderNo->addItem(t.orderNo);
    suidbCheckOrderNo->setCurrentText(masterText(qs("WholeOrderNo")));
    // Qt selects the first item added to an empty combo, so a sheet without a stocktake number
    // must be set back to no selection.
    if (masterText(qs("WholeOrderNo")).isEmpty())
        suidbCheckOrderNo->setCurrentIndex(-1);
}

void TfrmCKInputCheck::dtsMainAfterOpen()
{
    TfrmStockBill::dtsMainAfterOpen();
    const QSignalBlocker quiet(suidbCheckOrderNo);
    // findText gives -1 for a number outside the loaded list, such as a stocktake audited before
    // the window was shown; the combo then shows nothing and the record keeps its number.
    const int index = suidbCheckOrderNo->findText(masterText(qs("WholeOrderNo")));
    suidbCheckOrderNo->setCurrentIndex(index);
    suidbCheckOrderNo->setEnabled(bSave->isEnabled());
}

void TfrmCKInputCheck::SetEditMode(int mode)
{
    TfrmStockBill::SetEditMode(mode);
    suidbCheckOrderNo->setEnabled(mode == framework::NewMode || mode == framework::EditingMode);
    // The store comes from the chosen stocktake, so its input is disabled in every mode, after the
    // base has set the inputs.
    if (auto* store = findChild<QWidget*>(qs("dbHeaderStoreName")))
        store->setEnabled(false);
}

void TfrmCKInputCheck::TakeStocktakeStore()
{
    const int index = suidbCheckOrderNo->currentIndex();
    if (!bSave->isEnabled() || index < 0 || index >= int(stocktakes_.size()) || !dtsMain->isOpen())
        return;
    const Stocktake& chosen = stocktakes_[std::size_t(index)];
    // The StoreName handlers stay detached until this function returns, so writing the name does
    // not set them off while number and store are being set together.
    framework::FieldHandlers::Detached quiet(*masterHandlers, {qs("StoreName")});
    ui::beginEditing(*dtsMain);
    dtsMain->fieldByName(qs("WholeOrderNo")).setAsString(chosen.orderNo);
    dtsMain->fieldByName(qs("StoreNo")).setAsString(chosen.storeNo);
    dtsMain->fieldByName(qs("StoreName")).setAsString(chosen.storeName);
    dtsMain->post();
}

void TfrmCKInputCheck::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    // Checks run in the order date, stocktake number, lines, and stop at the first refusal, so the
    // user gets one message at a time.
    if (refuseByRules(master, lines, errorText, framework::RuleGroup::OrderDate))
        return;
    checkRules({{[this] { return masterText(qs("WholeOrderNo")).isEmpty(); }, QStringLiteral("盘点单号不能为空！"),
                 suidbCheckOrderNo}},
               errorText);
    if (errorText.isEmpty())
        refuseByRules(master, lines, errorText, framework::RuleGroup::Lines);
}

void TfrmCKInputCheck::bRedExecute()
{
    // A count sheet has nothing to reverse: its approval is withdrawn by un-audit.
}

} // namespace stocktake
