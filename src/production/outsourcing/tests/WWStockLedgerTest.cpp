// The ledgers of the outsourcing stock documents on a real account: the
// issue, the return and the receipt through save, audit, un-audit and
// delete (stock, lots, cost, reservations, the order's TakeQty, HasTake and
// InStoreQty, the payable, the account and the receipt's PayAmount), the
// reservations a line taken from an order releases in the order's store, and
// the un-audits refused where money or stock would count twice.

#include "WWFixture.h"

#include "production/outsourcing/WWStockPostings.h"

#include "framework/documents/DocumentFlags.h"
#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "support/LedgerCheck.h"
#include "support/SecondProgram.h"
#include "warehouse/stock/ReservationCheck.h"

#include <gtest/gtest.h>

using namespace wwtest;
using outsourcing::WWStockKind;
using outsourcing::WWStockPostings;

namespace {

// WW1 is stored for S1 while its tubes and bolts lie in S2. The order's reservations therefore
// show under S1 and the movements of a document under S2, so a test can tell the two apart.
struct WWStockLedgerTest : WWFixture {
    void SetUp() override
    {
        WWFixture::SetUp();
        // 100 frames (line 1): 300 tubes (row 1) and 600 bolts (row 2), all
        // raw material in 原料库 S2 at 4 a tube.
        storeOrder(QStringLiteral("WW1"), {{bomfixture::Frame, 100}}, QStringLiteral("S1"), 0, u("全检"));
        // The audit of the order makes the reservations that the tests read back in S1: 300 tubes
        // still to be taken and 100 frames still to come in.
        auditOrder(QStringLiteral("WW1"));
        // Each quantity goes in twice, as the store's total and as a lot row. The audits are
        // expected to move both by the same amount, so the two must start equal.
        account.exec("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('1111000004','S2',500)");
        account.exec("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('1111000004','S2','无','1999-01-01',500)");
        account.exec("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('1111000007','S2',50)");
        account.exec("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('1111000007','S2','无','1999-01-01',50)");
        // The tubes' cost equals the price of 4 on the issue and return lines below, and the
        // changes expected there name no new cost.
        account.exec("Update JBGoods Set CostPrice=4 Where GoodsNo='1111000004'");
        // The lot rows at their goods' cost, as the stock book keeps them.
        account.exec("Update CKCurrStoreDetail Set CostPrice=g.CostPrice From CKCurrStoreDetail d Join JBGoods g On "
                     "g.GoodsNo=d.GoodsNo");
    }

    // The document's actions as the base's frames run them.
    testing_support::LedgerSteps stepsOf(WWStockPostings& p, const QString& table, const QString& number)
    {
        // The steps hold the postings by reference, so p must outlive them; the table and the
        // number are copied.
        testing_support::LedgerSteps steps;
        steps.save = [&p, this, number] { p.saved(c(), number); };
        // The posting runs first and the flag is set after it. The fixed date keeps the run free
        // of the clock.
        steps.audit = [&p, this, table, number] {
            p.audit(c(), number);
            framework::MarkAudited(c(), table, number, QStringLiteral("tester"), QDateTime(QDate(2024, 3, 12), QTime()));
        };
        // The refusal is asked before anything moves. A refusal fails the test but does not stop
        // the step, so the un-audit still runs after it.
        steps.unaudit = [&p, this, table, number] {
            EXPECT_EQ(p.unauditRefusal(c(), number), QString());
            p.unaudit(c(), number);
            framework::MarkUnaudited(c(), table, number);
        };
        return steps;
    }

    // The order in which differences are reported is no part of what is tested, so expected and
    // actual lines are both sorted before they are compared.
    static QStringList sorted(QStringList lines)
    {
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // Each entry gives a table, its key columns and the columns to watch. A change reads as table,
    // key, column, then old and new value, such as WWOrderMaterial|WW1-1-1|TakeQty: - -> 10.000,
    // where the dash is the side that holds nothing. The stock, goods, account and supplier lines
    // in the expectations come from the snapshot itself and need no entry here.
    const std::vector<testing_support::LedgerTable> progress = {
        {QStringLiteral("WWOrderMaterial"), {QStringLiteral("AutoOrderNo")}, {QStringLiteral("TakeQty")}},
        {QStringLiteral("WWOrderDetail"), {QStringLiteral("OrderNo"), QStringLiteral("SerialNo")},
         {QStringLiteral("HasTake"), QStringLiteral("InStoreQty")}},
        {QStringLiteral("WWInStoreOrder"), {QStringLiteral("OrderNo")}, {QStringLiteral("PayAmount"), QStringLiteral("JHPayOrderNO")}},
    };

    // Runs the audit once and returns what it changed. Unlike the round trip it leaves the
    // document audited, so what follows in a test builds on it. It runs no save: a document whose
    // save reserves something must have been saved before.
    QStringList audited(WWStockPostings& p, const QString& table, const QString& number)
    {
        const testing_support::Ledger before = testing_support::Ledger::snapshot(c(), progress);
        stepsOf(p, table, number).audit();
        QStringList changed = before.differencesTo(testing_support::Ledger::snapshot(c(), progress));
        // The step sets the flag itself, so a change of CheckFlag says nothing about the postings.
        changed.removeIf([](const QString& line) { return line.contains(QStringLiteral("|CheckFlag")); });
        std::sort(changed.begin(), changed.end());
        return changed;
    }
};

} // namespace

// Follows one issue and one return of the same order row, each first as a round trip and then for
// good, and ends with what may still be un-audited. The numbers carry over: the return starts from
// the 290 reserved and the 490 in stock that the issue left.
TEST_F(WWStockLedgerTest, AnIssueFromAnotherStoreReleasesTheOrdersReservationsThere)
{
    // 10 tubes of the order's row 1 and 5 bolts typed by hand, from 原料库.
    WWStockPostings issue(WWStockKind::Issue);
    // One line names its order row and the other names none, because the two are reserved
    // differently: the order has already reserved the first, the save must reserve the second.
    storeDocument(QStringLiteral("WWTakeMaterial"), QStringLiteral("WF1"), QStringLiteral("S2"),
                  {{bomfixture::Tube, 10, 4, QStringLiteral("WW1"), 1}, {bomfixture::Bolt, 5, 1}});
    // The round trip ends with the issue saved and not audited. The check of the 5 bolts and the
    // audit after it both rely on that.
    testing_support::expectLedgerRoundTrips(c(), stepsOf(issue, QStringLiteral("WWTakeMaterial"), QStringLiteral("WF1")), progress);

    EXPECT_EQ(number("Select WillTakeQty From CKCurrStore Where GoodsNo='1111000007' And StoreNo='S2'"), 5)
        << "the save reserves the typed line alone";
    // The tubes leave S2 (500 to 490), but the reservation they use up is the order's in S1 (300
    // to 290). The bolts belong to no order row, so their own 5 in S2 come off. Store total and
    // lot row fall together, and the 10 tubes count both on the order line and on its material
    // row.
    EXPECT_EQ(audited(issue, QStringLiteral("WWTakeMaterial"), QStringLiteral("WF1")),
              sorted({QStringLiteral("CKCurrStore|1111000004,S1|WillOutQty: 300.000 -> 290.000"),
                           QStringLiteral("CKCurrStore|1111000004,S1|WillTakeQty: 300.000 -> 290.000"),
                           QStringLiteral("CKCurrStore|1111000004,S2|Quantity: 500.000 -> 490.000"),
                           QStringLiteral("CKCurrStore|1111000007,S2|Quantity: 50.000 -> 45.000"),
                           QStringLiteral("CKCurrStore|1111000007,S2|WillOutQty: 5.000 -> -"),
                           QStringLiteral("CKCurrStore|1111000007,S2|WillTakeQty: 5.000 -> -"),
                           QStringLiteral("CKCurrStoreDetail|1111000004,S2,无,1999-01-01|Quantity: 500.000 -> 490.000"),
                           QStringLiteral("CKCurrStoreDetail|1111000007,S2,无,1999-01-01|Quantity: 50.000 -> 45.000"),
                           QStringLiteral("WWOrderDetail|WW1,1|HasTake: - -> 10.000"),
                           QStringLiteral("WWOrderMaterial|WW1-1-1|TakeQty: - -> 10.000")}));

    // A return of 4 of them: in at audit, TakeQty down; the issue then stays audited.
    WWStockPostings back(WWStockKind::Return);
    storeDocument(QStringLiteral("WWReturnMaterial"), QStringLiteral("WT1"), QStringLiteral("S2"),
                  {{bomfixture::Tube, 4, 4, QStringLiteral("WW1"), 1}});
    testing_support::expectLedgerRoundTrips(c(), stepsOf(back, QStringLiteral("WWReturnMaterial"), QStringLiteral("WT1")), progress);
    // The mirror of the issue: the 4 tubes enter S2, their expected 4 there come off, and the
    // order may take them again, so its reservation in S1 grows from 290 to 294 while TakeQty
    // falls from 10 to 6.
    EXPECT_EQ(audited(back, QStringLiteral("WWReturnMaterial"), QStringLiteral("WT1")),
              sorted({QStringLiteral("CKCurrStore|1111000004,S1|WillOutQty: 290.000 -> 294.000"),
                      QStringLiteral("CKCurrStore|1111000004,S1|WillTakeQty: 290.000 -> 294.000"),
                      QStringLiteral("CKCurrStore|1111000004,S2|Quantity: 490.000 -> 494.000"),
                           QStringLiteral("CKCurrStore|1111000004,S2|WillInQty: 4.000 -> -"),
                           QStringLiteral("CKCurrStoreDetail|1111000004,S2,无,1999-01-01|Quantity: 490.000 -> 494.000"),
                           QStringLiteral("WWOrderDetail|WW1,1|HasTake: 10.000 -> 6.000"),
                           QStringLiteral("WWOrderMaterial|WW1-1-1|TakeQty: 10.000 -> 6.000")}));
    // Undoing runs backwards: the return may be un-audited, the issue may not while the return
    // stands. Taking the issue's 10 off a TakeQty of 6 would leave -4, and the 4 returned tubes
    // would come into stock a second time.
    EXPECT_EQ(issue.unauditRefusal(c(), QStringLiteral("WF1")), u("该单物料已由委外退料单《WT1》退回，不能反审核！"));
    EXPECT_EQ(back.unauditRefusal(c(), QStringLiteral("WT1")), QString());

    // The order is now issued: it stays audited.
    EXPECT_EQ(postings.unauditRefusal(c(), QStringLiteral("WW1")), u("该单已有产品领料，不能反审核！"));
}

// One short line must refuse the whole document: the 10 tubes are there, but 60 bolts are asked of
// 50.
TEST_F(WWStockLedgerTest, AnIssueBeyondTheStockIsRefusedAndMovesNothing)
{
    WWStockPostings issue(WWStockKind::Issue);
    storeDocument(QStringLiteral("WWTakeMaterial"), QStringLiteral("WF1"), QStringLiteral("S2"),
                  {{bomfixture::Tube, 10, 4, QStringLiteral("WW1"), 1}, {bomfixture::Bolt, 60, 1, QStringLiteral("WW1"), 2}});
    // Taken after the document is stored and before the transaction, so the comparison at the end
    // covers the audit alone.
    const testing_support::Ledger before = testing_support::Ledger::snapshot(c(), progress);
    // The audit runs within the caller's transaction, and the rollback takes back whatever it
    // wrote before it threw. The ledger is compared only after that.
    c().beginTrans();
    EXPECT_THROW(issue.audit(c(), QStringLiteral("WF1")), posting::StockRefusal);
    c().rollbackTrans();
    EXPECT_TRUE(before.differencesTo(testing_support::Ledger::snapshot(c(), progress)).isEmpty());
}

// Receives 80 of the 100 frames at 12.5, which makes 1000, once paid at once and once left owing.
// The goods side is the same in both cases; only the money lines differ. Each case ends
// un-audited, so the next again finds 100 frames expected and none in stock.
TEST_F(WWStockLedgerTest, AReceiptPaysOrOwesTheProcessorAndAdvancesTheOrder)
{
    // The money lines are those that this way of paying alone brings, with %1 standing for the
    // receipt's number. The account AC1 holds exactly 1000, so the paid receipt empties it.
    const struct {
        const char* name;
        bool collate;
        QStringList money;
    } cases[] = {
        {"结款 1,000 from AC1", true,
         {QStringLiteral("JBAccountDetail|AC1|Amount: 1000.000 -> -"), QStringLiteral("WWInStoreOrder|%1|PayAmount: - -> 1000.000")}},
        {"owed", false, {QStringLiteral("JBSupplier|SP1|NeedPay: - -> 1000.000")}},
    };
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case needs a number of its own, as the receipt before it stays stored after its
        // un-audit.
        const QString number = QStringLiteral("WR%1").arg(++n);
        WWStockPostings receipt(WWStockKind::Receipt);
        storeDocument(QStringLiteral("WWInStoreOrder"), number, QStringLiteral("S1"),
                      {{bomfixture::Frame, 80, 12.5, QStringLiteral("WW1"), 1}}, k.collate);
        testing_support::expectLedgerRoundTrips(c(), stepsOf(receipt, QStringLiteral("WWInStoreOrder"), number), progress);
        QStringList changed = audited(receipt, QStringLiteral("WWInStoreOrder"), number);
        // The payment's number is made during the audit and cannot be written down beforehand, so
        // it is left out here and read back below. The goods' lines go as well, since the cost is
        // checked by itself.
        changed.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("WWInStoreOrder|")) && line.contains("JHPayOrderNO"); });
        changed.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("JBGoods|")); });
        QStringList expected{QStringLiteral("CKCurrStore|1111000002,S1|Quantity: - -> 80.000"),
                             QStringLiteral("CKCurrStore|1111000002,S1|WillInQty: 100.000 -> 20.000"),
                             QStringLiteral("CKCurrStoreDetail|1111000002,S1,无,1999-01-01|Quantity: - -> 80.000"),
                             QStringLiteral("WWOrderDetail|WW1,1|InStoreQty: - -> 80.000")};
        for (const QString& line : k.money)
            expected << QString(line).replace(QStringLiteral("%1"), number);
        std::sort(expected.begin(), expected.end());
        std::sort(changed.begin(), changed.end());
        EXPECT_EQ(changed, expected);
        // No frames were in stock, so the cost becomes the receipt's price. The local number hides
        // the fixture's query of that name, hence this->.
        EXPECT_DOUBLE_EQ(this->number("Select CostPrice From JBGoods Where GoodsNo='1111000002'"), 12.5);
        if (k.collate) {
            const QString pay = text("Select JHPayOrderNO From WWInStoreOrder Where OrderNo='" + number + "'");
            EXPECT_EQ(account.column("Select Cast(PayType As varchar(5))+'|'+Cast(Amount As varchar(20))+'|'+Cast(CheckFlag As varchar(5))"
                                     "+'|'+Memo From JHPay"),
                      QStringList{QStringLiteral("1|1000.00|1|") + u("由委外入库单《") + number + u("》进货收货的<结款>方式生成")});
            // A settlement points to the receipt by its number in PayOrderNo together with
            // TableType 3. The hand-made FK9 row below uses the same pair, so it counts as a
            // second settlement of this receipt.
            EXPECT_EQ(account.column("Select PayOrderNo+'|'+Cast(TableType As varchar(5))+'|'+Cast(NowCollated As varchar(20)) "
                                     "From JHPayDetail Where OrderNo='" + pay + "'"),
                      QStringList{number + QStringLiteral("|3|1000.00")});
            EXPECT_EQ(receipt.unauditRefusal(c(), number), QString()) << "its own payment does not count";
            // A supplier payment that settles it as well keeps it audited.
            account.exec("Insert Into JHPayDetail(OrderNo,SerialNo,PayOrderNo,TableType,NowCollated) Values('FK9',1,'" + number + "',3,10)");
            EXPECT_EQ(receipt.unauditRefusal(c(), number), u("该单已结款，不能反审核。"));
            // The un-audit step asks for the refusal again and would fail on this row, so it has
            // to go first.
            account.exec("Delete From JHPayDetail Where OrderNo='FK9'");
        }
        // The un-audit must take away the payment that the audit made; where the receipt was only
        // owed there was none to begin with.
        stepsOf(receipt, QStringLiteral("WWInStoreOrder"), number).unaudit();
        EXPECT_EQ(this->number("Select Count(*) From JHPay"), 0);
    }
}

// A program killed in the middle of an issue's or a receipt's audit, its
// postings written but not committed, leaves the document as it was saved:
// no stock, progress, payment or balance moved, every reservation as its
// rule gives it; the audit runs later.
TEST(WWKilled, ChildAuditsUntilKilled)
{
    // Only the number reaches the second program, through its environment; kind and table follow
    // from it. A number other than WR1 is taken for an issue.
    testing_support::killedInTransactionAsSecondProgram([](db::Connection& c) {
        const QString number = qEnvironmentVariable("KORVEX_KILLED_NUMBER");
        const bool receipt = number == QLatin1String("WR1");
        WWStockPostings(receipt ? WWStockKind::Receipt : WWStockKind::Issue).audit(c, number);
        // The flag is set in the same transaction, so it too is still uncommitted when the program
        // dies.
        framework::MarkAudited(c, receipt ? QStringLiteral("WWInStoreOrder") : QStringLiteral("WWTakeMaterial"), number,
                               QStringLiteral("tester"), QDateTime());
    });
}

TEST_F(WWStockLedgerTest, AnAuditKilledMidwayLeavesTheDocumentAsSaved)
{
    // The issue takes the whole 300 of the order's row. Its second audit is left standing when the
    // receipt's turn comes, so the receipt starts from an order already issued.
    const struct {
        const char* number;
        WWStockKind kind;
        const char* table;
        std::vector<DocLine> lines;
    } cases[] = {
        {"WL1", WWStockKind::Issue, "WWTakeMaterial", {{QStringLiteral("1111000004"), 300, 4, QStringLiteral("WW1"), 1}}},
        {"WR1", WWStockKind::Receipt, "WWInStoreOrder", {{bomfixture::Frame, 80, 12.5, QStringLiteral("WW1"), 1}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.number);
        const QString number = QString::fromLatin1(k.number);
        const QString table = QString::fromLatin1(k.table);
        // Hides the fixture's own postings, which are the order's; inside this loop the name means
        // the stock document's.
        WWStockPostings postings(k.kind);
        // The receipt is stored as paid at once, so that a payment and an account balance are at
        // stake in the kill as well.
        storeDocument(table, number, k.kind == WWStockKind::Receipt ? QStringLiteral("S1") : QStringLiteral("S2"), k.lines,
                      k.kind == WWStockKind::Receipt);
        stepsOf(postings, table, number).save();
        // Taken after the save, because what the save reserved has to survive the kill.
        const testing_support::Ledger saved = testing_support::Ledger::snapshot(c(), progress);
        {
            // A child that did nothing would leave the ledger unchanged too, so its output must
            // show that it got as far as the kill. The block ends the child object's life before
            // the ledger is read.
            testing_support::SecondProgram child(account, "WWKilled.ChildAuditsUntilKilled", {{"KORVEX_KILLED_NUMBER", number}});
            ASSERT_TRUE(child.started());
            ASSERT_TRUE(child.killed(120000));
            ASSERT_TRUE(child.output().contains("killed")) << child.output().toStdString();
        }
        EXPECT_EQ(saved.differencesTo(testing_support::Ledger::snapshot(c(), progress)), QStringList()) << "nothing of the audit stays";
        EXPECT_EQ(this->number("Select Count(*) From JHPay"), 0);
        EXPECT_FALSE(framework::IsDocumentFlagSet(c(), table, QStringLiteral("CheckFlag"), number));
        EXPECT_EQ(stock::describe(stock::reservationDifferences(c())), QString());
        // The same audit now runs in this program, which shows that the killed one left nothing
        // behind that stands in its way.
        stepsOf(postings, table, number).audit();
        EXPECT_FALSE(saved.differencesTo(testing_support::Ledger::snapshot(c(), progress)).isEmpty()) << "the audit runs afterwards";
        EXPECT_EQ(stock::describe(stock::reservationDifferences(c())), QString());
    }
}

TEST_F(WWStockLedgerTest, AReceiptAgainstAnOrderWithoutStoreReleasesNothingThere)
{
    storeOrder(QStringLiteral("WW2"), {{bomfixture::Frame, 10}}, QString());
    auditOrder(QStringLiteral("WW2"));
    // These 7 belong to neither the order nor the receipt. They make a wrong release visible: the
    // order's 10 taken off here as well would leave 9 - 2 - 10 = -3 instead of 7.
    account.exec("Insert Into CKCurrStore(GoodsNo,StoreNo,WillInQty) Values('1111000002','S2',7)");
    WWStockPostings receipt(WWStockKind::Receipt);
    // The first line comes from the order without a store, the second is typed by hand; only the
    // second is reserved by the save, which gives 7 + 2 = 9.
    storeDocument(QStringLiteral("WWInStoreOrder"), QStringLiteral("WR1"), QStringLiteral("S2"),
                  {{bomfixture::Frame, 10, 3, QStringLiteral("WW2"), 1}, {bomfixture::Frame, 2, 3}});
    receipt.saved(c(), QStringLiteral("WR1"));
    EXPECT_EQ(number("Select WillInQty From CKCurrStore Where GoodsNo='1111000002' And StoreNo='S2'"), 9) << "the typed line's 2";
    receipt.audit(c(), QStringLiteral("WR1"));
    EXPECT_EQ(number("Select WillInQty From CKCurrStore Where GoodsNo='1111000002' And StoreNo='S2'"), 7)
        << "the order held no store: only the typed line's own comes off";
    EXPECT_EQ(number("Select WillInQty From CKCurrStore Where GoodsNo='1111000002' And StoreNo='S1'"), 100) << "WW1's, untouched";
    // Both lines come into stock, 10 and 2, whatever was reserved for them.
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='1111000002' And StoreNo='S2'"), 12);
}

TEST_F(WWStockLedgerTest, ADeleteGivesBackWhatTheSaveReserved)
{
    const struct {
        WWStockKind kind;
        const char* table;
        const char* reserved;   // what the save reserves of the typed line in 原料库
    } cases[] = {{WWStockKind::Issue, "WWTakeMaterial", "WillTakeQty"},
                 {WWStockKind::Return, "WWReturnMaterial", "WillInQty"},
                 {WWStockKind::Receipt, "WWInStoreOrder", "WillInQty"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.table);
        WWStockPostings p(k.kind);
        const bool receipt = k.kind == WWStockKind::Receipt;
        // The quantities differ so that the sum tells which lines were reserved: 7 is the typed
        // line alone, 10 is both. An issue or receipt line from the order adds nothing, as the
        // order has reserved it already.
        storeDocument(QString::fromLatin1(k.table), QStringLiteral("D1"), QStringLiteral("S2"),
                      {{receipt ? bomfixture::Frame : bomfixture::Tube, 7, 2},
                       {receipt ? bomfixture::Frame : bomfixture::Tube, 3, 2, QStringLiteral("WW1"), 1}});
        // Taken before the save, so that the delete has to bring back exactly this state.
        const testing_support::Ledger before = testing_support::Ledger::snapshot(c(), progress);
        p.saved(c(), QStringLiteral("D1"));
        const QString goods = receipt ? bomfixture::Frame : bomfixture::Tube;
        EXPECT_EQ(number("Select " + QString::fromLatin1(k.reserved) + " From CKCurrStore Where GoodsNo='" + goods + "' And StoreNo='S2'"),
                  k.kind == WWStockKind::Return ? 10 : 7)
            << "a return reserves every line; the others the typed one";
        p.deleting(c(), QStringLiteral("D1"));
        EXPECT_TRUE(before.differencesTo(testing_support::Ledger::snapshot(c(), progress)).isEmpty());
        account.exec("Delete From " + QString::fromLatin1(k.table) + "Detail");
        account.exec("Delete From " + QString::fromLatin1(k.table));
    }
}
