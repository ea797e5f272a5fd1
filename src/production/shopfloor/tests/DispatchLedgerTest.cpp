// The dispatch's counters on a real account, through its postings as the
// document frames run them: the step's HasWorkQty at save, edit and delete,
// the order line's PGQty at audit and un-audit of a line's first step, the
// gates each production option lifts, and the work report its audit writes.
#include "ShopfloorFixture.h"

#include "common/GoodsQueries.h"
#include "framework/documents/DocumentController.h"
#include "platform/db/Rows.h"
#include "production/shopfloor/ShopfloorPostings.h"

#include <gtest/gtest.h>

namespace shopfloortest {
namespace {

using shopfloor::DispatchPostings;

// Runs the postings in the order the document frames do. audit and unaudit hand back the refusal's
// text, so an empty string means the document went through, which is what the tests compare with
// QString().
struct DispatchLedger : ShopfloorFixture {
    DispatchPostings postings;

    // The audit frame: the postings' audit and the stamp, or the refusal's text.
    QString audit(const QString& orderNo) { return auditFrame(postings, QStringLiteral("SCProcess"), orderNo); }

    // The way back takes the dispatch's total off the line's PGQty when its step is the line's
    // first; HasWorkQty stays as it is until the document is deleted.
    QString unaudit(const QString& orderNo) { return unauditFrame(postings, QStringLiteral("SCProcess"), orderNo); }

    // deleting has to run before the rows go, because it takes the stored total off the step and
    // that total is in the SCProcess row. One transaction keeps the counter and the rows in
    // agreement.
    void remove(const QString& orderNo)
    {
        inTransaction([&] {
            postings.deleting(c(), orderNo);
            account.exec(QStringLiteral("Delete From SCProcessDetail Where OrderNo='%1'").arg(orderNo));
            account.exec(QStringLiteral("Delete From SCProcess Where OrderNo='%1'").arg(orderNo));
        });
    }

    // The edit-mode save: the stored rows go (deleting) and the new ones are written.
    void resave(const QString& orderNo, const QString& autoOrderNo, const std::vector<Worker>& workers)
    {
        // The old total comes off while it is still stored, then the new one goes on: a step at 10
        // whose dispatch is rewritten from 10 to 8 ends at 10 - 10 + 8 = 8.
        remove(orderNo);
        dispatch(postings, orderNo, autoOrderNo, workers);
    }
};

// Follows two dispatches of one order line, one on its first step and one on its second, so that
// every counter move can be told apart: HasWorkQty belongs to save and delete, PGQty to audit and
// un-audit.
TEST_F(DispatchLedger, SaveEditDeleteAuditAndUnauditMoveTheStepAndLineCounters)
{
    order(QStringLiteral("SC1"), {{10, 3}});
    const QString first = step("SC1", 1, 1);
    const QString second = step("SC1", 1, 2);
    // The audit refuses a dispatched total above ReciveQty, so all three steps get 10, enough for
    // the 8 and the 7 audited below.
    account.exec(QStringLiteral("Update SCOrderProcess Set ReciveQty=10 Where OrderNo='SC1'"));

    dispatch(postings, QStringLiteral("PG1"), first, {{"E1", 6}, {"E2", 4}});
    EXPECT_DOUBLE_EQ(stepFigure(first, "HasWorkQty"), 10);
    resave(QStringLiteral("PG1"), first, {{"E1", 5}, {"E2", 3}});
    EXPECT_DOUBLE_EQ(stepFigure(first, "HasWorkQty"), 8) << "an edit moves by the difference of the totals";
    dispatch(postings, QStringLiteral("PG2"), second, {{"E3", 7}});
    EXPECT_DOUBLE_EQ(stepFigure(second, "HasWorkQty"), 7);

    EXPECT_EQ(audit(QStringLiteral("PG1")), QString());
    EXPECT_DOUBLE_EQ(lineFigure("SC1", 1, "PGQty"), 8) << "the first step raises the line's PGQty";
    EXPECT_EQ(audit(QStringLiteral("PG2")), QString());
    EXPECT_DOUBLE_EQ(lineFigure("SC1", 1, "PGQty"), 8) << "a later step leaves it";
    EXPECT_DOUBLE_EQ(stepFigure(first, "HasWorkQty"), 8) << "the audit leaves HasWorkQty";

    EXPECT_EQ(unaudit(QStringLiteral("PG1")), QString());
    EXPECT_DOUBLE_EQ(lineFigure("SC1", 1, "PGQty"), 0);
    EXPECT_DOUBLE_EQ(stepFigure(first, "HasWorkQty"), 8) << "un-audit leaves HasWorkQty";
    // PG2 never raised PGQty, so its un-audit must not lower it; without the first-step test the
    // line would end at 0 - 7 = -7.
    EXPECT_EQ(unaudit(QStringLiteral("PG2")), QString());
    EXPECT_DOUBLE_EQ(lineFigure("SC1", 1, "PGQty"), 0);

    // Both dispatches are un-audited by now, and the delete is what empties the steps: 8 - 8 and 7
    // - 7.
    remove(QStringLiteral("PG1"));
    remove(QStringLiteral("PG2"));
    EXPECT_DOUBLE_EQ(stepFigure(first, "HasWorkQty"), 0);
    EXPECT_DOUBLE_EQ(stepFigure(second, "HasWorkQty"), 0);
}

// Each gate is tried once with no option set, where it must refuse, and once for each option that
// lifts it. The table carries the option as a pointer, null for the refusing case, so one loop
// body serves both directions.
TEST_F(DispatchLedger, EachRefusalIsLiftedByItsOption)
{
    struct Case {
        const char* name;
        bool unauditing;
        bool* option;
    };
    const QString audited = QStringLiteral("总派工数量不能大于接受数量！");
    const QString unaudited = QStringLiteral("反审核后 工序汇报数量大于工序派工数量，不能反审核。");
    const Case cases[] = {
        {"audit beyond what the step received", false, nullptr},
        {"lifted when the steps skip the hand-over", false, &common::SkipProcessHandover},
        {"lifted by dispatching over the received quantity", false, &common::DispatchOverReceivedQty},
        {"un-audit leaving less dispatched than reported", true, nullptr},
        {"lifted by reporting over the dispatched quantity", true, &common::ReportOverDispatchQty},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The options are globals shared by the cases, so one switched on by the previous case
        // would lift this case's gate too.
        resetOptions();
        // A new order and dispatch number per case start the counters at zero; the stamp and PGQty
        // checked below come from this case alone.
        const QString orderNo = QStringLiteral("SC%1").arg(++n);
        order(orderNo, {{10, 2}});
        const QString first = step(orderNo, 1, 1);
        const QString number = QStringLiteral("PG%1").arg(n);
        dispatch(postings, number, first, {{"E1", 8}});
        if (k.unauditing) {
            // An un-audit needs an audited dispatch first, so the step receives 10, which covers
            // the 8 and lets the setup audit pass.
            account.exec(QStringLiteral("Update SCOrderProcess Set ReciveQty=10 Where AutoOrderNo='%1'").arg(first));
            ASSERT_EQ(audit(number), QString());
            // 8 reported of the 8 dispatched: without this dispatch 0 stay dispatched.
            account.exec(QStringLiteral("Update SCOrderProcess Set HBQuantity=8 Where AutoOrderNo='%1'").arg(first));
        } else {
            // 8 dispatched against 5 received is what the audit gate refuses.
            account.exec(QStringLiteral("Update SCOrderProcess Set ReciveQty=5 Where AutoOrderNo='%1'").arg(first));
        }
        // Set after the setup audit, so that the option bears on nothing but the call under test.
        if (k.option)
            *k.option = true;
        const QString refusal = k.unauditing ? unaudit(number) : audit(number);
        EXPECT_EQ(refusal, k.option ? QString() : (k.unauditing ? unaudited : audited));
        const bool stamped = account.scalar(QStringLiteral("Select CheckFlag From SCProcess Where OrderNo='%1'").arg(number)).toInt() == 1;
        // A lifted audit leaves the stamp on and a lifted un-audit takes it off, while a refusal
        // leaves it as it was: off for the audit, on for the un-audit. Hence the option is negated
        // in one direction.
        EXPECT_EQ(stamped, k.unauditing ? !k.option : bool(k.option));
        EXPECT_DOUBLE_EQ(lineFigure(orderNo, 1, "PGQty"), stamped ? 8 : 0) << "a refusal moves nothing";
    }
}

// The option is tried off and then on against the same step. PG1 leaves no report behind, so the
// SCHB queries after the loop need no filter: the one row is PG2's.
TEST_F(DispatchLedger, TheAuditWritesAWorkReportOnlyWhenTheOptionIsOn)
{
    order(QStringLiteral("SC1"), {{20, 2}});
    account.exec(QStringLiteral("Update SCOrderProcess Set ReciveQty=20 Where OrderNo='SC1'"));
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        common::AutoReportOnDispatch = on;
        const QString number = on ? QStringLiteral("PG2") : QStringLiteral("PG1");
        // The total is 2 + 1 + 3 = 6 and the step receives 20, so both audits pass with 12
        // dispatched. The middle line has no worker number, to show what the report does with it.
        dispatch(postings, number, step("SC1", 1, 1), {{"E1", 2}, {"", 1}, {"E2", 3}});
        ASSERT_EQ(audit(number), QString());
        const QString reports = QStringLiteral("Select Count(*) From SCHB Where ProcessOrderNo='%1'").arg(number);
        ASSERT_EQ(account.scalar(reports).toInt(), on ? 1 : 0);
    }
    // One report of the dispatch's total, all qualified, unaudited, at the
    // dispatch's rates; a line per worker with a number (the window's save
    // drops a line without one, so there the totals agree).
    EXPECT_EQ(text("Select AutoOrder From SCHB"), step("SC1", 1, 1));
    EXPECT_EQ(text("Select Memo From SCHB"), u("由派工单[PG2]生成！"));
    // The report's total is 6 although its lines add up to 2 + 3 = 5: it is taken from the
    // dispatch's total, not summed from the workers copied. IsNull lets an unset column count as
    // 0.
    for (const auto& [column, value] : std::vector<std::pair<QString, double>>{
             {"TQuantity", 6}, {"TQualifiedQty", 6}, {"TUnQualifiedQty", 0}, {"TScrapQty", 0}, {"CheckFlag", 0},
             {"LabourRate", 1.5}, {"OnePrice", 0.8}})
        EXPECT_DOUBLE_EQ(figure("Select IsNull(" + column + ",0) From SCHB"), value) << column.toStdString();
    QStringList lines;
    db::forEachRow(c(), QStringLiteral("Select SerialNo,EmployeeNo,Quantity,QualifiedQty,UnQualifiedQty,RelatedOrder,"
                                       "RelatedSerialNo,LabourRate From SCHBDetail Order By SerialNo"),
                   [&](const db::Row& row) {
                       QStringList cells;
                       // The bound must match the eight columns selected above.
                       for (int i = 0; i < 8; ++i)
                           cells << row.value(i).toVariant().toString();
                       lines << cells.join(QLatin1Char('|'));
                   });
    // Serial 2, the line without a worker, is skipped and the others are not renumbered, so
    // SerialNo and RelatedSerialNo both still point at the dispatch line they came from.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("1|E1|2|2|0|PG2|1|1.5"), QStringLiteral("3|E2|3|3|0|PG2|3|1.5")}));
}

TEST_F(DispatchLedger, FirstAndLastStepsAreJudgedWithinTheirOrderLine)
{
    // Line 1 runs steps 10-30, line 2 steps 10-50.
    order(QStringLiteral("SC1"), {{10, 3}, {6, 5}});
    struct Case {
        int line, k;
        bool first, last;
    };
    const Case cases[] = {{1, 1, true, false}, {1, 3, false, true}, {2, 1, true, false}, {2, 3, false, false}, {2, 5, false, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(step("SC1", k.line, k.k).toStdString());
        EXPECT_EQ(common::IsFirstProcess(c(), step("SC1", k.line, k.k), QStringLiteral("SC1")), k.first);
        EXPECT_EQ(common::IsLastProcess(c(), step("SC1", k.line, k.k), QStringLiteral("SC1")), k.last);
    }
    // The second line's first step raises its own line's PGQty.
    account.exec(QStringLiteral("Update SCOrderProcess Set ReciveQty=6 Where OrderNo='SC1'"));
    dispatch(postings, QStringLiteral("PG1"), step("SC1", 2, 1), {{"E1", 6}});
    ASSERT_EQ(audit(QStringLiteral("PG1")), QString());
    EXPECT_DOUBLE_EQ(lineFigure("SC1", 2, "PGQty"), 6);
    // Both lines belong to SC1, so a PGQty update keyed on the order number alone would show up
    // here as 6.
    EXPECT_DOUBLE_EQ(lineFigure("SC1", 1, "PGQty"), 0);
}

} // namespace
} // namespace shopfloortest
