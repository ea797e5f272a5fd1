/*
 * Sets up and runs the money documents that hold no goods: expenses, payments and receipts, other
 * income and expense, and bank transfers. Setup builders turn a side or a kind into tables, header
 * inputs, rules and postings, and registerDocuments pairs each setup with a window class. The
 * windows extend the base bill's steps: the base runs first when a document is added, edited or
 * opened, and last when it is saved or audited. In payments the pay type decides whether there are
 * lines; where there are, their sum must equal the header amount to the cent.
 */
#include "trade/cash/CashDocuments.h"
#include "common/Text.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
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

using common::qs;

// Amounts are compared and tested for zero as whole cents, because sums of doubles carry tiny
// errors. llround rounds halves away from zero, so 12.5 gives 1250 and -12.5 gives -1250.
qint64 cents(double amount)
{
    return std::llround(amount * 100);
}

// Rounds to two decimals by way of whole cents: 3.14159 becomes 314 and then 3.14. Used after each
// subtraction, it keeps errors from building up over many lines.
double toCents(double amount)
{
    return double(cents(amount)) / 100;
}

// Fills only the two lists of negated columns; these documents leave both progress lists empty.
framework::DocumentCopyColumns copyColumns(const QStringList& master, const QStringList& lines)
{
    return {.masterNegated = master, .masterProgress = {}, .lineNegated = lines, .lineProgress = {}};
}

// ---- setups

PartnerBillSetup expenseSetup(bool purchase)
{
    // The returned setup keeps the address of this object, so it must outlive every use of the
    // setup.
    const PartnerSide& side = purchase ? purchaseSide() : salesSide();
    framework::DocumentSetup document{
        .formName = purchase ? qs("frmJHExpense") : qs("frmXSExpense"),
        .caption = purchase ? qs("进货费用单") : qs("销售费用单"),
        .billTitle = purchase ? qs("进  货  费  用  单") : qs("销  售  费  用  单"),
        .dataNo = purchase ? qs("SQLJHExpense") : qs("SQLXSExpense"),
        .detailDataNo = purchase ? qs("SQLJHExpenseDetail") : qs("SQLXSExpenseDetail"),
        .mainTable = side.expenseTable,
        .detailTable = side.expenseTable + qs("Detail"),
        .billName = side.expenseBillName,
        .sumFields = {qs("ExpenseName"), qs("Amount")},
        .lineKeyField = qs("ExpenseCode"),
        .lineKeyCaption = qs("费用"),
        .copyColumns = copyColumns({qs("Amount"), qs("PayAmount"), qs("AdjustAmount")}, {qs("Amount")}),
        .finder = purchase ? qs("frmSelectJHExpense") : qs("frmSelectXSExpense"),
        .postings = std::make_shared<ExpensePostings>(side),
    };
    // The partner input is the one that differs between the sides; it is added first and the
    // shared inputs follow it.
    if (purchase)
        document.addHeaderInput(qs("供应商"), qs("SupplierName"), qs("Supplier"));
    else
        document.addHeaderInput(qs("客户"), qs("ClientName"), qs("Client"));
    document.addHeaderInput(qs("部门"), qs("DepartmentName"), qs("Department"))
        .addHeaderInput(qs("业务员"), qs("EmployeeName"), qs("Salesman"))
        .addHeaderInput(qs("备注"), qs("Memo"));
    using Rule = framework::ValidationRule;
    // The two rules belong to separate groups. ValidateDocument runs the date rule first and the
    // line rule later, with its own header checks in between.
    document.validation = {Rule::orderDate(false), Rule::lines(qs("ExpenseCode"), Rule::Blank::After)};
    // Collate settlement is asked for here alone; the payment and account setups keep the default.
    return {{.document = std::move(document), .settlement = framework::SettlementOptions::Collate}, &side};
}

PartnerBillSetup paySetup(bool purchase)
{
    const PartnerSide& side = purchase ? purchaseSide() : salesSide();
    // Unlike the expense documents, the bill name here is the table name itself, and the line
    // table comes from the side instead of being the main table plus Detail.
    framework::DocumentSetup document{
        .formName = purchase ? qs("frmJHPay") : qs("frmXSPay"),
        .caption = purchase ? qs("进货付款单") : qs("销售收款单"),
        .billTitle = purchase ? qs("进  货  付  款  单") : qs("销  售  收  款  单"),
        .dataNo = purchase ? qs("SQLJHPay") : qs("SQLXSPay"),
        .detailDataNo = purchase ? qs("SQLJHPayDetail") : qs("SQLXSPayDetail"),
        .mainTable = side.payTable,
        .detailTable = side.payLines,
        .billName = side.payTable,
        .sumFields = {qs("PayOrderNo"), qs("NeedPayAmount"), qs("Amount"), qs("RealPayAmount"), qs("NowCollated"), qs("Adjust")},
        .lineKeyField = qs("PayOrderNo"),
        .lineKeyCaption = qs("单据"),
        // The header amount is typed; the save totals the adjustments.
        .totalFields = {{qs("TAdjustAmount"), qs("Adjust")}},
        .copyColumns = copyColumns({qs("Amount"), qs("TAdjustAmount")}, {qs("NowCollated"), qs("Adjust"), qs("Amount")}),
        .finder = purchase ? qs("frmSelectJHPay") : qs("frmSelectXSPay"),
        .postings = std::make_shared<PaymentPostings>(side),
    };
    if (purchase)
        document.addHeaderInput(qs("供应商"), qs("SupplierName"), qs("Supplier"));
    else
        document.addHeaderInput(qs("客户"), qs("ClientName"), qs("Client"));
    // Amount is a header input because the user types it; validation later compares it with the
    // sum of the lines.
    document.addHeaderInput(qs("部门"), qs("DepartmentName"), qs("Department"))
        .addHeaderInput(qs("业务员"), qs("EmployeeName"), qs("Salesman"))
        .addHeaderInput(qs("结算帐户"), qs("RePayName"), qs("RePayAccount"))
        .addHeaderInput(purchase ? qs("付款金额") : qs("收款金额"), qs("Amount"))
        .addHeaderInput(qs("备注"), qs("Memo"));
    using Rule = framework::ValidationRule;
    document.validation = {Rule::orderDate(false), Rule::lines(qs("PayOrderNo"), Rule::Blank::After)};
    return {{.document = std::move(document)}, &side};
}

AccountBillSetup accountSetup(AccountPostings::Kind kind)
{
    // A bank document moves money between two accounts named on each line, so it differs below in
    // its sum fields, line key and header inputs.
    const bool bank = kind == AccountPostings::Bank;
    // The table name and the key differ for income: the table is CWInCome, while the form and data
    // names use CWIncome. So income gives the form frmCWIncome and the query SQLCWIncomeDetail,
    // but the line table CWInComeDetail. The two spellings must not be merged.
    const QString master = kind == AccountPostings::Expense ? qs("CWExpense")
                         : kind == AccountPostings::Income  ? qs("CWInCome")
                                                            : qs("CWBank");
    const QString key = kind == AccountPostings::Expense ? qs("CWExpense")
                      : kind == AccountPostings::Income  ? qs("CWIncome")
                                                         : qs("CWBank");
    framework::DocumentSetup document{
        .formName = qs("frm") + key,
        .caption = kind == AccountPostings::Expense ? qs("其他费用单")
                 : kind == AccountPostings::Income  ? qs("其他收入单")
                                                    : qs("银行存取款"),
        .billTitle = kind == AccountPostings::Expense ? qs("其  他  费  用  单")
                   : kind == AccountPostings::Income  ? qs("其  他  收  入  单")
                                                      : qs("银  行  存  取  款"),
        .dataNo = qs("SQL") + key,
        .detailDataNo = qs("SQL") + key + qs("Detail"),
        .mainTable = master,
        .detailTable = master + qs("Detail"),
        .billName = master,
        .sumFields = bank ? QStringList() : QStringList{qs("ExpenseName"), qs("Amount")},
        .lineKeyField = bank ? qs("OutRePayName") : qs("ExpenseCode"),
        .lineKeyCaption = bank ? qs("转出帐户") : kind == AccountPostings::Income ? qs("收入") : qs("费用"),
        .copyColumns = copyColumns({qs("Amount")}, {qs("Amount")}),
        .finder = kind == AccountPostings::Expense ? qs("frmSelectCWExpense")
                : kind == AccountPostings::Income  ? qs("frmSelectCWInCome")
                                                   : qs("frmSelectCWBank"),
        .postings = std::make_shared<AccountPostings>(kind, master, master + qs("Detail")),
    };
    document.addHeaderInput(qs("部门"), qs("DepartmentName"), qs("Department"))
        .addHeaderInput(qs("业务员"), qs("EmployeeName"), qs("Salesman"));
    // The bank document has no settlement account in its header, since its lines name both
    // accounts; it shows the amount instead.
    if (bank)
        document.addHeaderInput(qs("金额"), qs("Amount"));
    else
        document.addHeaderInput(qs("结算帐户"), qs("RePayName"), qs("RePayAccount"));
    document.addHeaderInput(qs("备注"), qs("Memo"));
    using Rule = framework::ValidationRule;
    // Reads lineKeyField from the document, so it has to come before the move in the return.
    document.validation = {Rule::orderDate(false), Rule::lines(document.lineKeyField, Rule::Blank::After)};
    return {{.document = std::move(document), .incomeExpenses = kind == AccountPostings::Income}, kind};
}

// The seven documents' setups, by the window each opens.
PartnerBillSetup jhExpenseSetup() { return expenseSetup(true); }
PartnerBillSetup xsExpenseSetup() { return expenseSetup(false); }
PartnerBillSetup jhPaySetup() { return paySetup(true); }
PartnerBillSetup xsPaySetup() { return paySetup(false); }
AccountBillSetup cwExpenseSetup() { return accountSetup(AccountPostings::Expense); }
AccountBillSetup cwIncomeSetup() { return accountSetup(AccountPostings::Income); }
AccountBillSetup cwBankSetup() { return accountSetup(AccountPostings::Bank); }

} // namespace

// Rounds each side to whole cents before comparing: 1.001 and 1.004 are equal at 100 cents, while
// 1.004 and 1.006 differ as 100 and 101.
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

// Adds one row below the existing ones; each pair takes two columns, a label and its widget, so
// two pairs fill columns 0 to 3. An empty caption still takes its column, which keeps the widgets
// aligned. The layout of pnlMain must be a grid.
void TfrmCashBill::addHeaderRow(const std::vector<std::pair<QString, QWidget*>>& cells)
{
    auto* grid = qobject_cast<QGridLayout*>(pnlMain->layout());
    // Read once before the loop, because adding the first widget already raises the row count.
    const int row = grid->rowCount();
    int column = 0;
    for (const auto& [caption, widget] : cells) {
        grid->addWidget(new QLabel(caption, pnlMain), row, column++, Qt::AlignRight);
        grid->addWidget(widget, row, column++);
    }
}

// True for a new document as well as for one opened for change.
bool TfrmCashBill::isEditing() const
{
    return EditMode == framework::NewMode || EditMode == framework::EditingMode;
}

// ---- purchase and sales expenses ------------------------------------------------------------

TfrmExpenseBill::TfrmExpenseBill(PartnerBillSetup setup)
    : TfrmCashBill(std::move(setup.bill)), side_(*setup.side)
{
    suidbExpenseType = new ui::DBLookupCombo(pnlMain);
    suidbExpenseType->setObjectName(qs("suidbExpenseType"));
    suidbExpenseType->setDataField(dtsMain, qs("ExpenseType"));
    // Value and shown text are the same, so the row stores the Chinese text itself. The default
    // written in bAddExecute must therefore match one of these entries exactly.
    suidbExpenseType->setRows({{qs("对方垫付"), qs("对方垫付")}, {qs("我方垫付"), qs("我方垫付")}, {qs("自营费用"), qs("自营费用")}});
    addHeaderRow({{qs("费用类型"), suidbExpenseType}});
}

void TfrmExpenseBill::bAddExecute()
{
    // The base goes first because it creates the master row that the defaults below are written
    // to.
    TfrmCashBill::bAddExecute();
    // Unticked 结款: no settlement account (set here, not through the box's
    // click, which asks for the right to tick it).
    if (chkCollateMoney) {
        const QSignalBlocker quiet(chkCollateMoney);
        chkCollateMoney->setChecked(false);
    }
    // Some of these controls may not exist in a window, hence the check of each pointer.
    for (QWidget* w : std::initializer_list<QWidget*>{lblRePayType, suidbRePayType, btSelectRePay})
        if (w)
            w->setEnabled(false);
    if (dtsMain->isOpen() && document->hasMasterRow()) {
        ui::beginEditing(*dtsMain);
        // Keeps the handlers of RePayName from running while the name is cleared; they are
        // attached again at the end of this block.
        framework::FieldHandlers::Detached quiet(*masterHandlers, {qs("RePayName")});
        dtsMain->setIfPresent(qs("RePayType"), db::Value());
        dtsMain->setIfPresent(qs("RePayName"), db::Value());
        // 0 matches the unticked box, and with it ValidateDocument asks for no settlement account.
        dtsMain->setIfPresent(qs("CollateType"), 0);
        dtsMain->setIfPresent(qs("ExpenseType"), qs("对方垫付"));
    }
}

// The first failed check sets errorText and ends the validation, so the user sees one message at a
// time, header before lines.
void TfrmExpenseBill::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    errorText.clear();
    if (refuseByRules(master, lines, errorText, framework::RuleGroup::OrderDate))
        return;
    if (master.text(side_.partnerColumn).isEmpty())
        return refuseInput(errorText, side_.purchase ? qs("供应商不能为空！ ") : qs("客户不能为空！ "));
    if (master.text(qs("ExpenseType")).isEmpty())
        return refuseInput(errorText, qs("费用类型不能为空！ "));
    if (refuseByRules(master, lines, errorText, framework::RuleGroup::Lines))
        return;
    // An account is required only when the document is marked as settled, CollateType 1. A new
    // expense starts at 0 and passes without one.
    if (master.findField(qs("CollateType")).value().toInt() == 1 && master.text(qs("RePayType")).isEmpty())
        return refuseInput(errorText, qs("结款时,请选择结算帐户！ "));
}

// ---- payments and receipts ------------------------------------------------------------------

TfrmPayBill::TfrmPayBill(PartnerBillSetup setup)
    : TfrmCashBill(std::move(setup.bill)), side_(*setup.side),
      postings_(static_cast<PaymentPostings*>(this->setup().postings.get()))
{
    // The order of the entries is part of the data: payType() takes the position plus one as the
    // stored number, so an entry may not be moved or inserted.
    suicmbPayType = new QComboBox(pnlMain);
    suicmbPayType->setObjectName(qs("suicmbPayType"));
    if (side_.purchase)
        suicmbPayType->addItems({qs("应付款"), qs("预付款"), qs("预付冲应付"), qs("应付转预付"), qs("直接付款")});
    else
        suicmbPayType->addItems({qs("应收款"), qs("预收款"), qs("预收冲应收"), qs("应收转预收"), qs("直接收款")});
    // Stays disabled until a document is added, edited or opened with saving allowed.
    suicmbPayType->setEnabled(false);
    spbtAutoPay = new QPushButton(side_.purchase ? qs("自动付款") : qs("自动收款"), pnlMain);
    spbtAutoPay->setObjectName(qs("spbtAutoPay"));
    // A click leaves the focus where it was, so spbtAutoPayClick has to move it before it reads
    // the amount.
    spbtAutoPay->setFocusPolicy(Qt::NoFocus);
    addHeaderRow({{side_.purchase ? qs("付款类型") : qs("收款类型"), suicmbPayType}, {QString(), spbtAutoPay}});
    btBB->setText(side_.purchase ? qs("选 单") : qs("选  单"));
    btBB->show();
    connect(btBB, &QPushButton::clicked, this, [this] { btBBClick(); });
    connect(spbtAutoPay, &QPushButton::clicked, this, [this] { spbtAutoPayClick(); });
    // Qt emits activated only when the user picks an entry, not for setCurrentIndex. Loading a
    // document can thus set the box without dropping its lines, and bAddExecute has to call the
    // handler itself.
    connect(suicmbPayType, &QComboBox::activated, this, [this] { suicmbPayTypeChange(); });
}

// Turns the position into the stored number: entry 0 is type 1 and entry 4 is type 5. With nothing
// selected the index is -1 and the result 0, which is none of the types.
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
        dtsMain->setIfPresent(qs("PayType"), SettleDue);
    }
    // Called by hand because setting the index above does not trigger it; it brings the account
    // inputs back after a conversion type.
    suicmbPayTypeChange();
}

void TfrmPayBill::bEditExecute()
{
    TfrmCashBill::bEditExecute();
    // Follows the mode reached instead of assuming true, so the box stays locked if the base did
    // not enter editing.
    suicmbPayType->setEnabled(isEditing());
}

void TfrmPayBill::bCancelExecute()
{
    TfrmCashBill::bCancelExecute();
    suicmbPayType->setEnabled(false);
}

// Shows the stored type when a document is loaded. A stored 4 selects entry 3; numbers outside 1
// to 5 fall back to the first entry, as does a document without a master row.
void TfrmPayBill::dtsMainAfterOpen()
{
    TfrmCashBill::dtsMainAfterOpen();
    suicmbPayType->setEnabled(bSave->isEnabled());
    const int stored = document->hasMasterRow() ? int(dtsMain->findField(qs("PayType")).value().toInt()) : SettleDue;
    suicmbPayType->setCurrentIndex(stored >= 1 && stored <= 5 ? stored - 1 : 0);
}

void TfrmPayBill::dtsDetailAfterOpen()
{
    TfrmCashBill::dtsDetailAfterOpen();
    ShowSettleAmounts(*dtsDetail);
}

// Applies a chosen type to the account inputs, the master row and the lines. It does nothing while
// saving is disabled, so a document that is only viewed is not changed.
void TfrmPayBill::suicmbPayTypeChange()
{
    if (!bSave->isEnabled())
        return;
    const int type = payType();
    // The two conversions shift an amount between advance and due, so no settlement account takes
    // part; ValidateDocument makes the same exception.
    const bool conversion = type == AdvanceOffsetsDue || type == DueToAdvance;
    // The header inputs are built from the setup and have no members here, so they are found by
    // object name.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->objectName() == qs("dbHeaderRePayName") || w->objectName() == qs("btHeaderRePayName"))
            w->setEnabled(!conversion);
    if (dtsMain->isOpen() && document->hasMasterRow()) {
        ui::beginEditing(*dtsMain);
        dtsMain->setIfPresent(qs("PayType"), type);
        if (conversion) {
            // Clearing the name must not start its own field handlers while its companion fields
            // are being cleared too.
            framework::FieldHandlers::Detached quiet(*masterHandlers, {qs("RePayName")});
            for (const char* name : {"RePayType", "RePayName", "BankNo"})
                dtsMain->setIfPresent(qs(name), db::Value());
        }
    }
    if (!payTypeHasLines(type) && dtsDetail->isOpen()) {
        // The types without lines drop those entered before.
        dtsDetail->disableControls();
        // An unfinished line is dropped rather than posted, since all the rows are deleted next.
        if (dtsDetail->state() != db::DataSetState::Browse)
            dtsDetail->cancel();
        common::DeleteAllRows(*dtsDetail);
        // Line numbering starts again, as no line is left; the padding then gives the grid its
        // blank rows back.
        LastSerialNo = 0;
        common::PadRows(*dtsDetail, framework::PaddedLineCount);
        dtsDetail->enableControls();
    }
}

// Brings the row and the lines into their final form, then lets the base save them. The type is
// written again from the box so that the stored number matches what is shown.
void TfrmPayBill::SaveDocument(int flag, QString& errorText)
{
    if (dtsMain->isOpen() && document->hasMasterRow()) {
        ui::beginEditing(*dtsMain);
        dtsMain->setIfPresent(qs("PayType"), payType());
    }
    if (!payTypeHasLines(payType()) && dtsDetail->isOpen()) {
        // The pending line is posted first so that the deletion starts from a dataset at rest. No
        // padding follows here, so a type without lines reaches the base with none.
        if (dtsDetail->state() != db::DataSetState::Browse)
            dtsDetail->post();
        dtsDetail->disableControls();
        common::DeleteAllRows(*dtsDetail);
        dtsDetail->enableControls();
    }
    TfrmCashBill::SaveDocument(flag, errorText);
}

// Checks the header first, then the lines, then the two against each other, and stops at the first
// refusal.
void TfrmPayBill::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    errorText.clear();
    const bool purchase = side_.purchase;
    if (refuseByRules(master, lines, errorText, framework::RuleGroup::OrderDate))
        return;
    if (master.text(side_.partnerColumn).isEmpty())
        return refuseInput(errorText, purchase ? qs("供应商不能为空！ ") : qs("客户不能为空！ "));
    if (suicmbPayType->currentText().isEmpty())
        return refuseInput(errorText, purchase ? qs("付款类型不能为空！ ") : qs("收款类型不能为空！ "));
    const int type = payType();
    // The conversion types are let through because suicmbPayTypeChange has cleared and locked
    // their account.
    if (type != AdvanceOffsetsDue && type != DueToAdvance && master.text(qs("RePayName")).isEmpty())
        return refuseInput(errorText, qs("结算帐户不能为空！ "));
    // Tests for a missing value, not for zero.
    if (master.findField(qs("Amount")).value().isNull())
        return refuseInput(errorText, purchase ? qs("未输入付款金额！ ") : qs("未输入收款款金额！ "));
    // Types without lines are finished here: SaveDocument has removed their rows, so there is
    // nothing to total.
    if (!payTypeHasLines(type))
        return;
    if (refuseByRules(master, lines, errorText, framework::RuleGroup::Lines))
        return;
    double total = 0;
    // Adds by row number, which leaves the dataset's current row where it is. Lines of 33.33,
    // 33.33 and 33.34 match a header of 100, both being 10000 cents.
    const int amount = lines.fieldIndex(qs("Amount"));
    for (int row = 0; row < lines.rowCount(); ++row)
        total += lines.value(row, amount).toDouble();
    // Compared at the amount column's two decimals: 0.1 + 0.2 is 0.3.
    if (!sameAmount(master.findField(qs("Amount")).value().toDouble(), total))
        return refuseInput(errorText, purchase ? qs("付款金额必须与付款明细的总金额相等！ ") : qs("收款金额必须与收款明细的总金额相等！ "));
}

// Asks the postings for a reason to refuse before the base audits. A document that already carries
// the check flag skips the question and goes straight to the base.
void TfrmPayBill::AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    const QString number = document->masterOrderNo();
    // The master row is tested first, so the flag is not queried when there is no document.
    if (document->hasMasterRow()
        && !framework::IsDocumentFlagSet(connection(), side_.payTable, framework::status::CheckFlag, number)) {
        // An empty text means no objection. Otherwise the reason is shown, left in errorText for
        // the caller, and the base audit does not run.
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
    // The two sides refuse differently. For purchases a type without lines ends silently and a
    // locked document gives an error; for sales an advance or a locked document ends silently, and
    // other types without lines give a message.
    if (side_.purchase) {
        if (!payTypeHasLines(type))
            return;
        if (readOnly) {
            common::ShowError(qs("单据不是在编辑状态，不能选择单！"));
            return;
        }
    } else {
        if (type == Advance || readOnly)
            return;
        if (!payTypeHasLines(type)) {
            common::ShowInfo(qs("非应收款不能选单！"));
            return;
        }
    }
    // The pick list is made for one partner, so there has to be one before it opens.
    const QString partner = dtsMain->text(side_.partnerColumn);
    if (partner.isEmpty()) {
        common::ShowInfo(side_.purchase ? qs("请选择供应商！") : qs("请选择客户！"));
        return;
    }
    if (dtsDetail->state() != db::DataSetState::Browse)
        dtsDetail->post();
    dtsDetail->disableControls();
    // Rows without a document number are padding. They are removed first so that picked lines
    // follow the filled ones directly, and the highest number left is where numbering goes on.
    common::DeleteEmptyRows(*dtsDetail, qs("PayOrderNo"));
    LastSerialNo = int(common::MaxIntInColumn(*dtsDetail, qs("SerialNo")));
    {
        // A copied store name starts no store lookup.
        framework::FieldHandlers::Detached quiet(*lineHandlers, {qs("StoreName")});
        PickPayLines(partner);
    }
    // Fills the grid up again after the picking, also when nothing was picked.
    common::PadRows(*dtsDetail, 20);
    dtsDetail->enableControls();
}

// Lets the user choose open documents in a dialog and appends each as a line. The caller has
// already posted the pending line, removed the blank rows and detached the store name handler.
void TfrmPayBill::PickPayLines(const QString& partnerNo)
{
    db::DataSet result(&connection());
    result.setLockType(db::LockType::BatchOptimistic);
    // The condition is never true, so the query yields the columns of the lines without a row. The
    // dialog fills this set through its Result pointer.
    result.setCommandText(DetailSql + QStringLiteral(" Where 1=2"));
    result.open();
    // Admits checked documents that are neither red nor reversed and are still open. Absolute
    // values let negative documents through too: -100 needed with -40 settled gives 100 > 40.
    // Missing amounts count as 0.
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
    // Connection, partner, condition and target must all be set before the dialog is shown.
    dialog->WorkOn(connection());
    dialog->PartnerNo = partnerNo;
    dialog->MainCondition = condition;
    dialog->Result = &result;
    dialog->ShowModal();
    // The dialog goes first, so nothing else holds the result set while its rows are read.
    dialog.reset();

    const int payOrderNo = dtsDetail->fieldIndex(qs("PayOrderNo"));
    for (result.first(); !result.eof(); result.next()) {
        const QString number = result.text(qs("PayOrderNo"));
        bool picked = false;
        // Looks through all present lines, including those appended earlier in this loop, so a
        // number that comes twice is taken once.
        for (int row = 0; row < dtsDetail->rowCount() && !picked; ++row)
            picked = dtsDetail->value(row, payOrderNo).toString().trimmed() == number;
        if (picked) {
            common::ShowInfo(qs("单据《") + number + qs("》已选过！"));
            continue;
        }
        dtsDetail->append();
        // Matched by column name, since both sets use the same names.
        for (const char* name : {"PayOrderNo", "PDOrderDate", "PDRelateOrderNo", "CollateType", "StoreName", "PDOperator",
                                 "PDCheckMan", "PDCheckDate", "PDDptNAme", "PDEployName", "NeedPayAmount", "RealPayAmount",
                                 "NowCollated", "TableType"})
            dtsDetail->setIfPresent(qs(name), result.findField(qs(name)).value());
        dtsDetail->setIfPresent(qs("Adjust"), 0.0);
        // With Adjust at 0 the line's amount is simply the collated part; the sum of these amounts
        // is what validation compares with the header.
        dtsDetail->setIfPresent(qs("Amount"), dtsDetail->findField(qs("NowCollated")).value().toDouble());
        dtsDetail->post();
    }
}

// Spreads the header amount over the lines from top to bottom. With 100 to spend and lines that
// owe 60, 50 and 30, they get 60, 40 and 0. Earlier shares are overwritten, so pressing the button
// again starts afresh.
void TfrmPayBill::spbtAutoPayClick()
{
    if (payType() == Advance || dbgDetail->isReadOnly() || !isEditing())
        return;
    // Takes the focus out of the header input before the master row is posted and its amount read.
    dbgDetail->setFocus();
    if (dtsMain->state() != db::DataSetState::Browse)
        dtsMain->post();
    double remainder = toCents(dtsMain->findField(qs("Amount")).value().toDouble());
    if (cents(remainder) == 0) {
        common::ShowError(side_.purchase ? qs("请输入付款金额") : qs("请输入收款金额"));
        return;
    }
    if (dtsDetail->state() != db::DataSetState::Browse)
        dtsDetail->post();
    // Amount is worked out in the loop, so the handlers that react to these two columns stay
    // detached until the method ends.
    framework::FieldHandlers::Detached quiet(*lineHandlers, {qs("NowCollated"), qs("Adjust")});
    for (dtsDetail->first(); !dtsDetail->eof(); dtsDetail->next()) {
        // Padding rows carry no document and get no share.
        if (dtsDetail->text(qs("PayOrderNo")).isEmpty())
            continue;
        const double need = dtsDetail->findField(qs("NeedPayAmount")).value().toDouble();
        const double real = dtsDetail->findField(qs("RealPayAmount")).value().toDouble();
        double now = 0;
        if (cents(remainder) != 0) {
            // Compared without signs, so that negative documents are measured by their size.
            const double outstanding = std::abs(need) - std::abs(real);
            if (cents(outstanding) > cents(std::abs(remainder))) {
                // The line owes more than is left: it takes the rest, and every later line gets 0.
                now = remainder;
                remainder = 0;
            } else {
                // Keeps the sign, so a negative document gives money back: with 100 left, a line
                // of -30 takes -30 and leaves 130 for the lines after it.
                now = toCents(need - real);
                remainder = toCents(remainder - now);
            }
        }
        dtsDetail->edit();
        dtsDetail->setIfPresent(qs("NowCollated"), now);
        // The adjustment entered on the line is kept and added: a share of 40 with an adjustment
        // of -2.5 gives 37.5.
        dtsDetail->setIfPresent(qs("Amount"), toCents(now + dtsDetail->findField(qs("Adjust")).value().toDouble()));
        dtsDetail->post();
    }
    dtsDetail->first();
}

// ---- other expense, other income, bank --------------------------------------------------

TfrmAccountBill::TfrmAccountBill(AccountBillSetup setup)
    : TfrmCashBill(std::move(setup.bill)), kind_(setup.kind)
{
    // The bank document's amount is the total of its lines.
    for (ui::DBEdit* edit : headerInputs)
        if (kind_ == AccountPostings::Bank && edit->objectName() == qs("dbHeaderAmount"))
            edit->setEnabled(false);
}

// For bank documents removes half-filled lines before the base totals and saves the rest.
void TfrmAccountBill::SaveDocument(int flag, QString& errorText)
{
    if (kind_ == AccountPostings::Bank && dtsDetail->isOpen()) {
        // A line with only one of its two accounts is not counted.
        if (dtsDetail->state() != db::DataSetState::Browse)
            dtsDetail->post();
        dtsDetail->disableControls();
        // No step in the loop header, because deleting a record already brings up the following
        // one; a further next() would skip it.
        for (dtsDetail->first(); !dtsDetail->eof();) {
            const bool out = !dtsDetail->text(qs("OutRePayName")).isEmpty();
            const bool in = !dtsDetail->text(qs("InRePayName")).isEmpty();
            // True when exactly one account is filled. Lines with both stay, and so do blank ones
            // with neither.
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
    if (refuseByRules(master, lines, errorText, framework::RuleGroup::OrderDate))
        return;
    // A bank document is exempt because its accounts stand on the lines.
    if (kind_ != AccountPostings::Bank && master.text(qs("RePayName")).isEmpty())
        return refuseInput(errorText, qs("结算帐户不能为空！ "));
    if (refuseByRules(master, lines, errorText, framework::RuleGroup::Lines))
        return;
    // Only other expenses need a department; income and bank documents may leave it empty.
    if (kind_ == AccountPostings::Expense && master.text(qs("DepartmentNo")).isEmpty())
        return refuseInput(errorText, qs("部门不能为空！ "));
}

// ---- the registry ----------------------------------------------------------------------------

void registerDocuments()
{
    // Passes the setup functions, not finished setups. One window class serves both sides, and the
    // setup alone makes it a purchase or a sales document.
    framework::registerDocument<TfrmExpenseBill>(qs("TfrmJHExpense"), &jhExpenseSetup);
    framework::registerDocument<TfrmExpenseBill>(qs("TfrmXSExpense"), &xsExpenseSetup);
    // TfrmPayBill casts its postings to PaymentPostings without a check, so it may only be
    // registered with setups made by paySetup.
    framework::registerDocument<TfrmPayBill>(qs("TfrmJHPay"), &jhPaySetup);
    framework::registerDocument<TfrmPayBill>(qs("TfrmXSPay"), &xsPaySetup);
    // One class for three kinds: it branches on the kind stored in the setup, so the function
    // given here decides which checks run.
    framework::registerDocument<TfrmAccountBill>(qs("TfrmCWExpense"), &cwExpenseSetup);
    framework::registerDocument<TfrmAccountBill>(qs("TfrmCWIncome"), &cwIncomeSetup);
    framework::registerDocument<TfrmAccountBill>(qs("TfrmCWBank"), &cwBankSetup);
}

} // namespace cash
