/*
 * Builds the windows for material issue, material return and production stock-in on one shared
 * class that a setup steers. Each setup joins a document description to a schedule of quantity
 * caps and audit steps. A change of the source field runs PickSource, which finds an order and
 * replaces the lines with its open rows; later edits of a quantity pass through RecalcLineAmounts,
 * which cuts it to what the order has left. Field handlers react to the same fields that the
 * filling code writes, so that code detaches them first and sets the amounts itself.
 * registerMaterialDocuments supplies the forms and most of the finders that the setups refer to by
 * name.
 */
#include "production/materials/MaterialDocument.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/Rights.h"
#include "common/SqlTemplates.h"
#include "forms/registry/FormRegistry.h"
#include "framework/finders/FinderRegistry.h"
#include "framework/finders/RootSelectMutilOrder.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/DataChoiceControls.h"
#include "platform/ui/DataControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace materials {

namespace {

using posting::Issue;
using posting::Receipt;
using Kind = MaterialStep::Kind;

const QString Quantity = QStringLiteral("Quantity");
const QString GoodsCode = QStringLiteral("GoodsCode");
const QString GoodsName = QStringLiteral("GoodsName");
const QString CPrice = QStringLiteral("CPrice");
const QString CKPrice = QStringLiteral("CKPrice");
// These two texts are data as well as captions: the stock-in type combo uses them as key and
// label, and PickSource compares the stored value with the order's OrderType. Rewording one here
// would stop orders saved under the old text from being found.
const QString Ordinary = QStringLiteral("普通订单");
const QString Rework = QStringLiteral("生产返工");

double firstNumber(db::Connection& connection, const QString& sql, db::Parameters& params)
{
    double value = 0;
    db::forEachRow(connection, sql, [&](const db::Row& row) { value = row.toDouble(0); }, &params);
    return value;
}

// The issue and the return: the same header, lines and validation.
framework::DocumentSetup materialDocument(const QString& formName, const QString& caption, const QString& title,
                                         const QString& table, const QString& employeeCaption)
{
    framework::DocumentSetup document = framework::documentOfTable(formName, caption, title, table);
    document.sumFields = {GoodsCode, Quantity, QStringLiteral("CKAmount"), QStringLiteral("CAmount")};
    document.totalFields = {{QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}};
    document.copyColumns = {.masterNegated = {QStringLiteral("CKAmount")},
                            .masterProgress = {},
                            .lineNegated = {Quantity, QStringLiteral("CKAmount")},
                            .lineProgress = {}};
    // The first input edits SCOrderNo, the field both callers name as their sourceField, so the
    // window's constructor finds it by that name.
    document.addHeaderInput(QStringLiteral("生产单号"), QStringLiteral("SCOrderNo"), QStringLiteral("ProductionOrder"))
        .addHeaderInput(QStringLiteral("仓  库"), QStringLiteral("StoreName"), QStringLiteral("Store"))
        .addHeaderInput(QStringLiteral("部门车间"), QStringLiteral("DepartmentName"), QStringLiteral("Department"))
        .addHeaderInput(employeeCaption, QStringLiteral("EmployeeName"), QStringLiteral("Employee"))
        .addHeaderInput(QStringLiteral("备  注"), QStringLiteral("Memo"));
    // The store and department rules test the number field but send the focus to the name field,
    // because the name is what has an input in the header.
    document.validation = {
        framework::ValidationRule::orderDate(),
        {.field = QStringLiteral("StoreNo"), .message = QStringLiteral("仓库不能为空！ "), .focus = QStringLiteral("StoreName")},
        {.field = QStringLiteral("DepartmentNo"), .message = QStringLiteral("部门车间不能为空！ "),
         .focus = QStringLiteral("DepartmentName")},
        framework::ValidationRule::lines(QStringLiteral("GoodsNo"), framework::ValidationRule::Blank::After),
    };
    return document;
}

// Finishes a setup from its two halves. The schedule takes its form and table names from the
// document, so they are stated once; this has to happen before the postings are built from it and
// before the document is moved away. Goods cost is the price source set here, and a caller that
// wants another one changes it on the result.
MaterialDocumentSetup withSchedule(framework::DocumentSetup document, MaterialSchedule schedule, const QString& finder,
                                   const QString& sourceField)
{
    schedule.moduleNo = document.formName;
    schedule.mainTable = document.mainTable;
    schedule.detailTable = document.detailTable;
    document.finder = finder;
    document.postings = std::make_shared<MaterialPostings>(schedule);
    return {.bill = {.document = std::move(document),
                     .lineRules = {.costPriceSource = framework::CostPriceSource::GoodsCost}},
            .schedule = std::move(schedule),
            .sourceField = sourceField};
}

} // namespace

// ---- The three setups -------------------------------------------------------------------

MaterialDocumentSetup takeMaterialSetup()
{
    // Material goes out: the manufacture order's progress and the material
    // row's TakeQty rise; the reservations go, in the order's store for a
    // line of its material rows.
    MaterialDocumentSetup setup = withSchedule(
        materialDocument(QStringLiteral("frmSCTakeMaterial"), QStringLiteral("生产领料单"), QStringLiteral("生 产 领  料  单"),
                         QStringLiteral("SCTakeMaterial"), QStringLiteral("领料人")),
        {.cap = {.table = QStringLiteral("SCOrderMaterial"),
                 .byAutoOrderNo = true,
                 .done = QStringLiteral("TakeQty"),
                 .allowedOver = &common::AllowOverIssue,
                 .message = QStringLiteral("不允许超额领用，最大可领用数为[")},
         .returnedBy = {.mainTable = QStringLiteral("SCReturnMaterial"), .caption = QStringLiteral("退料单")},
         .audit = {{.kind = Kind::Manufacture, .inOutFlag = Issue},
                   {.kind = Kind::Stock},
                   {.kind = Kind::MaterialTaken, .inOutFlag = Issue}}},
        QStringLiteral("frmSelectSCTakeMaterial"), QStringLiteral("SCOrderNo"));
    // PickSource looks this name up; registerMaterialDocuments registers the picker under the same
    // text, so the two must change together.
    setup.linePicker = QStringLiteral("frmSelectSCOrderMaterial");
    return setup;
}

// The return works on the same table and TakeQty column as the issue, with Receipt in place of
// Issue in its audit steps. The auditSign of -1 also switches off the check while typing:
// QuantityCap gives no limit for it.
MaterialDocumentSetup returnMaterialSetup()
{
    MaterialDocumentSetup setup = withSchedule(
        materialDocument(QStringLiteral("frmReturnMaterial"), QStringLiteral("生产退料"), QStringLiteral("退  料 单"),
                         QStringLiteral("SCReturnMaterial"), QStringLiteral("退料人")),
        {.cap = {.table = QStringLiteral("SCOrderMaterial"),
                 .byAutoOrderNo = true,
                 .done = QStringLiteral("TakeQty"),
                 .allowedOver = &common::AllowOverIssue,
                 .message = QStringLiteral("不允许超额领用，最大可领用数为["),
                 .auditSign = -1,
                 .floorMessage = QStringLiteral("不允许超额退料，最大可退料数为[")},
         .audit = {{.kind = Kind::Manufacture, .inOutFlag = Receipt},
                   {.kind = Kind::Stock},
                   {.kind = Kind::MaterialTaken, .inOutFlag = Receipt}}},
        QStringLiteral("frmSelectReturnMaterial"), QStringLiteral("SCOrderNo"));
    setup.linePicker = QStringLiteral("frmSelectSCOrderReTure");
    // This flag turns the shared code round: PickSource asks for finished orders, the lines are
    // filled from what was taken instead of what is still to take, and btBB becomes visible.
    setup.returning = true;
    return setup;
}

// The stock-in sets no linePicker, since its class has its own PickSource that goes through an
// order finder. Its cap compares with InStoreQty on the order's detail rows.
MaterialDocumentSetup inStoreSetup()
{
    framework::DocumentSetup document = framework::documentOfTable(
        QStringLiteral("frmSCInStoreOrder"), QStringLiteral("生产入库单"), QStringLiteral("生 产 入 库 单"),
        QStringLiteral("SCInStoreOrder"));
    document.sumFields = {GoodsCode, Quantity, QStringLiteral("CKAmount")};
    // Besides CKAmount this header carries a total Quantity, so that column appears both here and
    // among the negated master columns below.
    document.totalFields = {{QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}, {Quantity, Quantity}};
    document.copyColumns = {.masterNegated = {QStringLiteral("CKAmount"), Quantity},
                            .masterProgress = {},
                            .lineNegated = {Quantity, QStringLiteral("CKAmount")},
                            .lineProgress = {}};
    document.addHeaderInput(QStringLiteral("选择单号"), QStringLiteral("InOrderNo"), QStringLiteral("ProductionOrder"))
        .addHeaderInput(QStringLiteral("仓    库"), QStringLiteral("StoreName"), QStringLiteral("Store"))
        .addHeaderInput(QStringLiteral("部门车间"), QStringLiteral("DepartmentName"), QStringLiteral("Department"))
        .addHeaderInput(QStringLiteral("经手人"), QStringLiteral("EmployeeName"), QStringLiteral("Employee"))
        .addHeaderInput(QStringLiteral("备     注"), QStringLiteral("Memo"));
    document.validation = {
        framework::ValidationRule::orderDate(),
        {.field = QStringLiteral("StoreNo"), .message = QStringLiteral("仓库不能为空！ "), .focus = QStringLiteral("StoreName")},
        {.field = QStringLiteral("DepartmentNo"), .message = QStringLiteral("部门不能为空！ "),
         .focus = QStringLiteral("DepartmentName")},
        framework::ValidationRule::lines(QStringLiteral("GoodsNo"), framework::ValidationRule::Blank::After),
    };
    // A null IsSelfWork counts as 0, so goods without the flag are left out.
    document.goodsFilter = QStringLiteral(" IsNull(IsSelfWork,0)=1 ");
    document.keyField = QStringLiteral("OrderNo");
    MaterialDocumentSetup setup = withSchedule(
        std::move(document),
        {.cap = {.table = QStringLiteral("SCOrderDetail"),
                 .done = QStringLiteral("InStoreQty"),
                 .allowedOver = &common::AllowOverOrderReceipt,
                 .message = QStringLiteral("不允许超生产订单入库，最大可入库数为[")},
         .audit = {{.kind = Kind::Stock},
                   {.kind = Kind::OrderReceived}}},
        QStringLiteral("frmSelectSCInstore"), QStringLiteral("InOrderNo"));
    // This replaces the goods cost set by withSchedule. The lines get their CKPrice from the
    // order's row when PickSource fills them.
    setup.bill.lineRules.costPriceSource = framework::CostPriceSource::None;
    return setup;
}

// ---- Receipt basis --------------------------------------------------------------------------

ReceiptBasis receiptBasis(bool byReported, bool byInspected, bool afterHandIn)
{
    // The basis is one rule, how much of an order row may still be received, in the forms its
    // users need: three SQL fragments here and the arithmetic in openQuantity. They have to agree,
    // or a row could be offered with a quantity that does not match the filter. If both byReported
    // and byInspected are set, the reported quantity wins.
    ReceiptBasis basis;
    if (byReported) {
        basis.by = ReceiptBasis::By::Reported;
        // The same condition is written once per query it is added to. The finder's line query and
        // the fill query know the detail table as a, while orderLineFilter goes into a subselect
        // on SCOrderDetail that has no alias.
        basis.finderLineFilter = QStringLiteral("  And (isnull(a.HGQty,0)-IsNull(a.InStoreQty,0))>0 ");
        basis.orderLineFilter = QStringLiteral("  And (isnull(HGQty,0)-IsNull(InStoreQty,0))>0 ");
        // Abs lets rows with negative quantities through: HGQty -5 with InStoreQty -2 gives 5 - 2
        // = 3, which is above 0. A null HGQty makes the whole expression null, so such a row is
        // not filled.
        basis.fillFilter = QStringLiteral("  And (Abs(a.HGQty)-Abs(IsNull(a.InStoreQty,0)))>0 ");
    } else if (byInspected) {
        // A row marked 免检 needs no inspected quantity and is measured by its ordered Quantity;
        // other rows count ZJHGQty, with null as 0.
        basis.by = ReceiptBasis::By::Inspected;
        basis.finderLineFilter = QStringLiteral(
            "  And(Case when a.SCQtyCheck='免检' then a.Quantity-isnull(InStoreQty,0) else isnull(ZJHGQty,0)-isnull(InStoreQty,0)end) >0 ");
        basis.orderLineFilter = QStringLiteral(
            "  and (Case when SCQtyCheck='免检' then Quantity-isnull(InStoreQty,0) else isnull(ZJHGQty,0)-isnull(InStoreQty,0)end) >0 ");
        basis.fillFilter = QStringLiteral(
            "  And   (Case when a.SCQtyCheck='免检' then a.Quantity-isnull(InStoreQty,0) else isnull(ZJHGQty,0)-isnull(InStoreQty,0)end) >0 ");
    } else {
        // By ordered quantity, the finder and order filters stay empty, so fully received orders
        // are not filtered out there; the fill filter is what drops their finished rows.
        basis.fillFilter = QStringLiteral("  And (Abs(Quantity)-Abs(IsNull(a.InStoreQty,0)))>0 ");
    }
    // The hand-in condition joins whichever basis was chosen. Every fragment starts with its own
    // And, so it makes no difference to the result that two are prepended and one is appended.
    if (afterHandIn) {
        basis.finderLineFilter.prepend(QStringLiteral(" and  IsNull(HasMoveFinish,0)=1 "));
        basis.orderLineFilter.prepend(QStringLiteral(" and  IsNull(HasMoveFinish,0)=1 "));
        basis.fillFilter += QStringLiteral(" And  IsNull(HasMoveFinish,0)=1 ");
    }
    return basis;
}

// Gives the quantity to put on a new line, matching the filters of receiptBasis. With quantity 10,
// inStoreQty 3, reported 8 and inspected 6, the result is 5 by reported, 3 by inspected, 7 by
// inspected when check is 免检, and 7 by quantity. The result is not held at 0, so it turns negative
// when more was received than the basis allows.
double ReceiptBasis::openQuantity(double quantity, double inStoreQty, double reported, double inspected,
                                  const QString& check) const
{
    switch (by) {
    case By::Reported:
        return reported - inStoreQty;
    case By::Inspected:
        return (check.trimmed() == QStringLiteral("免检") ? quantity : inspected) - inStoreQty;
    case By::Quantity:
        break;
    }
    return quantity - inStoreQty;
}

// ---- The family's window --------------------------------------------------------------------

TfrmMaterialDocument::TfrmMaterialDocument(MaterialDocumentSetup setup)
    : TfrmRootOrderBill(setup.bill), setup_(std::move(setup))
{
    // The source button comes from one of two places. With no sourceButton text it is the button
    // already in the header, found by its object name; otherwise a new one is made and placed
    // beside the input.
    ui::DBEdit* input = headerInput(setup_.sourceField);
    if (setup_.sourceButton.isEmpty()) {
        suiButton1 = findChild<QPushButton*>(QStringLiteral("btHeader") + setup_.sourceField);
    } else if (input) {
        suiButton1 = new QPushButton(setup_.sourceButton, input->parentWidget());
        suiButton1->setFixedWidth(36);
        if (auto* grid = qobject_cast<QGridLayout*>(input->parentWidget()->layout())) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            // The position has to be read while the input is still in the grid, because afterwards
            // indexOf would no longer find it. The input then leaves the grid and shares its old
            // cell with the button through the box.
            grid->getItemPosition(grid->indexOf(input), &row, &column, &rowSpan, &columnSpan);
            auto* box = new QHBoxLayout;
            box->setSpacing(0);
            grid->removeWidget(input);
            box->addWidget(input, 1);
            box->addWidget(suiButton1);
            grid->addLayout(box, row, column);
        }
    }
    // Either branch may leave no button, so this is checked. The rename also means that a button
    // from the header can no longer be found under its btHeader name.
    if (suiButton1) {
        suiButton1->setObjectName(QStringLiteral("suiButton1"));
        connect(suiButton1, &QPushButton::clicked, this, [this] { suiButton1Click(); });
    }
    // A change of this field runs PickSource, which can open a dialog. Writing the value once the
    // typing is finished keeps a half-typed number from starting the search.
    if (input)
        input->setWritesWhenFinished(true);
    // A document without a red reversal offers none: neither the menu item
    // nor its keys.
    bRed->setVisible(setup_.redReversal);
}

// The save button's state stands for the edit mode, so whatever enables or disables bSave also
// decides whether the source buttons respond.
bool TfrmMaterialDocument::editing() const
{
    return bSave->isEnabled();
}

// The text is cleared first so that a message from an earlier attempt cannot remain. The general
// rules come before the lot numbers, and the first refusal ends the check. Lots are looked at just
// for setups that require lines.
void TfrmMaterialDocument::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    errorText.clear();
    if (refuseByRules(master, lines, errorText))
        return;
    if (!setup_.requiresLines)
        return;
    if (const common::LotCheck lots = common::CheckLotNumbers(lines, QStringLiteral("LotNo"), GoodsName); !lots.ok)
        refuseInput(errorText, lots.message);
}

// A closed or empty header gives an empty string, so callers treat "no document" and "field left
// blank" alike.
QString TfrmMaterialDocument::masterText(const QString& field) const
{
    return dtsMain->isOpen() && !dtsMain->isEmpty() ? dtsMain->text(field) : QString();
}

// No value means no limit, which RecalcLineAmounts takes as leave to keep the typed quantity. The
// line is identified both by AutoOrderNo and by order number with serial number, and the cap is
// passed along with them. The type needs its namespace here because the method has the same name.
std::optional<double> TfrmMaterialDocument::QuantityCap(db::DataSet& line)
{
    // A line typed on a return gives material back: what the row may still
    // issue does not bound it.
    const materials::QuantityCap& cap = setup_.schedule.cap;
    if (!cap.applies() || cap.auditSign < 0)
        return std::nullopt;
    return remainingOnOrder(connection(), cap, line.text(QStringLiteral("AutoOrderNo")),
                            line.text(QStringLiteral("RelatedOrderNo")), int(line.number(QStringLiteral("OrderSerialNo"))));
}

// Runs after an edit of a line's price or quantity: the base class recalculates first, then
// CAmount, then the cap is applied. For example, with 8 left on the order and CPrice 2.5, typing
// 12 first gives CAmount 30; the message then appears, Quantity becomes 8 and CAmount 20.
void TfrmMaterialDocument::RecalcLineAmounts(db::Field field)
{
    TfrmRootOrderBill::RecalcLineAmounts(field);
    db::DataSet& line = *dtsDetail;
    // Not each document has these two columns, so without both of them this does nothing. It reads
    // the line at the moment of the call, which is why it can be used again after the quantity has
    // been cut.
    const auto recalcCAmount = [&] {
        if (db::Field amount = line.findField(QStringLiteral("CAmount")); amount.isValid() && line.findField(CPrice).isValid()) {
            ui::beginEditing(line);
            amount.setAsFloat(stored(line.number(Quantity) * line.number(CPrice), 2));
        }
    };
    const QString name = field.name();
    if (name.compare(CPrice, Qt::CaseInsensitive) == 0 || name.compare(Quantity, Qt::CaseInsensitive) == 0)
        recalcCAmount();
    if (name.compare(Quantity, Qt::CaseInsensitive) != 0)
        return;
    // Only a change of Quantity gets this far; a new price cannot exceed the cap. A quantity equal
    // to the maximum is accepted.
    const std::optional<double> maximum = QuantityCap(line);
    if (!maximum || line.number(Quantity) <= *maximum)
        return;
    // Writing the reduced Quantity below would call this method again. The handler stays detached
    // until the method returns.
    framework::FieldHandlers::Detached quiet(*lineHandlers, {Quantity});
    // Posting ends the edit state, so editing has to be opened again before the reduced quantity
    // can be written.
    line.post();
    ui::beginEditing(line);
    common::ShowInfo(setup_.schedule.cap.text(*maximum));
    line.fieldByName(Quantity).setAsFloat(*maximum);
    // The amounts follow the quantity cut down (a quantity of 0 is left to
    // the lines that keep it).
    if (*maximum != 0 || setup_.bill.keepsZeroQuantities)
        TfrmRootOrderBill::RecalcLineAmounts(field);
    // CKAmount is set directly from the maximum, which also covers the case where the base
    // recalculation was skipped: a maximum of 0 gives an amount of 0. Its own handler is detached
    // so that this write does not set off another calculation.
    if (db::Field amount = line.findField(QStringLiteral("CKAmount")); amount.isValid()) {
        framework::FieldHandlers::Detached quietAmount(*lineHandlers, {QStringLiteral("CKAmount")});
        amount.setAsFloat(stored(*maximum * line.number(CKPrice), 2));
    }
    recalcCAmount();
}

void TfrmMaterialDocument::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    // This binding is what makes a typed number, or the null written by the source button, start
    // the search for an order.
    masterHandlers->bind(setup_.sourceField, QStringLiteral("PickSource"), [this](db::Field f) { PickSource(f); });
}

void TfrmMaterialDocument::dtsDetailAfterOpen()
{
    TfrmRootOrderBill::dtsDetailAfterOpen();
    if (setup_.costByRight)
        common::ApplyCostVisibility(connection(), *dtsDetail, CKPrice, QStringLiteral("CKAmount"), QString());
    // CPrice needs a handler of its own where it feeds CAmount; RecalcLineAmounts tells from the
    // field's name which amounts to renew.
    if (setup_.costByRight || dtsDetail->findField(QStringLiteral("CAmount")).isValid())
        lineHandlers->bind(CPrice, QStringLiteral("RecalcLineAmounts"), [this](db::Field f) { RecalcLineAmounts(f); });
}

// The constructor already hides the button; the test is repeated here so that a call arriving by
// another way does nothing either.
void TfrmMaterialDocument::bRedExecute()
{
    if (setup_.redReversal)
        TfrmRootOrderBill::bRedExecute();
}

// The button opens no dialog itself. It writes null to the source field, and the handler bound in
// dtsMainAfterOpen then calls PickSource with an empty text. It does nothing while the input is
// read-only, the document is not being edited or there is no header row.
void TfrmMaterialDocument::suiButton1Click()
{
    if (headerInput(setup_.sourceField)->isReadOnly() || !editing() || !dtsMain->isOpen() || dtsMain->isEmpty())
        return;
    ui::beginEditing(*dtsMain);
    dtsMain->fieldByName(setup_.sourceField).setValue(db::Value());
}

// Swaps all lines for those that fill appends, then pads the grid to padTo rows. The old lines are
// deleted before fill runs, so a fill that finds or picks nothing leaves just the padding.
void TfrmMaterialDocument::replaceLines(const std::function<void()>& fill, int padTo)
{
    db::DataSet& lines = *dtsDetail;
    {
        // fill calls setSource, and with this handler attached that write would start PickSource
        // again from inside itself. The line handlers are off as well, so the filled values are
        // neither recalculated nor cut; fill must therefore set the amounts.
        framework::FieldHandlers::Detached quietMaster(*masterHandlers, {setup_.sourceField});
        framework::FieldHandlers::Detached quiet(*lineHandlers, {GoodsCode, GoodsName, Quantity, CKPrice, CPrice});
        // A row still being edited is posted first, so that the deletion starts from a dataset in
        // browse state.
        if (lines.state() != db::DataSetState::Browse)
            lines.post();
        common::DeleteAllRows(lines);
        // With every row gone, the line numbering starts afresh.
        LastSerialNo = 0;
        fill();
        common::PadRows(lines, padTo);
    }
    lines.first();
}

// The row is posted as soon as fill returns, so fill has to set everything the line needs. Both
// callers run it with the quantity and goods handlers detached.
void TfrmMaterialDocument::appendLine(const std::function<void(db::DataSet&)>& fill)
{
    dtsDetail->append();
    fill(*dtsDetail);
    dtsDetail->post();
}

// An empty number is stored as null, not as an empty text. Call this inside replaceLines:
// elsewhere the source handler is attached and the write would run PickSource.
void TfrmMaterialDocument::setSource(const QString& number)
{
    ui::beginEditing(*dtsMain);
    dtsMain->fieldByName(setup_.sourceField).setValue(number.isEmpty() ? db::Value() : db::Value(number));
}

// The issue's and return's search: the text in the source field narrows the picker's list, and the
// rows ticked there become the new lines.
void TfrmMaterialDocument::PickSource(db::Field field)
{
    if (setup_.linePicker.isEmpty())
        return;
    std::unique_ptr<framework::TfrmRootSelectMutilOrder> picker = framework::createLinePicker(setup_.linePicker, this);
    // Without a picker there is nothing to choose from, so the source field and the lines are
    // emptied instead of keeping a number that matches no lines.
    if (!picker) {
        FillFromOrderMaterials({}, {});
        return;
    }
    // The typed number is a literal part of the pattern, quoted.
    picker->WorkOn(connection());
    // The line condition is emptied, so the restriction on what is listed rests on MainCondition:
    // checked orders that are not stopped. IsFinish then divides them, with null as 0: a return
    // lists those where it is not 0, an issue those where it is not 1.
    picker->DetailCondition.clear();
    picker->MainCondition = QStringLiteral(" CheckFlag=1 And IsNull(a.StopFlag,0)=0  And  (a.OrderNo like ")
                            + db::quoted(db::likeContains(field.asString().trimmed())) + QStringLiteral(")  ")
                            + (setup_.returning ? QStringLiteral(" And IsNull(IsFinish,0)<>0  ")
                                                : QStringLiteral(" And IsNull(IsFinish,0)<>1  "));
    // The dialog's result is not read. An empty order number or an empty list of rows stands for
    // "nothing chosen", and FillFromOrderMaterials then clears the source and the lines.
    picker->ShowModal();
    FillFromOrderMaterials(picker->SelectedOrderNo, picker->PickedLines());
}

void TfrmMaterialDocument::FillFromOrderMaterials(const QString& orderNo, const std::vector<QVariantMap>& picked)
{
    replaceLines(
        [&] {
            if (orderNo.isEmpty() || picked.empty()) {
                setSource({});
                return;
            }
            setSource(orderNo);
            // A return offers what has been taken, an issue what has not been taken yet.
            const QString quantityColumn = setup_.returning ? QStringLiteral("TakeQty") : QStringLiteral("NotTakeQty");
            for (const QVariantMap& row : picked) {
                appendLine([&](db::DataSet& line) {
                    const double quantity = row.value(quantityColumn).toDouble();
                    const double price = row.value(QStringLiteral("CostPrice")).toDouble();
                    line.setIfPresent(QStringLiteral("GoodsNo"), row.value(QStringLiteral("GoodsNo")).toString());
                    // AutoOrderNo, with RelatedOrderNo and OrderSerialNo below, ties the line to
                    // its order row. QuantityCap reads these three when the quantity is edited
                    // later, so a line without them could not be matched to its row.
                    line.setIfPresent(QStringLiteral("AutoOrderNo"), row.value(QStringLiteral("AutoOrderNo")).toString());
                    line.setIfPresent(GoodsCode, row.value(GoodsCode).toString());
                    line.setIfPresent(GoodsName, row.value(GoodsName).toString());
                    line.setIfPresent(Quantity, quantity);
                    line.setIfPresent(QStringLiteral("Model"), row.value(QStringLiteral("Model")).toString());
                    line.setIfPresent(QStringLiteral("BaseUnit"), row.value(QStringLiteral("BaseUnit")).toString());
                    line.setIfPresent(CKPrice, price);
                    // Both prices start from the same CostPrice, so the two amounts start equal:
                    // 12 at 2.5 gives 30 in CKAmount and in CAmount. They part once the user
                    // changes CPrice.
                    line.setIfPresent(CPrice, price);
                    line.setIfPresent(QStringLiteral("RelatedOrderNo"), row.value(QStringLiteral("OrderNo")).toString());
                    line.setIfPresent(QStringLiteral("OrderSerialNo"), row.value(QStringLiteral("SerialNo")).toInt());
                    line.setIfPresent(QStringLiteral("CKAmount"), stored(quantity * price, 2));
                    line.setIfPresent(QStringLiteral("CAmount"), stored(quantity * price, 2));
                });
            }
        },
        20);
}

// ---- Issue and return ---------------------------------------------------------------------

TfrmSCTakeMaterial::TfrmSCTakeMaterial() : TfrmSCTakeMaterial(takeMaterialSetup()) {}

// Takes the setup as a parameter so that the return window can reuse this class with its own
// setup.
TfrmSCTakeMaterial::TfrmSCTakeMaterial(MaterialDocumentSetup setup) : TfrmMaterialDocument(std::move(setup))
{
    btBB->setText(QStringLiteral("选生产单"));
    // The issue keeps the button hidden; the return shows it.
    btBB->setVisible(materialSetup().returning);
    connect(btBB, &QPushButton::clicked, this, [this] { btBBClick(); });
}

QPushButton* TfrmSCTakeMaterial::btBBButton() const
{
    return btBB;
}

// Adds the rows of a manufacture order to the document. Unlike PickSource it keeps the lines
// already there, so several orders can be gathered in one document, all chosen under the header's
// department.
void TfrmSCTakeMaterial::btBBClick()
{
    if (!editing()) {
        common::ShowInfo(QStringLiteral("单据不在编辑状态，不能选生产单！"));
        return;
    }
    const QString department = masterText(QStringLiteral("DepartmentNo"));
    if (department.isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择部门车间！"));
        return;
    }
    const QString number = framework::SelectOrder(
        connection(), QStringLiteral("frmSelectSCManu"),
        QStringLiteral(" IsNull(InAllFlag,0)=0  And CheckFlag=1 And a.DepartmentNo=") + db::quoted(department)
            + QStringLiteral(" "),
        this);
    if (number.isEmpty())
        return;
    // An order may be added once: its number is compared with RelatedOrderNo on every line. If the
    // lines lack that column, the index is negative and the loop does not run.
    const int related = dtsDetail->fieldIndex(QStringLiteral("RelatedOrderNo"));
    for (int row = 0; related >= 0 && row < dtsDetail->rowCount(); ++row)
        if (dtsDetail->value(row, related).toString().trimmed() == number) {
            common::ShowInfo(QStringLiteral("该单已选过！"));
            return;
        }
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), number);
    std::vector<QVariantMap> rows;
    // The query's quantity depends on the direction. For an order row of 5 with 3 taken, an issue
    // proposes 5 - 3 = 2 and a return proposes the 3; a null TakeQuantity counts as 0.
    db::forEachRow(
        connection(),
        QStringLiteral("Select OrderNo,SerialNo,a.GoodsNo,%1 As Quantity,b.BarCode,b.GoodsCode,b.GoodsName,b.Model,"
                       "b.BaseUnit,IsNull(b.CostPrice,0) As CostPrice From SCManuOrderDetail a Left Join JBGoods b "
                       "On a.GoodsNo=b.GoodsNo Where OrderNo=:OrderNo Order By SerialNo")
            .arg(materialSetup().returning ? QStringLiteral("ISNull(TakeQuantity,0)")
                             : QStringLiteral("(Quantity-ISNull(TakeQuantity,0))")),
        [&](const db::Row& row) {
            // The names are matched to the columns by position, so this list, the Select above and
            // the loop's bound of 10 have to be changed together.
            static const char* const names[] = {"OrderNo", "SerialNo", "GoodsNo", "Quantity", "BarCode",
                                                "GoodsCode", "GoodsName", "Model", "BaseUnit", "CostPrice"};
            QVariantMap map;
            for (int i = 0; i < 10; ++i)
                map.insert(QString::fromLatin1(names[i]), row.value(i).toVariant());
            rows.push_back(std::move(map));
        },
        &params);
    // An order without rows leaves the present lines untouched.
    if (!rows.empty())
        FillFromManuOrder(rows);
}

// Appends to the existing lines, where replaceLines would delete them. The source field of the
// header is not changed.
void TfrmSCTakeMaterial::FillFromManuOrder(const std::vector<QVariantMap>& rows)
{
    db::DataSet& lines = *dtsDetail;
    {
        framework::FieldHandlers::Detached quiet(*lineHandlers, {GoodsCode, GoodsName, Quantity});
        if (lines.state() != db::DataSetState::Browse)
            lines.post();
        common::DeleteEmptyRows(lines, QStringLiteral("GoodsNo"));
        LastSerialNo = int(common::MaxIntInColumn(lines, QStringLiteral("SerialNo")));
        for (const QVariantMap& row : rows)
            appendLine([&](db::DataSet& line) {
                for (const char* name : {"GoodsNo", "GoodsCode", "GoodsName", "BarCode", "Model", "BaseUnit"})
                    line.setIfPresent(QString::fromLatin1(name), row.value(QString::fromLatin1(name)).toString());
                const double price = row.value(QStringLiteral("CostPrice")).toDouble();
                const double quantity = row.value(Quantity).toDouble();
                line.setIfPresent(CKPrice, price);
                line.setIfPresent(Quantity, quantity);
                // btBBClick's check for an order already chosen relies on this number being on the
                // line.
                line.setIfPresent(QStringLiteral("RelatedOrderNo"), row.value(QStringLiteral("OrderNo")).toString());
                line.setIfPresent(QStringLiteral("OrderSerialNo"), row.value(QStringLiteral("SerialNo")).toInt());
                // The Quantity handler is detached here, so the amount is worked out along with
                // the line.
                line.setIfPresent(QStringLiteral("CKAmount"), stored(quantity * price, 2));
            });
        common::PadRows(lines, 30);
    }
    lines.first();
}

// The return has no code of its own: its differences come from the setup, above all from the
// returning flag.
TfrmReturnMaterial::TfrmReturnMaterial() : TfrmSCTakeMaterial(returnMaterialSetup()) {}

// ---- Production stock-in --------------------------------------------------------------------

TfrmSCInStoreOrder::TfrmSCInStoreOrder() : TfrmMaterialDocument(inStoreSetup())
{
    auto* header = qobject_cast<QGridLayout*>(pnlMain->layout());
    suiDBOrderType = new ui::DBLookupCombo(pnlMain);
    suiDBOrderType->setObjectName(QStringLiteral("suiDBOrderType"));
    suiDBOrderType->setRows({{Ordinary, Ordinary}, {Rework, Rework}});
    suiDBOrderType->setDataField(dtsMain, QStringLiteral("InStoreType"));
    // The row number is taken before anything is added, because adding the label makes the grid
    // one row longer and the combo would otherwise land below it.
    const int row = header->rowCount();
    header->addWidget(new QLabel(QStringLiteral("入库类型"), pnlMain), row, 0, Qt::AlignRight);
    header->addWidget(suiDBOrderType, row, 1);
}

void TfrmSCInStoreOrder::dtsMainAfterInsert()
{
    TfrmMaterialDocument::dtsMainAfterInsert();
    // A new document needs a type from the start, since PickSource searches for orders of exactly
    // this type.
    dtsMain->fieldByName(QStringLiteral("InStoreType")).setAsString(Ordinary);
}

void TfrmSCInStoreOrder::SetEditMode(int mode)
{
    TfrmMaterialDocument::SetEditMode(mode);
    // The combo is created by this class and not through addHeaderInput, so its state is set here:
    // open for a new or edited document, read-only in any other mode.
    suiDBOrderType->setReadOnly(mode != framework::NewMode && mode != framework::EditingMode);
}

void TfrmSCInStoreOrder::PrintMenuClick(QAction* sender)
{
    // Calls TfrmRootMDI directly, passing over any print handling in the classes between.
    forms::TfrmRootMDI::PrintMenuClick(sender);
}

// The stock-in's search. A typed number that names an open order of the current type is taken at
// once; in other cases the finder opens. The chosen order's rows with something left to receive
// then become the lines.
void TfrmSCInStoreOrder::PickSource(db::Field field)
{
    // The text and the type are read before replaceLines starts, because the filling code
    // overwrites the source field.
    const QString typed = field.asString().trimmed();
    const QString type = masterText(QStringLiteral("InStoreType"));
    const ReceiptBasis basis =
        receiptBasis(common::ReceiptByReportedQty, common::ReceiptByInspectedQty, common::ReceiptAfterHandIn);
    replaceLines(
        [&] {
            db::Parameters params;
            params.set(QStringLiteral("OrderNo"), typed);
            params.set(QStringLiteral("OrderType"), type);
            // If the template is not stored, the text is empty, the direct lookup is skipped and
            // the finder is used.
            const QString orders = common::GetModuleSql(connection(), QStringLiteral("SQLSelectSCOrder")).value_or(QString());
            bool open = false;
            if (!typed.isEmpty() && !orders.isEmpty()) {
                // The orders' and lines' texts are an operator's stored templates: they read and write nothing.
                db::Connection::ReadingOnly reading(connection());
                db::forEachRow(
                    connection(),
                    orders + QStringLiteral("  Where a.OrderNo=:OrderNo And IsNull(CheckFlag,0)=1 And OrderType=:OrderType and"
                                            "  IsNull(IsFinish,0)=0 And IsNull(a.StopFlag,0)=0"),
                    [&](const db::Row&) { open = true; }, &params);
            }
            // The direct lookup does not test for open quantities, while the finder does. A typed
            // order with nothing left therefore gets past this point and is turned away below,
            // when no rows are found.
            const QString chosen =
                open ? typed
                     : framework::SelectOrder(
                           connection(), QStringLiteral("frmSelectSCOrder"),
                           QStringLiteral(" CheckFlag=1 And IsNull(a.StopFlag,0)=0  And  IsNull(IsFinish,0)=0  And OrderType=")
                               + db::quoted(type)
                               + QStringLiteral("  And a.OrderNo in(Select OrderNo from SCOrderDetail where OrderNo=a.OrderNo ")
                               + basis.orderLineFilter + QStringLiteral(")"),
                           this, QStringLiteral(" 1=1 ") + basis.finderLineFilter);
            const QString lineSql = common::GetModuleSql(connection(), QStringLiteral("SQLSCOrderDetail")).value_or(QString());
            // Cancelling the finder or having no line template ends here, with the source cleared;
            // replaceLines has already removed the old lines.
            if (chosen.isEmpty() || lineSql.isEmpty()) {
                setSource({});
                return;
            }
            // The parameter still holds the typed text, which may be empty or differ from the
            // order picked in the finder.
            params.set(QStringLiteral("OrderNo"), chosen);
            bool any = false;
            std::vector<QVariantMap> rows;
            // The query runs in its own function so that the read-only guard ends with it. The
            // writes to the header and lines below come after that.
            const auto found = [&] {
                db::Connection::ReadingOnly reading(connection());
                return db::query(connection(),
                                 lineSql + QStringLiteral(" Where a.OrderNo=:OrderNo ") + basis.fillFilter + QStringLiteral(" Order By a.SerialNo"),
                                 &params);
            }();
            // A failed query gives a null result, which skips the loop and is then handled like an
            // order without open rows.
            for (std::size_t row = 0; found && row < found->rows.size(); ++row) {
                any = true;
                QVariantMap map;
                // These columns have to be delivered under exactly these names by the stored line
                // template; the quantities among them feed openQuantity.
                for (const char* name : {"OrderNo", "SerialNo", "GoodsNo", "GoodsCode", "GoodsName", "Model", "BaseUnit",
                                         "CKPrice", "Quantity", "InStoreQty", "HGQty", "ZJHGQty", "SCQtyCheck"})
                    map.insert(QString::fromLatin1(name), found->value(row, QString::fromLatin1(name)).toVariant());
                rows.push_back(std::move(map));
            }
            if (!any) {
                setSource({});
                return;
            }
            setSource(chosen);
            for (const QVariantMap& row : rows) {
                const auto number = [&](const char* name) { return row.value(QString::fromLatin1(name)).toDouble(); };
                // Uses the same basis as the fill filter. With Quantity 100, InStoreQty 40 and
                // HGQty 70, the line gets 70 - 40 = 30 by reported quantity, but 100 - 40 = 60 by
                // ordered quantity.
                const double quantity =
                    basis.openQuantity(number("Quantity"), number("InStoreQty"), number("HGQty"), number("ZJHGQty"),
                                       row.value(QStringLiteral("SCQtyCheck")).toString());
                appendLine([&](db::DataSet& line) {
                    for (const char* name : {"GoodsNo", "GoodsCode", "GoodsName", "Model", "BaseUnit"})
                        line.setIfPresent(QString::fromLatin1(name), row.value(QString::fromLatin1(name)).toString());
                    line.setIfPresent(QStringLiteral("RelatedOrderNo"), row.value(QStringLiteral("OrderNo")).toString());
                    line.setIfPresent(QStringLiteral("OrderSerialNo"), row.value(QStringLiteral("SerialNo")).toInt());
                    line.setIfPresent(Quantity, quantity);
                    // The order's own figures are kept beside the proposed quantity, so the line
                    // shows what was ordered and what had already been received.
                    line.setIfPresent(QStringLiteral("SCQuantity"), number("Quantity"));
                    line.setIfPresent(QStringLiteral("HasInStoreQty"), number("InStoreQty"));
                    line.setIfPresent(CKPrice, number("CKPrice"));
                    line.setIfPresent(QStringLiteral("CKAmount"), stored(quantity * number("CKPrice"), 2));
                });
            }
        },
        20);
}

// ---- Registration -------------------------------------------------------------------------

void registerMaterialDocuments()
{
    forms::registerForm<TfrmSCTakeMaterial>();
    forms::registerForm<TfrmReturnMaterial>();
    forms::registerForm<TfrmSCInStoreOrder>();
    // The first three names are the finders given in the setups; the fourth is opened by
    // btBBClick, which passes its own condition with the call.
    const framework::FinderSetup finders[] = {
        {.name = "frmSelectSCTakeMaterial", .caption = "选择领料单", .dataNo = "SelectSCTakeMaterial",
         .detailDataNo = "SelectSCTakeMaterialDetail", .mainCondition = " 1=1 "},
        {.name = "frmSelectReturnMaterial", .caption = "选择退料单", .dataNo = "SelectReturnMaterial",
         .detailDataNo = "SelectReturnMaterialDetail", .mainCondition = " 1=1 "},
        {.name = "frmSelectSCInstore", .caption = "选择生产入库单", .dataNo = "SQLSelectSCInStore",
         .detailDataNo = "SQLSelectSCInStoreDetail", .mainCondition = " 1=1 "},
        {.name = "frmSelectSCManu", .caption = "选择生产单", .dataNo = "SQLSelectSCManuOrder",
         .detailDataNo = "SQLSelectSCManuOrderDetail"},
    };
    for (const framework::FinderSetup& finder : finders)
        framework::registerFinder(finder);
    // Both material pickers share this panel. The prefixes e and d are table aliases, so the
    // finder queries have to use them for the material and the product.
    const std::vector<framework::FilterControlSetup> panel = {
        {.field = "e.GoodsCode", .caption = "物料编号", .tag = 23},
        {.field = "e.GoodsName", .caption = "物料名称", .tag = 21, .helpContext = 7},
        {.field = "d.GoodsCode", .caption = "产品编号", .tag = 23},
        {.field = "d.GoodsName", .caption = "产品名称", .tag = 21, .helpContext = 7},
    };
    static const framework::FinderSetup issuePicker{.name = "frmSelectSCOrderMaterial",
                                                    .caption = "选择生产单物料",
                                                    .dataNo = "SQLSelectSCOrderMaterial",
                                                    .detailDataNo = "SQLSelectSCOrderMaterialDetail",
                                                    .filterPanel = panel,
                                                    .tickField = "SelectFlag"};
    // This must be static: the factory below uses it without capturing it and runs after this
    // function has returned.
    static const framework::FinderSetup returnPicker{.name = "frmSelectSCOrderReTure",
                                                     .caption = "选择生产单物料",
                                                     .dataNo = "SQLSelectSCOrderMaterial",
                                                     .detailDataNo = "SQLSelectSCOrderRetureDetail",
                                                     .filterPanel = panel,
                                                     .tickField = "SelectFlag"};
    framework::registerLinePicker(issuePicker);
    // The return's picker offers no 全选 and 全清.
    framework::registerFinder(QString::fromUtf8(returnPicker.name), [](QWidget* owner) {
        // The buttons are hidden while the pointer still has the picker's own type; the factory
        // then hands it over as the finders' common base type.
        auto picker = std::make_unique<framework::TfrmRootSelectMutilOrder>(returnPicker, owner);
        picker->btTickAll->hide();
        picker->btClearAll->hide();
        return std::unique_ptr<framework::TfrmRootSelectOrder>(std::move(picker));
    });
}

} // namespace materials
