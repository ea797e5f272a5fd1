#include "framework/documents/RootOrderBill.h"

#include "common/DataSetRows.h"
#include "common/DocumentNumbers.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "framework/documents/LotLookup.h"
#include "framework/documents/RootOrderBillParts.h"
#include "framework/documents/lines/LinePrices.h"
#include "masterdata/lookups/Lookups.h"
#include "masterdata/lookups/SelectGoods.h"
#include "masterdata/lookups/SelectMutilEmploy.h"
#include "masterdata/lookups/SelectUnit.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/print/ReportExpression.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <utility>
#include <optional>

namespace framework {

using namespace billparts;

namespace {

const QStringList AmountFields = {qs("Quantity"),  qs("UnitQuantity"), qs("UnitPrice"), qs("OrigPrice"),
                                  qs("Price"),     qs("Discount"),     qs("TaxRate"),   qs("TaxAmount"),
                                  qs("BuyAmount"), qs("SaleAmount"),   qs("Amount")};
const QStringList InspectionColumns = {qs("CGQtyCheck"), qs("XSQtyCheck"), qs("SCQtyCheck"), qs("WWQtyCheck"), qs("KCQtyCheck")};
const QStringList InspectionWords = {QStringLiteral("免检"), QStringLiteral("全检"), QStringLiteral("抽检")};

} // namespace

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
    const int firstRow = pnlMain2 ? 0 : 2;
    const std::pair<const char*, ui::DBEdit*> fields[] = {{"审核人", suidbCheckMan}, {"审核日期", dbCheckDate}};
    for (const auto& [caption, edit] : fields) {
        auto* label = new QLabel(QString::fromUtf8(caption), panel);
        label->setObjectName(edit->objectName() + QStringLiteral("Label"));
        auto* cell = new QWidget(panel);
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        edit->setParent(cell);
        edit->setReadOnly(true);
        cellLayout->addWidget(edit);
        grid->addWidget(label, firstRow + slot / 3, (slot % 3) * 2, Qt::AlignRight);
        grid->addWidget(cell, firstRow + slot / 3, (slot % 3) * 2 + 1);
        ++slot;
    }
}

TfrmRootOrderBill::TfrmRootOrderBill(BillSetup setup, QWidget* parent)
    : TfrmRootOrder(setup.document, parent), masterHandlers(new FieldHandlers(*dtsMain)),
      lineHandlers(new FieldHandlers(*dtsDetail)), billSetup_(std::move(setup))
{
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
    typedRules_.clear();
    LastSerialNo = 0;
    std::fill(moreLastSerialNos_.begin(), moreLastSerialNos_.end(), 0);
    TfrmRootOrder::bAddExecute();
    if (!dtsMain->isOpen())
        return;
    ui::beginEditing(*dtsMain);
    const QString number = BillName.isEmpty() ? QString() : common::NextDocumentNumber(connection(), BillName, 0);
    if (number.isEmpty())
        common::ShowError(QStringLiteral("取单号失败！"));
    else
        setIf(*dtsMain, qs("OrderNo"), number);
    setIf(*dtsMain, qs("OrderDate"), db::Value(QDateTime(common::GetServerTime(connection()).date(), QTime(0, 0))));
    setIf(*dtsMain, qs("Operator"), common::CurrentUserName);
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
    if (EditMode == EditingMode)
        enableSettlementControls(true);
}

void TfrmRootOrderBill::SaveDocument(int flag, QString& errorText)
{
    // A goods line whose quantity is 0 would store its old amounts in the
    // totals; a document that keeps zero quantities (a count) means them.
    if (lines().isOpen() && !billSetup_.keepsZeroQuantities && !billSetup_.lineRules.keepsZeroQuantities
        && hasField(lines(), qs("Quantity"))
        && hasField(lines(), setup().lineKeyField)) {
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
    setIf(*dtsMain, qs("SettleTypeFlag"), 0);
}

void TfrmRootOrderBill::dtsMainAfterOpen()
{
    TfrmRootOrder::dtsMainAfterOpen();
    bindMasterHandlers();
    // The settlement boxes follow the stored type.
    if (grbSelectType && hasField(*dtsMain, qs("SettleTypeFlag"))) {
        masterHandlers->bind(qs("SettleTypeFlag"), qs("SettleTypeChange"), [this](db::Field f) { SettleTypeChange(f); });
        SettleTypeChange(dtsMain->findField(qs("SettleTypeFlag")));
    }
    if (chkCollateMoney && hasField(*dtsMain, qs("CollateType"))) {
        const QSignalBlocker quiet(chkCollateMoney);
        chkCollateMoney->setChecked(dtsMain->findField(qs("CollateType")).asInteger() == 1);
    }
}

void TfrmRootOrderBill::bindLineHandler(const QString& field, const QString& name,
                                        void (TfrmRootOrderBill::*handler)(db::Field))
{
    // The handler runs on the detail it was bound on.
    db::DataSet* set = &lines();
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
    handlers().bind(qs("StoreName"), qs("ResolveLineStore"), [this, set](db::Field) {
        OnLines on(*this, *set);
        ResolveLineStore();
    });
    // 查找商品 shows once a detail has goods (it searches detail 1).
    if (index == 0)
        NQGoods->setVisible(hasField(lines(), qs("GoodsCode")));
    else if (hasField(lines(), qs("GoodsCode")))
        NQGoods->setVisible(true);
    serialCounter(index) = int(common::MaxIntInColumn(lines(), qs("SerialNo")));
    common::PadRows(lines(), PaddedLineCount);
    bindLineHandler(qs("Unit"), qs("ApplyUnitChange"), &TfrmRootOrderBill::ApplyUnitChange);
    BindAmountHandlers();
}

int& TfrmRootOrderBill::serialCounter(int index)
{
    return index == 0 ? LastSerialNo : moreLastSerialNos_[std::size_t(index - 1)];
}

void TfrmRootOrderBill::numberNewLine(int index, db::DataSet& lines)
{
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
            if (!to || !detailGrid(detail)->isAncestorOf(to)) {
                OnLines on(*this, document->detail(detail));
                dbgDetailExit();
            }
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && watched == QApplication::focusWidget()) {
            auto* edit = qobject_cast<ui::DBEdit*>(watched);
            if (edit && isAncestorOf(edit))
                HeaderEditEnter(tagOf(edit));
        }
    }
    return TfrmRootOrder::eventFilter(watched, event);
}

// ---- Grid layout -------------------------------------------------------------------------------------------

bool TfrmRootOrderBill::columnEditable(const QString& field) const
{
    for (const ui::GridColumn& c : linesGrid()->columnsInViewOrder())
        if (c.fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return !c.readOnly;
    return false;
}

void TfrmRootOrderBill::LoadGridLayout(ui::DataGrid* grid, const QString& dataNo)
{
    const int detail = detailOfGrid(grid);
    if (detail < 0) {
        TfrmRootOrder::LoadGridLayout(grid, dataNo);
        return;
    }
    OnLines on(*this, document->detail(detail));
    const bool all = !billSetup_.goodsAndProcessLinesOnly;
    grid->setFrozenColumns(0);
    TfrmRootOrder::LoadGridLayout(grid, dataNo);
    std::vector<ui::GridColumn> columns = grid->columnsInViewOrder();
    const bool goodsEditable = [&] {
        for (const ui::GridColumn& c : columns)
            if (c.fieldName.compare(qs("GoodsCode"), Qt::CaseInsensitive) == 0)
                return !c.readOnly;
        return false;
    }();
    for (ui::GridColumn& c : columns) {
        const QString f = c.fieldName;
        const auto is = [&](const char* name) { return f.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
        if (!c.readOnly
            && (is("GoodsCode") || is("Unit") || is("ExpenseName") || (is("StoreName") && goodsEditable)
                || (all ? is("EmployeeCode") || is("LotNo") : is("ProcessCode"))))
            c.ellipsisButton = true;
        for (const QString& inspection : InspectionColumns)
            if (all && f.compare(inspection, Qt::CaseInsensitive) == 0)
                c.pickList = InspectionWords;
    }
    const int count = int(columns.size());
    grid->setColumns(std::move(columns));
    // The buttons' fields are served again by their handlers.
    if (lines().isOpen()) {
        if (columnEditable(qs("GoodsCode")))
            bindLineHandler(qs("GoodsCode"), qs("ResolveGoods"), &TfrmRootOrderBill::ResolveGoods);
        if (all && columnEditable(qs("EmployeeCode")))
            bindLineHandler(qs("EmployeeCode"), qs("ResolveEmployee"), &TfrmRootOrderBill::ResolveEmployee);
        if (!all && columnEditable(qs("ProcessCode")))
            bindLineHandler(qs("ProcessCode"), qs("ResolveProcess"), &TfrmRootOrderBill::ResolveProcess);
        if (columnEditable(qs("Unit")))
            bindLineHandler(qs("Unit"), qs("ApplyUnitChange"), &TfrmRootOrderBill::ApplyUnitChange);
        if (columnEditable(qs("ExpenseName")))
            bindLineHandler(qs("ExpenseName"), qs("ResolveExpense"), &TfrmRootOrderBill::ResolveExpense);
        if (all && columnEditable(qs("LotNo")))
            bindLineHandler(qs("LotNo"), qs("ResolveLotNo"), &TfrmRootOrderBill::ResolveLotNo);
    }
    if (count > 2)
        grid->setFrozenColumns(2);
}

void TfrmRootOrderBill::clearLineField(const QString& field)
{
    if (!hasField(lines(), field))
        return;
    ui::beginEditing(lines());
    lines().findField(field).clear();
}

void TfrmRootOrderBill::dbgDetailEditButtonClick(int column)
{
    ui::DataGrid* grid = linesGrid();
    if (grid->isReadOnly() || column < 0)
        return;
    const std::vector<ui::GridColumn> columns = grid->columnsInViewOrder();
    QString field;
    for (const ui::GridColumn& c : columns)
        if (grid->columnOfField(c.fieldName) == column)
            field = c.fieldName;
    const auto is = [&](const char* name) { return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("GoodsCode") || is("Unit") || is("StoreName") || is("ExpenseName")
        || (billSetup_.goodsAndProcessLinesOnly && is("ProcessCode"))) {
        clearLineField(field);
    } else if (is("EmployeeCode")) {
        clearLineField(qs("EmployeeName"));
    } else if (is("LotNo")) {
        PickLotNo(lines().findField(field));
    } else if ((EditMode == NewMode || EditMode == EditingMode) && field == QLatin1String("StoreNAme")) {
        ResolveLineStore();
    }
}

void TfrmRootOrderBill::dbgDetailDblClick()
{
    ui::DataGrid* grid = linesGrid();
    if (grid->isReadOnly() || !lines().isOpen())
        return;
    const int column = grid->currentColumn();
    QString field;
    for (const ui::GridColumn& c : grid->columnsInViewOrder())
        if (grid->columnOfField(c.fieldName) == column)
            field = c.fieldName;
    const auto is = [&](const char* name) { return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    // A process line: the code is cleared when the name's column is editable.
    if (billSetup_.goodsAndProcessLinesOnly && is("ProcessCode")) {
        if (columnEditable(qs("ProcessName")))
            clearLineField(field);
        return;
    }
    if (field.isEmpty() || !columnEditable(field))
        return;
    const bool all = !billSetup_.goodsAndProcessLinesOnly;
    if (is("GoodsCode") || is("Unit") || is("ExpenseName") || is("OutRePayName") || is("InRePayName")
        || (all && (is("DepartmentName") || is("EmployeeCode"))) || (is("StoreName") && columnEditable(qs("GoodsCode"))))
        clearLineField(field);
    else if (all && is("LotNo"))
        PickLotNo(lines().findField(field));
}

// ---- Line arithmetic ---------------------------------------------------------------------------------------

const LineRules& TfrmRootOrderBill::currentLineRules()
{
    const QString goods = valueOf(lines(), qs("GoodsNo")).toString();
    if (const auto held = typedRules_.find(goods); held != typedRules_.end())
        return held->second;
    return typedRules_.emplace(goods, ReadLineRules(connection(), billSetup_.lineRules, goods)).first->second;
}

void TfrmRootOrderBill::BindAmountHandlers()
{
    for (const char* name : {"Quantity", "OrigPrice", "UnitQuantity", "UnitPrice", "Price", "Discount", "BuyAmount",
                             "SaleAmount", "Amount"})
        bindLineHandler(QString::fromLatin1(name), qs("RecalcLineAmounts"), &TfrmRootOrderBill::RecalcLineAmounts);
    for (const char* name : {"TaxRate", "TaxAmount"})
        bindLineHandler(QString::fromLatin1(name), qs("RecalcLineTax"), &TfrmRootOrderBill::RecalcLineTax);
}

void TfrmRootOrderBill::applyLineEdit(const LineFigures& before, const LineEdit& edit)
{
    writeLineFigures(lines(), before, edit.after);
    for (const LineMessage& m : edit.messages) {
        if (m.kind == LineMessage::Kind::Error)
            common::ShowError(m.text);
        else
            common::ShowInfo(m.text);
    }
}

void TfrmRootOrderBill::applyTypedField(db::Field field, const QStringList& detached)
{
    const std::optional<LineField> typed = lineFieldOfColumn(field.name());
    if (!typed)
        return;
    db::Connection::OneLook once(connection());
    FieldHandlers::Detached quiet(handlers(), detached);
    const LineFigures before = readLineFigures(lines());
    applyLineEdit(before, applyEdit(before, *typed, field.asFloat(), currentLineRules()));
}

void TfrmRootOrderBill::RecalcLineAmounts(db::Field field)
{
    applyTypedField(field, AmountFields);
}

void TfrmRootOrderBill::RecalcLineTax(db::Field field)
{
    applyTypedField(field, AmountFields);
}

void TfrmRootOrderBill::RecalcPaymentLine(db::Field field)
{
    applyTypedField(field, {qs("NowCollated"), qs("Adjust")});
}

void TfrmRootOrderBill::ConvertUnit(db::Field)
{
    const QString goods = valueOf(lines(), qs("GoodsNo")).toString();
    FieldHandlers::Detached quiet(handlers(), AmountFields + QStringList{qs("Unit")});
    const LineFigures before = readLineFigures(lines());
    writeLineFigures(lines(), before, convertUnit(before, ReadGoodsUnits(connection(), goods)));
}

void TfrmRootOrderBill::ApplyUnitChange(db::Field)
{
    FieldHandlers::Detached quiet(handlers(), {qs("Unit")});
    const QString goods = valueOf(lines(), qs("GoodsNo")).toString();
    const std::optional<GoodsUnits> units = ReadGoodsUnits(connection(), goods);
    if (!units)
        return;
    // Nothing chosen: the line goes by the unit it holds, as typed.
    const QString unit = PickLineUnit(*units);
    FieldHandlers::Detached amounts(handlers(), AmountFields);
    LineRules rules = currentLineRules();
    rules.units = units;
    const LineFigures before = readLineFigures(lines());
    applyLineEdit(before, applyUnitChoice(before, unit, rules));
}

QString TfrmRootOrderBill::PickLineUnit(const GoodsUnits& units)
{
    masterdata::TfrmSelectUnit picker(this);
    picker.WorkOn(connection());
    for (const QString& unit : unitChoices(units))
        picker.AppendUnit(unit);
    picker.dtsUnit->locate(qs("UnitName"), valueOf(lines(), qs("Unit")));
    picker.ShowModal();
    if (picker.Selected) {
        ui::beginEditing(lines());
        lines().fieldByName(qs("Unit")).setAsString(picker.SelectedUnit);
    }
    return valueOf(lines(), qs("Unit")).toString();
}

// ---- Goods -------------------------------------------------------------------------------------------------

void TfrmRootOrderBill::ResolveGoods(db::Field field)
{
    const QString text = field.asString();
    const QString condition = GoodsFilter.trimmed().isEmpty() ? qs(" 1=1 ") : GoodsFilter;
    const QString queries[] = {
        qs("Select GoodsNo,BarCode From JBGoods  Where StopFlag=0 And ") + condition + qs(" And GoodsName=:Text"),
        qs("Select GoodsNo,BarCode From JBGoods  Where StopFlag=0 And ") + condition + qs("  And GoodsCode=:Text"),
        // An empty barcode never matches (said so the barcode's index serves it).
        qs("Select GoodsNo,BarCode From JBGoods  Where StopFlag=0 And ") + condition
            + qs("  And BarCode=:Text And BarCode<>''"),
        qs("Select a.GoodsNo,a.BarCode   From JBGoodsBarCode a    Left Join JBGoods b On a.GoodsNo=b.GoodsNo  Where b.StopFlag=0 And ")
            + condition + qs(" And a.BarCode=:Text"),
    };
    {
        db::Connection::OneLook once(connection());
        for (const QString& sql : queries) {
            db::Parameters params;
            params.set(qs("Text"), text);
            std::optional<std::pair<QString, QString>> found;
            db::forEachRow(
                connection(), sql,
                [&](const db::Row& row) {
                    if (!found)
                        found.emplace(row.toString(0), row.toString(1));
                },
                &params);
            if (found) {
                FillGoodsLine(found->first, found->second);
                return;
            }
        }
    }
    // None: the goods picker; each goods chosen arrives as a message.
    masterdata::TfrmSelectGoods picker(this);
    picker.WorkOn(connection());
    picker.CodeText = text;
    picker.NameText = text;
    picker.ExtraWhere = qs(" a.StopFlag=0 And ") + condition + qs(" ");
    picker.ShowModal();
}

void TfrmRootOrderBill::FillGoodsLine(const QString& goodsNo, const QString& barCode)
{
    db::Connection::OneLook once(connection());
    FieldHandlers::Detached quiet(handlers(), {qs("GoodsCode"), qs("GoodsName"), qs("Unit")});
    // The goods' columns the line takes, not the whole goods row.
    db::Parameters params;
    params.set(qs("goodsNo"), goodsNo);
    const std::optional<db::Result> read =
        db::query(connection(),
                  qs("Select GoodsNo,GoodsCode,GoodsName,BarCode,Model,BaseUnit,SmallUnit,SmallUnitQty,BigUnit,BigUnitQty,"
                     "ProduceArea,ProduceName,CostPrice,CGQtyCheck,XSQtyCheck,SCQtyCheck,WWQtyCheck,IsLotLotNo,ValiDay "
                     "From JBGoods Where GoodsNo=:goodsNo"),
                  &params);
    const auto goods = [&](const QString& name) { return read->value(0, name); };
    db::DataSet& line = lines();
    ui::beginEditing(line);
    if (!read || read->rows.empty()) {
        clearIf(line, qs("GoodsNo"));
        clearIf(line, qs("GoodsCode"));
        for (const char* name : {"GoodsName", "Model", "BaseUnit"})
            setIf(line, QString::fromLatin1(name), QString());
        return;
    }
    for (const char* name : {"GoodsNo", "GoodsCode", "GoodsName"})
        setIf(line, QString::fromLatin1(name), goods(QString::fromLatin1(name)));
    setIf(line, qs("BarCode"), barCode.isEmpty() ? goods(qs("BarCode")) : db::Value(barCode));
    for (const char* name : {"Model", "BaseUnit", "SmallUnit", "SmallUnitQty", "BigUnit", "BigUnitQty", "ProduceArea", "ProduceName"})
        setIf(line, QString::fromLatin1(name), goods(QString::fromLatin1(name)));
    setIf(line, qs("CKPrice"), goods(qs("CostPrice")));
    if (hasField(line, qs("Unit"))) {
        const QString base = goods(qs("BaseUnit")).toString();
        setIf(line, qs("Unit"), base);
        setIf(line, qs("UnitRate"), 1);
        setIf(line, qs("MixUnit"), QStringLiteral("1") + base);
    }
    for (const QString& column : InspectionColumns) {
        if (billSetup_.goodsAndProcessLinesOnly || !hasField(line, column))
            continue;
        setIf(line, qs("QtyCheckOK"), 1);
        const db::Value kind = goods(column);
        if (kind.isNull())
            continue;
        const qint64 code = kind.toInt();
        if (code < 0 || code > 2)
            continue;
        setIf(line, column, InspectionWords[int(code)]);
        if (code == 0)
            setIf(line, qs("QtyCheckOK"), 0);
    }
    if (!billSetup_.goodsAndProcessLinesOnly) {
        setIf(line, qs("IsLotLotNo"), goods(qs("IsLotLotNo")));
        setIf(line, qs("ValiDay"), goods(qs("ValiDay")));
    }
    // Through the arithmetic, once per write.
    setIf(line, qs("UnitQuantity"), 1);
    setIf(line, qs("Quantity"), 1);
    setIf(line, qs("Discount"), 100);

    // The proposed prices, each through its row of the arithmetic.
    const LineDocumentRules& document = billSetup_.lineRules;
    const QString partner =
        valueOf(*dtsMain, document.priceSide == PriceSide::Purchase ? qs("SupplierNo") : qs("ClientNo")).toString();
    const DefaultPrices prices = GetDefaultPrices(connection(), document, partner, goodsNo);
    if (prices.line.OrigPrice)
        setIf(line, qs("OrigPrice"), *prices.line.OrigPrice);
    if (prices.line.Price)
        setIf(line, qs("Price"), *prices.line.Price);
    if (prices.LastPrice)
        setIf(line, qs("LastPrice"), *prices.LastPrice);
    if (prices.CPrice)
        setIf(line, qs("CPrice"), *prices.CPrice);
    if (prices.CKPrice)
        setIf(line, qs("CKPrice"), *prices.CKPrice);
    if (hasField(line, qs("Price")))
        setIf(line, qs("UnitPrice"), valueOf(line, qs("Price")));

    CopyHeaderStoreToLine(line);
    AfterFillGoodsLine();
}

void TfrmRootOrderBill::FillGoodsLine(db::DataSet& lines, const QString& goodsNo, const QString& barCode)
{
    OnLines on(*this, lines);
    FillGoodsLine(goodsNo, barCode);
}

void TfrmRootOrderBill::AfterFillGoodsLine() {}

void TfrmRootOrderBill::CopyHeaderStoreToLine(db::DataSet& lines)
{
    if (!hasField(lines, qs("StoreNo")) || !hasField(lines, qs("StoreName")))
        return;
    FieldHandlers::Detached quiet(handlers(), {qs("StoreName")});
    setIf(lines, qs("StoreNo"), valueOf(*dtsMain, qs("StoreNo")));
    if (hasField(lines, qs("StoreCode")) && hasField(*dtsMain, qs("StoreCode")))
        setIf(lines, qs("StoreCode"), valueOf(*dtsMain, qs("StoreCode")));
    setIf(lines, qs("StoreName"), valueOf(*dtsMain, qs("StoreName")));
}

void TfrmRootOrderBill::moveToNextLine()
{
    if (lines().state() != db::DataSetState::Browse)
        lines().post();
    if (lines().recNo() >= lines().recordCount())
        lines().append();
    else
        lines().next();
}

bool TfrmRootOrderBill::handleMessage(int message, qint64 wParam, qint64 lParam)
{
    if (message == ui::GoodsPicked) {
        // The goods go into the active tab's detail.
        OnLines on(*this, document->activeDetailSet());
        FillGoodsLine(QString::number(wParam), QString());
        if (lParam == 1)
            moveToNextLine();
        return true;
    }
    if (message == ui::EmployeePicked) {
        if (FillEmployeeLine(QString::number(wParam)) && lParam == 1)
            moveToNextLine();
        return true;
    }
    return TfrmRootOrder::handleMessage(message, wParam, lParam);
}

// ---- Lots and processes ---------------------------------------------------------------------------------

namespace {

QString lotStore(db::DataSet& master)
{
    if (master.fieldIndex(QStringLiteral("OutStoreNo")) >= 0)
        return valueOf(master, QStringLiteral("OutStoreNo")).toString();
    if (master.fieldIndex(QStringLiteral("StoreNo")) >= 0)
        return valueOf(master, QStringLiteral("StoreNo")).toString();
    return {};
}

} // namespace

void TfrmRootOrderBill::ResolveLotNo(db::Field field)
{
    FieldHandlers::Detached quiet(handlers(), {qs("LotNo")});
    db::DataSet lot(&connection());
    lookupLot(connection(), field.asString(), lotStore(*dtsMain), valueOf(lines(), qs("GoodsNo")).toString(), lot, false);
    if (!lot.isOpen() || lot.isEmpty() || valueOf(lot, qs("LotNo")).toString().isEmpty())
        return;
    ui::beginEditing(lines());
    for (const char* name : {"LotNo", "InDate", "ValiDay"})
        setIf(lines(), QString::fromLatin1(name), valueOf(lot, QString::fromLatin1(name)));
}

void TfrmRootOrderBill::PickLotNo(db::Field)
{
    FieldHandlers::Detached quiet(handlers(), {qs("LotNo")});
    db::DataSet lot(&connection());
    lookupLot(connection(), valueOf(lines(), qs("LotNo")).toString(), lotStore(*dtsMain),
              valueOf(lines(), qs("GoodsNo")).toString(), lot, true);
    if (!lot.isOpen() || lot.isEmpty() || valueOf(lot, qs("LotNo")).toString().isEmpty())
        return;
    ui::beginEditing(lines());
    for (const char* name : {"LotNo", "InDate", "ValiDay"})
        setIf(lines(), QString::fromLatin1(name), valueOf(lot, QString::fromLatin1(name)));
}

void TfrmRootOrderBill::ResolveProcess(db::Field field)
{
    db::DataSet& set = *field.dataSet();
    FieldHandlers* handlers = handlersOf(set);
    std::optional<FieldHandlers::Detached> quiet;
    if (handlers)
        quiet.emplace(*handlers, QStringList{qs("ProcessCode"), qs("ProcessName")});
    const QString text = field.asString();
    QString processNo;
    for (const char* column : {"ProcessCode", "ProcessName"}) {
        db::DataSet query(&connection());
        openQuery(query, qs("Select ProcessNo From JBProcess Where StopFlag=0 and %1=:Text").arg(QString::fromLatin1(column)),
                  qs("Text"), text);
        if (!query.isEmpty()) {
            processNo = query.field(0).asString();
            break;
        }
    }
    if (processNo.isEmpty()) {
        db::DataSet chosen(&connection());
        masterdata::LookupProcess(connection(), qs("ProcessName"), text, QString(), chosen);
        if (chosen.isOpen() && !chosen.isEmpty())
            processNo = valueOf(chosen, qs("ProcessNo")).toString();
    }
    if (!processNo.isEmpty())
        FillProcessLine(set, processNo);
}

void TfrmRootOrderBill::FillProcessLine(db::DataSet& dataSet, const QString& processNo)
{
    FieldHandlers* handlers = handlersOf(dataSet);
    std::optional<FieldHandlers::Detached> quiet;
    if (handlers)
        quiet.emplace(*handlers, QStringList{qs("ProcessCode"), qs("ProcessName")});
    db::DataSet process(&connection());
    openQuery(process,
              qs("Select a.*,b.WCenterCode,b.WCenterName    From JBProcess a   Left Join JBWCenter b On a.WCenterNo=b. WCenterNo    "
                "Where ProcessNo=:ProcessNo "),
              qs("ProcessNo"), processNo);
    ui::beginEditing(dataSet);
    if (process.isEmpty()) {
        clearIf(dataSet, qs("ProcessNo"));
        clearIf(dataSet, qs("ProcessCode"));
        setIf(dataSet, qs("ProcessName"), QString());
        return;
    }
    for (const char* name : {"ProcessNo", "ProcessCode", "ProcessName", "WCenterNo", "WCenterCode", "WCenterName", "LabourRate",
                             "ReadyTime", "WorkTime", "MoveTime", "PMachine", "PPerson"})
        setIf(dataSet, QString::fromLatin1(name), valueOf(process, QString::fromLatin1(name)));
    AfterFillProcessLine();
}

void TfrmRootOrderBill::AfterFillProcessLine() {}

// ---- Employees ----------------------------------------------------------------------------------------------

void TfrmRootOrderBill::ResolveEmployee(db::Field field)
{
    const QString text = field.asString();
    for (const char* column : {"EmployeeCode", "EmployeeName"}) {
        db::DataSet query(&connection());
        openQuery(query,
                  qs("Select EmployeeNo,EmployeeCode,EmployeeName from JBEmployee where %1=:Text ").arg(QString::fromLatin1(column)),
                  qs("Text"), text);
        if (!query.isEmpty()) {
            FillEmployeeLine(query.field(0).asString());
            return;
        }
    }
    masterdata::TfrmselectMutilEmploy picker(this);
    picker.WorkOn(connection());
    picker.CodeText = text;
    picker.NameText = text;
    picker.ExtraWhere = qs(" a.StopFlag=0");
    picker.ShowModal();
}

bool TfrmRootOrderBill::FillEmployeeLine(const QString& employeeNo)
{
    db::DataSet& lines = this->lines();
    const db::Bookmark line = lines.bookmark();
    lines.disableControls();
    struct Restore {
        db::DataSet& lines;
        db::Bookmark line;
        ~Restore()
        {
            if (lines.bookmarkValid(line))
                lines.gotoBookmark(line);
            lines.enableControls();
        }
    } restore{lines, line};
    FieldHandlers::Detached quiet(handlers(), {qs("EmployeeCode"), qs("EmployeeName")});
    db::DataSet employee(&connection());
    openQuery(employee,
              qs("Select a.*,b.DepartMentCode,b.DepartMentName  From JBEmployee a left join JBDepartMent b on "
                "a.DepartMentNo=b.DepartMentNo  Where EmployeeNo=:EmployeeNo"),
              qs("EmployeeNo"), employeeNo);
    if (const int column = lines.fieldIndex(qs("EmployeeNo")); column >= 0) {
        for (int row = 0; row < lines.rowCount(); ++row) {
            if (lines.value(row, column).toString() == employeeNo && !employeeNo.isEmpty()) {
                common::ShowInfo(valueOf(employee, qs("EmployeeName")).toString() + QStringLiteral("已经选择"));
                return false;
            }
        }
    }
    ui::beginEditing(lines);
    if (employee.isEmpty()) {
        clearIf(lines, qs("EmployeeNo"));
        clearIf(lines, qs("EmployeeCode"));
        setIf(lines, qs("EmployeeName"), QString());
        return false;
    }
    for (const char* name : {"EmployeeNo", "EmployeeCode", "EmployeeName"})
        setIf(lines, QString::fromLatin1(name), valueOf(employee, QString::fromLatin1(name)));
    setIf(lines, qs("Baseamt"), valueOf(employee, qs("Wage")));
    AfterFillEmployeeLine();
    return true;
}

void TfrmRootOrderBill::AfterFillEmployeeLine() {}

// ---- Stores, expenses, accounts, departments -------------------------------------------------------------

void TfrmRootOrderBill::ResolveLineStore()
{
    FieldHandlers::Detached quiet(handlers(), {qs("StoreName")});
    db::DataSet store(&connection());
    masterdata::LookupStore(connection(), qs("StoreName"), QString(), QString(), store);
    if (!store.isOpen() || store.isEmpty())
        return;
    ui::beginEditing(lines());
    for (const char* name : {"StoreNo", "StoreCode", "StoreName"})
        setIf(lines(), QString::fromLatin1(name), valueOf(store, QString::fromLatin1(name)));
}

void TfrmRootOrderBill::ResolveExpense(db::Field field)
{
    FieldHandlers::Detached quiet(handlers(), {qs("ExpenseName")});
    db::DataSet expense(&connection());
    (billSetup_.incomeExpenses ? masterdata::LookupIncome : masterdata::LookupExpense)(connection(), qs("ExpenseName"),
                                                                                      field.asString(), QString(), expense);
    if (!expense.isOpen() || expense.isEmpty())
        return;
    ui::beginEditing(lines());
    for (const char* name : {"ExpenseNo", "ExpenseCode", "ExpenseName"})
        setIf(lines(), QString::fromLatin1(name), valueOf(expense, QString::fromLatin1(name)));
}

void TfrmRootOrderBill::ResolveRePayAccount(db::Field field)
{
    QString name = qs("RePayName"), type = qs("RePayType");
    if (field.name().compare(qs("OutRePayName"), Qt::CaseInsensitive) == 0) {
        name = qs("OutRePayName");
        type = qs("OutRePayType");
    } else if (field.name().compare(qs("InRePayName"), Qt::CaseInsensitive) == 0) {
        name = qs("InRePayName");
        type = qs("InRePayType");
    }
    FieldHandlers::Detached quiet(handlers(), {name});
    db::DataSet account(&connection());
    masterdata::LookupSettleAccount(connection(), qs("AccSubjectName"), QString(), QString(), account);
    ui::beginEditing(lines());
    const auto clearSide = [&] {
        clearIf(lines(), type);
        setIf(lines(), name, QString());
    };
    if (!account.isOpen() || account.isEmpty()) {
        clearSide();
        return;
    }
    const QString chosen = valueOf(account, qs("AccSubjectName")).toString();
    const QString other = name == QLatin1String("InRePayName") ? qs("OutRePayName")
                        : name == QLatin1String("OutRePayName") ? qs("InRePayName")
                                                                : QString();
    if (!other.isEmpty() && valueOf(lines(), other).toString() == chosen) {
        clearSide();
        common::ShowInfo(QStringLiteral("转出帐户与转入帐户不能相同！"));
        return;
    }
    setIf(lines(), type, valueOf(account, qs("AccSubjectNo")));
    setIf(lines(), name, chosen);
}

void TfrmRootOrderBill::ResolveLineDepartment(db::Field field)
{
    FieldHandlers::Detached quiet(handlers(), {qs("DepartmentName"), qs("DepartmentCode")});
    const QString text = field.asString();
    db::DataSet department(&connection());
    for (const char* column : {"DepartMentCode", "DepartMentName"}) {
        department.close();
        openQuery(department, qs("Select* From JBDepartMent where %1=:Text").arg(QString::fromLatin1(column)), qs("Text"), text);
        if (!department.isEmpty())
            break;
    }
    if (department.isEmpty()) {
        department.close();
        masterdata::LookupDepartment(connection(), department);
    }
    if (!department.isOpen() || department.isEmpty())
        return;
    ui::beginEditing(lines());
    for (const char* name : {"DepartmentNo", "DepartmentCode", "DepartmentName"})
        setIf(lines(), QString::fromLatin1(name), valueOf(department, QString::fromLatin1(name)));
}

// ---- Validation ----------------------------------------------------------------------------------------------

ui::DBEdit* TfrmRootOrderBill::headerInput(const QString& field) const
{
    for (ui::DBEdit* edit : headerInputs)
        if (edit->dataField().compare(field, Qt::CaseInsensitive) == 0)
            return edit;
    return nullptr;
}

QString TfrmRootOrderBill::validationRefusal(db::DataSet& master, QWidget*& focus) const
{
    const bool shown = master.isOpen() && !master.isEmpty();
    const auto text = [&](const QString& field) {
        const db::Field f = shown ? master.findField(field) : db::Field();
        return f.isValid() ? f.asString().trimmed() : QString();
    };
    for (const ValidationRule& rule : setup().validation) {
        const QString value = text(rule.field);
        const bool fails = rule.test == ValidationRule::Test::Filled ? value.isEmpty() : value == text(rule.other);
        if (fails) {
            focus = headerInput(rule.focus.isEmpty() ? rule.field : rule.focus);
            return rule.message;
        }
    }
    return {};
}

void TfrmRootOrderBill::refuseInput(QString& errorText, const QString& text, const QString& field)
{
    common::ShowError(text);
    errorText = text;
    if (QWidget* input = field.isEmpty() ? nullptr : headerInput(field))
        if (input->isEnabled())
            input->setFocus();
}

void TfrmRootOrderBill::refuseInput(QString& errorText, const QString& text, QWidget* focus)
{
    common::ShowError(text);
    errorText = text;
    if (focus)
        focus->setFocus();
}

bool TfrmRootOrderBill::anyLineWith(db::DataSet& lines, const QString& field)
{
    const int column = lines.fieldIndex(field);
    for (int row = 0; column >= 0 && row < lines.rowCount(); ++row)
        if (!lines.value(row, column).toString().trimmed().isEmpty())
            return true;
    return false;
}

// ---- Printing ---------------------------------------------------------------------------------------------

void TfrmRootOrderBill::SetReportVariables(print::ReportVariables& variables)
{
    TfrmRootOrder::SetReportVariables(variables);
    if (!variables.contains(QStringLiteral("StortStr")) || !lines().isOpen())
        return;
    QString sort = variables.expression(QStringLiteral("StortStr")).trimmed();
    if (sort.size() >= 2 && sort.startsWith(QLatin1Char('\'')) && sort.endsWith(QLatin1Char('\'')))
        sort = sort.mid(1, sort.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    if (sort.trimmed().isEmpty())
        return;
    printSort_ = sort;
    lines().setSort(sort);
}

void TfrmRootOrderBill::PrintMenuClick(QAction* sender)
{
    printSort_.clear();
    struct SortBack {
        TfrmRootOrderBill& form;
        ~SortBack()
        {
            if (!form.printSort_.isEmpty() && form.lines().isOpen())
                form.lines().setSort(form.lines().fieldIndex(QStringLiteral("SerialNo")) >= 0 ? QStringLiteral("SerialNo")
                                                                                                     : QString());
            form.printSort_.clear();
        }
    } sortBack{*this};
    TfrmRootOrder::PrintMenuClick(sender);
}

} // namespace framework
