#pragma once
// The cash documents on the line-editing base: purchase and sales expenses
// (TfrmJHExpense, TfrmXSExpense), supplier payments (TfrmJHPay) and client
// receipts (TfrmXSPay), other expenses and income (TfrmCWExpense,
// TfrmCWIncome) and bank deposits and withdrawals (TfrmCWBank). Each is its
// setup, a few rules and its postings (CashPostings.h): the windows are the
// three classes below on a document's setup, a twin pair told apart by the
// partner side its setup names, registered under the documents' class names.

#include "framework/documents/RootOrderBill.h"
#include "trade/cash/CashPostings.h"

class QComboBox;
class QPushButton;

namespace ui { class DBLookupCombo; }

namespace cash {

// The setup of a partner's cash document (an expense, a payment or a
// receipt): the line-editing base's and the partner side it settles with.
struct PartnerBillSetup {
    framework::BillSetup bill;
    const PartnerSide* side = nullptr;
};

// The setup of an other expense, other income or bank document.
struct AccountBillSetup {
    framework::BillSetup bill;
    AccountPostings::Kind kind = AccountPostings::Expense;
};

// What the cash documents share: lines without arithmetic and validation
// messages shown as errors.
class TfrmCashBill : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmCashBill(framework::BillSetup setup);
    // The line Amount is typed: no quantity or price arithmetic.
    void BindAmountHandlers() override {}

protected:
    // A row of controls below the header inputs.
    void addHeaderRow(const std::vector<std::pair<QString, QWidget*>>& cells);
    bool isEditing() const;
};

// ---- purchase and sales expenses ------------------------------------------------------------

class TfrmExpenseBill : public TfrmCashBill {
    Q_OBJECT
public:
    explicit TfrmExpenseBill(PartnerBillSetup setup);

    ui::DBLookupCombo* suidbExpenseType;   // 对方垫付 / 我方垫付 / 自营费用

    void bAddExecute() override;
    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;

private:
    const PartnerSide& side_;
};

// ---- payments and receipts ------------------------------------------------------------------

class TfrmPayBill : public TfrmCashBill {
    Q_OBJECT
public:
    explicit TfrmPayBill(PartnerBillSetup setup);

    QComboBox* suicmbPayType;   // PayType − 1
    QPushButton* spbtAutoPay;   // 自动付款 / 自动收款

    int payType() const;        // PayType of the combo (1–5)

    void bAddExecute() override;
    void bEditExecute() override;
    void bCancelExecute() override;
    void dtsMainAfterOpen() override;
    void dtsDetailAfterOpen() override;
    void SaveDocument(int flag, QString& errorText) override;
    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;

    void suicmbPayTypeChange();
    // 选单: the picking dialog's documents appended as lines.
    void btBBClick();
    // Runs the picking dialog for the partner and appends the chosen
    // documents not on the lines yet.
    void PickPayLines(const QString& partnerNo);
    // 自动付款: the header amount spread over the lines in their order.
    void spbtAutoPayClick();

private:
    const PartnerSide& side_;
    PaymentPostings* postings_;
};

// ---- other expense, other income, bank --------------------------------------------------

class TfrmAccountBill : public TfrmCashBill {
    Q_OBJECT
public:
    explicit TfrmAccountBill(AccountBillSetup setup);
    void SaveDocument(int flag, QString& errorText) override;
    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;

private:
    AccountPostings::Kind kind_;
};

// The seven windows in the form registry: TfrmJHExpense, TfrmXSExpense,
// TfrmJHPay, TfrmXSPay, TfrmCWExpense, TfrmCWIncome and TfrmCWBank.
void registerDocuments();

// "header amount = line total" at the amount column's two decimals.
bool sameAmount(double a, double b);

} // namespace cash
