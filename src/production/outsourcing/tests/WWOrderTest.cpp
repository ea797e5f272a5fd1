// The outsourcing order on a real account: the explosion into its material
// list, the audit's reservations, MRP progress and prepayment taken back by
// the un-audit, the un-audit's refusals in their order (the inspection's
// is registered by the inspection and tested there), 选单 from an MRP run,
// and the order as a clerk enters it.

#include "WWFixture.h"

#include "framework/documents/DocumentController.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "support/LedgerCheck.h"
#include "support/Screenshots.h"

#include <QCheckBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace wwtest;
using outsourcing::TfrmWWOrder;

namespace {

// The window tests and the posting tests share one account: a test either calls postings directly
// or drives TfrmWWOrder, and in both cases reads the outcome back by SQL. Messages go through
// script, so an expected refusal has to be queued with answer() before the action that raises it,
// and allUsed() then tells that it really came.
struct WWOrderTest : WWFixture {
    // Without a number the window opens on no particular order; the tests that enter a new one
    // press bAdd next.
    TfrmWWOrder* open(const QString& orderNo = {}) { return openByName<TfrmWWOrder>(QStringLiteral("TfrmWWOrder"), orderNo); }
    // One string comes back per row, which is why the queries below join several fields into a
    // single column with '|' or a blank.
    QStringList rows(const QString& sql) { return account.column(sql); }
    // The order's first line: 10 车架 from 03-06 to 03-10, with the values given besides.
    static void typeFrameLine(TfrmWWOrder* form, const std::vector<std::pair<QString, QString>>& besides = {})
    {
        db::DataSet& lines = form->document->detail(0);
        // Record numbers count from 1, unlike the detail index beside it, which counts from 0.
        lines.setRecNo(1);
        lines.fieldByName(QStringLiteral("GoodsCode")).setAsString(QStringLiteral("BJ01"));
        lines.fieldByName(QStringLiteral("Quantity")).setAsString(QStringLiteral("10"));
        for (const auto& [field, value] : besides)
            lines.fieldByName(field).setAsString(value);
        lines.fieldByName(QStringLiteral("BeginDate")).setAsString(QStringLiteral("2024-03-06"));
        lines.fieldByName(QStringLiteral("EndDate")).setAsString(QStringLiteral("2024-03-10"));
    }
};

} // namespace

// Covers the explosion's arithmetic, the numbering of its rows, and that a save replaces the list
// rather than adding to it.
TEST_F(WWOrderTest, EachSaveExplodesTheProductsIntoOneListNumberedOverTheOrder)
{
    // 10 frames of a bill of 2 tubes at 5 % loss: 21, the prices as the bill has them.
    account.exec("Update JBBOMGoods Set Quantity=2, LoseRate=5, CKPrice=4, CKAmount=8 Where OrderNo='BM-0002' And GoodsNo='1111000004'");
    // Three lines with different outcomes: the frame has a bill with a loss rate, the tricycle
    // yields no rows, and the bicycle has parts that are products themselves.
    storeOrder(QStringLiteral("WW1"), {{bomfixture::Frame, 10}, {bomfixture::Tricycle, 3}, {bomfixture::Bicycle, 1}});
    EXPECT_EQ(rows("Select AutoOrderNo+'|'+Cast(GSerialNo As varchar(5))+'|'+GoodsNo+'|'+Cast(QtyRate As varchar(20))+'|'"
                   "+Cast(LoseRate As varchar(20))+'|'+Cast(FGoodsQty As varchar(20))+'|'+Cast(Quantity As varchar(20))+'|'"
                   "+Cast(CKPrice As varchar(20))+'|'+Cast(CKAmount As varchar(20)) From WWOrderMaterial Order By SerialNo"),
              (QStringList{QStringLiteral("WW1-1-1|1|1111000004|2.0000|5.00|21.0000|21.0000|4.0000|8.00"),
                           QStringLiteral("WW1-1-2|1|1111000007|6.0000|0.00|60.0000|60.0000|0.0000|0.00"),
                           QStringLiteral("WW1-3-3|3|1111000002|1.0000|0.00|1.0000|1.0000|0.0000|0.00"),
                           QStringLiteral("WW1-3-4|3|1111000003|2.0000|0.00|2.0000|2.0000|0.0000|0.00")}))
        << "the tricycle has no approved bill; the counter runs on over the order";
    // A second save rebuilds the list from the bills.
    account.exec("Update WWOrderMaterial Set Quantity=99");
    // The line goes straight from the table, leaving its two material rows behind; the next save
    // has to drop them as well as overwrite the 99s.
    account.exec("Delete From WWOrderDetail Where SerialNo=3");
    postings.saved(c(), QStringLiteral("WW1"));
    EXPECT_EQ(rows("Select AutoOrderNo+' '+Cast(Quantity As varchar(20)) From WWOrderMaterial Order By SerialNo"),
              (QStringList{QStringLiteral("WW1-1-1 21.0000"), QStringLiteral("WW1-1-2 60.0000")}));
    // QtyCheckOK is cast first because SQL Server's Sum does not take a bit column.
    EXPECT_EQ(number("Select Sum(Cast(QtyCheckOK As int)) From WWOrderDetail"), 0) << "免检 lines need no inspection";
}

// Each case stores its own order, but all share one account, supplier and MRP run. The un-audit at
// the end of a case must therefore restore everything, or the next case's starting figures, such
// as the 1000 on AC1, would be off.
TEST_F(WWOrderTest, TheAuditsReservationsProgressAndPrepaymentAreTakenBackByTheUnaudit)
{
    account.exec("Insert Into SCMrp(OrderNo,OrderDate,MrpWWCheckFlag) Values('MRP1','2024-03-01',1)");
    // The run asks for exactly the 10 frames each order makes, with nothing ordered yet, so one
    // audit completes the line and with it the run's outsourcing part.
    account.exec("Insert Into SCMrpWW(OrderNo,SerialNo,GoodsNo,Quantity,OrderQty) Values('MRP1',1,'1111000002',10,0)");
    // The third case separates the two effects: the prepayment and the MRP progress must come
    // without a store, while the stock reservations must not.
    const struct {
        const char* name;
        const char* store;
        double preAmount;
    } cases[] = {{"no prepayment", "S1", 0}, {"预付 500", "S1", 500}, {"预付 without a store", "", 500}};
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const QString order = QStringLiteral("WW%1").arg(++n);
        storeOrder(order, {{bomfixture::Frame, 10}}, QString::fromLatin1(k.store), k.preAmount, u("全检"));
        // OrderBill and SerialBill tie the order line to the MRP line whose OrderQty the audit
        // raises.
        account.exec("Update WWOrderDetail Set OrderBill='MRP1', SerialBill=1 Where OrderNo='" + order + "'");
        // Five of the 60 bolts count as issued before the audit, so only 55 may be reserved.
        account.exec("Update WWOrderMaterial Set TakeQty=5 Where AutoOrderNo='" + order + "-1-2'");
        testing_support::LedgerSteps steps;
        // storeOrder has already saved the order, so the round trip has nothing to do in this
        // step.
        steps.save = [] {};
        steps.audit = [&] { testing_support::auditThroughPostings(c(), postings, QStringLiteral("WWOrder"), order, true); };
        steps.unaudit = [&] { testing_support::auditThroughPostings(c(), postings, QStringLiteral("WWOrder"), order, false); };
        // The same list goes to the round trip and to both snapshots below, so the MRP line and
        // the order's payment number are compared along with the other ledger tables.
        const std::vector<testing_support::LedgerTable> mrp = {
            {QStringLiteral("SCMrpWW"), {QStringLiteral("OrderNo"), QStringLiteral("SerialNo")}, {QStringLiteral("OrderQty")}},
            {QStringLiteral("WWOrder"), {QStringLiteral("OrderNo")}, {QStringLiteral("JHPayOrderNO")}}};
        testing_support::expectLedgerRoundTrips(c(), steps, mrp);

        // Taken after the round trip, so the differences below belong to the single audit that
        // follows.
        const testing_support::Ledger before = testing_support::Ledger::snapshot(c(), mrp);
        postings.audit(c(), order);
        QStringList expected;
        if (k.preAmount > 0) {
            // The payment gets its number during the audit, so it can only be found through the
            // order that now refers to it.
            const QString pay = text("Select JHPayOrderNO From WWOrder Where OrderNo='" + order + "'");
            expected << QStringLiteral("JBAccountDetail|AC1|Amount: 1000.000 -> 500.000")
                     << QStringLiteral("JBSupplier|SP1|AdvanceAmount: - -> 500.000");
            EXPECT_EQ(rows("Select Cast(PayType As varchar(5))+'|'+Cast(Amount As varchar(20))+'|'+Cast(CheckFlag As varchar(5))+'|'"
                           "+BillOrderNo+'|'+SupplierNo+'|'+Memo From JHPay Where OrderNo='" + pay + "'"),
                      QStringList{QStringLiteral("2|500.00|1|%1|SP1|").arg(order) + u("由委外订单《") + order + u("》的<预付>方式生成")});
            // The prepayment is a payment head alone, with no detail rows under it.
            EXPECT_EQ(number("Select Count(*) From JHPayDetail"), 0);
        }
        // The fixture's bill is unaltered here: 30 tubes for 10 frames, without the loss rate the
        // first test sets. The frames are awaited as incoming, the material as both outgoing and
        // to be taken.
        if (*k.store)
            expected << QStringLiteral("CKCurrStore|1111000002,S1|WillInQty: - -> 10.000")
                     << QStringLiteral("CKCurrStore|1111000004,S1|WillOutQty: - -> 30.000")
                     << QStringLiteral("CKCurrStore|1111000004,S1|WillTakeQty: - -> 30.000")
                     << QStringLiteral("CKCurrStore|1111000007,S1|WillOutQty: - -> 55.000")
                     << QStringLiteral("CKCurrStore|1111000007,S1|WillTakeQty: - -> 55.000");
        // OrderQty goes from 0 to 10 and meets the line's Quantity of 10, which sets the line's
        // FinishFlag and the run's WWFinishFlag.
        expected << QStringLiteral("SCMrpWW|MRP1,1|FinishFlag: - -> 1.000") << QStringLiteral("SCMrpWW|MRP1,1|OrderQty: - -> 10.000")
                 << QStringLiteral("SCMrp|MRP1|WWFinishFlag: - -> 1.000");
        QStringList changed = before.differencesTo(testing_support::Ledger::snapshot(c(), mrp));
        // The order's own row changes by a generated payment number, which no fixed expectation
        // can hold; it is checked by the queries instead.
        changed.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("WWOrder|")); });
        // Both lists are sorted because only their content matters, not the order in which the
        // tables are compared.
        std::sort(expected.begin(), expected.end());
        std::sort(changed.begin(), changed.end());
        EXPECT_EQ(changed, expected) << "60 bolts less the 5 issued";
        EXPECT_EQ(number("Select QtyCheckFlag From WWOrder Where OrderNo='" + order + "'"), 1);
        postings.unaudit(c(), order);
        // The un-audit deletes the payment altogether instead of leaving it unaudited, and the
        // order's reference to it goes too.
        EXPECT_EQ(number("Select Count(*) From JHPay"), 0);
        EXPECT_EQ(text("Select IsNull(JHPayOrderNO,'') From WWOrder Where OrderNo='" + order + "'"), QString());
    }
}

TEST_F(WWOrderTest, TheUnauditIsRefusedInItsOrder)
{
    storeOrder(QStringLiteral("WW1"), {{bomfixture::Frame, 10}});
    TfrmWWOrder* form = open(QStringLiteral("WW1"));
    form->bCheck->trigger();
    ASSERT_EQ(number("Select CheckFlag From WWOrder"), 1);
    // The setups add up: HasTake is still 2 when InStoreQty becomes 1. The second case thus also
    // proves that the receipt is looked at before the issue, since both reasons then hold and only
    // the receipt is told.
    const struct {
        const char* setup;
        const char* refusal;
    } cases[] = {
        {"Update WWOrderDetail Set HasTake=2", "该单已有产品领料，不能反审核！"},
        {"Update WWOrderDetail Set InStoreQty=1", "该单已有产品入库，不能反审核！"},
    };
    for (const auto& k : cases) {
        account.exec(QString::fromUtf8(k.setup));
        script.answer(ui::Answer::Ok, u(k.refusal));
        form->bUnCheck->trigger();
        EXPECT_EQ(number("Select CheckFlag From WWOrder"), 1) << k.refusal;
    }
    EXPECT_TRUE(script.allUsed());

    // The receipt and the issue are told before the audit state: an
    // unaudited order with a received line says it was received.
    storeOrder(QStringLiteral("WW2"), {{bomfixture::Frame, 10}});
    account.exec("Update WWOrderDetail Set InStoreQty=1 Where OrderNo='WW2'");
    TfrmWWOrder* unaudited = open(QStringLiteral("WW2"));
    script.answer(ui::Answer::Ok, u("该单已有产品入库，不能反审核！"));
    // The action is called directly, not through bUnCheck, and reports the refusal by returning
    // false.
    EXPECT_FALSE(unaudited->document->unauditAction());
    EXPECT_TRUE(script.allUsed());
}

// A prepayment needs its amount and its settlement account: without the
// account the audit would write a payment that lowers no account.
TEST_F(WWOrderTest, APrepaymentWithoutItsAmountOrAccountIsRefused)
{
    struct Case {
        const char* amount;   // typed into 预付金额; empty: nothing typed
        const char* account;
        const char* refusal;
    };
    // Each case leaves out one of the two values and gives the other, so the message can only come
    // from the missing one.
    for (const Case k : {Case{"", "AC1", "预付时,请先输入预付金额！"}, Case{"500", "", "货款结清或预付时,请选择结算帐户！ "}}) {
        SCOPED_TRACE(k.refusal);
        TfrmWWOrder* form = open();
        form->bAdd->trigger();
        {
            // While quiet lives, the handlers of these fields are detached, so the names can be
            // written as plain values. The block ends before the click on chkSelectPay, which runs
            // with the handlers back in place.
            framework::FieldHandlers::Detached quiet(*form->masterHandlers, {QStringLiteral("SupplierName"), QStringLiteral("RePayName")});
            ui::beginEditing(*form->dtsMain);
            form->dtsMain->fieldByName(QStringLiteral("SupplierNo")).setAsString(QStringLiteral("SP1"));
            form->dtsMain->fieldByName(QStringLiteral("SupplierName")).setAsString(u("华东加工厂"));
        }
        form->chkSelectPay->click();
        {
            framework::FieldHandlers::Detached quiet(*form->masterHandlers, {QStringLiteral("RePayName")});
            if (*k.amount)
                form->dtsMain->fieldByName(QStringLiteral("PreAmount")).setAsString(QString::fromLatin1(k.amount));
            form->dtsMain->fieldByName(QStringLiteral("RePayType")).setAsString(QString::fromLatin1(k.account));
        }
        typeFrameLine(form);
        script.answer(ui::Answer::Ok, u(k.refusal));
        form->bSave->trigger();
        EXPECT_TRUE(script.allUsed());
        // The refused save stores no order, which also leaves the table empty for the next case.
        EXPECT_EQ(number("Select Count(*) From WWOrder"), 0);
    }
}

// Follows one order from an empty window through save, reopening, audit and un-audit, with the
// database checked at each stage.
TEST_F(WWOrderTest, AnOrderEnteredInTheWindowKeepsItsPrepaymentAndListsItsMaterial)
{
    testing_support::ProgramSkin skin;
    TfrmWWOrder* form = open();
    form->bAdd->trigger();
    // btBB is disabled while the new order is unsaved and is expected to be enabled after the
    // save.
    EXPECT_FALSE(form->btBB->isEnabled());
    {
        framework::FieldHandlers::Detached quiet(*form->masterHandlers,
                                                 {QStringLiteral("SupplierName"), QStringLiteral("StoreName"), QStringLiteral("RePayName")});
        ui::beginEditing(*form->dtsMain);
        for (const auto& [field, value] : std::vector<std::pair<QString, QString>>{{"SupplierNo", "SP1"},
                                                                                   {"SupplierName", u("华东加工厂")},
                                                                                   {"StoreNo", "S1"},
                                                                                   {"StoreName", u("成品库")},
                                                                                   {"ContractNo", "HT-0301"}})
            form->dtsMain->fieldByName(field).setAsString(value);
    }
    form->chkSelectPay->click();
    {
        framework::FieldHandlers::Detached quiet(*form->masterHandlers, {QStringLiteral("RePayName")});
        form->dtsMain->fieldByName(QStringLiteral("PreAmount")).setAsFloat(500);
        form->dtsMain->fieldByName(QStringLiteral("RePayType")).setAsString(QStringLiteral("AC1"));
        form->dtsMain->fieldByName(QStringLiteral("RePayName")).setAsString(u("现金"));
    }
    typeFrameLine(form, {{QStringLiteral("Price"), QStringLiteral("12")}, {QStringLiteral("WWQtyCheck"), u("全检")}});
    form->bSave->trigger();
    // This local hides the fixture's number() function, hence the this->number calls further down.
    const QString number = form->CurrentOrderNo;
    ASSERT_TRUE(number.startsWith(QStringLiteral("WW"))) << number.toStdString();
    // Amount is the 10 frames at 12, 120.00. The prepayment of 500.00 is larger and is kept as
    // typed; the save does not limit it to the order's amount. The ticked box is stored as
    // SettleTypeFlag 2.
    EXPECT_EQ(text("Select Cast(SettleTypeFlag As varchar(5))+'|'+Cast(PreAmount As varchar(20))+'|'+Cast(Amount As varchar(20))"
                   "+'|'+ContractNo From WWOrder"),
              QStringLiteral("2|500.00|120.00|HT-0301"));
    EXPECT_EQ(rows("Select AutoOrderNo+' '+Cast(Quantity As varchar(20)) From WWOrderMaterial Order By SerialNo"),
              (QStringList{number + QStringLiteral("-1-1 30.0000"), number + QStringLiteral("-1-2 60.0000")}));
    // The line was typed with 全检, so it is marked for inspection, unlike the lines of the first
    // test.
    EXPECT_EQ(this->number("Select QtyCheckOK From WWOrderDetail"), 1);
    EXPECT_TRUE(form->btBB->isEnabled());

    // Opened again, the order shows its prepayment and its audit pays it.
    form->close();
    // A newly opened window has only the stored order to go by, so the ticked box shows that the
    // prepayment survived the save.
    TfrmWWOrder* again = open(number);
    EXPECT_TRUE(again->chkSelectPay->isChecked());
    testing_support::saveScreenshot(again, QStringLiteral("frmWWOrder"));
    again->bCheck->trigger();
    // The audit pays the 500 out of the account's 1000; the un-audit below puts it back and clears
    // the supplier's advance.
    EXPECT_EQ(this->number("Select Amount From JBAccountDetail Where AccSubjectNo='AC1'"), 500);
    again->bUnCheck->trigger();
    EXPECT_EQ(this->number("Select Amount From JBAccountDetail Where AccSubjectNo='AC1'"), 1000);
    EXPECT_EQ(this->number("Select AdvanceAmount From JBSupplier"), 0);
    EXPECT_TRUE(script.allUsed());
}
