// The attendance of one employee through one week on a real account: the
// calendar makes the rosters, the punches make the records, the completion
// adds the days without any, and the counting rule gives late arrivals,
// early leaves, leave and absence in half days.

#include "payroll/attendance/tests/AttendanceWeek.h"

#include "payroll/attendance/HRAdjustPostings.h"

#include <gtest/gtest.h>

using namespace attendance_test;

namespace {

// Only E1's records are read, one line per day in date order as date, arrival and departure, with
// a dash for a missing punch, so a test can compare the whole state of the table at once.
QStringList records(WeekFixture& f)
{
    // Each time passes through IsNull before it is joined, because in T-SQL adding a null to a
    // string makes the whole result null, and a day with a single punch would lose its text.
    return f.account.column(QStringLiteral(
        "Select Convert(varchar(10),NowDate,120)+' '+IsNull(Convert(varchar(8),MarkOnTime,108),'-')+' '+"
        "IsNull(Convert(varchar(8),MarkOffTime,108),'-') From HRMarkCard Where EmployeeNo='E1' Order By NowDate"));
}

} // namespace

// SetUp has already made E1's rosters, so the employees added here get theirs only from the
// rebuild inside the test. The steps build on each other: the special Monday row written first is
// the one row left at the end.
TEST_F(WeekFixture, TheCalendarGivesEveryAttendanceEmployeeARosterRowPerDate)
{
    // E2 has StopFlag set and still gets seven rows, while E3 below has IsKq 0 and gets none: the
    // rebuild goes by IsKq, not by StopFlag.
    account.exec(QStringLiteral("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,IsKq,StopFlag) "
                                "Values('E2','002','李四',1,1)"));
    account.exec(QStringLiteral("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,IsKq) Values('E3','003','王五',0)"));
    // A special rest day of E1 on Monday survives the rebuild; E1 gets no calendar row that day.
    attendance::WriteSpecialRoster(c(), {QStringLiteral("E1")}, Mon, true, weekParameters());
    attendance::RebuildRosters(c());
    // E1 ends at seven rows, not eight: the special Monday plus six calendar days.
    EXPECT_EQ(account.column(QStringLiteral("Select EmployeeNo+':'+Convert(varchar(10),Count(*)) From JBPBSet "
                                            "Group By EmployeeNo Order By EmployeeNo")),
              (QStringList{"E1:7", "E2:7"}))
        << "stopped attendance employees too, not the others";
    // IsWork 1 stands for a rest day, the reverse of what the name suggests: Monday was written as
    // a rest day and reads 1. IsPbSet 1 marks the special row.
    EXPECT_EQ(account.column(QStringLiteral("Select Convert(varchar(10),IsWork)+'/'+Convert(varchar(10),IsPbSet) From "
                                            "JBPBSet Where EmployeeNo='E1' And WorkDate='2024-03-04'")),
              QStringList{"1/1"});
    // E2 has no special row, so the two rest days are Saturday and Sunday, the dates SetUp passed
    // to SetWorkDate with 1.
    EXPECT_EQ(account.column(QStringLiteral("Select Convert(varchar(10),Count(*)) From JBPBSet Where IsWork=1 And EmployeeNo='E2'")),
              QStringList{"2"});

    // New parameters reach the calendar rows, not the special one.
    attendance::RosterValues later = weekParameters();
    later.OnDutyTime = at(8, 30);
    // An empty limit must replace the old one as well: the pushed rows end with a null
    // AbsentAfter, shown as a dash below, and do not keep 09:00.
    later.AbsentAfter = db::Value();
    attendance::SaveParameters(c(), later);
    attendance::PushParametersIntoRosters(c());
    // Distinct folds fourteen rows into two lines. E1's special Monday keeps 08:00 and 09:00; the
    // other thirteen, six of E1 and seven of E2, carry 08:30 and no limit.
    EXPECT_EQ(account.column(QStringLiteral("Select Distinct Convert(varchar(5),OnDutyTime,108)+'/'+IsNull(Convert(varchar(5),"
                                            "AbsentAfter,108),'-')+'/'+Convert(varchar(10),IsNull(IsPbSet,0)) From JBPBSet "
                                            "Order By 1")),
              (QStringList{"08:00/09:00/1", "08:30/-/0"}));
    // SetUp saved parameters once and this test saved them again, yet one row is there: a save
    // replaces the parameters and does not add a second set.
    EXPECT_EQ(account.column(QStringLiteral("Select Convert(varchar(10),Count(*)) From JBHRSysSet")), QStringList{"1"});

    // Without parameters the calendar rows go and none are made.
    account.exec(QStringLiteral("Delete From JBHRSysSet"));
    attendance::RebuildRosters(c());
    // The row left is E1's special Monday.
    EXPECT_EQ(account.column(QStringLiteral("Select Convert(varchar(10),Count(*)) From JBPBSet")), QStringList{"1"});
}

TEST_F(WeekFixture, OneWeekCountsAsAClerkReckonsIt)
{
    punchTheWeek();
    // Wednesday has no line at all, while Thursday has one with a dash: a single punch is enough
    // to make the day's record.
    EXPECT_EQ(records(*this), (QStringList{"2024-03-04 08:10:00 17:00:00", "2024-03-05 07:58:00 16:30:00",
                                           "2024-03-07 - 17:02:00", "2024-03-08 09:30:00 17:05:00"}));

    // The completion adds Wednesday only: a working day without a record.
    QStringList noRoster;
    attendance::FillMissingPunches(c(), Mon, Sun, [&](const QString& e) { noRoster << e; });
    EXPECT_TRUE(noRoster.isEmpty());
    EXPECT_EQ(records(*this), (QStringList{"2024-03-04 08:10:00 17:00:00", "2024-03-05 07:58:00 16:30:00",
                                           "2024-03-06 - -", "2024-03-07 - 17:02:00", "2024-03-08 09:30:00 17:05:00"}));
    // The added record carries its own copy of the roster's rules, with the times moved from
    // 1900-01-01 onto the day: 08:00 becomes 2024-03-06 08:00:00. The tolerances 5 and 10 come
    // along.
    EXPECT_EQ(account.column(QStringLiteral(
                  "Select Convert(varchar(19),OnDutyTime,120)+'|'+Convert(varchar(19),OffDutyTime,120)+'|'+"
                  "Convert(varchar(19),AbsentAfTime,120)+'|'+Convert(varchar(19),AbsentBeTime,120)+'|'+"
                  "Convert(varchar(10),LateOnDuty)+'|'+Convert(varchar(10),BeforeOffDuty) From HRMarkCard Where NowDate='2024-03-06'")),
              QStringList{"2024-03-06 08:00:00|2024-03-06 17:00:00|2024-03-06 09:00:00|2024-03-06 16:00:00|5|10"});
    // Again: nothing more to add.
    attendance::FillMissingPunches(c(), Mon, Sun, {});
    EXPECT_EQ(records(*this).size(), 5);

    // Thursday morning has no punch: absent until the leave is granted.
    EXPECT_EQ(counts(Mon, Sun), (Counts{1, 1, 0, 4}));

    // The audited request for Thursday morning's leave: the punch records as
    // loaded, the leave ticked.
    account.exec(QStringLiteral("Insert Into HRAdjust(OrderNo,OrderDate,EmployeeNo,EmployeeName,Memo) "
                                "Values('TX1','2024-03-08','E1','张三','病假')"));
    // The Loaded columns hold what the punch record said when the request took it. LoadedOnTime is
    // left null because Thursday has no morning punch, so the values agree with the record and the
    // audit goes through.
    account.exec(QStringLiteral("Insert Into HRAdjustDetail(OrderNo,SerialNo,NowDate,MarkOffTime,OnIsLeave,OffIsLeave,"
                                "LoadedOffTime,LoadedOnLeave,LoadedOffLeave) "
                                "Values('TX1',1,'2024-03-07','2024-03-07 17:02:00',1,0,'2024-03-07 17:02:00',0,0)"));
    attendance::HRAdjustPostings postings;
    testing_support::inTransaction(c(), [&] { postings.audit(c(), QStringLiteral("TX1")); });
    // Before the audit the four absent half days were two on Wednesday, Thursday morning, and
    // Friday morning, whose 09:30 is past the 09:00 limit. The audit moves Thursday's from KG to
    // QJ, giving 3 and 1. Monday's late arrival and Tuesday's early leave stay.
    EXPECT_EQ(counts(Mon, Sun), (Counts{1, 1, 1, 3}));
    // The un-audit moves nothing back.
    testing_support::inTransaction(c(), [&] { postings.unaudit(c(), QStringLiteral("TX1")); });
    EXPECT_EQ(counts(Mon, Sun), (Counts{1, 1, 1, 3}));
}

TEST_F(WeekFixture, TheCompletionNamesEachEmployeeWithoutWorkingDaysAndSkipsOthers)
{
    // E2 comes after SetUp built the rosters and no rebuild follows, so it stays without any
    // roster row.
    account.exec(QStringLiteral("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,IsKq) Values('E2','002','李四',1)"));
    account.exec(QStringLiteral("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,IsKq,StopFlag) "
                                "Values('E3','003','王五',1,1)"));
    account.exec(QStringLiteral("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,IsKq) Values('E4','004','赵六',0)"));
    QStringList noRoster;
    attendance::FillMissingPunches(c(), Sat, Sun, [&](const QString& e) { noRoster << e; });
    EXPECT_EQ(noRoster, (QStringList{"E1", "E2"})) << "E1 has rest days only, E2 no roster; E3 stopped, E4 no attendance";
    // The callback appends, so the list must be emptied or the names of the weekend run would show
    // up again.
    noRoster.clear();
    attendance::FillMissingPunches(c(), Mon, Tue, [&](const QString& e) { noRoster << e; });
    EXPECT_EQ(noRoster, QStringList{"E2"});
    // E2 is named to the caller but gets no punch record.
    EXPECT_EQ(account.column(QStringLiteral("Select Distinct EmployeeNo From HRMarkCard")), QStringList{"E1"});

    // Empty absence limits give the day's last and first second.
    account.exec(QStringLiteral("Update JBPBSet Set AbsentAfter=Null,AbsentBefore=Null Where WorkDate='2024-03-06'"));
    // The completion above stopped at Tuesday, so Wednesday still has no record and this call
    // makes it from the changed roster row.
    attendance::FillMissingPunchesForEmployee(c(), QStringLiteral("E1"), Wed, Wed);
    EXPECT_EQ(account.column(QStringLiteral("Select Convert(varchar(19),AbsentAfTime,120)+'|'+Convert(varchar(19),"
                                            "AbsentBeTime,120) From HRMarkCard Where NowDate='2024-03-06'")),
              QStringList{"2024-03-06 23:59:59|2024-03-06 00:00:00"});
}

// The counting rule on single days: what the detail report tints and the
// summaries count.
TEST_F(WeekFixture, TheCountingRuleOnSingleDays)
{
    struct Case {
        const char* what;
        // With an hour of -1 the minute beside it is not used.
        int onHour, onMinute;      // -1: no punch
        int offHour, offMinute;
        bool onLeave, offLeave;
        int CD, ZT, QJ, KGAm, KGPm;
    };
    // The tolerance is inclusive: 08:05 with 5 minutes allowed counts nothing, 08:10 counts one
    // CD. Past the 09:00 limit the morning is KGAm alone and no CD on top, as 09:10 shows. The
    // evening mirrors this: 16:30 is still after 16:00 and counts ZT, 15:30 counts KGPm. A half
    // day of leave replaces whatever its punch would have counted.
    const Case cases[] = {
        {"on time", 8, 0, 17, 0, false, false, 0, 0, 0, 0, 0},
        {"5 minutes late is the tolerance", 8, 5, 17, 0, false, false, 0, 0, 0, 0, 0},
        {"10 minutes late before the limit", 8, 10, 17, 0, false, false, 1, 0, 0, 0, 0},
        {"late after the limit is absence", 9, 10, 17, 0, false, false, 0, 0, 0, 1, 0},
        {"30 minutes early after the limit", 8, 0, 16, 30, false, false, 0, 1, 0, 0, 0},
        {"early before the limit is absence", 8, 0, 15, 30, false, false, 0, 0, 0, 0, 1},
        {"morning leave, no morning punch", -1, 0, 17, 0, true, false, 0, 0, 1, 0, 0},
        {"morning leave hides a late punch", 8, 30, 17, 0, true, false, 0, 0, 1, 0, 0},
        {"whole day of leave", -1, 0, -1, 0, true, true, 0, 0, 2, 0, 0},
        {"no punch at all", -1, 0, -1, 0, false, false, 0, 0, 0, 1, 1},
    };
    for (const Case& k : cases) {
        // Each case starts from an empty table, so the completion makes a fresh Monday record with
        // the roster's limits, and the case then sets its punches and leave on it.
        account.exec(QStringLiteral("Delete From HRMarkCard"));
        attendance::FillMissingPunchesForEmployee(c(), QStringLiteral("E1"), Mon, Mon);
        db::Parameters p;
        // A missing punch is stored as null; the hour is tested first because QTime cannot hold an
        // hour of -1.
        p.set(QStringLiteral("On"), k.onHour < 0 ? db::Value() : db::Value(QDateTime(Mon, QTime(k.onHour, k.onMinute))));
        p.set(QStringLiteral("Off"), k.offHour < 0 ? db::Value() : db::Value(QDateTime(Mon, QTime(k.offHour, k.offMinute))));
        p.set(QStringLiteral("OnLeave"), k.onLeave ? 1 : 0);
        p.set(QStringLiteral("OffLeave"), k.offLeave ? 1 : 0);
        // No Where clause is needed, since Monday's record is the only row in the table.
        c().execute(QStringLiteral("Update HRMarkCard Set MarkOnTime=:On,MarkOffTime=:Off,OnIsLeave=:OnLeave,OffIsLeave=:OffLeave"),
                    &p);
        const auto row = db::query(c(), QStringLiteral("Select CD,ZT,QJ,KGAm,KGPm From V_HRMarkCount"));
        // This must be an ASSERT: front() on an empty result would be undefined, so the test stops
        // here and names the case.
        ASSERT_TRUE(row && row->rows.size() == 1) << k.what;
        const auto& v = row->rows.front();
        // The five columns are compared as one vector in the order of the Select, so a failure
        // prints the whole outcome of the case.
        EXPECT_EQ((std::vector<std::int64_t>{v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt(), v[4].toInt()}),
                  (std::vector<std::int64_t>{k.CD, k.ZT, k.QJ, k.KGAm, k.KGPm}))
            << k.what;
    }
}
