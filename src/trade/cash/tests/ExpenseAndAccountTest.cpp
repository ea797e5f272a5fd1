// Purchase and sales expenses with and without 结款, other expenses, other
// income and the bank document: their ledgers, their refusals, and what a
// reversal of a generated payment leaves behind.

#include "CashTestFixture.h"

#include "platform/ui/DataControls.h"

#include <QCheckBox>


using namespace cashtest;

namespace {

// Both builders return a form that is filled in but not saved. The tests save it themselves and
// take their ledger snapshot after that, so the differences they compare hold only what audit,
// un-audit and reversal move.
struct ExpenseTest : CashFixture {
    // A new expense of the partner with one line of the amount.
    framework::TfrmRootOrderBill* newExpense(bool purchase, const char* type, bool collate, double amount)
    {
        framework::TfrmRootOrderBill* form = openByName<cash::TfrmExpenseBill>(purchase ? "TfrmJHExpense" : "TfrmXSExpense");
        form->bAdd->trigger();
        EXPECT_EQ(form->dtsMain->fieldByName("ExpenseType").asString(), u("对方垫付"));
        if (purchase)
            setMaster(form, {{"SupplierNo", "SP1"}, {"SupplierName", u("华东钢材")}});
        else
            setMaster(form, {{"ClientNo", "KH1"}, {"ClientName", u("宏达商贸")}});
        setMaster(form, {{"ExpenseType", u(type)}});
        if (collate) {
            // Clicked rather than written with setMaster, because the click has to enable the
            // account box and set CollateType to 1, as the two checks confirm. The account is
            // filled in only after that.
            form->chkCollateMoney->click();
            EXPECT_TRUE(form->suidbRePayType->isEnabled());
            EXPECT_EQ(form->dtsMain->fieldByName("CollateType").asInteger(), 1);
            setMaster(form, {{"RePayType", "K1"}, {"RePayName", u("现金")}});
        }
        setLine(form, 0, {{"ExpenseNo", "E1"}, {"ExpenseCode", "F01"}, {"ExpenseName", u("运费")}, {"Amount", amount}});
        return form;
    }

    // Kind 0 is other expense, 1 other income, and any other value the bank document.
    framework::TfrmRootOrderBill* newAccountDocument(int kind)
    {
        framework::TfrmRootOrderBill* form =
            openByName<cash::TfrmAccountBill>(kind == 0 ? "TfrmCWExpense" : kind == 1 ? "TfrmCWIncome" : "TfrmCWBank");
        form->bAdd->trigger();
        setMaster(form, {{"DepartmentNo", "D1"}, {"DepartmentName", u("财务部")}});
        // A bank document names its accounts on each line, one paid out of and one paid into, so
        // its master gets none.
        if (kind != 2)
            setMaster(form, {{"RePayType", "K1"}, {"RePayName", u("现金")}});
        return form;
    }
};

} // namespace

// Each case is audited, un-audited, audited again and reversed, with the ledger compared after
// each way back. Without 结款 the partner's balance moves by ±100. With it, the expense and its
// generated payment cancel out on that balance, so only account K1 and the expense's PayAmount
// show. PayAmount carries the sign the balance would have had: a sales expense of type 对方垫付 gives
// NeedRecive −100 without 结款 and PayAmount −100 with it, while K1 pays out 100.
TEST_F(ExpenseTest, EachExpenseTypeWithAndWithoutCollateKeepsTheLedger)
{
    const struct {
        bool purchase;
        const char* type;
        bool collate;
        const char* figures;   // what the audit changes
    } cases[] = {
        {true, "对方垫付", false, "JBSupplier|SP1|NeedPay: - -> 100.000"},
        {true, "我方垫付", false, "JBSupplier|SP1|NeedPay: - -> -100.000"},
        {true, "对方垫付", true, "JBAccountDetail|K1|Amount: - -> -100.000\nJHExpense|CF|PayAmount: - -> 100.000"},
        {true, "我方垫付", true, "JBAccountDetail|K1|Amount: - -> 100.000\nJHExpense|CF|PayAmount: - -> -100.000"},
        {false, "对方垫付", false, "JBClient|KH1|NeedRecive: - -> -100.000"},
        {false, "我方垫付", false, "JBClient|KH1|NeedRecive: - -> 100.000"},
        {false, "对方垫付", true, "JBAccountDetail|K1|Amount: - -> -100.000\nXSExpense|XF|PayAmount: - -> -100.000"},
        {false, "我方垫付", true, "JBAccountDetail|K1|Amount: - -> 100.000\nXSExpense|XF|PayAmount: - -> 100.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.purchase ? "purchase " : "sales ") << c.type << (c.collate ? " 结款" : ""));
        framework::TfrmRootOrderBill* form = newExpense(c.purchase, c.type, c.collate, 100);
        const QString orderNo = save(form);
        ASSERT_FALSE(orderNo.isEmpty());
        const QString expenses = c.purchase ? "JHExpense" : "XSExpense";
        const QString payments = c.purchase ? "JHPay" : "XSReceive";
        // Taken after the save, so that the stored but unaudited document is already part of the
        // starting point.
        const auto before = ledger();
        ASSERT_TRUE(audit(form));
        QString figures = u(c.figures);
        // CF and XF stand for the order number, which is known only after the save. Cases without
        // 结款 name no expense row, so nothing is replaced in them.
        figures.replace(c.purchase ? "|CF|" : "|XF|", "|" + orderNo + "|");
        EXPECT_EQ(changes(before, ledger()), figures.toStdString());
        if (c.collate) {
            // The generated payment: audited, type 1, one line paying the
            // expense; the expense settled with the sign of that line.
            const QString link = text("Select " + QString(c.purchase ? "JHPayOrderNO" : "XSReceiveOrderNO") + " From " + expenses
                                      + " Where OrderNo='" + orderNo + "'");
            EXPECT_EQ(text("Select CheckFlag From " + payments + " Where OrderNo='" + link + "'"), "1");
            EXPECT_EQ(text("Select PayType From " + payments + " Where OrderNo='" + link + "'"), "1");
            EXPECT_EQ(text("Select PayOrderNo From " + payments + "Detail Where OrderNo='" + link + "'"), orderNo);
            EXPECT_EQ(number("Select NowCollated From " + payments + "Detail Where OrderNo='" + link + "'"),
                      number("Select PayAmount From " + expenses + " Where OrderNo='" + orderNo + "'"));
        }
        // The un-audit has to take back the balances and also delete the generated payment. The
        // count below covers the whole payment table, which works because each case empties it at
        // its end.
        ASSERT_TRUE(unaudit(form));
        EXPECT_EQ(changes(before, ledger()), "");
        EXPECT_EQ(text("Select Count(*) From " + payments), "0") << "the generated payment went";
        // Audited a second time, because the un-audit left nothing to reverse. This also shows
        // that an un-audited expense can generate its payment anew.
        ASSERT_TRUE(audit(form));
        ASSERT_TRUE(reverse(form));
        // The red copy settles itself with its own payment: the expenses keep
        // their settled amounts, every balance is back.
        EXPECT_EQ(before.differencesTo(ledger(), {expenses + "|"}).join('\n').toStdString(), "") << "the red reversal restores";
        // Only the first payment carries the mark; the one made for the red copy does not, so the
        // count is 1 and not 2.
        if (c.collate)
            EXPECT_EQ(text("Select Count(*) From " + payments + " Where HasRed=1"), "1") << "the generated payment marked";
        // A reversed 结款 case leaves two payments behind, the generated one and the red copy's.
        // Left in place, they would make the next case of the same side count 2 after its un-audit
        // instead of 0. The balances are already back, so deleting the rows moves no figure.
        account.exec("Delete From " + payments + "Detail");
        account.exec("Delete From " + payments);
    }
}

// Audit posts −100 to NeedPay for the expense and +100 for its payment, leaving 0 there and +100
// on K1. Reversing the payment takes back its half, so NeedPay stands at −100 and K1 at 0.
// Reversing the expense then clears the −100.
TEST_F(ExpenseTest, AnExpenseSettledAtAuditWhosePaymentWasReversedStaysConsistent)
{
    // 我方垫付 with 结款: the payment's line and the expense's settled amount
    // are −100. Reversing the payment on its own brings the expense back to
    // unsettled, and the expense's red reversal then moves only NeedPay.
    framework::TfrmRootOrderBill* expense = newExpense(true, "我方垫付", true, 100);
    const QString orderNo = save(expense);
    const auto before = ledger();
    ASSERT_TRUE(audit(expense));
    const QString payNo = text("Select JHPayOrderNO From JHExpense Where OrderNo='" + orderNo + "'");
    EXPECT_EQ(number("Select Amount From JHPay Where OrderNo='" + payNo + "'"), -100);
    EXPECT_EQ(text("Select Memo From JHPay Where OrderNo='" + payNo + "'"),
              u("由进货费用单《") + orderNo + u("》我方垫付的<结款>方式生成"));

    framework::TfrmRootOrderBill* payment = openByName<cash::TfrmPayBill>("TfrmJHPay", payNo);
    script.answer(ui::Answer::Ok, u("该单由其他单自动生成，不允许反审核，请反审核对应单据！"));
    EXPECT_FALSE(unaudit(payment)) << "a payment an expense generated is known as generated";
    ASSERT_TRUE(reverse(payment));
    EXPECT_EQ(number("Select PayAmount From JHExpense Where OrderNo='" + orderNo + "'"), 0);
    EXPECT_EQ(changes(before, ledger()), "JBSupplier|SP1|NeedPay: - -> -100.000")
        << "as an expense audited without 结款";

    // Its un-audit would delete the reversed payment and leave its red copy.
    expense->document->reloadDocument();
    // A second snapshot, since the ledger now differs from the first by the open −100; the refused
    // un-audit must leave this state untouched.
    const auto reversedPayment = ledger();
    // The refusal is the one for a settled expense although PayAmount is back to 0, so it cannot
    // rest on that amount alone.
    script.answer(ui::Answer::Ok, u("该单已结款，不能反审核。"));
    EXPECT_FALSE(unaudit(expense));
    EXPECT_EQ(changes(reversedPayment, ledger()), "");
    ASSERT_TRUE(reverse(expense));
    EXPECT_EQ(changes(before, ledger()), "");
    // The two rows are the generated payment and its own red copy.
    EXPECT_EQ(number("Select Count(*) From JHPay"), 2) << "no payment for the red copy";
}

TEST_F(ExpenseTest, ExpenseRefusals)
{
    // Without 结款, a payment that settled part of it keeps it audited.
    framework::TfrmRootOrderBill* settled = newExpense(true, "对方垫付", false, 100);
    const QString orderNo = save(settled);
    ASSERT_TRUE(audit(settled));
    // Writing the amount straight into the row replaces a real payment: 30 of 100 is enough to
    // block the un-audit, and no balance moves with it.
    account.exec("Update JHExpense Set PayAmount=30 Where OrderNo='" + orderNo + "'");
    const auto before = ledger();
    script.answer(ui::Answer::Ok, u("该单已结款，不能反审核。"));
    EXPECT_FALSE(unaudit(settled));
    EXPECT_EQ(changes(before, ledger()), "");

    // 结款 without an account.
    framework::TfrmRootOrderBill* noAccount = newExpense(false, "对方垫付", true, 10);
    // newExpense has already chosen K1, so the account is cleared again while 结款 stays ticked. The
    // refusal comes at the save, before any audit.
    setMaster(noAccount, {{"RePayType", db::Value()}, {"RePayName", ""}});
    script.answer(ui::Answer::Ok, u("结款时,请选择结算帐户！ "));
    EXPECT_TRUE(save(noAccount).isEmpty());

    // As the clerk fills it in.
    framework::TfrmRootOrderBill* shown = newExpense(true, "我方垫付", true, 45);
    screenshot(shown, QStringLiteral("frmJHExpense"));

    // 自营费用 posts nothing, with 结款 or without, and links nothing.
    for (bool collate : {false, true}) {
        framework::TfrmRootOrderBill* own = newExpense(true, "自营费用", collate, 10);
        // This local hides the fixture's number() inside the loop, so the link below is read with
        // text().
        const QString number = save(own);
        const auto saved = ledger();
        ASSERT_TRUE(audit(own));
        EXPECT_EQ(changes(saved, ledger()), "");
        // IsNull makes a link that was never written compare equal to an empty one.
        EXPECT_EQ(text("Select IsNull(JHPayOrderNO,'') From JHExpense Where OrderNo='" + number + "'"), "");
    }
}

// Expense and income post the same 300 to K1 with opposite signs. The bank document moves money
// between accounts, so its movements add up to 0.
TEST_F(ExpenseTest, OtherExpenseIncomeAndBankMoveTheAccounts)
{
    const struct {
        int kind;
        const char* figures;
    } cases[] = {
        {0, "JBAccountDetail|K1|Amount: - -> -300.000"},
        {1, "JBAccountDetail|K1|Amount: - -> 300.000"},
    };
    for (const auto& doc : cases) {
        SCOPED_TRACE(doc.kind);
        framework::TfrmRootOrderBill* form = newAccountDocument(doc.kind);
        setLine(form, 0, {{"ExpenseNo", "E1"}, {"ExpenseCode", "F01"}, {"ExpenseName", u("运费")}, {"Amount", 300.0}});
        testing_support::LedgerSteps steps;
        steps.save = [&] { ASSERT_FALSE(save(form).isEmpty()); };
        // Takes a fresh snapshot at each call, so calls before and after the audit can be
        // compared.
        const auto saved = [&] { return testing_support::Ledger::snapshot(c()); };
        steps.audit = [&] { EXPECT_TRUE(audit(form)); };
        steps.unaudit = [&] { EXPECT_TRUE(unaudit(form)); };
        steps.reverse = [&] { EXPECT_TRUE(reverse(form)); };
        steps.save();
        const auto before = saved();
        EXPECT_TRUE(audit(form));
        EXPECT_EQ(changes(before, saved()), doc.figures);
        // Puts the document back to unaudited, so that the round trip below can start with an
        // audit of its own. The reversal leaves the window on the red copy, hence the −300 checked
        // last.
        EXPECT_TRUE(unaudit(form));
        testing_support::expectLedgerRoundTrips(c(), {.audit = steps.audit, .unaudit = steps.unaudit, .reverse = steps.reverse});
        EXPECT_EQ(form->dtsMain->fieldByName("Amount").asFloat(), -300) << "the red copy shown";
    }

    // The bank document: K1 → K2 100, K2 → K3 50, and a line with one account only.
    framework::TfrmRootOrderBill* bank = newAccountDocument(2);
    setLine(bank, 0, {{"OutRePayType", "K1"}, {"OutRePayName", u("现金")}, {"InRePayType", "K2"}, {"InRePayName", u("工商银行")}, {"Amount", 100.0}});
    setLine(bank, 1, {{"OutRePayType", "K2"}, {"OutRePayName", u("工商银行")}, {"InRePayType", "K3"}, {"InRePayName", u("建设银行")}, {"Amount", 50.0}});
    // This line has no account to pay out of, so the save drops it: the total is 100 + 50 = 150,
    // without the 70.
    setLine(bank, 2, {{"InRePayType", "K3"}, {"InRePayName", u("建设银行")}, {"Amount", 70.0}});
    const QString orderNo = save(bank);
    ASSERT_FALSE(orderNo.isEmpty());
    EXPECT_EQ(number("Select Amount From CWBank"), 150);
    EXPECT_EQ(number("Select Count(*) From CWBankDetail"), 2) << "the line with one account is not counted";
    const auto before = ledger();
    ASSERT_TRUE(audit(bank));
    // K2 takes in 100 and pays out 50, which leaves 50. K3 gets only the 50 from K2, not 120, as
    // the dropped line posts nothing.
    EXPECT_EQ(changes(before, ledger()), "JBAccountDetail|K1|Amount: - -> -100.000\n"
                                         "JBAccountDetail|K2|Amount: - -> 50.000\n"
                                         "JBAccountDetail|K3|Amount: - -> 50.000");
    ASSERT_TRUE(reverse(bank));
    EXPECT_EQ(changes(before, ledger()), "");
    screenshot(bank, QStringLiteral("frmCWBank"));
}

TEST_F(ExpenseTest, AccountDocumentRefusals)
{
    // The department: other expense only.
    for (int kind : {0, 1}) {
        framework::TfrmRootOrderBill* form = newAccountDocument(kind);
        setMaster(form, {{"DepartmentNo", db::Value()}, {"DepartmentName", ""}});
        setLine(form, 0, {{"ExpenseNo", "E1"}, {"ExpenseCode", "F01"}, {"ExpenseName", u("运费")}, {"Amount", 5.0}});
        // An answer is queued only where a message is due; other income saves without a department
        // and asks nothing.
        if (kind == 0)
            script.answer(ui::Answer::Ok, u("部门不能为空！ "));
        // One check for both kinds: an empty number means refused, expected for kind 0 alone.
        EXPECT_EQ(save(form).isEmpty(), kind == 0);
    }
    // A bank document with no complete line.
    framework::TfrmRootOrderBill* bank = newAccountDocument(2);
    // A line that pays out but names no receiving account is dropped just like one without a
    // paying account. Here no other line remains, so the save is refused instead of going through
    // with the rest.
    setLine(bank, 0, {{"OutRePayType", "K1"}, {"OutRePayName", u("现金")}, {"Amount", 70.0}});
    script.answer(ui::Answer::Ok, u("单据明细不能为空！ "));
    EXPECT_TRUE(save(bank).isEmpty());
}
