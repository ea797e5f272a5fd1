// The production order on a real account: the explosion of its lines through
// the approved bills of materials (quantities with loss, times by the line,
// rows numbered over the order), the save rules in their order, the audit's
// reservations and plan progress taken back by the un-audit, and the
// un-audit's refusals in their order.

#include "production/bom/tests/BomFixture.h"
#include "production/orders/SCOrder.h"

#include "common/ProcessValues.h"
#include "framework/documents/DocumentController.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataChoiceControls.h"
#include "platform/ui/DataControls.h"
#include "support/DocumentLines.h"
#include "support/FormFixture.h"
#include "support/LedgerCheck.h"
#include "support/Screenshots.h"
#include "support/Text.h"

#include <QPushButton>

#include <functional>
#include <gtest/gtest.h>

using orders::TfrmSCOrder;

namespace {

using testing_support::u;

// Gives the tests an account with the sample goods and bills, one store and one department. Orders
// get in either by store(), which writes bare rows, or by typing into the window. The tests then
// explode, save, audit or un-audit them, through the postings or the window's actions, and compare
// rows read back as text or ledger snapshots. Messages the window will show are queued in script
// before the action that raises them.
struct SCOrderTest : testing_support::WindowFixture {
    void SetUp() override
    {
        // The base fixture comes first, because the lines after it write to the account.
        WindowFixture::SetUp();
        bomfixture::addGoods(account);
        bomfixture::storeBicycle(account, true);
        account.exec(u("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','成品库')"));
        account.exec(u("Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName) Values('D1','D1','装配车间')"));
    }

    TfrmSCOrder* open(const QString& orderNo = {}) { return openByName<TfrmSCOrder>(QStringLiteral("TfrmSCOrder"), orderNo); }

    // A stored order with its lines (product, quantity), unaudited.
    void store(const QString& orderNo, const std::vector<std::pair<QString, double>>& lines, const QString& storeNo = "S1",
               const QString& planNo = {})
    {
        // Written by SQL, so none of the window's save rules run and the order has no material or
        // step rows until ExplodeOrder() or the postings' saved() makes them. The quotes are added
        // only around a given store number; an empty one is stored as Null, which the audit test
        // uses for an order that reserves nothing.
        account.exec(QStringLiteral("Insert Into SCOrder(OrderNo,OrderDate,OrderType,StoreNo,DepartmentNo,CheckFlag) "
                                    "Values('%1','2024-03-05','%2',%3,'D1',0)")
                         .arg(orderNo, u("普通订单"), storeNo.isEmpty() ? QStringLiteral("Null") : "'" + storeNo + "'"));
        int serial = 0;
        for (const auto& [goods, quantity] : lines) {
            ++serial;
            // An arg() fills every place of its marker, so the goods number also makes the
            // stand-by code and name: 'C' and 'N' before the number. Without a plan the plan
            // serial is 0, otherwise it equals the line's own serial.
            account.exec(QStringLiteral("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,"
                                        "BeginDate,EndDate,SCQtyCheck,MPlanOrderNo,MPlanSerialNo) "
                                        "Values('%1',%2,'%3','C%3','N%3',%4,'2024-03-06','2024-03-10','%5','%6',%7)")
                             .arg(orderNo)
                             .arg(serial)
                             .arg(goods)
                             .arg(quantity)
                             .arg(u("免检"), planNo)
                             .arg(planNo.isEmpty() ? 0 : serial));
        }
    }

    // The queries join several columns into one text, so that one list comparison covers whole
    // rows and their order.
    QStringList rows(const QString& sql) { return account.column(sql); }

    // The header's department (and store), as the pickers leave them.
    static void chooseHeader(TfrmSCOrder* form, bool withStore)
    {
        // The handlers of the two name fields are detached until the end of this function, so
        // number and name are written together as a finished choice and setting a name starts
        // nothing else.
        framework::FieldHandlers::Detached quiet(*form->masterHandlers, {QStringLiteral("DepartmentName"), QStringLiteral("StoreName")});
        ui::beginEditing(*form->dtsMain);
        form->dtsMain->fieldByName(QStringLiteral("DepartmentNo")).setAsString(QStringLiteral("D1"));
        form->dtsMain->fieldByName(QStringLiteral("DepartmentName")).setAsString(u("装配车间"));
        if (withStore) {
            form->dtsMain->fieldByName(QStringLiteral("StoreNo")).setAsString(QStringLiteral("S1"));
            form->dtsMain->fieldByName(QStringLiteral("StoreName")).setAsString(u("成品库"));
        }
    }
};

} // namespace

// Explodes stored orders directly, without window or postings. SC1 checks the arithmetic of a
// single component and step, SC2 the numbering over several lines and the replacing of earlier
// rows.
TEST_F(SCOrderTest, EachLineExplodesThroughItsProductsApprovedBill)
{
    // 童车: a component of 2 with 5 % loss and a step with its times.
    bomfixture::storeBill(account, QStringLiteral("BM-T"), bomfixture::Tricycle, {{bomfixture::Tube, 2}},
                          {{bomfixture::Welding, 10}}, true);
    // The amount 8 is 2 x 4, for one product. It is expected unchanged in the order's row,
    // although the quantity there is for 10 products.
    account.exec("Update JBBOMGoods Set LoseRate=5, CKPrice=4, CKAmount=8 Where OrderNo='BM-T'");
    account.exec("Update JBBOMProcess Set ReadyTime=0.5, WorkTime=2, MoveTime=1, LabourRate=3, OnePrice=1.2 Where OrderNo='BM-T'");
    store(QStringLiteral("SC1"), {{bomfixture::Tricycle, 10}});
    orders::ExplodeOrder(c(), QStringLiteral("SC1"));
    EXPECT_EQ(rows("Select AutoOrderNo+'|'+FGoodsNo+'|'+GoodsNo+'|'+Cast(QtyRate As varchar(20))+'|'+Cast(LoseRate As varchar(20))"
                   "+'|'+Cast(FGoodsQty As varchar(20))+'|'+Cast(Quantity As varchar(20))+'|'+Cast(CKAmount As varchar(20)) "
                   "From SCOrderMaterial Where OrderNo='SC1'"),
              QStringList{QStringLiteral("SC1-1-1|1111000008|1111000004|2.0000|5.00|21.0000|21.0000|8.00")})
        << "10 x 2 x 1.05; the cost amount as the bill has it";
    // Each pair is the bill's value and the order's. The three times are multiplied by the line's
    // 10, so 0.5 becomes 5, 2 becomes 20 and 1 becomes 10, while the labour rate stays 3. The end
    // date is the line's.
    EXPECT_EQ(rows("Select AutoOrderNo+'|'+Cast(PrcessSerial As varchar(5))+'|'+Cast(FGoodsQty As varchar(20))+'|'+"
                   "Cast(BReadyTime As varchar(20))+'/'+Cast(ReadyTime As varchar(20))+'|'+Cast(BWorkTime As varchar(20))+'/'+"
                   "Cast(WorkTime As varchar(20))+'|'+Cast(BMoveTime As varchar(20))+'/'+Cast(MoveTime As varchar(20))+'|'+"
                   "Cast(BLabourRate As varchar(20))+'/'+Cast(LabourRate As varchar(20))+'|'+Convert(varchar(10),EndDate,120) "
                   "From SCOrderProcess Where OrderNo='SC1'"),
              QStringList{QStringLiteral("SC1-1-1|10|10.0000|0.5000/5.0000|2.0000/20.0000|1.0000/10.0000|3.0000/3.0000|2024-03-10")});

    // Two lines whose products have 2 and 3 components: the rows run over the
    // whole order; a product without an approved bill gets none.
    store(QStringLiteral("SC2"), {{bomfixture::Frame, 1}, {bomfixture::Wheel, 2}, {bomfixture::Tube, 5}});
    orders::ExplodeOrder(c(), QStringLiteral("SC2"));
    EXPECT_EQ(rows("Select AutoOrderNo+' '+Cast(GSerialNo As varchar(5))+' '+Cast(Quantity As varchar(20)) From SCOrderMaterial "
                   "Where OrderNo='SC2' Order By SerialNo"),
              (QStringList{QStringLiteral("SC2-1-1 1 3.0000"), QStringLiteral("SC2-1-2 1 6.0000"), QStringLiteral("SC2-2-3 2 72.0000"),
                           QStringLiteral("SC2-2-4 2 2.0000"), QStringLiteral("SC2-2-5 2 4.0000")}));
    EXPECT_EQ(rows("Select AutoOrderNo From SCOrderProcess Where OrderNo='SC2' Order By SerialNo"),
              (QStringList{QStringLiteral("SC2-1-1"), QStringLiteral("SC2-1-2"), QStringLiteral("SC2-2-3")}))
        << "the steps are numbered on their own";

    // An unapproved bill does not count, and a new explosion replaces the rows.
    account.exec("Update JBBOM Set CheckFlag=0 Where OrderNo='BM-0003'");
    // BM-0003 is the wheel's bill, so rows 3 to 5 must go and the frame's two rows come out with
    // the same numbers as before. Old rows left standing would show up as extra entries here.
    orders::ExplodeOrder(c(), QStringLiteral("SC2"));
    EXPECT_EQ(rows("Select AutoOrderNo From SCOrderMaterial Where OrderNo='SC2' Order By SerialNo"),
              (QStringList{QStringLiteral("SC2-1-1"), QStringLiteral("SC2-1-2")}));
}

// Takes one order through its whole life by the window's actions: add, save, audit, the 停止单
// action, un-audit, delete. The steps build on each other, since the number comes from the save
// and the ledger checks compare with the state before the audit.
TEST_F(SCOrderTest, AnOrderEnteredInTheWindowIsSavedExplodedAuditedAndUnaudited)
{
    TfrmSCOrder* form = open();
    form->bAdd->trigger();
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("OrderType")).asString(), u("普通订单"));
    chooseHeader(form, true);
    db::DataSet& lines = form->document->detail(0);
    lines.setRecNo(1);
    // Only the code is typed. The ledger below books goods 1111000001, so the goods number has
    // been filled in from the code.
    lines.fieldByName(QStringLiteral("GoodsCode")).setAsString(QStringLiteral("CP01"));
    lines.fieldByName(QStringLiteral("Quantity")).setAsString(QStringLiteral("4"));
    lines.fieldByName(QStringLiteral("BeginDate")).setAsString(QStringLiteral("2024-03-06"));
    // Finishing on the day the work begins is accepted; the refusal test covers a finish one day
    // earlier and a missing one.
    lines.fieldByName(QStringLiteral("EndDate")).setAsString(QStringLiteral("2024-03-06"));
    lines.fieldByName(QStringLiteral("SCQtyCheck")).setAsString(u("全检"));
    form->bSave->trigger();
    const QString number = form->CurrentOrderNo;
    // Asserted, because the queries below are built from this number and would find no rows with a
    // wrong one.
    ASSERT_TRUE(number.startsWith(QStringLiteral("SC")));
    // For 4 bicycles: one frame each makes 4, two wheels each make 8.
    EXPECT_EQ(rows(QStringLiteral("Select AutoOrderNo+' '+GoodsNo+' '+Cast(Quantity As varchar(20)) From SCOrderMaterial "
                                  "Where OrderNo='%1' Order By SerialNo").arg(number)),
              (QStringList{number + QStringLiteral("-1-1 1111000002 4.0000"), number + QStringLiteral("-1-2 1111000003 8.0000")}));
    EXPECT_EQ(account.scalar(QStringLiteral("Select QtyCheckOK From SCOrderDetail Where OrderNo='%1'").arg(number)).toInt(), 1);

    // The audit reserves the bicycles' receipt and the frame and wheels' issue in 成品库.
    const testing_support::Ledger before = testing_support::Ledger::snapshot(c());
    form->bCheck->trigger();
    // An entry reads table, key, column, then old and new value, with a dash where there was none.
    // The finished goods are expected in with the line's 4; each component is booked under both
    // WillOutQty and WillTakeQty with its required quantity.
    EXPECT_EQ(before.differencesTo(testing_support::Ledger::snapshot(c())),
              (QStringList{QStringLiteral("CKCurrStore|1111000001,S1|WillInQty: - -> 4.000"),
                           QStringLiteral("CKCurrStore|1111000002,S1|WillOutQty: - -> 4.000"),
                           QStringLiteral("CKCurrStore|1111000002,S1|WillTakeQty: - -> 4.000"),
                           QStringLiteral("CKCurrStore|1111000003,S1|WillOutQty: - -> 8.000"),
                           QStringLiteral("CKCurrStore|1111000003,S1|WillTakeQty: - -> 8.000")}));
    EXPECT_EQ(account.scalar(QStringLiteral("Select QtyCheckFlag From SCOrder Where OrderNo='%1'").arg(number)).toInt(), 1);
    // 停止单 stands where the red action is, on the audited order, and changes nothing.
    EXPECT_EQ(form->bRed->text(), u("停止单"));
    // The button's text is checked apart from the action's, so that a label changed on the action
    // but not shown on the button is noticed.
    EXPECT_EQ(form->toolButton(form->bRed)->text(), u("停止单"));
    EXPECT_TRUE(form->bRed->isEnabled());
    // A second snapshot is needed here, since a comparison with the first would list the audit's
    // reservations.
    const testing_support::Ledger audited = testing_support::Ledger::snapshot(c());
    form->bRed->trigger();
    EXPECT_TRUE(audited.differencesTo(testing_support::Ledger::snapshot(c())).isEmpty());
    form->bUnCheck->trigger();
    EXPECT_TRUE(before.differencesTo(testing_support::Ledger::snapshot(c())).isEmpty());

    // Deleted with its lists.
    script.answer(ui::Answer::Yes, u("删除改但不能恢复，确认要删除该单吗？"));
    form->bDeleteOrder->trigger();
    // The material and step rows are counted as well as the header, so that rows left behind
    // without an order would be found.
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From SCOrderMaterial Where OrderNo='%1'").arg(number)).toInt(), 0);
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From SCOrderProcess Where OrderNo='%1'").arg(number)).toInt(), 0);
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From SCOrder Where OrderNo='%1'").arg(number)).toInt(), 0);
    EXPECT_TRUE(script.allUsed());
}

// Saves an order again after work was booked against its rows. The first save must carry the
// booked quantities over to the new rows; the later ones are refused and must leave the stored
// rows as they were. Each refused edit is cancelled, so the next one starts from the stored
// values.
TEST_F(SCOrderTest, AnOrderEditedInTheWindowKeepsWhatWasIssuedAndWhatItsStepsMoved)
{
    // 自行车 5: rows 车架 5 and 车轮 10, step 装配. An issue of 6 and 3
    // stands against the rows (audited while the order was un-audited), and
    // the step was dispatched, received, handed on and reported.
    store(QStringLiteral("SC1"), {{bomfixture::Bicycle, 5}});
    orders::SCOrderPostings postings;
    // store() wrote no material or step rows, so the postings make them here; the two updates
    // below need them to exist.
    postings.saved(c(), QStringLiteral("SC1"));
    // The frames issued, 6, are more than the 5 the order needs now. This makes the coming change
    // to 6 the lowest quantity that still covers them.
    account.exec(QStringLiteral("Update SCOrderMaterial Set TakeQty=Case GoodsNo When '%1' Then 6 Else 3 End").arg(bomfixture::Frame));
    account.exec("Update SCOrderProcess Set HasWorkQty=4, ReciveQty=3, HasMoveQty=2, HBQuantity=2, QualifiedQty=2, ScrapQty=1");
    const QString materialRows = QStringLiteral(
        "Select AutoOrderNo+' '+GoodsNo+' '+Cast(Quantity As varchar(20))+' '+Cast(TakeQty As varchar(20)) "
        "From SCOrderMaterial Where OrderNo='SC1' Order By SerialNo");
    const QString stepRows = QStringLiteral(
        "Select AutoOrderNo+' '+ProcessNo+' '+Cast(Quantity As varchar(20))+' '+Cast(HasWorkQty As varchar(20))+'/'+"
        "Cast(ReciveQty As varchar(20))+'/'+Cast(HasMoveQty As varchar(20))+'/'+Cast(HBQuantity As varchar(20))+'/'+"
        "Cast(QualifiedQty As varchar(20))+'/'+Cast(ScrapQty As varchar(20)) From SCOrderProcess Where OrderNo='SC1' "
        "Order By SerialNo");

    // The line goes from 5 to 6 and a line of 车架 2 is added, through the window.
    TfrmSCOrder* form = open(QStringLiteral("SC1"));
    form->bEdit->trigger();
    db::DataSet& lines = form->document->detail(0);
    testing_support::typeIntoLine(lines, 0, "Quantity", QStringLiteral("6"), true);
    testing_support::typeIntoLine(lines, 1, "GoodsCode", QStringLiteral("BJ01"));
    testing_support::typeIntoLine(lines, 1, "Quantity", QStringLiteral("2"));
    testing_support::typeIntoLine(lines, 1, "BeginDate", QStringLiteral("2024-03-06"));
    testing_support::typeIntoLine(lines, 1, "EndDate", QStringLiteral("2024-03-08"), true);
    form->bSave->trigger();
    // Save being disabled shows that the window left editing. Had the save been refused, the rows
    // compared below would be the old ones.
    ASSERT_FALSE(form->bSave->isEnabled()) << "saved";
    EXPECT_EQ(rows(materialRows),
              (QStringList{QStringLiteral("SC1-1-1 1111000002 6.0000 6.0000"), QStringLiteral("SC1-1-2 1111000003 12.0000 3.0000"),
                           QStringLiteral("SC1-2-3 1111000004 6.0000 0.0000"), QStringLiteral("SC1-2-4 1111000007 12.0000 0.0000")}))
        << "the issued rows keep their numbers and what they issued; the new line's rows follow them";
    // The assembly step moves from 5 to 6 with its six progress figures untouched. The added line
    // brings the frame's two steps, numbered 2 and 3 and without progress.
    EXPECT_EQ(rows(stepRows),
              (QStringList{QStringLiteral("SC1-1-1 1111000003 6.0000 4.0000/3.0000/2.0000/2.0000/2.0000/1.0000"),
                           QStringLiteral("SC1-2-2 1111000001 2.0000 0.0000/0.0000/0.0000/0.0000/0.0000/0.0000"),
                           QStringLiteral("SC1-2-3 1111000002 2.0000 0.0000/0.0000/0.0000/0.0000/0.0000/0.0000")}))
        << "the worked step keeps its progress at the new quantity";

    // Nor one that would leave a row below what was issued against it: 车架
    // 5 of the 6 issued.
    const QStringList saved = rows(materialRows);
    form->bEdit->trigger();
    // 5 bicycles need 5 frames, one below the 6 issued. The wheels would pass, needing 10 with 3
    // issued.
    testing_support::typeIntoLine(lines, 0, "Quantity", QStringLiteral("5"), true);
    script.answer(ui::Answer::Ok, u("物料[车架]已领料6，不能少于已领数量！"));
    form->bSave->trigger();
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(rows(materialRows), saved);
    // Drops the typed 5, so that the next edit starts from the stored 6 again.
    form->bCancel->trigger();
    // Nor one that would leave the line below what was received: 4 of the 5.
    account.exec("Update SCOrderDetail Set InStoreQty=5 Where OrderNo='SC1' And SerialNo=1");
    form->bEdit->trigger();
    // A quantity of 4 would also fall below the 6 frames issued. The message expected is the one
    // about receipts, so that rule is checked before the one about issued material.
    testing_support::typeIntoLine(lines, 0, "Quantity", QStringLiteral("4"), true);
    script.answer(ui::Answer::Ok, u("产品[自行车]已入库5，不能少于已入库数量！"));
    form->bSave->trigger();
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(rows(materialRows), saved);
    // The line itself must be unchanged too, not just the rows exploded from it.
    EXPECT_EQ(account.scalar("Select Quantity From SCOrderDetail Where OrderNo='SC1' And SerialNo=1").toDouble(), 6);
    form->bCancel->trigger();
    // Cleared so that the received quantity plays no part in the refusals that follow.
    account.exec("Update SCOrderDetail Set InStoreQty=0 Where OrderNo='SC1'");

    // A save that would drop the worked step is refused and changes nothing.
    account.exec(QStringLiteral("Update JBBOMProcess Set ProcessNo='%1' Where OrderNo='BM-0001'").arg(bomfixture::Welding));
    const QStringList before = rows(stepRows);
    form->bEdit->trigger();
    // The edit touches the frame line, yet the refusal concerns the bicycle's step: a save
    // explodes the whole order again, and the changed bill no longer yields the assembly step that
    // has progress.
    testing_support::typeIntoLine(lines, 1, "Quantity", QStringLiteral("3"), true);
    script.answer(ui::Answer::Ok, u("工序[装配]已有派工或移交，不能从订单中去掉！"));
    form->bSave->trigger();
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(rows(stepRows), before);
    EXPECT_EQ(rows(materialRows).first(), QStringLiteral("SC1-1-1 1111000002 6.0000 6.0000"));
    form->bCancel->trigger();

    // Nor is the order deleted while documents stand against its rows.
    const auto deleted = [&](const char* refusal) {
        // The confirmation and the refusal are queued in the order they appear. The question is
        // given by a part of its text. After the refusal the order and its steps must still be
        // there.
        script.answer(ui::Answer::Yes, u("确认要删除该单吗"));
        script.answer(ui::Answer::Ok, u(refusal));
        form->bDeleteOrder->trigger();
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(account.scalar("Select Count(*) From SCOrder").toInt(), 1);
        EXPECT_EQ(rows(stepRows), before);
    };
    // Issued material and dispatched work both stand against the order at this point, and the
    // issue is reported first. With the issued quantities set to 0 the dispatch becomes the
    // reason.
    deleted("该单已有产品领料，不能删除！");
    account.exec("Update SCOrderMaterial Set TakeQty=0");
    deleted("该单已有产品派工或工序移交，不能删除！");
}

// Works on the postings without the window: first a round trip in which the un-audit must restore
// the ledger, then the exact figures of an audit, then an order without a store.
TEST_F(SCOrderTest, TheAuditsPostingsAreTakenBackByTheUnaudit)
{
    // A component partly issued. (The plan lines an order books are tested with the plans.)
    store(QStringLiteral("SC1"), {{bomfixture::Wheel, 10}});
    orders::SCOrderPostings postings;
    postings.saved(c(), QStringLiteral("SC1"));
    // The first row is the spokes, 360 for 10 wheels, so 100 issued leaves part of the need open.
    account.exec("Update SCOrderMaterial Set TakeQty=100 Where AutoOrderNo='SC1-1-1'");
    testing_support::LedgerSteps steps;
    // Nothing to do in this step, as the order was stored and saved above.
    steps.save = [] {};
    steps.audit = [&] { testing_support::auditThroughPostings(c(), postings, QStringLiteral("SCOrder"), QStringLiteral("SC1"), true); };
    steps.unaudit = [&] { testing_support::auditThroughPostings(c(), postings, QStringLiteral("SCOrder"), QStringLiteral("SC1"), false); };
    testing_support::expectLedgerRoundTrips(c(), steps);

    const testing_support::Ledger before = testing_support::Ledger::snapshot(c());
    postings.audit(c(), QStringLiteral("SC1"));
    // Components are reserved by what is still open: 10 x 36 - 100 = 260 spokes. The other two
    // have nothing issued and are reserved in full, 10 x 1 and 10 x 2. The wheels themselves are
    // expected in with 10.
    EXPECT_EQ(before.differencesTo(testing_support::Ledger::snapshot(c())),
              (QStringList{QStringLiteral("CKCurrStore|1111000003,S1|WillInQty: - -> 10.000"),
                           QStringLiteral("CKCurrStore|1111000005,S1|WillOutQty: - -> 260.000"),
                           QStringLiteral("CKCurrStore|1111000005,S1|WillTakeQty: - -> 260.000"),
                           QStringLiteral("CKCurrStore|1111000006,S1|WillOutQty: - -> 10.000"),
                           QStringLiteral("CKCurrStore|1111000006,S1|WillTakeQty: - -> 10.000"),
                           QStringLiteral("CKCurrStore|1111000007,S1|WillOutQty: - -> 20.000"),
                           QStringLiteral("CKCurrStore|1111000007,S1|WillTakeQty: - -> 20.000")}))
        << "360 spokes less the 100 issued";
    postings.unaudit(c(), QStringLiteral("SC1"));

    // Without 预入仓库 nothing is reserved.
    store(QStringLiteral("SC2"), {{bomfixture::Wheel, 10}}, QString());
    postings.saved(c(), QStringLiteral("SC2"));
    // Taken after the save, so that the comparison measures the audit alone.
    const testing_support::Ledger none = testing_support::Ledger::snapshot(c());
    postings.audit(c(), QStringLiteral("SC2"));
    EXPECT_TRUE(none.differencesTo(testing_support::Ledger::snapshot(c())).isEmpty());
}

// Each case breaks the rule it names and, except for the date cases, later ones too, so the
// message shows which rule is checked first. With nothing prepared, for example, the department
// and the lines are both missing and the department is reported.
TEST_F(SCOrderTest, TheSaveRefusesInItsOrder)
{
    struct Case {
        const char* message;
        std::function<void(TfrmSCOrder*)> prepare;
        // The store is demanded only with this switch on: the same header without a store gives
        // the store message when it is true and goes on to the missing lines when it is false.
        bool autoReceipt = false;
    };
    const auto line = [](TfrmSCOrder* f, const char* begin, const char* end) {
        db::DataSet& lines = f->document->detail(0);
        lines.setRecNo(1);
        lines.fieldByName(QStringLiteral("GoodsCode")).setAsString(QStringLiteral("CP01"));
        if (*begin)
            lines.fieldByName(QStringLiteral("BeginDate")).setAsString(QString::fromLatin1(begin));
        // An empty text leaves the field untouched, which is how the last case gets a line with no
        // finish date typed.
        if (*end)
            lines.fieldByName(QStringLiteral("EndDate")).setAsString(QString::fromLatin1(end));
    };
    const auto department = [](TfrmSCOrder* f) { chooseHeader(f, false); };
    const Case cases[] = {
        {"开单日期不能为空！", [](TfrmSCOrder* f) { f->dtsMain->fieldByName(QStringLiteral("OrderDate")).clear(); }},
        {"订单类型不能为空！", [](TfrmSCOrder* f) { f->dtsMain->fieldByName(QStringLiteral("OrderType")).clear(); }},
        {"部门不能为空！", [](TfrmSCOrder*) {}},
        {"预入仓库不能为空！", department, true},
        {"单据明细不能为空！", department},
        {"产品：[自行车]的计划开工日期和计划完工日期不能为空，并且确认计划完工日期大于开工日期！",
         [&](TfrmSCOrder* f) {
             // The header needs its department first, or the save would stop at that rule and
             // never reach the dates.
             department(f);
             line(f, "2024-03-07", "2024-03-06");
         }},
        {"产品：[自行车]的计划开工日期和计划完工日期不能为空，并且确认计划完工日期大于开工日期！",
         [&](TfrmSCOrder* f) {
             department(f);
             line(f, "2024-03-07", "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A global setting, written on every pass so that the one case that turns it on does not
        // affect the next.
        common::AutoReceiptOnCompletion = c.autoReceipt;
        TfrmSCOrder* form = open();
        form->bAdd->trigger();
        c.prepare(form);
        script.answer(ui::Answer::Ok, u(c.message));
        form->bSave->trigger();
        EXPECT_TRUE(script.allUsed());
        // A refused save must not leave a header behind either.
        EXPECT_EQ(account.scalar("Select Count(*) From SCOrder").toInt(), 0);
        form->bCancel->trigger();
    }
    // Put back for the tests that run later in the same process.
    common::AutoReceiptOnCompletion = false;
}

// Asks the postings for the refusal after each seeded kind of work, then tries the un-audit once
// in the window with all of them in place.
TEST_F(SCOrderTest, TheUnauditIsRefusedOnceTheOrderWasWorked)
{
    store(QStringLiteral("SC1"), {{bomfixture::Wheel, 10}});
    orders::SCOrderPostings postings;
    postings.saved(c(), QStringLiteral("SC1"));
    // Only the flag is set, without the audit's reservations; the window's un-audit at the end
    // needs an audited order.
    account.exec("Update SCOrder Set CheckFlag=1 Where OrderNo='SC1'");
    struct Case {
        const char* seed;
        const char* refusal;
    };
    // Each seeded on top of the ones after it, so the first that holds refuses.
    // (The production inspection's refusal, the last, is tested with the inspections.)
    const Case cases[] = {
        {"Update SCOrderProcess Set HasMoveQty=1", "该单已有产品工序移交，不能反审核！"},
        {"Update SCOrderProcess Set ReciveQty=1", "该单已有产品工序移交接受，不能反审核！"},
        {"Update SCOrderProcess Set HasWorkQty=1", "该单已有产品派工，不能反审核！"},
        {"Update SCOrderDetail Set HasTake=1", "该单已有产品领料，不能反审核！"},
        {"Update SCOrderDetail Set InStoreQty=1", "该单已有产品入库，不能反审核！"},
    };
    // The starting point: an audited order without any work may be un-audited.
    EXPECT_TRUE(postings.unauditRefusal(c(), QStringLiteral("SC1")).isEmpty());
    // The seeds are not taken back between passes. In the third pass, moved, received and
    // dispatched quantities are all 1 and the dispatch is reported, so it is checked before the
    // other two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        account.exec(QString::fromUtf8(c.seed));
        // The loop variable c hides the fixture's c(), hence the this->.
        EXPECT_EQ(postings.unauditRefusal(this->c(), QStringLiteral("SC1")), u(c.refusal));
    }
    TfrmSCOrder* form = open(QStringLiteral("SC1"));
    script.answer(ui::Answer::Ok, u("该单已有产品入库，不能反审核！"));
    form->bUnCheck->trigger();
    EXPECT_TRUE(script.allUsed());
    // The order is still audited, so the refusal stopped the un-audit before it changed the flag.
    EXPECT_EQ(account.scalar("Select CheckFlag From SCOrder").toInt(), 1);
}

// Fills an order with readable texts and saves a picture of its window; the one value checked is
// the order type shown.
TEST_F(SCOrderTest, TheOrderWithItsLines)
{
    testing_support::ProgramSkin skin;
    store(QStringLiteral("SC1"), {{bomfixture::Bicycle, 20}, {bomfixture::Tricycle, 5}});
    account.exec(u("Update SCOrder Set StoreName='成品库', DepartmentName='装配车间', Operator='管理员', Memo='三月批次'"));
    // Replaces the made-up codes and names from store() with those of the goods table, so the grid
    // shows real ones.
    account.exec(u("Update SCOrderDetail Set GoodsCode=(Select GoodsCode From JBGoods g Where g.GoodsNo=SCOrderDetail.GoodsNo), "
                   "GoodsName=(Select GoodsName From JBGoods g Where g.GoodsNo=SCOrderDetail.GoodsNo), Unit='台', "
                   "Model=(Select Model From JBGoods g Where g.GoodsNo=SCOrderDetail.GoodsNo)"));
    TfrmSCOrder* form = open(QStringLiteral("SC1"));
    // Lets the window settle before its text is read and the picture is taken.
    testing_support::settle();
    EXPECT_EQ(form->suiDBOrderType->currentText(), u("普通订单"));
    testing_support::saveScreenshot(form, QStringLiteral("frmSCOrder"));
}
