/*
 * A bill form's construction, its events, the binding of its detail lines and the zero-quantity
 * check before saving. Opening a detail runs bindDetail, which attaches field handlers, sets the
 * serial counter from the stored lines and pads the grid. From then on a field change, a grid
 * event or an insert reaches the detail it belongs to. The handlers share linesScope_, which
 * OnLines sets for the length of a call, so the same handler code serves every detail. Index 0
 * uses lineHandlers and LastSerialNo, while higher indexes use the two vectors at index minus one.
 */
#include "framework/documents/RootOrderBill.h"

#include "common/DataSetRows.h"
#include "common/DocumentNumbers.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "framework/documents/RootOrderBillParts.h"
#include "framework/posting/StockKinds.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <utility>

namespace framework {

using namespace billparts;

// ---- Construction ------------------------------------------------------------------------------------------

// Without its footer the document shows who audited it and when after its
// header inputs, in the same flow of three to a row; read-only, and out of
// reach of the modes, which switch only the panel's own inputs.
void TfrmRootOrderBill::showAuditInHeader()
{
    QWidget* panel = pnlMain2 ? pnlMain2 : pnlMain;
    auto* grid = qobject_cast<QGridLayout*>(panel->layout());
    if (!grid)
        return;
    // After the inputs and the drop-downs, in their slots.
    int slot = int(headerInputs.size() + headerChoices.size());
    // The slots continue the header's numbering, three to a row with two grid columns each. With 4
    // inputs and 1 drop-down the first slot is 5, so its label goes to row firstRow + 1, column 4,
    // and its edit to column 5. The next field, slot 6, starts row firstRow + 2. On pnlMain the
    // count starts at row 2.
    const int firstRow = pnlMain2 ? 0 : 2;
    const std::pair<const char*, ui::DBEdit*> fields[] = {{"审核人", suidbCheckMan}, {"审核日期", dbCheckDate}};
    for (const auto& [caption, edit] : fields) {
        auto* label = new QLabel(QString::fromUtf8(caption), panel);
        label->setObjectName(edit->objectName() + QStringLiteral("Label"));
        auto* cell = new QWidget(panel);
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        // The existing edit is moved into the new cell, not recreated, so suidbCheckMan and
        // dbCheckDate still point to the widgets shown here.
        edit->setParent(cell);
        edit->setReadOnly(true);
        cellLayout->addWidget(edit);
        grid->addWidget(label, firstRow + slot / 3, (slot % 3) * 2, Qt::AlignRight);
        grid->addWidget(cell, firstRow + slot / 3, (slot % 3) * 2 + 1);
        ++slot;
    }
}

// The base class is initialized before any member, so it reads setup.document before setup is
// moved into billSetup_. After that the body must use billSetup_, as setup has been moved from.
TfrmRootOrderBill::TfrmRootOrderBill(BillSetup setup, QWidget* parent)
    : TfrmRootOrder(setup.document, parent), masterHandlers(new FieldHandlers(*dtsMain)),
      lineHandlers(new FieldHandlers(*dtsDetail)), billSetup_(std::move(setup))
{
    // Lines whose stock moves at their price are worth it, as their stock
    // declaration says.
    billSetup_.lineRules.worthTheirPrice = posting::linesWorthTheirPrice(billSetup_.document.detailTable);
    const bool goodsAndProcesses = billSetup_.goodsAndProcessLinesOnly;
    if (!goodsAndProcesses) {
        pnlBottom->hide();
        btAA->setText(QStringLiteral("导入"));
        btAA->setVisible(billSetup_.document.hasLines);
        connect(btAA, &QPushButton::clicked, this, [this] { btAAClick(); });
    }
    NQGoods = suiDetailMenu->addAction(QStringLiteral("查找商品"));
    NQGoods->setObjectName(QStringLiteral("NQGoods"));
    if (!goodsAndProcesses)
        NQGoods->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    NQGoods->setVisible(false);
    connect(NQGoods, &QAction::triggered, this, [this] { NQGoodsClick(); });

    // Each grid's events on its own detail; grids past the form's
    // doubleClickDetails have no double-click action.
    for (int i = 0; i < document->detailCount(); ++i) {
        ui::DataGrid* grid = detailGrid(i);
        db::DataSet* set = &document->detail(i);
        // Detail i keeps its handlers and counter at i - 1 in these vectors. Both grow together
        // and in detail order, because handlersOf, lastSerialNo and serialCounter rely on that
        // offset.
        if (i > 0) {
            moreHandlers_.push_back(new FieldHandlers(*set));
            moreLastSerialNos_.push_back(0);
        }
        if (i < document->setup().form.doubleClickDetails)
            connect(grid, &QAbstractItemView::doubleClicked, this, [this, set] {
                OnLines on(*this, *set);
                dbgDetailDblClick();
            });
        connect(grid, &ui::DataGrid::editButtonClicked, this, [this, set](int column) {
            OnLines on(*this, *set);
            dbgDetailEditButtonClick(column);
        });
        // The grid's FocusOut reaches eventFilter through this, which posts the line being edited.
        grid->installEventFilter(this);
    }

    tagHeaderInputs();
    if (billSetup_.settlement != SettlementOptions::None)
        buildSettlementOptions();
    else if (!goodsAndProcesses)
        showAuditInHeader();
    // Enter in a tagged edit is seen before the form's keys move the focus on.
    qApp->installEventFilter(this);
}

// The form owns the FieldHandlers it created and deletes them here, before the base class
// destructor runs. qApp is tested because it is null once the application object is gone.
TfrmRootOrderBill::~TfrmRootOrderBill()
{
    if (qApp)
        qApp->removeEventFilter(this);
    for (FieldHandlers* h : moreHandlers_)
        delete h;
    delete lineHandlers;
    delete masterHandlers;
}

int TfrmRootOrderBill::lastSerialNo(int detail) const
{
    return detail == 0 ? LastSerialNo : moreLastSerialNos_[std::size_t(detail - 1)];
}

// Looks only through the further details; detail 1, and a data set that belongs to none of them,
// gets lineHandlers.
FieldHandlers* TfrmRootOrderBill::handlersOf(const db::DataSet& set) const
{
    for (int i = 1; i < document->detailCount(); ++i)
        if (&document->detail(i) == &set)
            return moreHandlers_[std::size_t(i - 1)];
    return lineHandlers;
}

ui::DataGrid* TfrmRootOrderBill::linesGrid() const
{
    for (int i = 0; i < document->detailCount(); ++i)
        if (&document->detail(i) == &lines())
            return detailGrid(i);
    return dbgDetail;
}

// Without the right to the form it stops after the base's part, so the settlement boxes are left
// unconnected. The three SettleType boxes are built as a group, so testing chkSelectStore stands
// for all of them.
void TfrmRootOrderBill::InitForm()
{
    wireTags();
    TfrmRootOrder::InitForm();
    if (NoRight)
        return;
    if (chkSelectStore) {
        connect(chkSelectStore, &QCheckBox::clicked, this, [this] { SelectStoreClick(); });
        connect(chkSelectPay, &QCheckBox::clicked, this, [this] { SelectPayClick(); });
        connect(chkSelectPayNStore, &QCheckBox::clicked, this, [this] { SelectPayNStoreClick(); });
    }
    if (chkCollateMoney)
        connect(chkCollateMoney, &QCheckBox::toggled, this, [this] { CollateMoneyClick(); });
    enableSettlementControls(false);
}

// ---- Actions and events ---------------------------------------------------------------------------------

void TfrmRootOrderBill::bAddExecute()
{
    // One action: the number's date and the order's date are one instant.
    db::Connection::OneLook once(connection());
    // Rules and counters are cleared before the base adds the document, so nothing read or counted
    // for the previous one carries over into lines inserted meanwhile.
    typedRules_.clear();
    LastSerialNo = 0;
    std::fill(moreLastSerialNos_.begin(), moreLastSerialNos_.end(), 0);
    TfrmRootOrder::bAddExecute();
    if (!dtsMain->isOpen())
        return;
    ui::beginEditing(*dtsMain);
    // An empty BillName yields no number, just as a failed request does. The error is shown, but
    // the new document stays open and still gets its date and operator.
    const QString number = BillName.isEmpty() ? QString() : common::NextDocumentNumber(connection(), BillName, 0);
    if (number.isEmpty())
        common::ShowError(QStringLiteral("取单号失败！"));
    else
        dtsMain->setIfPresent(qs("OrderNo"), number);
    // The server's date at midnight, so OrderDate carries no time of day and does not depend on
    // the workstation's clock.
    dtsMain->setIfPresent(qs("OrderDate"), db::Value(QDateTime(common::GetServerTime(connection()).date(), QTime(0, 0))));
    dtsMain->setIfPresent(qs("Operator"), common::CurrentUserName);
    enableSettlementControls(true);
}

void TfrmRootOrderBill::bCopyExecute()
{
    typedRules_.clear();
    TfrmRootOrder::bCopyExecute();
}

void TfrmRootOrderBill::bEditExecute()
{
    typedRules_.clear();
    TfrmRootOrder::bEditExecute();
    // The base may leave the document out of editing, so the settlement controls are enabled only
    // once EditMode confirms it.
    if (EditMode == EditingMode)
        enableSettlementControls(true);
}

// A refusal fills errorText and returns before the base's SaveDocument, so nothing is saved. The
// check is skipped when the lines have no Quantity or no key column.
void TfrmRootOrderBill::SaveDocument(int flag, QString& errorText)
{
    // A goods line whose quantity is 0 would store its old amounts in the
    // totals; a document that keeps zero quantities (a count) means them.
    if (lines().isOpen() && !billSetup_.keepsZeroQuantities && !billSetup_.lineRules.keepsZeroQuantities
        && hasField(lines(), qs("Quantity"))
        && hasField(lines(), setup().lineKeyField)) {
        // A line still being edited is posted first, so the scan below runs over posted rows only.
        if (lines().state() != db::DataSetState::Browse)
            lines().post();
        const int key = lines().fieldIndex(setup().lineKeyField);
        const int quantity = lines().fieldIndex(qs("Quantity"));
        for (int row = 0; row < lines().rowCount(); ++row) {
            if (lines().value(row, key).toString().trimmed().isEmpty() || lines().value(row, quantity).toDouble() != 0)
                continue;
            errorText = QStringLiteral("第%1行的数量为0，请输入数量后再保存！").arg(row + 1);
            common::ShowInfo(errorText);
            return;
        }
    }
    TfrmRootOrder::SaveDocument(flag, errorText);
}

void TfrmRootOrderBill::dtsMainAfterInsert()
{
    dtsMain->setIfPresent(qs("SettleTypeFlag"), 0);
}

void TfrmRootOrderBill::dtsMainAfterOpen()
{
    TfrmRootOrder::dtsMainAfterOpen();
    bindMasterHandlers();
    // The settlement boxes follow the stored type.
    if (grbSelectType && hasField(*dtsMain, qs("SettleTypeFlag"))) {
        // Binding only catches later changes, so the handler is also called once by hand to show
        // the type the document was opened with.
        masterHandlers->bind(qs("SettleTypeFlag"), qs("SettleTypeChange"), [this](db::Field f) { SettleTypeChange(f); });
        SettleTypeChange(dtsMain->findField(qs("SettleTypeFlag")));
    }
    if (chkCollateMoney && hasField(*dtsMain, qs("CollateType"))) {
        // InitForm connects toggled to CollateMoneyClick. Without the blocker, showing the stored
        // value would run that handler as if the user had ticked the box.
        const QSignalBlocker quiet(chkCollateMoney);
        chkCollateMoney->setChecked(dtsMain->findField(qs("CollateType")).asInteger() == 1);
    }
}

void TfrmRootOrderBill::bindLineHandler(const QString& field, const QString& name,
                                        void (TfrmRootOrderBill::*handler)(db::Field))
{
    // The handler runs on the detail it was bound on.
    db::DataSet* set = &lines();
    // The data set is captured while bindDetail's scope is active. When the field changes later
    // that scope is gone, so the lambda sets it again before calling the handler.
    handlers().bind(field, name, [this, set, handler](db::Field f) {
        OnLines on(*this, *set);
        (this->*handler)(f);
    });
}

void TfrmRootOrderBill::dtsDetailAfterOpen()
{
    TfrmRootOrder::dtsDetailAfterOpen();
    bindDetail(0);
}

// The detail number counts from 1 here and the index from 0: detail 2 is bound as index 1, whose
// handlers are moreHandlers_[0].
void TfrmRootOrderBill::detailAfterOpen(int detail, db::DataSet& lines)
{
    TfrmRootOrder::detailAfterOpen(detail, lines);
    bindDetail(detail - 1);
}

void TfrmRootOrderBill::bindDetail(int index)
{
    OnLines on(*this, document->detail(index));
    const bool all = !billSetup_.goodsAndProcessLinesOnly;
    const struct {
        const char* field;
        const char* name;
        void (TfrmRootOrderBill::*handler)(db::Field);
        bool always;   // also on a form of goods and process lines only
    } bindings[] = {
        {"GoodsName", "ResolveGoods", &TfrmRootOrderBill::ResolveGoods, true},
        {"GoodsCode", "ResolveGoods", &TfrmRootOrderBill::ResolveGoods, true},
        {"ExpenseName", "ResolveExpense", &TfrmRootOrderBill::ResolveExpense, false},
        {"OutRePayName", "ResolveRePayAccount", &TfrmRootOrderBill::ResolveRePayAccount, false},
        {"InRePayName", "ResolveRePayAccount", &TfrmRootOrderBill::ResolveRePayAccount, false},
        {"NowCollated", "RecalcPaymentLine", &TfrmRootOrderBill::RecalcPaymentLine, false},
        {"Adjust", "RecalcPaymentLine", &TfrmRootOrderBill::RecalcPaymentLine, false},
        {"ProcessName", "ResolveProcess", &TfrmRootOrderBill::ResolveProcess, true},
        {"ProcessCode", "ResolveProcess", &TfrmRootOrderBill::ResolveProcess, true},
        {"DepartmentName", "ResolveLineDepartment", &TfrmRootOrderBill::ResolveLineDepartment, false},
        {"DepartmentCode", "ResolveLineDepartment", &TfrmRootOrderBill::ResolveLineDepartment, false},
        {"EmployeeName", "ResolveEmployee", &TfrmRootOrderBill::ResolveEmployee, false},
        {"EmployeeCode", "ResolveEmployee", &TfrmRootOrderBill::ResolveEmployee, false},
        {"LotNo", "ResolveLotNo", &TfrmRootOrderBill::ResolveLotNo, false},
    };
    for (const auto& b : bindings)
        if (all || b.always)
            bindLineHandler(QString::fromLatin1(b.field), QString::fromLatin1(b.name), b.handler);
    db::DataSet* set = &lines();
    // Bound directly because ResolveLineStore takes no field and so does not fit bindLineHandler's
    // signature.
    handlers().bind(qs("StoreName"), qs("ResolveLineStore"), [this, set](db::Field) {
        OnLines on(*this, *set);
        ResolveLineStore();
    });
    // 查找商品 shows once a detail has goods (it searches detail 1).
    if (index == 0)
        NQGoods->setVisible(hasField(lines(), qs("GoodsCode")));
    else if (hasField(lines(), qs("GoodsCode")))
        NQGoods->setVisible(true);
    // The highest stored number, not the row count, and taken before padding. With lines numbered
    // 1, 2 and 5 the next one gets 6, so no number in use is given again.
    serialCounter(index) = int(common::MaxIntInColumn(lines(), qs("SerialNo")));
    common::PadRows(lines(), PaddedLineCount);
    bindLineHandler(qs("Unit"), qs("ApplyUnitChange"), &TfrmRootOrderBill::ApplyUnitChange);
    BindAmountHandlers();
}

// Returns a reference, so that bindDetail can set the counter and numberNewLine can advance it in
// place.
int& TfrmRootOrderBill::serialCounter(int index)
{
    return index == 0 ? LastSerialNo : moreLastSerialNos_[std::size_t(index - 1)];
}

void TfrmRootOrderBill::numberNewLine(int index, db::DataSet& lines)
{
    // The counter advances even when the lines have no SerialNo column, and it does not go back
    // when a line is deleted.
    const int serialNo = ++serialCounter(index);
    if (db::Field serial = lines.findField(qs("SerialNo")); serial.isValid())
        serial.setAsInteger(serialNo);
}

void TfrmRootOrderBill::dtsDetailAfterInsert()
{
    numberNewLine(0, *dtsDetail);
}

void TfrmRootOrderBill::detailAfterInsert(int detail, db::DataSet& lines)
{
    TfrmRootOrder::detailAfterInsert(detail, lines);
    numberNewLine(detail - 1, lines);
}

// Posts only a line in edit or insert. That also makes a second call for the same focus change do
// nothing, which matters because eventFilter is installed on both the grid and the application.
void TfrmRootOrderBill::dbgDetailExit()
{
    if (lines().isOpen() && lines().state() != db::DataSetState::Browse)
        lines().post();
}

bool TfrmRootOrderBill::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving a grid (not for its own cell editor) posts its line.
    if (event->type() == QEvent::FocusOut) {
        if (const int detail = detailOfGrid(watched); detail >= 0) {
            QWidget* to = QApplication::focusWidget();
            // A null focus widget means the focus left the application, and the line is posted
            // then too. The cell editor is a descendant of the grid, so opening it does not post.
            if (!to || !detailGrid(detail)->isAncestorOf(to)) {
                OnLines on(*this, document->detail(detail));
                dbgDetailExit();
            }
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // An ignored key event is passed on to parent widgets and the application filter sees each
        // delivery. Comparing with the focus widget keeps one Enter from being handled again for a
        // parent.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && watched == QApplication::focusWidget()) {
            auto* edit = qobject_cast<ui::DBEdit*>(watched);
            // The application filter also sees edits in other windows, so only those inside this
            // form count.
            if (edit && isAncestorOf(edit))
                HeaderEditEnter(tagOf(edit));
        }
    }
    // The event is not consumed here; the base decides, so Enter can still move the focus after
    // the picker has run.
    return TfrmRootOrder::eventFilter(watched, event);
}

} // namespace framework
