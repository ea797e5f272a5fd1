// The process transfer's rules and counters on a real account, through its
// postings as the document frames run them: the thirteen rules, the steps'
// and order line's counters and move flags of each type before and after
// audit and un-audit, the dispatch and stock-in the audit writes, and the
// refusals with the options that lift them.
#include "ShopfloorFixture.h"

#include "platform/db/Rows.h"
#include "production/shopfloor/ShopfloorPostings.h"

#include <gtest/gtest.h>

namespace shopfloortest {
namespace {

using shopfloor::TransferFigures;
using shopfloor::TransferPostings;

// Drives the transfer postings through the fixture's audit and un-audit frames against rows
// inserted directly into SCMove, and reads the results back as one line of figures. A test stores
// a transfer with transfer(), audits or un-audits it by number, then compares counters() or single
// columns. Transfers and counters both name order SC1, so a test has to create that order first.
// Reports are not run here: where a transfer takes pieces out of a step, the test sets
// QualifiedQty by hand beforehand.
struct TransferLedger : ShopfloorFixture {
    TransferPostings postings;

    // Gives an empty string when the audit went through and its CheckFlag was set, or the
    // refusal's text after the transaction was rolled back. Any other exception passes through and
    // fails the test.
    QString audit(const QString& orderNo) { return auditFrame(postings, QStringLiteral("SCMove"), orderNo); }

    // The refusal is asked for before a transaction is opened, so a refused un-audit changes
    // neither counters nor CheckFlag.
    QString unaudit(const QString& orderNo) { return unauditFrame(postings, QStringLiteral("SCMove"), orderNo); }

    // Stores the row unaudited without running any rule, which lets a test hold transfers that the
    // rules would refuse. The counters stay as they are until audit() is called.
    void transfer(const QString& number, int type, const QString& out, const QString& in, double quantity,
                  const QString& receiver = {})
    {
        // Within this method the lambda hides the fixture's own text(), which runs a query. An
        // empty argument is stored as Null and not as an empty string, so a step or receiver left
        // out is truly absent from the row.
        const auto text = [](const QString& v) { return v.isEmpty() ? QStringLiteral("Null") : QLatin1Char('\'') + v + QLatin1Char('\''); };
        account.exec(QStringLiteral("Insert Into SCMove(OrderNo,OrderDate,MoveType,OutAutoOrderNo,InAutoOrderNo,SCOrderNo,Quantity,"
                                    "InOpoperatorNo,LabourRate,OnePrice,Operator,CheckFlag) Values('%1','2024-03-06',%2,%3,%4,'SC1',%5,"
                                    "%6,1.5,0.8,'Admin',0)")
                         .arg(number)
                         .arg(type)
                         .arg(text(out), text(in))
                         .arg(quantity)
                         .arg(text(receiver)));
    }

    QString counters()
    {
        // Null counts as 0 here and in lineFigure, so a column never written and one taken back to
        // 0 compare equal. The before and after snapshots depend on that.
        QStringList v;
        db::forEachRow(c(), QStringLiteral("Select IsNull(ReciveQty,0),IsNull(HasMoveQty,0),IsNull(HasWorkQty,0) From SCOrderProcess "
                                           "Where OrderNo='SC1' And GSerialNo=1 Order By PrcessSerial"),
                       [&](const db::Row& row) {
                           v << QStringLiteral("%1/%2/%3").arg(row.toDouble(0)).arg(row.toDouble(1)).arg(row.toDouble(2));
                       });
        for (const char* column : {"LYQty", "BGQty", "HasCanMove", "HasMoveTake", "HasMoveFinish"})
            v << QString::number(lineFigure("SC1", 1, QString::fromLatin1(column)));
        return v.join(QLatin1Char(' '));
    }
};

TEST_F(TransferLedger, TheThirteenRulesInOrder)
{
    order(QStringLiteral("SC1"), {{10, 3}, {6, 5}});
    // Each step may now pass on 4 - 1 = 3 pieces, so in the cases below 4 is refused and 3 passes.
    // ReciveQty is untouched, which leaves a start the full planned 10: 11 is refused and 10
    // passes.
    account.exec(QStringLiteral("Update SCOrderProcess Set QualifiedQty=4,HasMoveQty=1 Where OrderNo='SC1'"));
    struct Case {
        int type;
        const char* out;
        const char* in;
        double quantity;
        const char* message;   // empty: passes
    };
    // Thirteen cases are refused, one for each rule, and four pass. The passing ones sit on or
    // beyond a limit: -3 shows that the empty-quantity rule catches zero alone, while 10, 3 and 3
    // are the largest quantities their types allow.
    const Case cases[] = {
        {0, "", "SC1-1-1", 1, "交接类型不能为空，请选择交接类型！"},
        {1, "", "SC1-1-1", 0, "数量不能为空！"},
        {1, "", "SC1-1-1", -3, ""},   // a negative quantity passes
        {1, "SC1-1-1", "SC1-1-1", 1, "开工领料时转出工序应为空，请检查！"},
        {1, "", "", 1, "开工领料时转入工序不应为空，请检查！"},
        {1, "", "SC1-1-2", 1, "开工领料时转入工序应该为首道工序，请检查！"},
        {1, "", "SC1-1-1", 11, "开工领料时领料数量不能大于计划生产数量-已接受数量，请检查！"},
        {1, "", "SC1-1-1", 10, ""},
        {2, "", "SC1-1-2", 1, "工序交接时转出工序不能为空，请检查！"},
        {2, "SC1-1-1", "", 1, "工序交接时转入工序不能为空，请检查！"},
        {2, "SC1-1-1", "SC1-1-2", 4, "工序交接时数量不能大于已接受数量（合格数量）-已移出数量，请检查！"},
        {2, "SC1-1-1", "SC1-1-2", 3, ""},
        {3, "SC1-1-3", "SC1-2-1", 1, "报工交料时转入工序应为空，请检查！"},
        {3, "", "", 1, "报工交料时转出工序不应为空，请检查！"},
        {3, "SC1-2-3", "", 1, "报工交料时转出工序应该为末道工序，请检查！"},
        {3, "SC1-1-3", "", 4, "报工交料时数量不能大于已接受数量（合格数量）-已移出数量，请检查！"},
        {3, "SC1-1-3", "", 3, ""},   // step 3 is the last of its own line
    };
    int n = 0;
    for (const Case& k : cases) {
        const QString number = QStringLiteral("YJ%1").arg(++n);
        SCOPED_TRACE(number.toStdString() + " " + k.message);
        transfer(number, k.type, QString::fromLatin1(k.out), QString::fromLatin1(k.in), k.quantity);
        // The transfer is read back from its stored row, so the rules see Null where a step was
        // left out. Nothing is audited in the loop, so every case is judged on the same figures
        // whatever came before it.
        EXPECT_EQ(shopfloor::transferRefusal(c(), shopfloor::readTransfer(c(), number)), u(k.message));
    }
}

TEST_F(TransferLedger, ACreatedDispatchEndsAfterItsHoursInWholeDays)
{
    // Hours are rounded up to days of 24: 23 gives 1, 25 and 36 give 2, and 0 stays 0. The fourth
    // case adds up to 23, from the same three times that the created dispatch is tested with
    // further down.
    const std::pair<double, int> cases[] = {{0, 0}, {23, 1}, {25, 2}, {2 + 20 + 1, 1}, {36, 2}};
    for (const auto& [hours, days] : cases)
        EXPECT_EQ(shopfloor::dispatchDays(hours), days) << hours << " hours";
}

// The snapshots taken on the way up are compared again on the way down, in reverse order, so each
// un-audit has to undo exactly what its own audit added.
TEST_F(TransferLedger, EachTypeMovesTheCountersAndItsUnauditRestoresThem)
{
    order(QStringLiteral("SC1"), {{10, 2}});
    const QString first = step("SC1", 1, 1), last = step("SC1", 1, 2);
    const QString before = counters();
    EXPECT_EQ(before, QStringLiteral("0/0/0 0/0/0 0 0 0 0 0"));

    transfer(QStringLiteral("YJ1"), 1, {}, first, 10);
    ASSERT_EQ(audit(QStringLiteral("YJ1")), QString());
    const QString started = counters();
    EXPECT_EQ(started, QStringLiteral("10/0/0 0/0/0 10 0 1 1 0"));

    // With no report run, the steps have no good pieces, and both the handover and the delivery
    // would be refused for exceeding qualified less moved out. QualifiedQty is not part of
    // counters(), so setting it does not disturb the later comparison with the started state.
    account.exec(QStringLiteral("Update SCOrderProcess Set QualifiedQty=10 Where AutoOrderNo In ('%1','%2')").arg(first, last));
    transfer(QStringLiteral("YJ2"), 2, first, last, 10);
    ASSERT_EQ(audit(QStringLiteral("YJ2")), QString());
    const QString handed = counters();
    // A handover shifts 10 between steps, moved on at the first and received at the second, and
    // leaves the order line's own figures alone.
    EXPECT_EQ(handed, QStringLiteral("10/10/0 10/0/0 10 0 1 1 0"));

    transfer(QStringLiteral("YJ3"), 3, last, {}, 10);
    ASSERT_EQ(audit(QStringLiteral("YJ3")), QString());
    // The delivery adds to the last step's moved quantity and to the line's BGQty, and sets
    // HasMoveFinish.
    EXPECT_EQ(counters(), QStringLiteral("10/10/0 10/10/0 10 10 1 1 1"));

    EXPECT_EQ(unaudit(QStringLiteral("YJ3")), QString());
    EXPECT_EQ(counters(), handed);
    EXPECT_EQ(unaudit(QStringLiteral("YJ2")), QString());
    EXPECT_EQ(counters(), started);
    EXPECT_EQ(unaudit(QStringLiteral("YJ1")), QString());
    EXPECT_EQ(counters(), before);
}

TEST_F(TransferLedger, TheAuditRetestsTheQuantityOnCurrentFigures)
{
    order(QStringLiteral("SC1"), {{10, 2}});
    // Both starts are stored while all 10 are still open, so each would pass on its own. After the
    // first audit 10 - 6 = 4 remain, and the second 6 no longer fits.
    transfer(QStringLiteral("YJ1"), 1, {}, step("SC1", 1, 1), 6);
    transfer(QStringLiteral("YJ2"), 1, {}, step("SC1", 1, 1), 6);
    ASSERT_EQ(audit(QStringLiteral("YJ1")), QString());
    EXPECT_EQ(audit(QStringLiteral("YJ2")), u("开工领料时领料数量不能大于计划生产数量-已接受数量，请检查！"));
    EXPECT_DOUBLE_EQ(stepFigure(step("SC1", 1, 1), "ReciveQty"), 6);
}

TEST_F(TransferLedger, AStartsUnauditIsRefusedWhileItsPiecesAreDispatched)
{
    order(QStringLiteral("SC1"), {{10, 2}});
    const QString first = step("SC1", 1, 1);
    transfer(QStringLiteral("YJ1"), 1, {}, first, 10);
    ASSERT_EQ(audit(QStringLiteral("YJ1")), QString());
    // Writes the dispatched quantity directly, with no dispatch document behind it. Taking the
    // start back would leave 0 received against 4 dispatched.
    account.exec(QStringLiteral("Update SCOrderProcess Set HasWorkQty=4 Where AutoOrderNo='%1'").arg(first));
    EXPECT_EQ(unaudit(QStringLiteral("YJ1")), u("反审核后 工序派工数量大于工序接受数量，不能反审核。"));
    EXPECT_DOUBLE_EQ(stepFigure(first, "ReciveQty"), 10);
    // The same transfer is still audited after the refusal, so the second attempt differs in the
    // option alone. The fixture's TearDown switches it off again.
    common::DispatchOverReceivedQty = true;
    EXPECT_EQ(unaudit(QStringLiteral("YJ1")), QString());
    EXPECT_DOUBLE_EQ(stepFigure(first, "ReciveQty"), 0);
}

TEST_F(TransferLedger, TheDocumentsItWritesFollowTheOptions)
{
    order(QStringLiteral("SC1"), {{10, 2}});
    const QString first = step("SC1", 1, 1), last = step("SC1", 1, 2);
    // Ready, work and move time add up to 2 + 20 + 1 = 23 hours, which round up to one day.
    account.exec(QStringLiteral("Update SCOrderProcess Set ReadyTime=2,WorkTime=20,MoveTime=1 Where AutoOrderNo='%1'").arg(first));
    struct Case {
        const char* name;
        bool option;
        const char* receiver;
        int dispatches;
    };
    // A dispatch needs both the option and a receiver, and each of the first two cases lacks one
    // of them. The three starts of 3 make 9, which stays within the planned 10, so no audit is
    // refused for its quantity.
    const Case cases[] = {{"option off", false, "E1", 0}, {"no receiver", true, "", 0}, {"receiver E1", true, "E1", 1}};
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        common::AutoDispatchOnHandover = k.option;
        const QString number = QStringLiteral("YJ%1").arg(++n);
        transfer(number, 1, {}, first, 3, QString::fromLatin1(k.receiver));
        ASSERT_EQ(audit(number), QString());
        const QString created = QStringLiteral(" From SCProcess Where Memo='%1'").arg(u("由开工领料单[") + number + u("]生成！"));
        EXPECT_EQ(account.scalar("Select Count(*)" + created).toInt(), k.dispatches);
    }
    // Step 1 has received 9 by now, but only the third start wrote a dispatch, so 3 are held. It
    // counts although it is still unaudited.
    EXPECT_DOUBLE_EQ(stepFigure(first, "HasWorkQty"), 3) << "the created dispatch holds its quantity";
    EXPECT_EQ(text("Select d.EmployeeNo From SCProcessDetail d Inner Join SCProcess m On m.OrderNo=d.OrderNo"), QStringLiteral("E1"));
    // The transfers are dated 2024-03-06, and one day is added to that. The query needs no
    // condition because a single dispatch exists at this point.
    EXPECT_EQ(text("Select d.EndDate From SCProcessDetail d").left(10), QStringLiteral("2024-03-07")) << "23 hours: one day on";
    EXPECT_EQ(account.scalar("Select IsNull(CheckFlag,0) From SCProcess").toInt(), 0);

    // A delivery of 3 with the stock-in option: one unaudited stock-in line of 3 of the line's 10.
    common::AutoReceiptOnCompletion = true;
    account.exec(QStringLiteral("Update SCOrderProcess Set QualifiedQty=3 Where AutoOrderNo='%1'").arg(last));
    transfer(QStringLiteral("YJ9"), 3, last, {}, 3);
    ASSERT_EQ(audit(QStringLiteral("YJ9")), QString());
    const QString stockIn = QStringLiteral(" From SCInStoreOrder Where Memo='%1'").arg(TransferPostings::stockInMemo(QStringLiteral("YJ9")));
    ASSERT_EQ(account.scalar("Select Count(*)" + stockIn).toInt(), 1);
    const QString number = text("Select OrderNo" + stockIn);
    EXPECT_EQ(text("Select InOrderNo" + stockIn), QStringLiteral("SC1"));
    const QString line = QStringLiteral(" From SCInStoreOrderDetail Where OrderNo='%1'").arg(number);
    // SCQuantity takes the order line's full quantity, whereas Quantity is what this delivery
    // brings in.
    EXPECT_DOUBLE_EQ(figure("Select SCQuantity" + line), 10);
    EXPECT_DOUBLE_EQ(figure("Select Quantity" + line), 3);
    EXPECT_EQ(text("Select RelatedOrderNo" + line), QStringLiteral("SC1"));
    EXPECT_EQ(account.scalar("Select OrderSerialNo" + line).toInt(), 1);
    EXPECT_EQ(account.scalar("Select IsNull(CheckFlag,0)" + stockIn).toInt(), 0);

    // Audited, the stock-in holds the delivery; unaudited, it goes with the delivery's un-audit,
    // so a second audit cannot leave two stock-ins for one delivery.
    markAudited(QStringLiteral("SCInStoreOrder"), number, true);
    // Setting CheckFlag alone is enough to block the un-audit. The message names the stock-in, so
    // the number read above must still be the current one.
    EXPECT_EQ(unaudit(QStringLiteral("YJ9")), u("该单生成的生产入库单[") + number + u("]已审核，不能反审核。"));
    markAudited(QStringLiteral("SCInStoreOrder"), number, false);
    EXPECT_EQ(unaudit(QStringLiteral("YJ9")), QString());
    EXPECT_EQ(account.scalar("Select Count(*)" + stockIn).toInt(), 0);
    // The un-audit deleted the first stock-in, so this audit writes another. The count by memo
    // shows one document, not two.
    ASSERT_EQ(audit(QStringLiteral("YJ9")), QString());
    EXPECT_EQ(account.scalar("Select Count(*)" + stockIn).toInt(), 1);
}

// The dispatch and the stock-in a transfer's audit wrote carry its number in
// a column of their own: an edited memo does not hide them, and a document
// made by hand that carries the memo is not theirs.
TEST_F(TransferLedger, TheDocumentsItWroteAreItsOwnWhateverTheirMemoSays)
{
    order(QStringLiteral("SC1"), {{10, 2}});
    const QString first = step("SC1", 1, 1), last = step("SC1", 1, 2);

    // The start's dispatch: while unaudited it goes with the start's un-audit,
    // and its 3 with it, so that the audit again dispatches 3, not 6.
    common::AutoDispatchOnHandover = true;
    transfer(QStringLiteral("YJ1"), 1, {}, first, 3, QStringLiteral("E1"));
    ASSERT_EQ(audit(QStringLiteral("YJ1")), QString());
    // Looks the dispatch up by CreatedBy, since its memo is overwritten next and could no longer
    // find it.
    const QString dispatch = text("Select OrderNo From SCProcess Where CreatedBy='YJ1'");
    ASSERT_FALSE(dispatch.isEmpty());
    account.exec(QStringLiteral("Update SCProcess Set Memo='改过的备注' Where OrderNo='%1'").arg(dispatch));
    // DispatchOverReceivedQty is off and the step holds 3 dispatched, yet received may fall to 0,
    // because those 3 belong to the dispatch that is removed along with the start.
    EXPECT_EQ(unaudit(QStringLiteral("YJ1")), QString()) << "not refused by its own dispatch";
    EXPECT_EQ(counters(), QStringLiteral("0/0/0 0/0/0 0 0 0 0 0"));
    EXPECT_EQ(account.scalar("Select Count(*) From SCProcess").toInt(), 0);
    EXPECT_EQ(account.scalar("Select Count(*) From SCProcessDetail").toInt(), 0);
    ASSERT_EQ(audit(QStringLiteral("YJ1")), QString());
    EXPECT_DOUBLE_EQ(stepFigure(first, "HasWorkQty"), 3);
    // The number is read afresh, as the first dispatch was deleted and this audit wrote a new one.
    const QString again = text("Select OrderNo From SCProcess Where CreatedBy='YJ1'");
    markAudited(QStringLiteral("SCProcess"), again, true);
    EXPECT_EQ(unaudit(QStringLiteral("YJ1")), u("该单生成的派工单[") + again + u("]已审核，不能反审核。"));
    EXPECT_DOUBLE_EQ(stepFigure(first, "ReciveQty"), 3);
    common::AutoDispatchOnHandover = false;

    // The delivery's stock-in, its memo edited and then audited, still holds the delivery.
    common::AutoReceiptOnCompletion = true;
    account.exec(QStringLiteral("Update SCOrderProcess Set QualifiedQty=3 Where AutoOrderNo='%1'").arg(last));
    transfer(QStringLiteral("YJ9"), 3, last, {}, 3);
    ASSERT_EQ(audit(QStringLiteral("YJ9")), QString());
    const QString stockIn = text("Select OrderNo From SCInStoreOrder Where CreatedBy='YJ9'");
    ASSERT_FALSE(stockIn.isEmpty());
    account.exec(QStringLiteral("Update SCInStoreOrder Set Memo='改过的备注' Where OrderNo='%1'").arg(stockIn));
    markAudited(QStringLiteral("SCInStoreOrder"), stockIn, true);
    EXPECT_EQ(unaudit(QStringLiteral("YJ9")), u("该单生成的生产入库单[") + stockIn + u("]已审核，不能反审核。"));

    // Unaudited, it goes with the un-audit; a clerk's stock-in that carries the memo stays.
    markAudited(QStringLiteral("SCInStoreOrder"), stockIn, false);
    // This row has the very memo the delivery would write but no CreatedBy, so a removal that went
    // by memo would delete it too.
    account.exec(QStringLiteral("Insert Into SCInStoreOrder(OrderNo,OrderDate,Memo,CheckFlag) Values('RK-HAND','2024-03-06','%1',0)")
                     .arg(TransferPostings::stockInMemo(QStringLiteral("YJ9"))));
    EXPECT_EQ(unaudit(QStringLiteral("YJ9")), QString());
    EXPECT_EQ(account.scalar("Select Count(*) From SCInStoreOrder Where CreatedBy='YJ9'").toInt(), 0);
    EXPECT_EQ(account.scalar("Select Count(*) From SCInStoreOrder Where OrderNo='RK-HAND'").toInt(), 1);
    common::AutoReceiptOnCompletion = false;
}

} // namespace
} // namespace shopfloortest
