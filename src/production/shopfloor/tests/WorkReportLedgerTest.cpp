// The work report's counters on a real account, through its postings as the
// document frames run them: the step's reported parts, the dispatch's and,
// at the last step of the order line, the line's; the transfer its audit
// writes; and each refusal with the option that lifts it.
#include "ShopfloorFixture.h"

#include "framework/documents/DocumentController.h"
#include "production/shopfloor/ShopfloorPostings.h"

#include <gtest/gtest.h>

namespace shopfloortest {
namespace {

using shopfloor::WorkReportPostings;

// The numbers are stored as given. Nothing in report() checks that quantity is the sum of the
// other three, so a test has to supply parts that add up, as 6 = 5 + 1 + 0 does.
struct Part {
    QString employeeNo;
    double quantity, qualified, unqualified, scrap;
};

// Orders, dispatches and reports are set up in the account's tables, then audited or un-audited
// through the postings. Both calls return the refusal text, and an empty string means the posting
// went through; the counters are read back from the tables afterwards.
struct WorkReportLedger : ShopfloorFixture {
    WorkReportPostings postings;

    // Takes the postings as a parameter because dispatches and work reports are both audited
    // through it, while unaudit() below is tied to the report's postings and table.
    QString audit(framework::DocumentPostings& p, const QString& table, const QString& orderNo)
    {
        return auditFrame(p, table, orderNo);
    }

    QString unaudit(const QString& orderNo) { return unauditFrame(postings, QStringLiteral("SCHB"), orderNo); }

    // An audited dispatch of the step to E1 and E2, the step having received what was dispatched.
    void auditedDispatch(const QString& number, const QString& autoOrderNo, double e1, double e2)
    {
        shopfloor::DispatchPostings dispatch;
        // The amount is added to what the step already received, with null counted as 0, so a
        // further dispatch of the same step would raise it again. For 6 and 4 the step receives 10
        // more.
        account.exec(QStringLiteral("Update SCOrderProcess Set ReciveQty=IsNull(ReciveQty,0)+%1 Where AutoOrderNo='%2'")
                         .arg(e1 + e2)
                         .arg(autoOrderNo));
        // The qualification is needed because the local variable named dispatch hides the
        // inherited method.
        ShopfloorFixture::dispatch(dispatch, number, autoOrderNo, {{"E1", e1}, {"E2", e2}});
        // A failed ASSERT leaves only this helper; the calling test runs on and will then fail at
        // its later checks.
        ASSERT_EQ(audit(dispatch, QStringLiteral("SCProcess"), number), QString());
    }

    // A stored work report of the dispatch, its totals summed from the lines.
    void report(const QString& number, const QString& dispatchNo, const std::vector<Part>& parts)
    {
        // Holds quantity, qualified, unqualified and scrap in that order, which is also the order
        // of the header's total columns below.
        double t[4] = {};
        int serial = 0;
        for (const Part& p : parts) {
            t[0] += p.quantity, t[1] += p.qualified, t[2] += p.unqualified, t[3] += p.scrap;
            account.exec(QStringLiteral("Insert Into SCHBDetail(OrderNo,SerialNo,EmployeeNo,Quantity,QualifiedQty,UnQualifiedQty,"
                                        "ScrapQty,RelatedOrder,RelatedSerialNo) Values('%1',%2,'%3',%4,%5,%6,%7,'%8',%2)")
                             .arg(number)
                             .arg(++serial)
                             .arg(p.employeeNo)
                             .arg(p.quantity)
                             .arg(p.qualified)
                             .arg(p.unqualified)
                             .arg(p.scrap)
                             .arg(dispatchNo));
        }
        // The step and the dispatch number are copied from the stored dispatch. If dispatchNo
        // matches no row, the statement inserts no header and reports no error, so the dispatch
        // must exist first.
        account.exec(QStringLiteral("Insert Into SCHB(OrderNo,OrderDate,ProcessOrderNo,AutoOrder,TQuantity,TQualifiedQty,"
                                    "TUnQualifiedQty,TScrapQty,Operator,CheckFlag) Select '%1','2024-03-06',OrderNo,AutoOrderNo,"
                                    "%2,%3,%4,%5,'Admin',0 From SCProcess Where OrderNo='%6'")
                         .arg(number)
                         .arg(t[0])
                         .arg(t[1])
                         .arg(t[2])
                         .arg(t[3])
                         .arg(dispatchNo));
    }

    // Joins reported, good, bad, scrapped and moved on, in that order: "10|8|1|1|0" is ten
    // reported, eight of them good, one bad, one scrapped and none moved on.
    QString counters(const QString& autoOrderNo)
    {
        QStringList v;
        for (const char* column : {"HBQuantity", "QualifiedQty", "UnQualifiedQty", "ScrapQty", "HasMoveQty"})
            v << QString::number(stepFigure(autoOrderNo, QString::fromLatin1(column)));
        return v.join(QLatin1Char('|'));
    }
    // The same first four figures as counters(), read from the dispatch's header; a dispatch has
    // no moved-on figure here. Null reads as 0, so an untouched dispatch gives "0|0|0|0".
    QString dispatchCounters(const QString& number)
    {
        QStringList v;
        for (const char* column : {"OpQuantity", "WorkQualifiedQty", "WorkUnQualifiedQty", "WorkScrapQty"})
            v << QString::number(figure(QStringLiteral("Select IsNull(%1,0) From SCProcess Where OrderNo='%2'")
                                            .arg(QLatin1String(column), number)));
        return v.join(QLatin1Char('|'));
    }
    // Good, bad and scrapped pieces of the order line, without the reported total.
    QString lineCounters(const QString& orderNo, int line)
    {
        QStringList v;
        for (const char* column : {"HGQty", "UnHGQty", "BFQty"})
            v << QString::number(lineFigure(orderNo, line, QString::fromLatin1(column)));
        return v.join(QLatin1Char('|'));
    }
};

TEST_F(WorkReportLedger, AuditAndUnauditMoveTheStepDispatchAndLastStepLine)
{
    // One order line of 10 pieces with two steps, so step 1 is not the last and step 2 is.
    order(QStringLiteral("SC1"), {{10, 2}});
    const QString first = step("SC1", 1, 1), last = step("SC1", 1, 2);
    auditedDispatch(QStringLiteral("PG1"), first, 6, 4);
    // 6 of which 5 good and 1 bad; 4 of which 3 good and 1 scrapped.
    report(QStringLiteral("HB1"), QStringLiteral("PG1"), {{"E1", 6, 5, 1, 0}, {"E2", 4, 3, 0, 1}});
    ASSERT_EQ(audit(postings, QStringLiteral("SCHB"), QStringLiteral("HB1")), QString());
    // The workers' lines are summed: 5 + 3 good, 1 + 0 bad, 0 + 1 scrapped.
    EXPECT_EQ(counters(first), QStringLiteral("10|8|1|1|0"));
    EXPECT_EQ(dispatchCounters(QStringLiteral("PG1")), QStringLiteral("10|8|1|1"));
    EXPECT_EQ(lineCounters(QStringLiteral("SC1"), 1), QStringLiteral("0|0|0")) << "not the line's last step";

    // The helper raises the last step's received quantity directly, so no hand-over from the first
    // step is needed.
    auditedDispatch(QStringLiteral("PG2"), last, 5, 3);
    report(QStringLiteral("HB2"), QStringLiteral("PG2"), {{"E1", 5, 4, 1, 0}, {"E2", 3, 2, 0, 1}});
    ASSERT_EQ(audit(postings, QStringLiteral("SCHB"), QStringLiteral("HB2")), QString());
    EXPECT_EQ(lineCounters(QStringLiteral("SC1"), 1), QStringLiteral("6|1|1")) << "the last step reports to the line";

    // Taking back the second report must clear the line's figures and the last step's, and taking
    // back the first clears its own step and dispatch.
    EXPECT_EQ(unaudit(QStringLiteral("HB2")), QString());
    EXPECT_EQ(lineCounters(QStringLiteral("SC1"), 1), QStringLiteral("0|0|0"));
    EXPECT_EQ(counters(last), QStringLiteral("0|0|0|0|0"));
    EXPECT_EQ(unaudit(QStringLiteral("HB1")), QString());
    EXPECT_EQ(counters(first), QStringLiteral("0|0|0|0|0"));
    EXPECT_EQ(dispatchCounters(QStringLiteral("PG1")), QStringLiteral("0|0|0|0"));
}

// Each case changes the step's received quantity so that just one rule can refuse. With 12
// reported and 12 received only the dispatch's 10 is exceeded; with 10 reported and 8 received
// only the received quantity is.
TEST_F(WorkReportLedger, EachRefusalIsLiftedByItsOption)
{
    struct Case {
        // A null option leaves all options at their reset values, and a null refusal means the
        // audit must succeed.
        const char* name;
        const char* setup;   // run on the step after the report is stored
        double reported;     // the report's quantity of the 10 dispatched
        bool* option;
        const char* refusal;
    };
    const Case cases[] = {
        {"more than the dispatch", "Update SCOrderProcess Set ReciveQty=12 Where AutoOrderNo='%1'", 12, nullptr, "本单汇报数量不可大于对应派工单的派工数量！"},
        {"lifted by reporting over the dispatch", "Update SCOrderProcess Set ReciveQty=12 Where AutoOrderNo='%1'", 12, &common::ReportOverDispatchQty, nullptr},
        {"more than the step received", "Update SCOrderProcess Set ReciveQty=8 Where AutoOrderNo='%1'", 10, nullptr,
         "本道工序总的汇报数量[10]不可大于本道工序总的接受数量[8]！"},
        {"lifted by reporting over the received", "Update SCOrderProcess Set ReciveQty=8 Where AutoOrderNo='%1'", 10,
         &common::ReportOverReceivedQty, nullptr},
        {"lifted when the steps skip the hand-over", "Update SCOrderProcess Set ReciveQty=8 Where AutoOrderNo='%1'", 10,
         &common::SkipProcessHandover, nullptr},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The options are globals, so one switched on by the previous case would otherwise lift
        // this case's refusal too.
        resetOptions();
        // A fresh order, dispatch and report per case keep the counters of an accepted case out of
        // the next one.
        const QString orderNo = QStringLiteral("SC%1").arg(++n);
        order(orderNo, {{10, 2}});
        const QString first = step(orderNo, 1, 1);
        auditedDispatch(QStringLiteral("PG%1").arg(n), first, 6, 4);
        // E1 alone reports the whole quantity though only 6 were dispatched to him. The cases with
        // 10 still pass the dispatch rule, because it compares the report's total with the
        // dispatch's total of 10.
        report(QStringLiteral("HB%1").arg(n), QStringLiteral("PG%1").arg(n), {{"E1", k.reported, k.reported, 0, 0}});
        account.exec(QString::fromUtf8(k.setup).arg(first));
        if (k.option)
            *k.option = true;
        EXPECT_EQ(audit(postings, QStringLiteral("SCHB"), QStringLiteral("HB%1").arg(n)), k.refusal ? u(k.refusal) : QString());
        // A refused audit must leave the step at 0; an accepted one posts the full quantity, even
        // the 12 above the dispatch.
        EXPECT_DOUBLE_EQ(stepFigure(first, "HBQuantity"), k.refusal ? 0 : k.reported);
    }
}

TEST_F(WorkReportLedger, UnauditIsRefusedOnceItsPiecesMovedOnOrAWageSheetHoldsIt)
{
    order(QStringLiteral("SC1"), {{10, 2}});
    const QString first = step("SC1", 1, 1);
    auditedDispatch(QStringLiteral("PG1"), first, 6, 4);
    report(QStringLiteral("HB1"), QStringLiteral("PG1"), {{"E1", 6, 6, 0, 0}, {"E2", 4, 4, 0, 0}});
    ASSERT_EQ(audit(postings, QStringLiteral("SCHB"), QStringLiteral("HB1")), QString());

    // One settled line out of two is enough to hold the whole report. The flag is cleared again so
    // that the next un-audit reaches the rule on moved pieces.
    account.exec(QStringLiteral("Update SCHBDetail Set WageFlag=1 Where OrderNo='HB1' And SerialNo=2"));
    EXPECT_EQ(unaudit(QStringLiteral("HB1")), u("该单已结款，不能反审核。"));
    account.exec(QStringLiteral("Update SCHBDetail Set WageFlag=0 Where OrderNo='HB1' And SerialNo=2"));

    // Un-auditing would bring the step's reported quantity from 10 to 0, below the 3 already moved
    // on.
    account.exec(QStringLiteral("Update SCOrderProcess Set HasMoveQty=3 Where AutoOrderNo='%1'").arg(first));
    EXPECT_EQ(unaudit(QStringLiteral("HB1")), u("反审核后 工序移出数量大于工序汇报数量，不能反审核。"));
    EXPECT_EQ(counters(first), QStringLiteral("10|10|0|0|3")) << "a refusal moves nothing";
    account.exec(QStringLiteral("Update SCOrderProcess Set HasMoveQty=0 Where AutoOrderNo='%1'").arg(first));
    EXPECT_EQ(unaudit(QStringLiteral("HB1")), QString());
}

TEST_F(WorkReportLedger, TheTransferItWritesGoesToTheNextStepOrOutOfTheLast)
{
    // Line 1 runs steps 10-30, line 2 steps 10-50: step 3 of line 1 is its last.
    order(QStringLiteral("SC1"), {{10, 3}, {6, 5}});
    struct Case {
        const char* name;
        int line, k;
        bool option;
        int moveType;        // 0: no transfer
        const char* into;    // the next step
        const char* lineCounters;
    };
    const Case cases[] = {
        {"option off", 1, 1, false, 0, "", "0|0|0"},
        {"a middle step hands over to the next", 1, 2, true, 2, "SC1-1-3", "0|0|0"},
        {"the last step of a short routing delivers", 1, 3, true, 3, "", "5|1|0"},
        {"the same step of the longer routing hands over", 2, 3, true, 2, "SC1-2-4", "0|0|0"},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        common::AutoHandoverOnReport = k.option;
        const QString at = step("SC1", k.line, k.k);
        const QString number = QStringLiteral("HB%1").arg(++n);
        auditedDispatch(QStringLiteral("PG%1").arg(n), at, 4, 2);
        report(number, QStringLiteral("PG%1").arg(n), {{"E1", 4, 3, 1, 0}, {"E2", 2, 2, 0, 0}});
        ASSERT_EQ(audit(postings, QStringLiteral("SCHB"), number), QString());
        EXPECT_EQ(lineCounters(QStringLiteral("SC1"), k.line), QString::fromLatin1(k.lineCounters));
        // The transfer carries the number of the report that wrote it in CreatedBy. This tail is
        // shared by the queries below, each of which puts its own column in front.
        const QString created = QStringLiteral(" From SCMove Where CreatedBy='%1'").arg(number);
        ASSERT_EQ(account.scalar("Select Count(*)" + created).toInt(), k.moveType ? 1 : 0);
        // This report stays audited, which does not disturb the later cases because they run on
        // other steps.
        if (!k.moveType)
            continue;
        EXPECT_EQ(account.scalar("Select MoveType" + created).toInt(), k.moveType);
        // A delivery has no in step, so null is read as empty to match the table.
        EXPECT_EQ(text("Select IsNull(InAutoOrderNo,'')" + created), QString::fromLatin1(k.into));
        EXPECT_EQ(text("Select OutAutoOrderNo" + created), at);
        EXPECT_DOUBLE_EQ(figure("Select Quantity" + created), 5) << "the good pieces";
        EXPECT_EQ(account.scalar("Select IsNull(CheckFlag,0)" + created).toInt(), 0);
        // The labour rate is expected on a hand-over only; a delivery reads as 0.
        EXPECT_DOUBLE_EQ(figure("Select IsNull(LabourRate,0)" + created), k.moveType == 2 ? 1.5 : 0);

        // Audited, it holds the report; unaudited, it goes with the report's un-audit.
        const QString transfer = text("Select OrderNo" + created);
        markAudited(QStringLiteral("SCMove"), transfer, true);
        EXPECT_EQ(unaudit(number), u("该单生成的工序交接单[") + transfer + u("]已审核，不能反审核。"));
        markAudited(QStringLiteral("SCMove"), transfer, false);
        EXPECT_EQ(unaudit(number), QString());
        EXPECT_EQ(account.scalar("Select Count(*)" + created).toInt(), 0);
        EXPECT_EQ(lineCounters(QStringLiteral("SC1"), k.line), QStringLiteral("0|0|0"));
    }
}

} // namespace
} // namespace shopfloortest
