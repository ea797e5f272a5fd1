// The sales, production, stock and outsourcing inspections in their
// windows: where their lines come from, what differs from the purchase
// inspection, and the ledger each audit and un-audit moves.
#include "InspectionFixture.h"

#include "common/ServerAccess.h"
#include "platform/db/Connection.h"
#include "support/LedgerCheck.h"
#include "support/Screenshots.h"
#include "warehouse/inspection/SelectZJStore.h"

using namespace inspection_tests;
using namespace inspection;

namespace {

// Adds two things to the shared fixture: building source orders directly in the database, and
// picking one through the inspection's button. The tests then work the windows as a user would and
// compare the stored figures before and after an audit.
struct InspectionFamilyTest : InspectionFixture {
    // An audited order that waits for inspection, with lines "goods,quantity,kind[,extra columns=values]".
    void order(const char* table, const QString& number, const char* kindColumn,
               const std::vector<std::tuple<const char*, double, const char*, QString>>& lines)
    {
        // The header goes into this table and the lines into the table of the same name with
        // Detail appended.
        const QString t = QString::fromLatin1(table);
        // Dated today: the finders list the orders of the last days.
        account.exec(QStringLiteral("Insert Into %1(OrderNo,OrderDate,CheckFlag,QtyCheckFlag,StopFlag) Values('%2','%3',1,1,0)")
                         .arg(t, number, common::GetServerTime(account.connection()).date().toString(QStringLiteral("yyyy-MM-dd"))));
        int serial = 0;
        for (const auto& [goods, quantity, kind, extra] : lines) {
            // The extra text splits at its first equals sign: "HasChQty=10" gives the column
            // HasChQty and the value 10. An empty text adds neither.
            const QString columns = extra.section(QLatin1Char('='), 0, 0);
            const QString values = extra.section(QLatin1Char('='), 1);
            // The placeholders fill in stages, each arg call taking the lowest numbers left: %1 to
            // %4, then the serial number, then the quantity, then %7 to %10. The goods must exist
            // in JBGoods, because the line is selected from there and would otherwise not be
            // inserted. A 免检 line gets QtyCheckOK 0, the other kinds 1.
            account.exec(QStringLiteral("Insert Into %1Detail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,BaseUnit,Quantity,%2,QtyCheckOK%3) "
                                        "Select '%4',%5,GoodsNo,GoodsCode,GoodsName,BaseUnit,%6,'%7',%8%9 From JBGoods Where GoodsNo='%10'")
                             .arg(t, QString::fromLatin1(kindColumn), columns.isEmpty() ? QString() : QStringLiteral(",") + columns,
                                  number)
                             .arg(++serial)
                             .arg(quantity)
                             .arg(QString::fromUtf8(kind), QString::fromUtf8(kind) == u("免检") ? QStringLiteral("0") : QStringLiteral("1"),
                                  values.isEmpty() ? QString() : QStringLiteral(",") + values, QString::fromLatin1(goods)));
        }
    }
    double value(const QString& sql) { return account.scalar(sql).toDouble(); }

    template <class Form>
    Form* pick(Form* form, const char* finder, const QString& orderNo, int shownLines = -1)
    {
        // The answer is queued before the click, because the click shows the finder modally and
        // returns after it has closed.
        answerFinder(QString::fromLatin1(finder), orderNo, shownLines);
        form->btBB->click();
        return form;
    }
};

// Picks two sales orders into one document, gives one line a passing and two a failing verdict,
// and checks that the audit changes the source line of the passed one alone.
TEST_F(InspectionFamilyTest, SalesReleasesPassedLinesAndItsUnauditBlocksThemAgain)
{
    // The 免检 line G3 needs no inspection, so the finder is expected to show 2 of the 3 lines.
    order("XSOrder", "XS1", "XSQtyCheck", {{"G1", 10, "全检", {}}, {"G2", 50, "抽检", {}}, {"G3", 5, "免检", {}}});
    order("XSOrder", "XS2", "XSQtyCheck", {{"G1", 4, "全检", {}}});
    auto* form = openByName<inspection::TfrmZJCheck>("TfrmZJXSCheck");
    form->bAdd->trigger();
    pick(form, "frmSelectZJXSOrder", QStringLiteral("XS1"), 2);
    pick(form, "frmSelectZJXSOrder", QStringLiteral("XS2"), 1);
    // Picking XS1 a second time finds its number among the lines, so the message appears and
    // nothing is filled.
    answerFinder(QStringLiteral("frmSelectZJXSOrder"), QStringLiteral("XS1"));
    script.answer(ui::Answer::Ok, u("该单已选过！"));
    form->btBB->click();
    EXPECT_TRUE(script.allUsed());
    ASSERT_EQ(goodsLines(form), 3) << "the second order's lines are appended";
    EXPECT_EQ(number(form, 2, "SerialNo"), 3);
    EXPECT_EQ(at(form, 2, "XSOrderNo"), QStringLiteral("XS2"));
    EXPECT_EQ(number(form, 1, "CJQuantity"), 50);
    EXPECT_TRUE(isNull(form, 1, "QualifiedQty")) << "left empty";

    type(form, 0, "QualifiedQty", QStringLiteral("10"));   // passes: nothing unqualified
    EXPECT_EQ(number(form, 0, "QtyCheckOK"), 1);
    // 15 of 50 is 30 % bad, above the 20 % limit, and the qualified quantity follows as 50 - 15 =
    // 35.
    type(form, 1, "UnQualifiedQty", QStringLiteral("15"));  // 15 of 50 at 20 %: fails
    EXPECT_EQ(number(form, 1, "QualifiedQty"), 35);
    EXPECT_EQ(number(form, 1, "QtyCheckOK"), 0);
    // This line is inspected in full, so 1 bad out of 4 is enough to fail it.
    type(form, 2, "UnQualifiedQty", QStringLiteral("1"));
    save(form);

    const std::vector<testing_support::LedgerTable> released = {
        {"XSOrderDetail", {"OrderNo", "SerialNo"}, {"QtyCheckOK"}}, {"XSOrder", {"OrderNo"}, {"QtyCheckFlag"}}};
    expectAuditRoundTrips(form, released);

    // Taken after the round trips, so the comparison shows the effect of this one audit.
    const auto before = testing_support::Ledger::snapshot(account.connection(), released);
    audit(form);
    EXPECT_EQ(before.differencesTo(testing_support::Ledger::snapshot(account.connection(), released)),
              QStringList({"XSOrderDetail|XS1,1|QtyCheckOK: 1.000 -> -"}))
        << "only the passed line is released; XS1 still has a line to inspect, XS2 none passed";
    // The un-audit blocks the released line again; the failed ones stay blocked.
    unaudit(form);
    EXPECT_EQ(value("Select QtyCheckOK From XSOrderDetail Where OrderNo='XS1' And SerialNo=1"), 1);
    EXPECT_EQ(value("Select QtyCheckOK From XSOrderDetail Where OrderNo='XS1' And SerialNo=2"), 1);
    EXPECT_EQ(value("Select QtyCheckFlag From XSOrder Where OrderNo='XS1'"), 1);
}

// Fills a document from two production orders and follows the quantities sent and passed into the
// order lines.
TEST_F(InspectionFamilyTest, ProductionSamplesTheWholeLineAndWritesItsPassedQuantityToZJHGQty)
{
    // 10 of the 40 pieces of G2 were sent earlier, which leaves 30 to inspect.
    order("SCOrder", "SC1", "SCQtyCheck", {{"G1", 10, "全检", {}}, {"G2", 40, "抽检", QStringLiteral("HasChQty=10")}});
    order("SCOrder", "SC2", "SCQtyCheck", {{"G1", 6, "全检", {}}});
    auto* form = openByName<inspection::TfrmZJCheck>("TfrmZJSCCheck");
    form->bAdd->trigger();
    pick(form, "frmSelectSCOrder", QStringLiteral("SC1"));
    pick(form, "frmSelectSCOrder", QStringLiteral("SC2"));
    ASSERT_EQ(goodsLines(form), 3);
    // The lines of both orders stay, while the header column and the memo name the order picked
    // last.
    EXPECT_EQ(header(form, "SCMOrderNo"), QStringLiteral("SC2"));
    EXPECT_EQ(header(form, "Memo"), u("由生产订单《SC2》生成"));
    EXPECT_EQ(number(form, 1, "Quantity"), 30) << "what is left to inspect";
    // The sample comes from the ordered quantity of 40, not from the 30 that are left, so it
    // starts above the quantity sent.
    EXPECT_EQ(number(form, 1, "CJQuantity"), 40) << "the sample is the whole line";
    EXPECT_EQ(number(form, 1, "UnQualifiedQty"), 40);
    type(form, 1, "Quantity", QStringLiteral("20"));
    EXPECT_EQ(number(form, 1, "CJQuantity"), 20) << "lowered to the quantity sent, without a message";
    // 1 of 20 is 5 %, below the 10 % limit.
    type(form, 1, "badQty", QStringLiteral("1"));   // 1 of 20 within 10 %: passes, all 20 count
    // With 7 of 10 qualified and the rest refused by 拒收, this line passes on 7 instead of 10.
    type(form, 0, "QualifiedQty", QStringLiteral("7"));
    type(form, 0, "LoseName", u("拒收"));
    save(form);

    expectAuditRoundTrips(form);
    const auto before = testing_support::Ledger::snapshot(account.connection());
    audit(form);
    // HasChQty grows by the quantity sent: 10, then 10 + 20 = 30, then 6. ZJHGQty takes what
    // passed: 7, 20 and 6. SC2 is finished because 6 of 6 are sent; SC1 stays open because its
    // second line stands at 30 of 40.
    EXPECT_EQ(before.differencesTo(testing_support::Ledger::snapshot(account.connection())),
              QStringList({"SCOrderDetail|SC1,1|HasChQty: - -> 10.000", "SCOrderDetail|SC1,1|ZJHGQty: - -> 7.000",
                           "SCOrderDetail|SC1,2|HasChQty: 10.000 -> 30.000", "SCOrderDetail|SC1,2|ZJHGQty: - -> 20.000",
                           "SCOrderDetail|SC2,1|HasChQty: - -> 6.000", "SCOrderDetail|SC2,1|ZJHGQty: - -> 6.000",
                           "SCOrder|SC2|ChFinishFlag: - -> 1.000"}));
}

// Checks that outsourcing lines start with handling 1, which passes a failed line in full, and
// that 拒收 cuts a line down to its qualified part.
TEST_F(InspectionFamilyTest, OutsourcingFillsEveryLineAcceptedOnConcessionAndARejectionPassesOnlyTheQualified)
{
    // The third line has 5 of 5 sent already, so nothing of it is left to fill.
    order("WWOrder", "WW1", "WWQtyCheck", {{"G1", 10, "全检", {}}, {"G2", 30, "抽检", {}}, {"G1", 5, "全检", QStringLiteral("HasChQty=5")}});
    auto* form = openByName<inspection::TfrmZJCheck>("TfrmZJWWCheck");
    form->bAdd->trigger();
    pick(form, "frmSelectWWOrder", QStringLiteral("WW1"), 3);
    ASSERT_EQ(goodsLines(form), 2) << "a line sent in full is listed by the finder but not filled";
    EXPECT_EQ(number(form, 0, "IsLose"), 1);
    EXPECT_EQ(number(form, 1, "IsLose"), 1);
    EXPECT_EQ(header(form, "WWMOrderNo"), QStringLiteral("WW1"));
    type(form, 0, "LoseName", u("拒收"));   // nothing qualified, all rejected
    save(form);

    expectAuditRoundTrips(form);
    audit(form);
    // The rejected line still counts as sent: all 10 went to inspection, even though none passed.
    EXPECT_EQ(value("Select HasChQty From WWOrderDetail Where SerialNo=1"), 10);
    EXPECT_EQ(value("Select IsNull(HGQty,0)-IsNull(InStoreQty,0) From WWOrderDetail Where SerialNo=1"), 0)
        << "the receipt offers nothing of the rejected line";
    EXPECT_EQ(value("Select HGQty From WWOrderDetail Where SerialNo=2"), 30) << "a failed sample accepted on concession";
    // Once received, the passed quantity cannot be taken back below it.
    account.exec("Update WWOrderDetail Set InStoreQty=25 Where SerialNo=2");
    // 30 passed and 25 of them are received. Taking the 30 back would leave less passed than
    // received, so the un-audit is refused with this message.
    script.answer(ui::Answer::Ok, u("该单引用的订单已入库，不能反审核！"));
    unaudit(form);
    EXPECT_TRUE(script.allUsed());
}

// Takes stock lines from the picker in two rounds, then checks how verdict and handling bind each
// other and that an audit leaves the quantities alone.
TEST_F(InspectionFamilyTest, StockTicksGoodsOfTheHeadersStoreAndMarksFailedLinesForWriteOff)
{
    account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName,StopFlag) Values('S1','W01',N'成品库',0)");
    account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName,StopFlag) Values('S2','W02',N'原料库',0)");
    account.exec("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G1','S1',12)");
    account.exec("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G2','S1',40)");
    // Stock of G1 in the other store. If the store filter failed, the picker would show 3 rows
    // instead of 2.
    account.exec("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G1','S2',99)");
    auto* form = openByName<inspection::TfrmZJCheck>("TfrmZJStoreCheck");
    form->bAdd->trigger();
    EXPECT_EQ(form->btBB->text(), u("选仓库商品"));
    // The header has no store yet, so the button shows this message and returns without opening
    // the picker.
    script.answer(ui::Answer::Ok, u("请选择仓库"));
    form->btBB->click();
    EXPECT_TRUE(script.allUsed());

    {
        // The StoreName handler is muted while the two fields are set directly, so the test's
        // values stand without a store lookup.
        framework::FieldHandlers::Detached quiet(*form->masterHandlers, {QStringLiteral("StoreName")});
        form->dtsMain->fieldByName(QStringLiteral("StoreNo")).setAsString(QStringLiteral("S1"));
        form->dtsMain->fieldByName(QStringLiteral("StoreName")).setAsString(u("成品库"));
    }
    // Queues what happens inside the picker, then clicks the button that opens it. With all set,
    // every row is ticked by the button; otherwise only the first row is ticked.
    const auto tickAndLeave = [&](bool all, const QString& message = {}) {
        script.modal([all](QDialog& frame) {
            frame.show();
            auto* picker = frame.findChild<TfrmSelectZJStore*>();
            // The picker may sit inside the dialog or be the dialog itself, so both are tried.
            if (!picker)
                picker = qobject_cast<TfrmSelectZJStore*>(&frame);
            // EXPECT is used with an explicit return because ASSERT needs a function returning
            // void, and this lambda returns a number.
            EXPECT_NE(picker, nullptr);
            if (!picker)
                return 0;
            EXPECT_EQ(picker->dtsSelect->recordCount(), 2) << "the header's store only";
            if (all) {
                picker->btnAdd->click();   // 全选
                testing_support::settle();
                testing_support::saveScreenshot(picker, QStringLiteral("frmSelectZJStore"));
            } else {
                picker->dtsSelect->first();
                // The tick is left unposted on purpose of the check: it must count even though the
                // picker is left by 退出.
                picker->dtsSelect->fieldByName(QStringLiteral("btSelect")).setAsBoolean(true);
            }
            picker->btnQuit->click();      // 退出 still takes the ticks
            return 0;
        });
        // Queued after the picker's answer, since the message comes up once the picker has closed
        // and its rows are being filled.
        if (!message.isEmpty())
            script.answer(ui::Answer::Ok, message);
        form->btBB->click();
    };
    tickAndLeave(false);
    ASSERT_EQ(goodsLines(form), 1);
    // G1 is on the document from the first round, so it brings the message, and only G2 is added.
    tickAndLeave(true, u("G01 已选择"));
    EXPECT_TRUE(script.allUsed());
    ASSERT_EQ(goodsLines(form), 2);
    EXPECT_EQ(number(form, 0, "Quantity"), 12);
    EXPECT_EQ(at(form, 0, "CGQtycheck"), u("全检"));
    EXPECT_EQ(number(form, 1, "CJQuantity"), 40);
    EXPECT_EQ(number(form, 1, "CGJSRate"), 20);
    EXPECT_EQ(number(form, 0, "IsLose"), 0) << "filled lines start unmarked";

    // Failing the line also marks it for write-off: IsLose turns to 1 and LoseName shows the
    // matching word.
    type(form, 0, "UnQualifiedQty", QStringLiteral("2"));   // a full inspection with 2 bad fails
    EXPECT_EQ(number(form, 0, "IsLose"), 1);
    EXPECT_EQ(at(form, 0, "LoseName"), u("报损"));
    type(form, 1, "UnQualifiedQty", QStringLiteral("0"));   // the sample passes
    // Choosing the write-off word sets IsLose to 1 for a moment; the rule then resets it, because
    // the line has passed.
    type(form, 1, "LoseName", u("报损"));
    EXPECT_EQ(number(form, 1, "IsLose"), 0) << "a passed line cannot be written off";
    save(form);
    form->dtsDetail->first();
    area.resize(1400, 700);
    if (QWidget* frame = form->parentWidget(); frame && frame != &area)
        frame->setGeometry(10, 10, 1300, 520);
    testing_support::settle();
    testing_support::saveScreenshot(form, QStringLiteral("frmZJStoreCheck"));

    // Audit and un-audit move no figure: the goods stay in the store.
    const std::vector<testing_support::LedgerTable> lines = {{"ZJCKCheckDetail", {"OrderNo", "SerialNo"}, {"Quantity"}}};
    // Watches the line quantities across both steps; the cost price the audit records is left out
    // of this comparison and checked separately.
    const auto before = testing_support::Ledger::snapshot(account.connection(), lines);
    audit(form);
    EXPECT_EQ(value("Select CheckFlag From ZJCKCheck"), 1);
    EXPECT_EQ(value("Select Sum(CostPrice) From ZJCKCheckDetail"), 5) << "the audit's record of the cost prices";
    unaudit(form);
    EXPECT_EQ(value("Select CheckFlag From ZJCKCheck"), 0);
    // An empty list means that no quantity differs after the audit and the un-audit.
    EXPECT_EQ(before.differencesTo(testing_support::Ledger::snapshot(account.connection(), lines)), QStringList());
}

} // namespace
