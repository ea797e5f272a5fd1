// A clerk's morning: the windows open by their names as the menus open
// them; a freight expense the supplier advanced is booked; a payment picks
// the supplier's stock-in and that expense, spreads the amount and is
// audited; the expense is then settled and stays audited; the payment found
// again through its finder is reversed, and the expense may go back.

#include "CashTestFixture.h"
#include "support/LedgerCheck.h"

#include "forms/registry/FormRegistry.h"
#include "framework/finders/RootSelectOrder.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "trade/cash/SelectSettleDetail.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>

using namespace cashtest;

namespace {

struct ClerkFlowTest : CashFixture {};

} // namespace

TEST_F(ClerkFlowTest, EveryCashWindowOpensByItsName)
{
    for (const char* name : {"TfrmJHExpense", "TfrmXSExpense", "TfrmJHPay", "TfrmXSPay", "TfrmCWExpense", "TfrmCWIncome",
                             "TfrmCWBank"}) {
        SCOPED_TRACE(name);
        auto* form = openByName<framework::TfrmRootOrderBill>(name);
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(form->MainSql.isEmpty()) << "its templates are in the account";
        EXPECT_TRUE(form->dtsDetail->isOpen());
    }
}

TEST_F(ClerkFlowTest, AnExpenseAndAStockInPaidTogetherThenFoundAndReversed)
{
    storeStockDocument("CKJHCheck", "RK1", 100);
    // The picking dialog lists the last 16 days of the computer's calendar.
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");

    auto* expense = openByName<cash::TfrmExpenseBill>("TfrmJHExpense");
    ASSERT_NE(expense, nullptr);
    expense->bAdd->trigger();
    setMaster(expense, {{"SupplierNo", "SP1"}, {"SupplierName", u("华东钢材")}, {"OrderDate", today}});
    setLine(expense, 0, {{"ExpenseNo", "E1"}, {"ExpenseCode", "F01"}, {"ExpenseName", u("运费")}, {"Amount", 30.0}});
    const QString expenseNo = save(expense);
    ASSERT_FALSE(expenseNo.isEmpty());
    ASSERT_TRUE(audit(expense));
    account.exec("Update CKJHCheck Set OrderDate='" + today + "'");
    const auto morning = ledger();

    auto* payment = openByName<cash::TfrmPayBill>("TfrmJHPay");
    ASSERT_NE(payment, nullptr);
    payment->bAdd->trigger();
    EXPECT_EQ(payment->suicmbPayType->currentText(), u("应付款"));
    setMaster(payment, {{"SupplierNo", "SP1"}, {"SupplierName", u("华东钢材")}, {"RePayType", "K1"}, {"RePayName", u("现金")},
                        {"Amount", 130.0}});
    script.modal([&](QDialog& frame) {
        frame.show();
        testing_support::settle();
        auto* dialog = frame.findChild<cash::TfrmSelectPayDetail*>();
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return 0;
        EXPECT_EQ(dialog->dtsMain->rowCount(), 2) << "the stock-in and the expense";
        for (int row : {0, 1})
            dialog->dbgMain->selectionModel()->select(dialog->dbgMain->model()->index(row, 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        dialog->btSelect->click();
        return 1;
    });
    payment->btBB->click();
    payment->spbtAutoPay->click();
    const QString paymentNo = save(payment);
    ASSERT_FALSE(paymentNo.isEmpty());
    ASSERT_TRUE(audit(payment));
    EXPECT_EQ(changes(morning, ledger()), ("CKJHCheck|RK1|PayAmount: - -> 100.000\n"
                                           "JBAccountDetail|K1|Amount: - -> -130.000\n"
                                           "JBSupplier|SP1|NeedPay: 30.000 -> -100.000\n"
                                           "JHExpense|" + expenseNo + "|PayAmount: - -> 30.000").toStdString());

    // Paid, the expense stays audited.
    script.answer(ui::Answer::Ok, u("该单已结款，不能反审核。"));
    EXPECT_FALSE(unaudit(expense));

    // Next day the payment is found again and reversed.
    auto* again = openByName<cash::TfrmPayBill>("TfrmJHPay");
    ASSERT_NE(again, nullptr);
    script.modal([&](QDialog& frame) {
        frame.show();
        testing_support::settle();
        auto* finder = frame.findChild<framework::TfrmRootSelectOrder*>();
        EXPECT_NE(finder, nullptr);
        if (!finder)
            return 0;
        finder->dbtBeginDate->setDateOrNull(QDate(2024, 3, 1));
        finder->suicmbStatus->setCurrentText(u("已审核"));
        finder->btQueryClick();
        EXPECT_EQ(finder->dtsMain->rowCount(), 1);
        finder->dtsMain->first();
        finder->btSelectClick();
        return 1;
    });
    again->bQuery->trigger();
    EXPECT_EQ(again->document->masterOrderNo(), paymentNo);
    EXPECT_EQ(again->suicmbPayType->currentIndex(), 0);
    ASSERT_TRUE(reverse(again));
    EXPECT_EQ(changes(morning, ledger()), "");
    expense->document->reloadDocument();
    EXPECT_TRUE(unaudit(expense));
    testing_support::expectReservationsAsRuled(account.connection());
}
