// The costing procedures over a month of production in one department:
// direct material and labour by product, the three pools allocated by
// each method, the finished shares of each work-in-progress method, the
// unaudited-documents check, and the period bounds compared as date-times.
#include "CostingFixture.h"

#include <gtest/gtest.h>

namespace costingtest {
namespace {

using ProcedureTest = CostingFixture;

// The rows come by product, A first, each with the 钢管 its order took net of returns. Quantity and
// amount fall together: B's 20 issued less 2 returned leave 18, and at 10 a piece that is 180.
TEST_F(ProcedureTest, DirectMaterialIsWhatProductionOrdersTookLessWhatCameBackAtCost)
{
    const Rows rows = run(QStringLiteral("Exec P_AutoAllotZJCL :BeginDate,:EndDate  "));
    ASSERT_EQ(rows.rows.size(), 2U) << "the issue outside any order is no product's direct material";
    EXPECT_EQ(rows.at(0, "FGoodsNo").toString(), ProductA);
    EXPECT_EQ(rows.at(0, "GoodsNo").toString(), bomfixture::Tube);
    EXPECT_DOUBLE_EQ(rows.at(0, "Quantity").toDouble(), 10);
    EXPECT_DOUBLE_EQ(rows.at(0, "Amount").toDouble(), 100);
    EXPECT_EQ(rows.at(1, "FGoodsNo").toString(), ProductB);
    EXPECT_DOUBLE_EQ(rows.at(1, "Quantity").toDouble(), 18);
    EXPECT_DOUBLE_EQ(rows.at(1, "Amount").toDouble(), 180);
    EXPECT_EQ(rows.at(0, "FGoodsName").toString(), u("自行车"));
}

TEST_F(ProcedureTest, DirectLabourIsPiecesAtThePiecePriceAndHoursAtTheRate)
{
    const Rows rows = run(QStringLiteral("Exec P_AutoAllotZJRG :BeginDate,:EndDate,0"));
    ASSERT_EQ(rows.rows.size(), 2U);
    EXPECT_EQ(rows.at(0, "GoodsNo").toString(), ProductA);
    EXPECT_DOUBLE_EQ(rows.at(0, "Amount").toDouble(), 60);
    // Labour is already known by product, so there is nothing to divide: the rate is 1 and the
    // allotted amount equals the amount, 60 x 1 = 60.
    EXPECT_DOUBLE_EQ(rows.at(0, "AllotRate").toDouble(), 1);
    EXPECT_DOUBLE_EQ(rows.at(0, "AlloteAmount").toDouble(), 60);
    EXPECT_DOUBLE_EQ(rows.at(1, "AlloteAmount").toDouble(), 110);
}

TEST_F(ProcedureTest, EachMethodSplitsEachPoolOverTheDepartmentsProducts)
{
    // The products' shares are worked out before a pool is split. The 0 is the work-in-progress
    // method, not the allocation method of the cases below, which goes into each Exec.
    allotRates(0);
    struct Case {
        int method;
        double shareA;   // B takes the rest
    };
    // One method number means the same split in all three pools. Method 1 gives A a quarter, so A
    // bears 50 of the 200 辅料, 100 of the 400 管理工资 and 250 of the 1000 水电费.
    const Case cases[] = {{0, 0.5}, {1, 0.25}, {2, 0.6}, {3, 0.4}};
    struct Pool {
        const char* exec;
        const char* expense;
        double amount;
    };
    // %1 takes the method. The last argument of the first call is the option for issues outside
    // production orders; it is off here, so that 辅料 is the one pool of indirect material and two
    // rows come back.
    const Pool pools[] = {{"Exec P_AotoAllotCBJJCL :BeginDate,:EndDate,%1,0", "辅料", 200},
                          {"Exec P_AutoAllotJJRG :BeginDate,:EndDate,%1  ", "管理工资", 400},
                          {"Exec P_AutoAllotZZ :BeginDate,:EndDate,%1  ", "水电费", 1000}};
    for (const Case& k : cases)
        for (const Pool& pool : pools) {
            SCOPED_TRACE(QStringLiteral("method %1, %2").arg(k.method).arg(u(pool.expense)).toStdString());
            const Rows rows = run(QString::fromLatin1(pool.exec).arg(k.method));
            ASSERT_EQ(rows.rows.size(), 2U) << "one pool of the department, one row per product";
            EXPECT_EQ(rows.at(0, "ExpenseName").toString(), u(pool.expense));
            EXPECT_EQ(rows.at(0, "DepartmentName").toString(), u("装配车间"));
            EXPECT_EQ(rows.at(0, "GoodsNo").toString(), ProductA);
            EXPECT_DOUBLE_EQ(rows.at(0, "Amount").toDouble(), pool.amount);
            EXPECT_NEAR(rows.at(0, "AllotRate").toDouble(), k.shareA, 1e-9);
            EXPECT_NEAR(rows.at(0, "AlloteAmount").toDouble(), pool.amount * k.shareA, 1e-6);
            // B's amount is checked against what A leaves, so the two rows together account for
            // the whole pool: 1000 at 0.6 is 600 for A and 400 for B.
            EXPECT_NEAR(rows.at(1, "AlloteAmount").toDouble(), pool.amount * (1 - k.shareA), 1e-6);
        }
}

TEST_F(ProcedureTest, IssuesOutsideProductionOrdersJoinIndirectMaterialOnlyWhenTheOptionSaysSo)
{
    allotRates(0);
    EXPECT_EQ(run(QStringLiteral("Exec P_AotoAllotCBJJCL :BeginDate,:EndDate,0,0")).rows.size(), 2U);
    const Rows rows = run(QStringLiteral("Exec P_AotoAllotCBJJCL :BeginDate,:EndDate,0,1"));
    // Two pools times two products: the 辅料 rows are still there, and the issues outside the orders
    // form a pool of their own beside them.
    ASSERT_EQ(rows.rows.size(), 4U);
    double pool = 0;
    for (std::size_t i = 0; i < rows.rows.size(); ++i)
        if (rows.at(i, "ExpenseName").toString() == u("非生产订单领料")) {
            // Amount repeats the whole pool on each product's row, while AlloteAmount is the
            // product's part. Adding up Amount over the two rows would give 60 instead of 30.
            EXPECT_DOUBLE_EQ(rows.at(i, "Amount").toDouble(), 30);
            pool += rows.at(i, "AlloteAmount").toDouble();
        }
    EXPECT_DOUBLE_EQ(pool, 30) << "the 螺栓 issued outside the orders, shared by both products";
}

TEST_F(ProcedureTest, TheFinishedShareFollowsTheWorkInProgressMethod)
{
    struct Case {
        int method;
        double rate;
        double shareA;   // 10 ordered, 8 received
        double shareB;   // 20 ordered, 12 received
    };
    // Method 3 counts the unfinished pieces at the rate: A has 8 / (8 + 2 x 50%) = 8/9, B has 12 /
    // (12 + 8 x 50%) = 0.75. At 100% this becomes received over ordered, the share of methods 1
    // and 2. Those two differ in the costs the share is applied to, which the product lines show,
    // not this table.
    const Case cases[] = {{0, 50, 1, 1}, {1, 50, 0.8, 0.6}, {2, 50, 0.8, 0.6}, {3, 50, 8.0 / 9, 0.75}, {3, 100, 0.8, 0.6}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.method);
        allotRates(k.method, k.rate);
        const Rows rows = run(QStringLiteral("Select GoodsNo,SCQuantity,InStoreQty,NotInStoreQty,ProductRate,OnProductCost "
                                             "From CBAlloteRate Order By GoodsNo"));
        // The table is filled five times within this test and must hold two rows each time, so the
        // shares of an earlier method may not remain beside the new ones.
        ASSERT_EQ(rows.rows.size(), 2U);
        EXPECT_DOUBLE_EQ(rows.at(0, "SCQuantity").toDouble(), 10);
        EXPECT_DOUBLE_EQ(rows.at(0, "InStoreQty").toDouble(), 8);
        EXPECT_DOUBLE_EQ(rows.at(0, "NotInStoreQty").toDouble(), 2);
        EXPECT_NEAR(rows.at(0, "ProductRate").toDouble(), k.shareA, 1e-6);
        EXPECT_NEAR(rows.at(1, "ProductRate").toDouble(), k.shareB, 1e-6);
        EXPECT_EQ(rows.at(0, "OnProductCost").toInt(), k.method);
    }
}

TEST_F(ProcedureTest, UnauditedDocumentsOfThePeriodAreNamedInTwentyCharacters)
{
    const auto check = [&] {
        db::StoredProc proc(&c());
        proc.setProcedureName(QStringLiteral("P_CHeckNoCheckOrder"));
        proc.addParameter(QStringLiteral("@BeginDate"), db::FieldType::DateTime, false, db::Value(MarchBegin));
        proc.addParameter(QStringLiteral("@EndDate"), db::FieldType::DateTime, false, db::Value(MarchEnd));
        // The one parameter declared with true and without a value: it carries the answer out and
        // is read after execute.
        proc.addParameter(QStringLiteral("@OrderName"), db::FieldType::String, true);
        proc.execute();
        return proc.value(QStringLiteral("@OrderName")).toString();
    };
    // With everything audited the answer is empty. The comparison takes a null string and an empty
    // one as equal, so it does not tell them apart.
    EXPECT_EQ(check(), QString());
    issue(QStringLiteral("SCTakeMaterial"), QStringLiteral("LL8"), QStringLiteral("2024-04-01"), {{bomfixture::Tube, 1, 10, {}}}, 0);
    EXPECT_EQ(check(), QString()) << "an unaudited issue of April is no concern of March";
    issue(QStringLiteral("SCTakeMaterial"), QStringLiteral("LL9"), QStringLiteral("2024-03-05"), {{bomfixture::Tube, 1, 10, {}}}, 0);
    expense(QStringLiteral("FY9"), QStringLiteral("2024-03-31"), {{"X3", 5}}, 0);
    // The names stand in a fixed order of document kinds, joined by 、, and not in the order of
    // dates or numbers.
    EXPECT_EQ(check(), u("领料单、其他费用单"));
    issue(QStringLiteral("SCReturnMaterial"), QStringLiteral("TL9"), QStringLiteral("2024-03-05"), {{bomfixture::Tube, 1, 10, {}}}, 0);
    report(QStringLiteral("HB9"), QStringLiteral("2024-03-06"), QStringLiteral("SC1-1-P"), 1, 1, 1, 1, 0);
    // Without a Where this withdraws the audit of every stock-in, which brings 生产入库单 into the list
    // as the fifth kind.
    account.exec(QStringLiteral("Update SCInStoreOrder Set CheckFlag=0"));
    // The first four names with their separators fill exactly 20 characters (4 + 4 + 6 + 6), so
    // the text ends in 、 and 其他费用单 is cut off, although FY9 is still unaudited.
    EXPECT_EQ(check(), u("领料单、退料单、生产入库单、工序汇报单、其他费用单").left(20));
}

// Periods that meet: the first ends at the moment the second begins. A work
// report of that day (dated at midnight) lies before the moment, so it is the
// first period's alone; the day compared as a day would put it in both.
TEST_F(ProcedureTest, ADocumentOfTheDayPeriodsMeetEntersOnePeriodOnly)
{
    const QDateTime meet(QDate(2024, 3, 10), QTime(10, 0));
    const Rows first = run(QStringLiteral("Exec P_AutoAllotZJRG :BeginDate,:EndDate,0"), MarchBegin, meet);
    const Rows second = run(QStringLiteral("Exec P_AutoAllotZJRG :BeginDate,:EndDate,0"), meet, MarchEnd);
    EXPECT_EQ(first.rows.size(), 2U);
    EXPECT_EQ(second.rows.size(), 0U);
    // This tries equality at the beginning of a period. No call here has a report dated exactly at
    // its end.
    const QDateTime midnight(QDate(2024, 3, 10), QTime(0, 0));
    EXPECT_EQ(run(QStringLiteral("Exec P_AutoAllotZJRG :BeginDate,:EndDate,0"), midnight, MarchEnd).rows.size(), 2U)
        << "begin <= date: a period beginning at that midnight holds it";
}

} // namespace
} // namespace costingtest
