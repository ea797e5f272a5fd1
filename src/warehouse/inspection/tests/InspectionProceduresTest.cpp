// The inspection procedures on a new account: write-offs on inspection lines
// with the inspection's LoseFlag, the table names they accept, and the
// inspected and passed quantities written back to the orders.
#include "support/AccountFixture.h"

#include "framework/posting/UnauditGuards.h"
#include "platform/db/Connection.h"

#include <gtest/gtest.h>

namespace {

// Every test gets its own account, since the test framework builds a new fixture object per test.
// Tests write rows with plain SQL, run one of the stored procedures or the un-audit guard, and
// read the effect back from the tables. Inside a test nothing is reset between steps, so later
// expectations build on earlier rows.
class InspectionProcedures : public ::testing::Test {
protected:
    // One good is enough for the lines below. The refusal test counts this table at its end and
    // expects exactly this one row.
    void SetUp() override { account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G1','G1','G1')"); }
    double value(const QString& sql) { return account.scalar(sql).toDouble(); }
    testing_support::AccountFixture account;
};

TEST_F(InspectionProcedures, WriteOffsMoveLoseQtyAndTheInspectionsLoseFlag)
{
    // The five inspection kinds share one layout, a header table and the same name with Detail for
    // its lines, so the table name alone drives the statements.
    for (const QString t : {"ZJJHCheck", "ZJXSCheck", "ZJSCCheck", "ZJCKCheck", "ZJWWCheck"}) {
        SCOPED_TRACE(t.toStdString());
        account.exec(QStringLiteral("Insert Into %1(OrderNo) Values('Z1')").arg(t));
        account.exec(QStringLiteral("Insert Into %1Detail(OrderNo,SerialNo,GoodsNo,Quantity,UnQualifiedQty) Values('Z1',1,'G1',10,4)").arg(t));
        account.exec(QStringLiteral("Insert Into %1Detail(OrderNo,SerialNo,GoodsNo,Quantity,UnQualifiedQty) Values('Z1',2,'G1',10,0)").arg(t));
        struct Step { const char* what; double qty; double lost; int flag; };
        // The steps run on the same row and add up: 0+3=3 of 4 leaves the flag at 0, 3+1=4 covers
        // all 4 unqualified and sets it, 4-4=0 clears it again.
        for (const Step& s : std::vector<Step>{{"part written off", 3, 3, 0},
                                              {"the rest: nothing left on any line", 1, 4, 1},
                                              {"an un-audit takes it back", -4, 0, 0}}) {
            SCOPED_TRACE(s.what);
            account.exec(QStringLiteral("Exec UpZJCheck 1,'Z1',%1,'%2','%2Detail'").arg(s.qty).arg(t));
            EXPECT_DOUBLE_EQ(value(QStringLiteral("Select LoseQty From %1Detail Where SerialNo=1").arg(t)), s.lost);
            // No Where is needed, as each header table holds only the one inspection inserted
            // above.
            EXPECT_EQ(value(QStringLiteral("Select LoseFlag From %1").arg(t)), s.flag);
        }
    }
}

// The audit's record: the goods' cost price as it stands then goes on every
// line of that inspection, for the loss documents that write it off later.
TEST_F(InspectionProcedures, TheAuditRecordsTheCostPriceOnTheInspectionsLines)
{
    // The two goods get different prices, 7.5 and 3, so a line that took the other good's price
    // would show.
    account.exec("Update JBGoods Set CostPrice=7.5 Where GoodsNo='G1'");
    account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('G2','G2','G2',3)");
    for (const QString t : {"ZJJHCheck", "ZJXSCheck", "ZJSCCheck", "ZJCKCheck", "ZJWWCheck"}) {
        SCOPED_TRACE(t.toStdString());
        // Z2 has the same lines as Z1 but is never passed to the procedure. It shows that the
        // update is limited to the order number given.
        for (const char* order : {"Z1", "Z2"}) {
            account.exec(QStringLiteral("Insert Into %1(OrderNo) Values('%2')").arg(t, order));
            account.exec(QStringLiteral("Insert Into %1Detail(OrderNo,SerialNo,GoodsNo,Quantity) Values('%2',1,'G1',10)").arg(t, order));
            account.exec(QStringLiteral("Insert Into %1Detail(OrderNo,SerialNo,GoodsNo,Quantity) Values('%2',2,'G2',10)").arg(t, order));
        }
        account.exec(QStringLiteral("Exec UpZJCheckOrder '%1','Z1','%1Detail' ").arg(t));
        EXPECT_DOUBLE_EQ(value(QStringLiteral("Select CostPrice From %1Detail Where OrderNo='Z1' And SerialNo=1").arg(t)), 7.5);
        EXPECT_DOUBLE_EQ(value(QStringLiteral("Select CostPrice From %1Detail Where OrderNo='Z1' And SerialNo=2").arg(t)), 3);
        EXPECT_DOUBLE_EQ(value(QStringLiteral("Select Sum(CostPrice) From %1Detail Where OrderNo='Z2'").arg(t)), 0)
            << "another inspection keeps its lines";
    }
}

TEST_F(InspectionProcedures, RefusesTableNamesItDoesNotKnowNamingThem)
{
    // named is the piece of text that the error message has to contain.
    struct Case { QString master, lines, named; };
    // The cases are a table pair that is no inspection, a known header with the lines of another
    // kind, and a known lines name with a second statement appended.
    const std::vector<Case> cases = {{"JHOrder", "JHOrderDetail", "JHOrder"},
                                     {"ZJJHCheck", "ZJXSCheckDetail", "ZJXSCheckDetail"},
                                     {"ZJJHCheck", "ZJJHCheckDetail;Delete From JBGoods", "Delete From JBGoods"}};
    // Each pair goes through both procedures, as both take table names as arguments.
    for (const Case& c : cases)
        for (const QString call : {"Exec UpZJCheck 1,'Z1',1,:T,:D", "Exec UpZJCheckOrder :T,'Z1',:D"}) {
            SCOPED_TRACE((c.lines + " " + call).toStdString());
            db::Parameters params;
            params.set("T", c.master);
            params.set("D", c.lines);
            try {
                // A refusal has to arrive as a db::Error. If the call returns, the next line
                // records a failure and the loop goes on with the other cases.
                account.connection().execute(call, &params);
                ADD_FAILURE() << "accepted";
            } catch (const db::Error& e) {
                EXPECT_TRUE(e.message().contains(c.named)) << e.message().toStdString();
            }
        }
    // The good from SetUp must still be there, which shows that the Delete inside the third lines
    // name was not run.
    EXPECT_EQ(value("Select Count(*) From JBGoods"), 1);
}

TEST_F(InspectionProcedures, InspectedAndPassedQuantitiesReachTheOrders)
{
    // The three order families differ in the names of the kind and passed columns, while HasChQty
    // and ChFinishFlag are the same in all of them.
    struct Kind { QString proc, order, lines, kindColumn, passColumn; };
    const std::vector<Kind> kinds = {{"UpZJJHOrderFinish", "JHOrder", "JHOrderDetail", "CGQtyCheck", "HGQty"},
                                     {"UpZJSCOrderFinish", "SCOrder", "SCOrderDetail", "SCQtyCheck", "ZJHGQty"},
                                     {"UpZJWWOrderFinish", "WWOrder", "WWOrderDetail", "WWQtyCheck", "HGQty"}};
    struct Step { const char* what; int serialNo; double qty, passed; double inspected1, passed1; int finished; };
    const std::vector<Step> steps = {
        {"part inspected", 1, 4, 3, 4, 3, 0},
        {"the full-inspection line done, the sampled one open", 1, 6, 6, 10, 9, 0},
        {"the sampled line done: the exempt one does not count", 2, 5, 5, 10, 9, 1},
        {"an un-audit", 1, -6, -6, 4, 3, 0},
        {"a line typed without an order", 0, 7, 7, 4, 3, 0},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.proc.toStdString());
        account.exec(QStringLiteral("Insert Into %1(OrderNo) Values('O1')").arg(k.order));
        // The statement stops inside the Values list, and each of the three inserts below
        // completes it with its serial number, quantity and kind.
        const QString insert = QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,Quantity,%2) Values('O1',").arg(k.lines, k.kindColumn);
        account.exec(insert + QStringLiteral("1,'G1',10,'全检')"));
        account.exec(insert + QStringLiteral("2,'G1',5,'抽检')"));
        account.exec(insert + QStringLiteral("3,'G1',5,'免检')"));
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            // For serial number 0 the order number is sent empty too, and the totals and flag of
            // O1 must stay as they were.
            account.exec(QStringLiteral("Exec %1 '%2','%3',%4,%5 ").arg(k.proc, s.serialNo ? "O1" : "").arg(s.serialNo).arg(s.qty).arg(s.passed));
            EXPECT_DOUBLE_EQ(value(QStringLiteral("Select HasChQty From %1 Where SerialNo=1").arg(k.lines)), s.inspected1);
            EXPECT_DOUBLE_EQ(value(QStringLiteral("Select %1 From %2 Where SerialNo=1").arg(k.passColumn, k.lines)), s.passed1);
            EXPECT_EQ(value(QStringLiteral("Select ChFinishFlag From %1").arg(k.order)), s.finished);
        }
    }
}

} // namespace

// A production inspection, audited or not, that names a production order
// keeps the order audited; another order's does not.
TEST_F(InspectionProcedures, AProductionInspectionKeepsItsOrderAudited)
{
    // Both orders start out audited and alike, so a different answer for them can only come from
    // the inspection that names SC1.
    account.exec("Insert Into SCOrder(OrderNo,CheckFlag) Values('SC1',1)");
    account.exec("Insert Into SCOrder(OrderNo,CheckFlag) Values('SC2',1)");
    // An empty text means the un-audit may go ahead. Asking before the insert proves that the
    // refusal further down is caused by the inspection.
    EXPECT_TRUE(posting::unauditGuardRefusal(account.connection(), QStringLiteral("SCOrder"), QStringLiteral("SC1")).isEmpty());
    // CheckFlag 0 is deliberate: an inspection that is merely saved already blocks the order.
    account.exec("Insert Into ZJSCCheck(OrderNo,SCMOrderNo,CheckFlag) Values('ZJ1','SC1',0)");
    EXPECT_EQ(posting::unauditGuardRefusal(account.connection(), QStringLiteral("SCOrder"), QStringLiteral("SC1")),
              QString::fromUtf8("该单已生产质检，不能反审核！"));
    EXPECT_TRUE(posting::unauditGuardRefusal(account.connection(), QStringLiteral("SCOrder"), QStringLiteral("SC2")).isEmpty());
}

// So does an outsourcing inspection its outsourcing order.
TEST_F(InspectionProcedures, AnOutsourcingInspectionKeepsItsOrderAudited)
{
    account.exec("Insert Into WWOrder(OrderNo,CheckFlag) Values('WW1',1)");
    EXPECT_TRUE(posting::unauditGuardRefusal(account.connection(), QStringLiteral("WWOrder"), QStringLiteral("WW1")).isEmpty());
    // The link to the order is in WWMOrderNo here, where the production inspection uses
    // SCMOrderNo.
    account.exec("Insert Into ZJWWCheck(OrderNo,WWMOrderNo,CheckFlag) Values('ZJ1','WW1',0)");
    EXPECT_EQ(posting::unauditGuardRefusal(account.connection(), QStringLiteral("WWOrder"), QStringLiteral("WW1")),
              QString::fromUtf8("该单已委外质检，不能反审核！"));
}
