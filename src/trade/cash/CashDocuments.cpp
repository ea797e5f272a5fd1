#include "trade/cash/CashDocuments.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "forms/registry/FormRegistry.h"
#include "framework/documents/DocumentFlags.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataChoiceControls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "trade/cash/SelectSettleDetail.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <cmath>

namespace cash {

namespace {

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

QString l(const char* text)
{
    return QString::fromLatin1(text);
}

db::Value valueOf(db::DataSet& set, const QString& name)
{
    const db::Field f = set.findField(name);
    return f.isValid() ? f.value() : db::Value();
}

QString textOf(db::DataSet& set, const QString& name)
{
    return valueOf(set, name).toString().trimmed();
}

void setValue(db::DataSet& set, const QString& name, const db::Value& value)
{
    if (db::Field f = set.findField(name); f.isValid())
        f.setValue(value);
}

qint64 cents(double amount)
{
    return std::llround(amount * 100);
}

double toCents(double amount)
{
    return double(cents(amount)) / 100;
}

framework::DocumentCopyColumns copyColumns(const QStringList& master, const QStringList& lines)
{
    return {.masterNegated = master, .masterProgress = {}, .lineNegated = lines, .lineProgress = {}};
}

// ---- setups

framework::BillSetup expenseSetup(bool purchase)
{
    const PartnerSide& side = purchase ? purchaseSide() : salesSide();
    framework::DocumentSetup document{
        .formName = purchase ? l("frmJHExpense") : l("frmXSExpense"),
        .caption = purchase ? u("进货费用单") : u("销售费用单"),
        .billTitle = purchase ? u("进  货  费  用  单") : u("销  售  费  用  单"),
        .dataNo = purchase ? l("SQLJHExpense") : l("SQLXSExpense"),
        .detailDataNo = purchase ? l("SQLJHExpenseDetail") : l("SQLXSExpenseDetail"),
        .mainTable = side.expenseTable,
        .detailTable = side.expenseTable + l("Detail"),
        .billName = side.expenseBillName,
        .sumFields = {l("ExpenseName"), l("Amount")},
        .lineKeyField = l("ExpenseCode"),
        .lineKeyCaption = u("费用"),
        .copyColumns = copyColumns({l("Amount"), l("PayAmount"), l("AdjustAmount")}, {l("Amount")}),
        .finder = purchase ? l("frmSelectJHExpense") : l("frmSelectXSExpense"),
        .postings = std::make_shared<ExpensePostings>(side),
    };
    if (purchase)
        document.addHeaderInput(u("供应商"), l("SupplierName"), l("Supplier"));
    else
        document.addHeaderInput(u("客户"), l("ClientName"), l("Client"));
    document.addHeaderInput(u("部门"), l("DepartmentName"), l("Department"))
        .addHeaderInput(u("业务员"), l("EmployeeName"), l("Salesman"))
        .addHeaderInput(u("备注"), l("Memo"));
    return {.document = std::move(document), .settlement = framework::SettlementOptions::Collate};
}

framework::BillSetup paySetup(bool purchase)
{
    const PartnerSide& side = purchase ? purchaseSide() : salesSide();
    framework::DocumentSetup document{
        .formName = purchase ? l("frmJHPay") : l("frmXSPay"),
        .caption = purchase ? u("进货付款单") : u("销售收款单"),
        .billTitle = purchase ? u("进  货  付  款  单") : u("销  售  收  款  单"),
        .dataNo = purchase ? l("SQLJHPay") : l("SQLXSPay"),
        .detailDataNo = purchase ? l("SQLJHPayDetail") : l("SQLXSPayDetail"),
        .mainTable = side.payTable,
        .detailTable = side.payLines,
        .billName = side.payTable,
        .sumFields = {l("PayOrderNo"), l("NeedPayAmount"), l("Amount"), l("RealPayAmount"), l("NowCollated"), l("Adjust")},
        .lineKeyField = l("PayOrderNo"),
        .lineKeyCaption = u("单据"),
        // The header amount is typed; the save totals the adjustments.
        .totalFields = {{l("TAdjustAmount"), l("Adjust")}},
        .copyColumns = copyColumns({l("Amount"), l("TAdjustAmount")}, {l("NowCollated"), l("Adjust"), l("Amount")}),
        .finder = purchase ? l("frmSelectJHPay") : l("frmSelectXSPay"),
        .postings = std::make_shared<PaymentPostings>(side),
    };
    if (purchase)
        document.addHeaderInput(u("供应商"), l("SupplierName"), l("Supplier"));
    else
        document.addHeaderInput(u("客户"), l("ClientName"), l("Client"));
    document.addHeaderInput(u("部门"), l("DepartmentName"), l("Department"))
        .addHeaderInput(u("业务员"), l("EmployeeName"), l("Salesman"))
        .addHeaderInput(u("结算帐户"), l("RePayName"), l("RePayAccount"))
        .addHeaderInput(purchase ? u("付款金额") : u("收款金额"), l("Amount"))
        .addHeaderInput(u("备注"), l("Memo"));
    return {.document = std::move(document)};
}

framework::BillSetup accountSetup(AccountPostings::Kind kind)
{
    const bool bank = kind == AccountPostings::Bank;
    const QString master = kind == AccountPostings::Expense ? l("CWExpense")
                         : kind == AccountPostings::Income  ? l("CWInCome")
                                                            : l("CWBank");
    const QString key = kind == AccountPostings::Expense ? l("CWExpense")
                      : kind == AccountPostings::Income  ? l("CWIncome")
                                                         : l("CWBank");
    framework::DocumentSetup document{
        .formName = l("frm") + key,
        .caption = kind == AccountPostings::Expense ? u("其他费用单")
                 : kind == AccountPostings::Income  ? u("其他收入单")
                                                    : u("银行存取款"),
        .billTitle = kind == AccountPostings::Expense ? u("其  他  费  用  单")
                   : kind == AccountPostings::Income  ? u("其  他  收  入  单")
                                                      : u("银  行  存  取  款"),
        .dataNo = l("SQL") + key,
        .detailDataNo = l("SQL") + key + l("Detail"),
        .mainTable = master,
        .detailTable = master + l("Detail"),
        .billName = master,
        .sumFields = bank ? QStringList() : QStringList{l("ExpenseName"), l("Amount")},
        .lineKeyField = bank ? l("OutRePayName") : l("ExpenseCode"),
        .lineKeyCaption = bank ? u("转出帐户") : kind == AccountPostings::Income ? u("收入") : u("费用"),
        .copyColumns = copyColumns({l("Amount")}, {l("Amount")}),
        .finder = kind == AccountPostings::Expense ? l("frmSelectCWExpense")
                : kind == AccountPostings::Income  ? l("frmSelectCWInCome")
                                                   : l("frmSelectCWBank"),
        .postings = std::make_shared<AccountPostings>(kind, master, master + l("Detail")),
    };
    document.addHeaderInput(u("部门"), l("DepartmentName"), l("Department"))
        .addHeaderInput(u("业务员"), l("EmployeeName"), l("Salesman"));
    if (bank)
        document.addHeaderInput(u("金额"), l("Amount"));
    else
        document.addHeaderInput(u("结算帐户"), l("RePayName"), l("RePayAccount"));
    document.addHeaderInput(u("备注"), l("Memo"));
    return {.document = std::move(document), .incomeExpenses = kind == AccountPostings::Income};
}

} // namespace

bool sameAmount(double a, double b)
{
    return cents(a) == cents(b);
}

// ---- the shared part ------------------------------------------------------------------------

TfrmCashBill::TfrmCashBill(framework::BillSetup setup) : TfrmRootOrderBill(std::move(setup))
{
    // The lines hold no goods: nothing to import from a workbook.
    btAA->hide();
}

void TfrmCashBill::addHeaderRow(const std::vector<std::pair<QString, QWidget*>>& cells)
{
    auto* grid = qobject_cast<QGridLayout*>(pnlMain->layout());
    const int row = grid->rowCount();
    int column = 0;
    for (const auto& [caption, widget] : cells) {
        grid->addWidget(new QLabel(caption, pnlMain), row, column++, Qt::AlignRight);
        grid->addWidget(widget, row, column++);
    }
}

bool TfrmCashBill::isEditing() const
{
    return EditMode == framework::NewMode || EditMode == framework::EditingMode;
}

// ---- purchase and sales expenses ------------------------------------------------------------

TfrmExpenseBill::TfrmExpenseBill(const PartnerSide& side, framework::BillSetup setup)
    : TfrmCashBill(std::move(setup)), side_(side)
{
    suidbExpenseType = new ui::DBLookupCombo(pnlMain);
    suidbExpenseType->setObjectName(l("suidbExpenseType"));
    suidbExpenseType->setDataField(dtsMain, l("ExpenseType"));
    suidbExpenseType->setRows({{u("对方垫付"), u("对方垫付")}, {u("我方垫付"), u("我方垫付")}, {u("自营费用"), u("自营费用")}});
    addHeaderRow({{u("费用类型"), suidbExpenseType}});
}

void TfrmExpenseBill::bAddExecute()
{
    TfrmCashBill::bAddExecute();
    // Unticked 结款: no settlement account (set here, not through the box's
    // click, which asks for the right to tick it).
    if (chkCollateMoney) {
        const QSignalBlocker quiet(chkCollateMoney);
        chkCollateMoney->setChecked(false);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{lblRePayType, suidbRePayType, btSelectRePay})
        if (w)
            w->setEnabled(false);
    if (dtsMain->isOpen() && document->hasMasterRow()) {
        ui::beginEditing(*dtsMain);
        framework::FieldHandlers::Detached quiet(*masterHandlers, {l("RePayName")});
        setValue(*dtsMain, l("RePayType"), db::Value());
        setValue(*dtsMain, l("RePayName"), db::Value());
        setValue(*dtsMain, l("CollateType"), 0);
        setValue(*dtsMain, l("ExpenseType"), u("对方垫付"));
    }
}

void TfrmExpenseBill::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    errorText.clear();
    if (valueOf(master, l("OrderDate")).isNull())
        return refuseInput(errorText, u("开单日期不能为空！"));
    if (textOf(master, side_.partnerColumn).isEmpty())
        return refuseInput(errorText, side_.purchase ? u("供应商不能为空！ ") : u("客户不能为空！ "));
    if (textOf(master, l("ExpenseType")).isEmpty())
        return refuseInput(errorText, u("费用类型不能为空！ "));
    if (!anyLineWith(lines, l("ExpenseCode")))
        return refuseInput(errorText, u("单据明细不能为空！ "));
    if (valueOf(master, l("CollateType")).toInt() == 1 && textOf(master, l("RePayType")).isEmpty())
        return refuseInput(errorText, u("结款时,请选择结算帐户！ "));
}


// ---- payments and receipts ------------------------------------------------------------------

TfrmPayBill::TfrmPayBill(const PartnerSide& side, framework::BillSetup setup)
    : TfrmCashBill(std::move(setup)), side_(side),
      postings_(static_cast<PaymentPostings*>(this->setup().postings.get()))
{
    suicmbPayType = new QComboBox(pnlMain);
    suicmbPayType->setObjectName(l("suicmbPayType"));
    if (side.purchase)
        suicmbPayType->addItems({u("应付款"), u("预付款"), u("预付冲应付"), u("应付转预付"), u("直接付款")});
    else
        suicmbPayType->addItems({u("应收款"), u("预收款"), u("预收冲应收"), u("应收转预收"), u("直接收款")});
    suicmbPayType->setEnabled(false);
    spbtAutoPay = new QPushButton(side.purchase ? u("自动付款") : u("自动收款"), pnlMain);
    spbtAutoPay->setObjectName(l("spbtAutoPay"));
    spbtAutoPay->setFocusPolicy(Qt::NoFocus);
    addHeaderRow({{side.purchase ? u("付款类型") : u("收款类型"), suicmbPayType}, {QString(), spbtAutoPay}});
    btBB->setText(side.purchase ? u("选 单") : u("选  单"));
    btBB->show();
    connect(btBB, &QPushButton::clicked, this, [this] { btBBClick(); });
    connect(spbtAutoPay, &QPushButton::clicked, this, [this] { spbtAutoPayClick(); });
    connect(suicmbPayType, &QComboBox::activated, this, [this] { suicmbPayTypeChange(); });
}

int TfrmPayBill::payType() const
{
    return suicmbPayType->currentIndex() + 1;
}

void TfrmPayBill::bAddExecute()
{
    TfrmCashBill::bAddExecute();
    suicmbPayType->setCurrentIndex(0);
    suicmbPayType->setEnabled(true);
    if (dtsMain->isOpen() && document->hasMasterRow()) {
        ui::beginEditing(*dtsMain);
        setValue(*dtsMain, l("PayType"), SettleDue);
    }
    suicmbPayTypeChange();
}

void TfrmPayBill::bEditExecute()
{
    TfrmCashBill::bEditExecute();
    suicmbPayType->setEnabled(isEditing());
}

void TfrmPayBill::bCancelExecute()
{
    TfrmCashBill::bCancelExecute();
    suicmbPayType->setEnabled(false);
}

void TfrmPayBill::dtsMainAfterOpen()
{
    TfrmCashBill::dtsMainAfterOpen();
    suicmbPayType->setEnabled(bSave->isEnabled());
    const int stored = document->hasMasterRow() ? int(valueOf(*dtsMain, l("PayType")).toInt()) : SettleDue;
    suicmbPayType->setCurrentIndex(stored >= 1 && stored <= 5 ? stored - 1 : 0);
}

void TfrmPayBill::dtsDetailAfterOpen()
{
    TfrmCashBill::dtsDetailAfterOpen();
    ShowSettleAmounts(*dtsDetail);
}

void TfrmPayBill::suicmbPayTypeChange()
{
    if (!bSave->isEnabled())
        return;
    const int type = payType();
    const bool conversion = type == AdvanceOffsetsDue || type == DueToAdvance;
    for (QWidget* w : findChildren<QWidget*>())
        if (w->objectName() == l("dbHeaderRePayName") || w->objectName() == l("btHeaderRePayName"))
            w->setEnabled(!conversion);
    if (dtsMain->isOpen() && document->hasMasterRow()) {
        ui::beginEditing(*dtsMain);
        setValue(*dtsMain, l("PayType"), type);
        if (conversion) {
            framework::FieldHandlers::Detached quiet(*masterHandlers, {l("RePayName")});
            for (const char* name : {"RePayType", "RePayName", "BankNo"})
                setValue(*dtsMain, l(name), db::Value());
        }
    }
    if (!payTypeHasLines(type) && dtsDetail->isOpen()) {
        // The types without lines drop those entered before.
        dtsDetail->disableControls();
        if (dtsDetail->state() != db::DataSetState::Browse)
            dtsDetail->cancel();
        common::DeleteAllRows(*dtsDetail);
        LastSerialNo = 0;
        common::PadRows(*dtsDetail, framework::PaddedLineCount);
        dtsDetail->enableControls();
    }
}

void TfrmPayBill::SaveDocument(int flag, QString& errorText)
{
    if (dtsMain->isOpen() && document->hasMasterRow()) {
        ui::beginEditing(*dtsMain);
        setValue(*dtsMain, l("PayType"), payType());
    }
    if (!payTypeHasLines(payType()) && dtsDetail->isOpen()) {
        if (dtsDetail->state() != db::DataSetState::Browse)
            dtsDetail->post();
        dtsDetail->disableControls();
        common::DeleteAllRows(*dtsDetail);
        dtsDetail->enableControls();
    }
    TfrmCashBill::SaveDocument(flag, errorText);
}

void TfrmPayBill::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    errorText.clear();
    const bool purchase = side_.purchase;
    if (valueOf(master, l("OrderDate")).isNull())
        return refuseInput(errorText, u("开单日期不能为空！"));
    if (textOf(master, side_.partnerColumn).isEmpty())
        return refuseInput(errorText, purchase ? u("供应商不能为空！ ") : u("客户不能为空！ "));
    if (suicmbPayType->currentText().isEmpty())
        return refuseInput(errorText, purchase ? u("付款类型不能为空！ ") : u("收款类型不能为空！ "));
    const int type = payType();
    if (type != AdvanceOffsetsDue && type != DueToAdvance && textOf(master, l("RePayName")).isEmpty())
        return refuseInput(errorText, u("结算帐户不能为空！ "));
    if (valueOf(master, l("Amount")).isNull())
        return refuseInput(errorText, purchase ? u("未输入付款金额！ ") : u("未输入收款款金额！ "));
    if (!payTypeHasLines(type))
        return;
    if (!anyLineWith(lines, l("PayOrderNo")))
        return refuseInput(errorText, u("单据明细不能为空！ "));
    double total = 0;
    const int amount = lines.fieldIndex(l("Amount"));
    for (int row = 0; row < lines.rowCount(); ++row)
        total += lines.value(row, amount).toDouble();
    // Compared at the amount column's two decimals: 0.1 + 0.2 is 0.3.
    if (!sameAmount(valueOf(master, l("Amount")).toDouble(), total))
        return refuseInput(errorText, purchase ? u("付款金额必须与付款明细的总金额相等！ ") : u("收款金额必须与收款明细的总金额相等！ "));
}

void TfrmPayBill::AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    const QString number = document->masterOrderNo();
    if (document->hasMasterRow()
        && !framework::IsDocumentFlagSet(connection(), side_.payTable, framework::status::CheckFlag, number)) {
        if (const QString refusal = postings_->auditRefusal(connection(), number); !refusal.isEmpty()) {
            errorText = refusal;
            common::ShowInfo(refusal);
            return;
        }
    }
    TfrmCashBill::AuditDocument(master, lines, errorText);
}

void TfrmPayBill::btBBClick()
{
    const int type = payType();
    const bool readOnly = dbgDetail->isReadOnly() || !isEditing();
    if (side_.purchase) {
        if (!payTypeHasLines(type))
            return;
        if (readOnly) {
            common::ShowError(u("单据不是在编辑状态，不能选择单！"));
            return;
        }
    } else {
        if (type == Advance || readOnly)
            return;
        if (!payTypeHasLines(type)) {
            common::ShowInfo(u("非应收款不能选单！"));
            return;
        }
    }
    const QString partner = textOf(*dtsMain, side_.partnerColumn);
    if (partner.isEmpty()) {
        common::ShowInfo(side_.purchase ? u("请选择供应商！") : u("请选择客户！"));
        return;
    }
    if (dtsDetail->state() != db::DataSetState::Browse)
        dtsDetail->post();
    dtsDetail->disableControls();
    common::DeleteEmptyRows(*dtsDetail, l("PayOrderNo"));
    LastSerialNo = int(common::MaxIntInColumn(*dtsDetail, l("SerialNo")));
    {
        // A copied store name starts no store lookup.
        framework::FieldHandlers::Detached quiet(*lineHandlers, {l("StoreName")});
        PickPayLines(partner);
    }
    common::PadRows(*dtsDetail, 20);
    dtsDetail->enableControls();
}

void TfrmPayBill::PickPayLines(const QString& partnerNo)
{
    db::DataSet result(&connection());
    result.setLockType(db::LockType::BatchOptimistic);
    result.setCommandText(DetailSql + QStringLiteral(" Where 1=2"));
    result.open();
    const QString condition =
        side_.purchase
            ? QStringLiteral(" CheckFlag=1 and isnull(RedFlag,0)<>1 and isnull(HasRed,0)<>1  And "
                             "Abs(IsNull(NeedPayAmount,0))>Abs(IsNull(PayAmount,0)+IsNull(AdjustAmount,0)) ")
            : QStringLiteral(" CheckFlag=1  And isnull(RedFlag,0)<>1 and isnull(HasRed,0)<>1 And "
                             "Abs(IsNull(NeedPayAmount,0))>Abs(IsNull(PayAmount,0)+IsNull(AdjustAmount,0)) ");
    std::unique_ptr<TfrmSelectSettleDetail> dialog;
    if (side_.purchase)
        dialog = std::make_unique<TfrmSelectPayDetail>(this);
    else
        dialog = std::make_unique<TfrmSelectReciveDetail>(this);
    dialog->WorkOn(connection());
    dialog->PartnerNo = partnerNo;
    dialog->MainCondition = condition;
    dialog->Result = &result;
    dialog->ShowModal();
    dialog.reset();

    const int payOrderNo = dtsDetail->fieldIndex(l("PayOrderNo"));
    for (result.first(); !result.eof(); result.next()) {
        const QString number = textOf(result, l("PayOrderNo"));
        bool picked = false;
        for (int row = 0; row < dtsDetail->rowCount() && !picked; ++row)
            picked = dtsDetail->value(row, payOrderNo).toString().trimmed() == number;
        if (picked) {
            common::ShowInfo(u("单据《") + number + u("》已选过！"));
            continue;
        }
        dtsDetail->append();
        for (const char* name : {"PayOrderNo", "PDOrderDate", "PDRelateOrderNo", "CollateType", "StoreName", "PDOperator",
                                 "PDCheckMan", "PDCheckDate", "PDDptNAme", "PDEployName", "NeedPayAmount", "RealPayAmount",
                                 "NowCollated", "TableType"})
            setValue(*dtsDetail, l(name), valueOf(result, l(name)));
        setValue(*dtsDetail, l("Adjust"), 0.0);
        setValue(*dtsDetail, l("Amount"), valueOf(*dtsDetail, l("NowCollated")).toDouble());
        dtsDetail->post();
    }
}

void TfrmPayBill::spbtAutoPayClick()
{
    if (payType() == Advance || dbgDetail->isReadOnly() || !isEditing())
        return;
    dbgDetail->setFocus();
    if (dtsMain->state() != db::DataSetState::Browse)
        dtsMain->post();
    double remainder = toCents(valueOf(*dtsMain, l("Amount")).toDouble());
    if (cents(remainder) == 0) {
        common::ShowError(side_.purchase ? u("请输入付款金额") : u("请输入收款金额"));
        return;
    }
    if (dtsDetail->state() != db::DataSetState::Browse)
        dtsDetail->post();
    framework::FieldHandlers::Detached quiet(*lineHandlers, {l("NowCollated"), l("Adjust")});
    for (dtsDetail->first(); !dtsDetail->eof(); dtsDetail->next()) {
        if (textOf(*dtsDetail, l("PayOrderNo")).isEmpty())
            continue;
        const double need = valueOf(*dtsDetail, l("NeedPayAmount")).toDouble();
        const double real = valueOf(*dtsDetail, l("RealPayAmount")).toDouble();
        double now = 0;
        if (cents(remainder) != 0) {
            const double outstanding = std::abs(need) - std::abs(real);
            if (cents(outstanding) > cents(std::abs(remainder))) {
                now = remainder;
                remainder = 0;
            } else {
                now = toCents(need - real);
                remainder = toCents(remainder - now);
            }
        }
        dtsDetail->edit();
        setValue(*dtsDetail, l("NowCollated"), now);
        setValue(*dtsDetail, l("Amount"), toCents(now + valueOf(*dtsDetail, l("Adjust")).toDouble()));
        dtsDetail->post();
    }
    dtsDetail->first();
}


// ---- other expense, other income, bank --------------------------------------------------

TfrmAccountBill::TfrmAccountBill(AccountPostings::Kind kind, framework::BillSetup setup)
    : TfrmCashBill(std::move(setup)), kind_(kind)
{
    // The bank document's amount is the total of its lines.
    for (ui::DBEdit* edit : headerInputs)
        if (kind == AccountPostings::Bank && edit->objectName() == l("dbHeaderAmount"))
            edit->setEnabled(false);
}

void TfrmAccountBill::SaveDocument(int flag, QString& errorText)
{
    if (kind_ == AccountPostings::Bank && dtsDetail->isOpen()) {
        // A line with only one of its two accounts is not counted.
        if (dtsDetail->state() != db::DataSetState::Browse)
            dtsDetail->post();
        dtsDetail->disableControls();
        for (dtsDetail->first(); !dtsDetail->eof();) {
            const bool out = !textOf(*dtsDetail, l("OutRePayName")).isEmpty();
            const bool in = !textOf(*dtsDetail, l("InRePayName")).isEmpty();
            if (out != in)
                dtsDetail->deleteRecord();
            else
                dtsDetail->next();
        }
        dtsDetail->enableControls();
    }
    TfrmCashBill::SaveDocument(flag, errorText);
}

void TfrmAccountBill::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    errorText.clear();
    if (valueOf(master, l("OrderDate")).isNull())
        return refuseInput(errorText, u("开单日期不能为空！"));
    if (kind_ != AccountPostings::Bank && textOf(master, l("RePayName")).isEmpty())
        return refuseInput(errorText, u("结算帐户不能为空！ "));
    if (!anyLineWith(lines, setup().lineKeyField))
        return refuseInput(errorText, u("单据明细不能为空！ "));
    if (kind_ == AccountPostings::Expense && textOf(master, l("DepartmentNo")).isEmpty())
        return refuseInput(errorText, u("部门不能为空！ "));
}

// ---- the registry ----------------------------------------------------------------------------

void registerDocuments()
{
    const auto account = [](AccountPostings::Kind kind) {
        return [kind] { return new TfrmAccountBill(kind, accountSetup(kind)); };
    };
    forms::registerFormFactory(l("TfrmJHExpense"), [] { return new TfrmExpenseBill(purchaseSide(), expenseSetup(true)); });
    forms::registerFormFactory(l("TfrmXSExpense"), [] { return new TfrmExpenseBill(salesSide(), expenseSetup(false)); });
    forms::registerFormFactory(l("TfrmJHPay"), [] { return new TfrmPayBill(purchaseSide(), paySetup(true)); });
    forms::registerFormFactory(l("TfrmXSPay"), [] { return new TfrmPayBill(salesSide(), paySetup(false)); });
    forms::registerFormFactory(l("TfrmCWExpense"), account(AccountPostings::Expense));
    forms::registerFormFactory(l("TfrmCWIncome"), account(AccountPostings::Income));
    forms::registerFormFactory(l("TfrmCWBank"), account(AccountPostings::Bank));
}

} // namespace cash
