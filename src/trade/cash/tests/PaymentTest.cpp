// Supplier payments and client receipts: the ledger of every pay type, the
// settled documents' paid and adjusted amounts, the refusals of generated
// payments, the amount rule at the column's scale, picking documents and
// spreading the header amount.

#include "CashTestFixture.h"

#include "platform/ui/DataGrid.h"
#include "support/Screenshots.h"
#include "trade/cash/SelectSettleDetail.h"
#include "support/FilterDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

using namespace cashtest;

namespace {

// Drives the payment, receipt and expense windows as a clerk would: a bill is filled in, saved,
// audited, unaudited or reversed, and the test compares the ledger before and after or reads the
// stored rows. Message boxes and dialogs are answered by a script that has to be filled before the
// action that opens them. Saving comes before auditing, and a red reversal is made from an audited
// bill. Several tests reuse one account for many bills, which works because each bill's effect is
// taken back before the next.
struct PaymentTest : CashFixture {};

// A type-1 line settling a stock document: its outstanding amount proposed.
void settleLine(cash::TfrmPayBill* form, int row, const char* orderNo, double need, double now, double adjust)
{
    // TableType 1 means CKJHCheck on a payment and CKXSCheck on a receipt, so the same helper
    // serves both. NowCollated is what is paid now and Adjust what is waived on top; the line's
    // Amount is not set, because the form works it out as their sum, 80 + 20 = 100.
    CashFixture::setLine(form, row, {{"PayOrderNo", orderNo}, {"TableType", 1}, {"NeedPayAmount", need},
                                     {"RealPayAmount", 0.0}, {"NowCollated", now}, {"Adjust", adjust}});
}

} // namespace

// The steps are only stored here and run inside expectLedgerRoundTrips. They share the form
// variable, which the save step fills, so the other steps depend on a save having run first.
TEST_F(PaymentTest, ATypeOnePaymentSettlesTheStockInAndUnauditAndRedReversalRestoreAll)
{
    storeStockDocument("CKJHCheck", "RK1", 100);
    cash::TfrmPayBill* form = nullptr;
    testing_support::LedgerSteps steps;
    steps.save = [&] {
        form = newPayment(true, cash::SettleDue, 100);
        settleLine(form, 0, "RK1", 100, 80, 20);
        EXPECT_EQ(form->dtsDetail->fieldByName("Amount").asFloat(), 100) << "the line's Amount follows";
        ASSERT_FALSE(save(form).isEmpty());
        // The header keeps the sum of its lines' adjustments, here the 20 of the single line.
        EXPECT_EQ(number("Select TAdjustAmount From JHPay"), 20);
    };
    steps.audit = [&] { EXPECT_TRUE(audit(form)); };
    steps.unaudit = [&] { EXPECT_TRUE(unaudit(form)); };
    steps.reverse = [&] { EXPECT_TRUE(reverse(form)); };
    testing_support::expectLedgerRoundTrips(c(), steps);

    // The red copy shown, negated, its lines too; the reversed one marked.
    EXPECT_EQ(form->dtsMain->fieldByName("Amount").asFloat(), -100);
    // After the reversal the form shows the new red bill and no longer the one that was saved, so
    // its OrderNo finds the negated line: -80, the paid part, without the adjustment.
    EXPECT_EQ(form->dtsMain->fieldByName("RedFlag").asInteger(), 1);
    EXPECT_EQ(number("Select NowCollated From JHPayDetail Where OrderNo='" + form->dtsMain->fieldByName("OrderNo").asString() + "'"), -80);
    EXPECT_EQ(number("Select Count(*) From JHPay Where HasRed=1"), 1);
}

// Each bill is for 100, and bills with lines split it into 80 paid and 20 adjusted. In type
// SettleDue the account moves by the 80 while the partner's balance falls by the full 100, because
// the waived 20 is no longer owed either. A receipt mirrors a payment, with the opposite sign on
// the account.
TEST_F(PaymentTest, EachPayTypePostsItsBalancesAndAccount)
{
    storeStockDocument("CKJHCheck", "RK1", 100);
    storeStockDocument("CKXSCheck", "CK1", 100);
    // figures is the complete list of ledger changes, one per line as table, key and column with
    // the old and new value. The entries stand in alphabetical order, and a change missing from
    // the list fails the test just as a wrong amount does.
    const struct {
        bool purchase;
        int payType;
        const char* figures;
    } cases[] = {
        {true, cash::SettleDue,
         "CKJHCheck|RK1|AdjustAmount: - -> 20.000\nCKJHCheck|RK1|PayAmount: - -> 80.000\n"
         "JBAccountDetail|K1|Amount: - -> -80.000\nJBSupplier|SP1|NeedPay: - -> -100.000"},
        {true, cash::Advance, "JBAccountDetail|K1|Amount: - -> -100.000\nJBSupplier|SP1|AdvanceAmount: - -> 100.000"},
        {true, cash::AdvanceOffsetsDue,
         "CKJHCheck|RK1|AdjustAmount: - -> 20.000\nCKJHCheck|RK1|PayAmount: - -> 80.000\n"
         "JBSupplier|SP1|AdvanceAmount: - -> -100.000\nJBSupplier|SP1|NeedPay: - -> -100.000"},
        {true, cash::DueToAdvance, "JBSupplier|SP1|AdvanceAmount: - -> 100.000\nJBSupplier|SP1|NeedPay: - -> 100.000"},
        {true, cash::Direct, "JBAccountDetail|K1|Amount: - -> -100.000\nJBSupplier|SP1|NeedPay: - -> -100.000"},
        {false, cash::SettleDue,
         "CKXSCheck|CK1|AdjustAmount: - -> 20.000\nCKXSCheck|CK1|PayAmount: - -> 80.000\n"
         "JBAccountDetail|K1|Amount: - -> 80.000\nJBClient|KH1|NeedRecive: - -> -100.000"},
        {false, cash::Advance, "JBAccountDetail|K1|Amount: - -> 100.000\nJBClient|KH1|AdvanceAmount: - -> 100.000"},
        {false, cash::AdvanceOffsetsDue,
         "CKXSCheck|CK1|AdjustAmount: - -> 20.000\nCKXSCheck|CK1|PayAmount: - -> 80.000\n"
         "JBClient|KH1|AdvanceAmount: - -> -100.000\nJBClient|KH1|NeedRecive: - -> -100.000"},
        {false, cash::DueToAdvance, "JBClient|KH1|AdvanceAmount: - -> 100.000\nJBClient|KH1|NeedRecive: - -> 100.000"},
        {false, cash::Direct, "JBAccountDetail|K1|Amount: - -> 100.000\nJBClient|KH1|NeedRecive: - -> -100.000"},
    };
    // RK1 and CK1 are settled again and again; this works because each case ends with the ledger
    // as it began, so the document is fully outstanding for the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.purchase ? "payment" : "receipt") << " type " << c.payType);
        cash::TfrmPayBill* form = newPayment(c.purchase, c.payType, 100);
        // Just the types that settle documents get a line. The others post from the header amount
        // alone.
        if (cash::payTypeHasLines(c.payType))
            settleLine(form, 0, c.purchase ? "RK1" : "CK1", 100, 80, 20);
        ASSERT_FALSE(save(form).isEmpty());
        const auto before = ledger();
        ASSERT_TRUE(audit(form));
        EXPECT_EQ(changes(before, ledger()), c.figures);
        ASSERT_TRUE(unaudit(form));
        EXPECT_EQ(changes(before, ledger()), "");
        // The unaudit above took the posting back, so the bill is audited once more to give the
        // reversal something to undo. Unaudit and reversal are thereby checked separately against
        // the same starting ledger.
        ASSERT_TRUE(audit(form));
        ASSERT_TRUE(reverse(form));
        EXPECT_EQ(changes(before, ledger()), "") << "the red reversal restores";
    }
}

// A bill begun as one type and switched to another must not keep what the new type has no use for:
// lines under Direct, the settlement account under DueToAdvance.
TEST_F(PaymentTest, TypesWithoutLinesDropThemAndTheConversionsClearTheAccount)
{
    storeStockDocument("CKJHCheck", "RK1", 100);
    cash::TfrmPayBill* form = newPayment(true, cash::SettleDue, 100);
    settleLine(form, 0, "RK1", 100, 100, 0);
    // The combo box counts from 0 and the pay types from 1, so Direct, stored as 5, is index 4.
    // The change handler is called by hand after the index is set.
    form->suicmbPayType->setCurrentIndex(cash::Direct - 1);
    form->suicmbPayTypeChange();
    const QString number = save(form);
    ASSERT_FALSE(number.isEmpty());
    EXPECT_EQ(text("Select Count(*) From JHPayDetail"), "0");
    EXPECT_EQ(text("Select PayType From JHPay"), "5");

    // DueToAdvance only moves amounts between the partner's own balances, so no cash or bank
    // account takes part. The account entered first must be cleared, and its absence must not
    // block the save.
    cash::TfrmPayBill* conversion = newPayment(true, cash::SettleDue, 50);
    setMaster(conversion, {{"RePayType", "K1"}, {"RePayName", u("现金")}});
    conversion->suicmbPayType->setCurrentIndex(cash::DueToAdvance - 1);
    conversion->suicmbPayTypeChange();
    EXPECT_TRUE(conversion->dtsMain->fieldByName("RePayType").isNull());
    EXPECT_FALSE(save(conversion).isEmpty()) << "saved without an account";
}

// Each case starts from a bill that could be saved, header 1 against one line of 1, and spoils one
// thing. The refusal expected is then the one for that rule.
TEST_F(PaymentTest, ValidationRefusesInItsOrderAndComparesAmountsAtTheirScale)
{
    for (const char* orderNo : {"RK1", "RK2", "RK3"})
        storeStockDocument("CKJHCheck", orderNo, 1);
    const struct {
        const char* what;
        std::function<void(cash::TfrmPayBill*)> change;
        const char* refusal;   // empty: saved
    } cases[] = {
        {"no supplier", [](cash::TfrmPayBill* f) { setMaster(f, {{"SupplierNo", db::Value()}}); }, "供应商不能为空！ "},
        {"no account", [](cash::TfrmPayBill* f) { setMaster(f, {{"RePayName", ""}}); }, "结算帐户不能为空！ "},
        {"no amount", [](cash::TfrmPayBill* f) { setMaster(f, {{"Amount", db::Value()}}); }, "未输入付款金额！ "},
        {"no lines",
         [](cash::TfrmPayBill* f) {
             // Record numbers count from 1, unlike the row argument of setLine, so this deletes
             // the line that settleLine put in row 0.
             f->dtsDetail->setRecNo(1);
             f->dtsDetail->deleteRecord();
         },
         "单据明细不能为空！ "},
        {"lines short of the header",
         [](cash::TfrmPayBill* f) { setLine(f, 0, {{"NowCollated", 0.2}}); setMaster(f, {{"Amount", 0.31}}); },
         "付款金额必须与付款明细的总金额相等！ "},
        // 0.1 + 0.2 is not 0.3 in doubles; the amounts have two decimals.
        {"0.1 + 0.2 against 0.3",
         [](cash::TfrmPayBill* f) {
             // The lines become 0.1 and 0.2 and the header 0.3. Added as doubles they give
             // 0.30000000000000004, so a plain comparison would refuse a correct bill.
             settleLine(f, 1, "RK2", 1, 0.2, 0);
             setLine(f, 0, {{"NowCollated", 0.1}});
             setMaster(f, {{"Amount", 0.3}});
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cash::TfrmPayBill* form = newPayment(true, cash::SettleDue, 1);
        settleLine(form, 0, "RK1", 1, 1, 0);
        c.change(form);
        // An empty refusal means that no message is expected. Otherwise the answer is queued
        // before the save, and allUsed() then proves that the message really appeared.
        if (*c.refusal)
            script.answer(ui::Answer::Ok, u(c.refusal));
        const QString saved = save(form);
        EXPECT_EQ(saved.isEmpty(), *c.refusal != 0);
        EXPECT_TRUE(script.allUsed());
    }
    // Only the last case was saved, so the table holds a single payment and the query needs no
    // condition.
    EXPECT_EQ(text("Select Amount From JHPay"), "0.3");
}

// The rows are inserted as already audited, with BillOrderNo naming the document that generated
// them. Nothing was posted for them, so the ledger holds no paid amounts from these payments.
TEST_F(PaymentTest, GeneratedPaymentsAndReceiptsRefuseTheirUnaudit)
{
    // Stored audited as the generating documents' audits write them.
    const char* generated[] = {
        // a stock-in's 结款
        "Insert Into CKJHCheck(OrderNo,SupplierNo,Amount,CollateType,JHPayOrderNO,CheckFlag) Values('RK9','SP1',100,1,'FK1',1)",
        "Insert Into JHPay(OrderNo,SupplierNo,PayType,RePayType,Amount,BillOrderNo,CheckFlag) Values('FK1','SP1',1,'K1',100,'RK9',1)",
        "Insert Into JHPayDetail(OrderNo,SerialNo,PayOrderNo,TableType,NowCollated,Amount) Values('FK1',1,'RK9',1,100,100)",
        // an expense's 结款, its line stored without TableType
        "Insert Into JHExpense(OrderNo,SupplierNo,ExpenseType,Amount,CollateType,JHPayOrderNO,CheckFlag) "
        "Values('CF1','SP1','对方垫付',30,1,'FK2',1)",
        "Insert Into JHPay(OrderNo,SupplierNo,PayType,RePayType,Amount,BillOrderNo,CheckFlag) Values('FK2','SP1',1,'K1',30,'CF1',1)",
        "Insert Into JHPayDetail(OrderNo,SerialNo,PayOrderNo,NowCollated,Amount) Values('FK2',1,'CF1',30,30)",
        // a purchase return's refund
        "Insert Into JHReOrder(OrderNo,SupplierNo,SettleTypeFlag,CheckFlag) Values('CT1','SP1',2,1)",
        "Insert Into JHPay(OrderNo,SupplierNo,PayType,RePayType,Amount,BillOrderNo,CheckFlag) Values('FK3','SP1',2,'K1',-40,'CT1',1)",
        // a sales order's advance and a sales return's refund
        "Insert Into XSOrder(OrderNo,ClientNo,SettleTypeFlag,CheckFlag) Values('XS1','KH1',2,1)",
        "Insert Into XSReceive(OrderNo,ClientNo,PayType,RePayType,Amount,BillOrderNo,CheckFlag) Values('SK1','KH1',2,'K1',50,'XS1',1)",
        "Insert Into XSReOrder(OrderNo,ClientNo,SettleTypeFlag,CheckFlag) Values('XT1','KH1',2,1)",
        "Insert Into XSReceive(OrderNo,ClientNo,PayType,RePayType,Amount,BillOrderNo,CheckFlag) Values('SK2','KH1',2,'K1',-50,'XT1',1)",
    };
    for (const char* sql : generated)
        account.exec(u(sql));
    // A payment from a stock-in has a message of its own; those from an expense or a return share
    // a general one. Receipts use yet another wording for both of theirs.
    const struct {
        bool purchase;
        const char* orderNo;
        const char* refusal;
    } cases[] = {
        {true, "FK1", "该单为采购入库单自动生成，不允许反审核，请反审核对应单据！"},
        {true, "FK2", "该单由其他单自动生成，不允许反审核，请反审核对应单据！"},
        {true, "FK3", "该单由其他单自动生成，不允许反审核，请反审核对应单据！"},
        {false, "SK1", "该单由其他单据自动生成，不能反审核，请反审核对应的单据！"},
        {false, "SK2", "该单由其他单据自动生成，不能反审核，请反审核对应的单据！"},
    };
    // Taken after the inserts, so that the comparison after the loop shows only what the refused
    // unaudits might have changed.
    const auto before = ledger();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orderNo);
        framework::TfrmRootOrderBill* form = openByName<cash::TfrmPayBill>(c.purchase ? "TfrmJHPay" : "TfrmXSPay", c.orderNo);
        script.answer(ui::Answer::Ok, u(c.refusal));
        EXPECT_FALSE(unaudit(form));
    }
    EXPECT_EQ(changes(before, ledger()), "");

    // The expense's generated payment reversed on its own finds what it paid
    // although its line has no TableType.
    framework::TfrmRootOrderBill* form = openByName<cash::TfrmPayBill>("TfrmJHPay", "FK2");
    // The expense was inserted without a paid amount, so the 30 that an audit would have posted is
    // set here. The reversal then has something to take back, and the result must be 0. Reversing
    // is allowed although unauditing the same payment was refused.
    account.exec("Update JHExpense Set PayAmount=30 Where OrderNo='CF1'");
    ASSERT_TRUE(reverse(form));
    EXPECT_EQ(number("Select IsNull(PayAmount,0) From JHExpense Where OrderNo='CF1'"), 0);
    // With the lines of FK1 and FK2 left out, only the red copy's line remains. FK2's own line has
    // no TableType, so the 2, an expense, was worked out during the reversal.
    EXPECT_EQ(number("Select TableType From JHPayDetail Where OrderNo<>'FK1' And OrderNo<>'FK2'"), 2)
        << "the red copy's line stores it";
}

// Of the four documents only RK1 and RK2 qualify: RK3 is fully paid and RK4 not audited. One
// payment of 100 is then followed through picking, filtering, a repeated pick, spreading, saving
// and auditing.
TEST_F(PaymentTest, PickingOffersTheOutstandingDocumentsAndAutomaticPaymentSpreadsTheAmount)
{
    storeStockDocument("CKJHCheck", "RK1", 60);
    storeStockDocument("CKJHCheck", "RK2", 70);
    storeStockDocument("CKJHCheck", "RK3", 10);
    // The date update further down has no condition and so covers this document too. Its absence
    // from the list is therefore due to the audit flag and not to its date.
    account.exec("Insert Into CKJHCheck(OrderNo,SupplierNo,Amount,CheckFlag) Values('RK4','SP1',5,0)");   // not audited
    account.exec("Update CKJHCheck Set PayAmount=10 Where OrderNo='RK3'");   // settled in full
    // The dialog lists the last 16 days of the computer's own calendar.
    account.exec("Update CKJHCheck Set OrderDate='" + QDate::currentDate().toString("yyyy-MM-dd") + "'");

    cash::TfrmPayBill* form = newPayment(true, cash::SettleDue, 100);
    QStringList offered;
    // The dialog's part is queued first and runs when the button at the end opens it. It notes the
    // offered order numbers before selecting rows; a message is expected only if one is passed,
    // and a non-empty fuzzy text is queried first.
    const auto pick = [&](std::vector<int> rows, const char* fuzzy, const QString& message = {}) {
        script.modal([&, rows, fuzzy](QDialog& frame) {
            frame.show();
            testing_support::settle();
            auto* dialog = frame.findChild<cash::TfrmSelectPayDetail*>();
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return 0;
            if (*fuzzy) {
                dialog->edtOrderNo->setText(u(fuzzy));
                dialog->btQueryClick();
            }
            offered.clear();
            for (int r = 0; r < dialog->dtsMain->rowCount(); ++r)
                offered << dialog->dtsMain->value(r, dialog->dtsMain->fieldIndex("PDOrderNo")).toString();
            // Only the first pick selects two rows, so these display checks run once, on a list
            // whose first document is RK1 with 60 outstanding.
            if (rows.size() == 2) {
                // The worked-out amounts show their places, the settled flag a tick.
                dialog->dtsMain->first();
                EXPECT_EQ(dialog->dtsMain->fieldByName("NeedPayAmount").displayText(), "60.00");
                EXPECT_EQ(dialog->dtsMain->fieldByName("RealPayAmount").displayText(), "0.00");
                EXPECT_EQ(dialog->dtsMain->fieldByName("CollateType").type(), db::FieldType::Boolean);
                testing_support::saveScreenshot(dialog, QStringLiteral("frmSelectPayDetail"));
            }
            for (int r : rows)
                dialog->dbgMain->selectionModel()->select(dialog->dbgMain->model()->index(r, 0),
                                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            dialog->btSelect->click();
            return 1;
        });
        if (!message.isEmpty())
            script.answer(ui::Answer::Ok, message);
        form->btBB->click();
    };
    pick({0, 1}, "");
    EXPECT_EQ(offered.join(','), "RK1,RK2") << "audited, not settled in full";
    // value() counts rows from 0 while setRecNo() below counts from 1, so row 1 and record 2 are
    // both RK2. Each picked document proposes its whole outstanding amount, 60 and 70.
    EXPECT_EQ(form->dtsDetail->value(0, form->dtsDetail->fieldIndex("NowCollated")).toDouble(), 60);
    EXPECT_EQ(form->dtsDetail->value(1, form->dtsDetail->fieldIndex("TableType")).toInt(), 1);
    EXPECT_EQ(form->dtsDetail->rowCount(), 20);
    form->dtsDetail->setRecNo(2);
    EXPECT_EQ(form->dtsDetail->fieldByName("NeedPayAmount").displayText(), "70.00");
    EXPECT_EQ(form->dtsDetail->fieldByName("CollateType").type(), db::FieldType::Boolean);

    // 高级查询 offers the list's columns; rows joined by 或者 stay within the
    // audited, unsettled documents of the payment's supplier.
    script.modal([&](QDialog& frame) {
        frame.show();
        auto* dialog = frame.findChild<cash::TfrmSelectPayDetail*>();
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return 0;
        // The true in the last two conditions joins them with "or". If they were not kept together
        // as a group, RK4 and RK3 would slip past the audited and unsettled conditions; the
        // expected list is RK1 alone.
        testing_support::answerFilter(script, {{"单据编号", "包含", "RK1"}, {"单据编号", "包含", "RK4", true},
                                               {"单据编号", "包含", "RK3", true}});
        dialog->btAdvanced->click();
        offered.clear();
        for (int r = 0; r < dialog->dtsMain->rowCount(); ++r)
            offered << dialog->dtsMain->value(r, dialog->dtsMain->fieldIndex("PDOrderNo")).toString();
        // Leaves without choosing, so the payment still has just the two lines picked before.
        dialog->btQuit->click();
        return 0;
    });
    form->btBB->click();
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(offered.join(','), "RK1");

    // Picked again: refused by name, the others of the pick still added. The
    // typed number is a bound text: a quote is matched, not pasted.
    pick({0}, "K1'");
    EXPECT_TRUE(offered.isEmpty());
    pick({0}, "RK1", u("单据《RK1》已选过！"));
    EXPECT_EQ(offered.join(','), "RK1");

    // The header's 100 is handed out in line order: RK1 gets its full 60 and RK2 the remaining 40
    // of its 70, replacing the amounts proposed by the pick.
    form->spbtAutoPayClick();
    const int now = form->dtsDetail->fieldIndex("NowCollated");
    EXPECT_EQ(form->dtsDetail->value(0, now).toDouble(), 60);
    EXPECT_EQ(form->dtsDetail->value(1, now).toDouble(), 40);
    screenshot(form, QStringLiteral("frmJHPay"));
    // This local name hides the fixture's number() function, which is why the query below calls it
    // through this.
    const QString number = save(form);
    ASSERT_FALSE(number.isEmpty());
    ASSERT_TRUE(audit(form));
    EXPECT_EQ(this->number("Select PayAmount From CKJHCheck Where OrderNo='RK2'"), 40);

    // Shown, not edited: no picking; with no amount, no spreading.
    script.answer(ui::Answer::Ok, u("单据不是在编辑状态，不能选择单！"));
    // The audit has left the bill in display mode, so the button must answer with a message and
    // not open the picker.
    form->btBB->click();
    cash::TfrmPayBill* empty = newPayment(true, cash::SettleDue, 0);
    script.answer(ui::Answer::Ok, u("请输入付款金额"));
    empty->spbtAutoPay->click();

    // A receipt picks with 直接收款 refused by name.
    cash::TfrmPayBill* receipt = newPayment(false, cash::Direct, 10);
    script.answer(ui::Answer::Ok, u("非应收款不能选单！"));
    receipt->btBB->click();
}

// One receipt settles two kinds of document, chosen by each line's TableType: 1 for the stock-out,
// 2 for the expense. The header must equal both lines together, 100 + 30 = 130, which is also the
// single change to the account and to the client's balance. With no adjustment, no AdjustAmount
// appears among the changes.
TEST_F(PaymentTest, AReceiptSettlesAStockOutAndASalesExpense)
{
    storeStockDocument("CKXSCheck", "CK1", 100);
    // We advanced 30 for the client: the client owes it, a receipt settles it.
    account.exec(u("Insert Into XSExpense(OrderNo,ClientNo,ExpenseType,Amount,CollateType,CheckFlag) "
                   "Values('XF1','KH1','我方垫付',30,0,1)"));
    cash::TfrmPayBill* form = newPayment(false, cash::SettleDue, 130);
    settleLine(form, 0, "CK1", 100, 100, 0);
    setLine(form, 1, {{"PayOrderNo", "XF1"}, {"TableType", 2}, {"NeedPayAmount", 30.0}, {"NowCollated", 30.0}, {"Adjust", 0.0}});
    ASSERT_FALSE(save(form).isEmpty());
    const auto before = ledger();
    ASSERT_TRUE(audit(form));
    EXPECT_EQ(changes(before, ledger()), "CKXSCheck|CK1|PayAmount: - -> 100.000\n"
                                         "JBAccountDetail|K1|Amount: - -> 130.000\n"
                                         "JBClient|KH1|NeedRecive: - -> -130.000\n"
                                         "XSExpense|XF1|PayAmount: - -> 30.000");
    ASSERT_TRUE(unaudit(form));
    EXPECT_EQ(changes(before, ledger()), "");
}

// Names are stored beside the numbers, and a generated bill has to carry both over. The test
// audits each kind of generating document and reads the names from what was written.
TEST_F(PaymentTest, AGeneratedPaymentOrReceiptStoresTheNamesAHandMadeOneDoes)
{
    // Goods in stock for the stock-out; each generating document names its
    // partner, store, department and settlement account by number and name.
    for (const char* sql : {"Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice) Values('G1','G1','螺钉','个',10)",
                            "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','成品库')",
                            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G1','S1',100)",
                            "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) "
                            "Values('G1','S1','无','1999-01-01',100)"})
        account.exec(u(sql));
    const struct {
        const char* window;
        const char* table;
        bool purchase;
        const char* settles;     // the column that makes the audit settle
        const char* lineColumns; // the line's own columns with their values
        const char* stockTable;  // the stock document it generates too, if any
    } cases[] = {
        {"TfrmCKJHOrder", "CKJHCheck", true, "InOutTypeNo=1,CollateType=1", "BuyAmount=100", nullptr},
        {"TfrmCKXSOrder", "CKXSCheck", false, "InOutTypeNo=1,CollateType=1", "SaleAmount=100", nullptr},
        {"TfrmBuyOrder", "JHOrder", true, "SettleTypeFlag=3", "BuyAmount=100,CGQtyCheck='免检',QtyCheckOK=0", "CKJHCheck"},
        {"TfrmSaleOrder", "XSOrder", false, "SettleTypeFlag=3", "SaleAmount=100,XSQtyCheck='免检',QtyCheckOK=0", "CKXSCheck"},
    };
    // "A=1,B=2": the names and the values of an insert.
    const auto split = [](const QString& pairs) {
        // "A=1,B=2" becomes "A,B" and "1,2". The pairs are cut at every comma, so a value must not
        // contain one, whereas a further equals sign stays part of the value.
        QStringList names, values;
        for (const QString& pair : pairs.split(',')) {
            names << pair.section('=', 0, 0);
            values << pair.section('=', 1);
        }
        return std::pair{names.join(','), values.join(',')};
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        // Each document gets its own number, D1 to D4, and the generated bills are looked up by it
        // in BillOrderNo. Two kinds write to the same payment table, so without this the second
        // lookup would also find the first bill.
        const QString no = QStringLiteral("D%1").arg(++n);
        const QString partner = c.purchase ? "SupplierNo='SP1',SupplierName='华东钢材'" : "ClientNo='KH1',ClientName='宏达商贸'";
        const auto [masterNames, masterValues] =
            split("OrderNo='" + no + "',OrderDate='2024-03-05'," + partner
                  + ",StoreNo='S1',StoreName='成品库',DepartmentNo='D1',DepartmentName='财务部',RePayType='K1',RePayName='现金',"
                    "Amount=100,RecordCount=1,CheckFlag=0,"
                  + u(c.settles));
        account.exec(u("Insert Into %1(%2) Values(%3)").arg(c.table, masterNames, masterValues));
        const auto [lineNames, lineValues] =
            split("OrderNo='" + no + "',SerialNo=1,GoodsNo='G1',GoodsCode='G1',GoodsName='螺钉',Unit='个',UnitRate=1,"
                  "UnitQuantity=2,Quantity=2,OrigPrice=50,Price=50,DisCount=100,TaxRate=0,TaxAmount=0,Amount=100,"
                  + u(c.lineColumns));
        account.exec(u("Insert Into %1Detail(%2) Values(%3)").arg(c.table, lineNames, lineValues));
        auto* form = openByName<framework::TfrmRootOrderBill>(c.window, no);
        ASSERT_TRUE(audit(form));
        const QString payments = c.purchase ? "JHPay" : "XSReceive";
        const QString partnerName = c.purchase ? "SupplierName" : "ClientName";
        // The expected list has one entry, so a missing payment fails here as well as a wrong
        // name.
        EXPECT_EQ(account.column(u("Select %1+'|'+DepartmentName+'|'+RePayName From %2 Where BillOrderNo='%3'")
                                     .arg(partnerName, payments, no)),
                  QStringList{c.purchase ? u("华东钢材|财务部|现金") : u("宏达商贸|财务部|现金")});
        // The first two windows audit the stock document itself and have no further one to check.
        // The one generated from an order must name its store as well.
        if (c.stockTable)
            EXPECT_EQ(account.column(u("Select %1+'|'+StoreName+'|'+DepartmentName+'|'+RePayName From %2 Where BillOrderNo='%3'")
                                         .arg(partnerName, u(c.stockTable), no)),
                      QStringList{c.purchase ? u("华东钢材|成品库|财务部|现金") : u("宏达商贸|成品库|财务部|现金")});
    }

    // An expense settled at its audit.
    for (const bool purchase : {true, false}) {
        // Here the expense is entered through the window instead of being inserted, with the
        // settle box ticked and an account given. The number returned by the save then finds the
        // payment or receipt that the audit generated.
        SCOPED_TRACE(purchase ? "JHExpense" : "XSExpense");
        framework::TfrmRootOrderBill* form =
            openByName<cash::TfrmExpenseBill>(purchase ? "TfrmJHExpense" : "TfrmXSExpense");
        form->bAdd->trigger();
        if (purchase)
            setMaster(form, {{"SupplierNo", "SP1"}, {"SupplierName", u("华东钢材")}});
        else
            setMaster(form, {{"ClientNo", "KH1"}, {"ClientName", u("宏达商贸")}});
        setMaster(form, {{"DepartmentNo", "D1"}, {"DepartmentName", u("财务部")}});
        form->chkCollateMoney->click();
        setMaster(form, {{"RePayType", "K1"}, {"RePayName", u("现金")}});
        setLine(form, 0, {{"ExpenseNo", "E1"}, {"ExpenseCode", "F01"}, {"ExpenseName", u("运费")}, {"Amount", 30.0}});
        const QString no = save(form);
        ASSERT_FALSE(no.isEmpty());
        ASSERT_TRUE(audit(form));
        EXPECT_EQ(account.column(u("Select %1+'|'+DepartmentName+'|'+RePayName From %2 Where BillOrderNo='%3'")
                                     .arg(purchase ? "SupplierName" : "ClientName", purchase ? "JHPay" : "XSReceive", no)),
                  QStringList{purchase ? u("华东钢材|财务部|现金") : u("宏达商贸|财务部|现金")});
    }
}
