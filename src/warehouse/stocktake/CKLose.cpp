/*
 * Builds the loss document and the picker that fills it from an audited inspection. The user
 * chooses an inspection kind, which is stored in the master record and decides the tables the
 * picker reads. The chosen inspection's number goes into the master, and its lines replace all
 * lines of the document. From there the document is validated and saved like a typed one, with a
 * store required at both points.
 */
#include "warehouse/stocktake/CKLose.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "framework/finders/FinderRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "warehouse/stocktake/StocktakePostings.h"
#include "warehouse/stocktake/StocktakeText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace stocktake {

namespace {

// The two template names are only stems: InitForm appends the source table before they are used.
// The condition limits the choice to audited inspections.
const framework::FinderSetup ZJFinder{.name = "frmSelectZJOrder",
                                      .caption = "选择质检单",
                                      .dataNo = "SQLSelectZJLose",
                                      .detailDataNo = "SQLSelectZJLoseDetail",
                                      .mainCondition = " checkFlag=1 "};

const framework::FinderSetup LossFinder{.name = "frmSelectCKLose",
                                        .caption = "选择报损单",
                                        .dataNo = "SelectSQLCKLose",
                                        .detailDataNo = "SelectSQLCKLoseDetail"};

} // namespace

framework::BillSetup lossSetup()
{
    framework::DocumentSetup document =
        framework::documentOfTable(qs("frmCKLose"), QStringLiteral("报损单"), QStringLiteral("报  损  单"), qs("CKLose"));
    document.sumFields = {qs("GoodsCode"), qs("Quantity"), qs("CKAmount")};
    document.totalFields = {{qs("CKAmount"), qs("CKAmount")}};
    // Price is left out on purpose of the negated columns: a line of 5 at 10 with amount 50
    // becomes -5 at 10 with amount -50, so quantity times price still gives the amount.
    document.copyColumns = {.masterNegated = {qs("CKAmount")}, .lineNegated = {qs("Quantity"), qs("CKAmount")}};
    document.finder = qs("frmSelectCKLose");
    document.postings = std::make_shared<LossPostings>();
    document.addHeaderInput(QStringLiteral("报损仓库"), qs("StoreName"), qs("Store"))
        .addHeaderInput(QStringLiteral("部门"), qs("DepartmentName"), qs("Department"))
        .addHeaderInput(QStringLiteral("业务员"), qs("EmployeeName"), qs("Salesman"))
        .addHeaderInput(QStringLiteral("质检单"), qs("ZJOrderBill"))
        .addHeaderInput(QStringLiteral("备注"), qs("Memo"));
    using framework::ValidationRule;
    document.validation = {ValidationRule::orderDate(),
                           ValidationRule::lines(QStringLiteral("GoodsNo"), ValidationRule::Blank::After)};
    return {.document = std::move(document)};
}

// ---- the inspection picker

TfrmSelectZJOrder::TfrmSelectZJOrder(QWidget* owner) : TfrmRootSelectOrder(ZJFinder, owner) {}

// SourceTable must be set before this runs, as btBBClick does before ShowModal; both names are
// completed before the base initialises with them.
void TfrmSelectZJOrder::InitForm()
{
    // The documents and lines of the kind's tables: a pair of templates each.
    DataNo = QString::fromLatin1(ZJFinder.dataNo) + SourceTable;
    DetailDataNo = QString::fromLatin1(ZJFinder.detailDataNo) + SourceTable;
    TfrmRootSelectOrder::InitForm();
}

// ---- the loss

TfrmCKLose::TfrmCKLose() : TfrmStockBill(lossSetup(), {.reversible = true,
                                                       .costColumns = {qs("CKPrice"), qs("CKAmount")}})
{
    auto* header = qobject_cast<QGridLayout*>(pnlMain->layout());
    suiCmbInStoreType = new QComboBox(pnlMain);
    suiCmbInStoreType->setObjectName(qs("suiCmbInStoreType"));
    // Free text is possible here, so a kind may be typed that has no inspection tables; btBBClick
    // handles that case.
    suiCmbInStoreType->setEditable(true);
    suiCmbInStoreType->addItems(inspectionKinds());
    // Clears the first kind, which Qt selected while the items were added. The change handler is
    // connected only afterwards, so none of this reaches it.
    suiCmbInStoreType->setCurrentIndex(-1);
    const int row = header->rowCount();
    header->addWidget(new QLabel(QStringLiteral("选择质检类型"), pnlMain), row, 0, Qt::AlignRight);
    header->addWidget(suiCmbInStoreType, row, 1);
    connect(suiCmbInStoreType, &QComboBox::currentTextChanged, this, [this] { suiCmbInStoreTypeChange(); });
    btBB->setText(QStringLiteral("选质检单"));
    btBB->show();
    connect(btBB, &QPushButton::clicked, this, [this] { btBBClick(); });
    // The inspection number is written by btBBClick together with the lines taken from it, so it
    // cannot be typed by hand.
    if (auto* bill = findChild<ui::DBEdit*>(qs("dbHeaderZJOrderBill")))
        bill->setEnabled(false);
}

// Runs on each change of the text, including every typed character. It writes only while a record
// is open and saving is enabled, and leaves the record in edit state without posting it.
void TfrmCKLose::suiCmbInStoreTypeChange()
{
    const QString kind = suiCmbInStoreType->currentText().trimmed();
    if (!dtsMain->isOpen() || dtsMain->isEmpty() || !bSave->isEnabled())
        return;
    ui::beginEditing(*dtsMain);
    dtsMain->fieldByName(qs("ZJTypeName")).setAsString(kind);
}

void TfrmCKLose::dtsMainAfterOpen()
{
    TfrmStockBill::dtsMainAfterOpen();
    // Without the blocker, showing the stored kind would call the change handler and could put a
    // record that was merely opened into edit state.
    const QSignalBlocker quiet(suiCmbInStoreType);
    suiCmbInStoreType->setCurrentText(masterText(qs("ZJTypeName")));
}

void TfrmCKLose::SetEditMode(int mode)
{
    TfrmStockBill::SetEditMode(mode);
    suiCmbInStoreType->setEnabled(mode == framework::NewMode || mode == framework::EditingMode);
}

void TfrmCKLose::btBBClick()
{
    if (suiCmbInStoreType->currentText().trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("选选择质检类型！"));
        suiCmbInStoreType->setFocus();
        return;
    }
    if (!bSave->isEnabled())
        return;
    // An unknown kind yields no table pair, and the click ends without opening the picker.
    const auto tables = inspectionTables(suiCmbInStoreType->currentText().trimmed());
    if (!tables)
        return;
    TfrmSelectZJOrder picker(this);
    picker.WorkOn(connection());
    picker.SourceTable = tables->first;
    picker.SourceDetailTable = tables->second;
    picker.ShowModal();
    const QString number = picker.SelectedOrderNo;
    // Leaving the picker without a number, or with an inspection that has no lines, returns before
    // anything is changed, so the existing lines survive.
    if (number.isEmpty() || !picker.dtsDetail->isOpen() || picker.dtsDetail->isEmpty())
        return;
    std::unique_ptr<db::DataSet> lines = picker.dtsDetail->clone();
    ui::beginEditing(*dtsMain);
    dtsMain->fieldByName(qs("ZJOrderBill")).setAsString(number);
    FillFromInspection(*lines);
}

// Replaces every line of the document, typed ones included, and moves the cursor of the source as
// it reads.
void TfrmCKLose::FillFromInspection(db::DataSet& source)
{
    // The values come ready from the inspection. With the handlers of these fields attached, each
    // assignment below could start the work meant for user input.
    framework::FieldHandlers::Detached quiet(*lineHandlers,
                                             {qs("GoodsCode"), qs("GoodsName"), qs("Quantity"), qs("UnitQuantity"), qs("Unit")});
    db::DataSet& lines = *dtsDetail;
    lines.disableControls();
    common::DeleteAllRows(lines);
    // With all old rows gone, the serial counter starts again for the new lines.
    LastSerialNo = 0;
    for (source.first(); !source.eof(); source.next()) {
        lines.append();
        for (const char* name : {"GoodsNo", "GoodsCode", "GoodsName", "Model", "BaseUnit"})
            lines.fieldByName(qs(name)).setAsString(source.fieldByName(qs(name)).asString());
        const double unqualified = source.fieldByName(qs("UnQualifiedQty")).asFloat();
        // LoseQty is what earlier losses took already: 10 unqualified with 4 written off leaves 6.
        lines.fieldByName(qs("Quantity")).setAsFloat(unqualified - source.fieldByName(qs("LoseQty")).asFloat());
        lines.fieldByName(qs("CKPrice")).setAsFloat(source.fieldByName(qs("CostPrice")).asFloat());
        lines.fieldByName(qs("UnitQuantity")).setAsFloat(unqualified);
        lines.fieldByName(qs("UnitRate")).setValue(source.fieldByName(qs("UnitRate")).value());
        // Order number and serial number together tie the loss line to the inspection line it came
        // from.
        lines.fieldByName(qs("OrderBill")).setAsString(source.fieldByName(qs("OrderNo")).asString());
        lines.fieldByName(qs("SerialNoBill")).setValue(source.fieldByName(qs("SerialNo")).value());
        lines.post();
    }
    // Padding comes after the last real line, so the added rows follow the goods, and the cursor
    // then returns to the first line.
    common::PadRows(lines, 20);
    lines.first();
    lines.enableControls();
}

void TfrmCKLose::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    checkRules({{[this] { return masterText(qs("StoreNo")).isEmpty(); }, QStringLiteral("仓库不能为空!"),
                 findChild<QWidget*>(qs("dbHeaderStoreName"))}},
               errorText);
    // Lot numbers are looked at only when the store and the general rules have passed, so a later
    // check does not replace an earlier message.
    if (errorText.isEmpty() && !refuseByRules(master, lines, errorText))
        checkLotNumbers(lines, errorText);
}

void TfrmCKLose::SaveDocument(int flag, QString& errorText)
{
    errorText.clear();
    // A loss without a store is not saved, and says so.
    if (masterText(qs("StoreName")).isEmpty()) {
        errorText = QStringLiteral("请选择报损仓库");
        common::ShowInfo(errorText);
        return;
    }
    // Reached only with a store name present; a refusal above returns with errorText filled, which
    // tells the caller that nothing was saved.
    TfrmStockBill::SaveDocument(flag, errorText);
}

void registerLoss()
{
    // The plain finder needs only its setup, and its name matches the one lossSetup gives the
    // document. The inspection picker is registered with a factory because its InitForm override
    // has to run.
    framework::registerFinder(LossFinder);
    framework::registerFinder(qs(ZJFinder.name), [](QWidget* owner) -> std::unique_ptr<framework::TfrmRootSelectOrder> {
        return std::make_unique<TfrmSelectZJOrder>(owner);
    });
}

} // namespace stocktake
