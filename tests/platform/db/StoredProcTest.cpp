// Stored procedures: the registry's binding rules, results and failures.
// (P_InOutCurrStock's contract is tested by its module, src/warehouse/stock.)
#include "DbFixture.h"

#include "platform/db/ProcedureRegistry.h"
#include "platform/db/StoredProc.h"

namespace dbtest {
namespace {

using db::ErrorCode;
using db::FieldType;
using db::Value;

// Gives the tests a connection to an account holding one stock row, S1/G1 with quantity 10. The
// tests register small procedure bodies in the registry, then call them either directly or through
// Exec text on that connection. They check what came back, which error was raised and what the
// table holds afterwards, so a body's effect is judged by reading the stock row again.
class StoredProcs : public DbFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, before anything is asked of the fixture's connections.
        DbFixture::SetUp();
        c = connect("Acc1");
        c->execute("Create Table CKCurrStore(StoreNo varchar(20) not null, GoodsNo varchar(20) not null, "
                   "Quantity numeric(18,3), WillInQty numeric(18,3), WillOutQty numeric(18,3), WillTakeQty numeric(18,3), "
                   "MoveInQty numeric(18,3), MoveOutQty numeric(18,3), LoseQty numeric(18,3), CostPrice numeric(18,4), "
                   "Amount numeric(18,2), primary key(StoreNo, GoodsNo))");
        // The columns not named here stay null, which is why stock() reads through IsNull.
        c->execute("insert into CKCurrStore(StoreNo, GoodsNo, Quantity) values('S1', 'G1', 10)");
    }

    double stock(const QString& goods, const QString& column)
    {
        return scalar(*c, "select IsNull(" + column + ",0) from CKCurrStore where StoreNo='S1' and GoodsNo='" + goods + "'").toDouble();
    }
    std::unique_ptr<db::Connection> c;
};

TEST_F(StoredProcs, RegistryBindsByNameOrPositionAndRejectsBadCalls)
{
    // InDate has a default and may be left out; LotNo and ValiDay have none; Result is marked as
    // an output. The body looks parameters up without the @ they are declared with.
    db::ProcedureRegistry::add("P_TestEcho",
                               {{"@LotNo"}, {"@InDate", false, Value("1999-01-01")}, {"@ValiDay"}, {"@Result", true}},
                               [](db::ProcedureCall& call) {
                                   call.setOut("Result", call.in("LotNo").toString() + "|" + call.in("InDate").toString()
                                                             + "|" + call.in("ValiDay").toString());
                                   call.returnRows("select :x as Echo", nullptr);
                               });
    struct Case { const char* what; std::vector<db::ProcedureArgument> args; QString result; std::optional<ErrorCode> error; };
    // In the named case the order is free, and letter case and the trailing blank are ignored.
    // InDate is not given, so its default fills the middle: L2|1999-01-01|7. A lone L1 fails
    // because ValiDay has neither value nor default, and five arguments exceed the four declared.
    const std::vector<Case> cases = {
        {"positional", {{"", "L1"}, {"", "2024-01-02"}, {"", 3}, {"", {}, true}}, "L1|2024-01-02|3", std::nullopt},
        {"named with a trailing blank", {{"@ValiDay ", 7}, {"@LOTNO", "L2"}, {"@Result", {}, true}}, "L2|1999-01-01|7", std::nullopt},
        {"missing input", {{"", "L1"}}, "", ErrorCode::BadArgument},
        {"unknown name", {{"@Nope", 1}}, "", ErrorCode::BadArgument},
        {"too many", {{"", 1}, {"", 2}, {"", 3}, {"", 4}, {"", 5}}, "", ErrorCode::BadArgument},
    };
    // Copied because the call writes the output into the arguments, and the table is const.
    for (auto k : cases) {
        SCOPED_TRACE(k.what);
        std::optional<ErrorCode> error = errorOf([&] { db::ProcedureRegistry::call(*c, "p_testecho", k.args); });
        EXPECT_EQ(error, k.error);
        // Result is the last argument in both successful cases, so its value is read from the
        // back.
        if (!k.error)
            EXPECT_EQ(k.args.back().value.toString(), k.result);
    }
    // An unregistered name is a General error, unlike the BadArgument of a wrong call.
    EXPECT_EQ(errorOf([&] { c->execute("Exec P_NoSuchProcedure 1"); }), ErrorCode::General);
}

TEST_F(StoredProcs, AProcedureResultReachesTheCallerAndLaterStatementsStillRun)
{
    db::ProcedureRegistry::add("P_TestStock", {{"@StoreNo"}}, [](db::ProcedureCall& call) {
        db::Parameters params;
        params.set("StoreNo", call.in("StoreNo"));
        call.returnRows("select GoodsNo, Quantity from CKCurrStore where StoreNo=:StoreNo", &params);
    });
    // Two statements share one text with only blanks between them. The rows returned are the
    // procedure's, and the insert after it must still run.
    Rows rows = query(*c, "Exec P_TestStock 'S1'  insert into CKCurrStore(StoreNo, GoodsNo) values('S2', 'G9')");
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0][0].toString(), "G1");
    ASSERT_EQ(rows.columns.size(), 2u);
    // The type and scale come from the numeric(18,3) column, so they must survive the way through
    // the procedure.
    EXPECT_EQ(rows.columns[1].declaredType, "numeric");
    EXPECT_EQ(rows.columns[1].scale, 3);
    EXPECT_EQ(scalar(*c, "select count(*) from CKCurrStore where StoreNo='S2'").toInt(), 1);
}

TEST_F(StoredProcs, AFailingProcedureLeavesNothingBehind)
{
    db::ProcedureRegistry::add("P_TestHalfWay", {}, [](db::ProcedureCall& call) {
        // Without a Where this turns G1's 10 into 99 before the throw, so finding 10 again proves
        // the update was undone.
        call.connection().execute("update CKCurrStore set Quantity=99");
        throw db::Error(ErrorCode::General, "stop");
    });
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction);
        if (inTransaction) c->beginTrans();
        EXPECT_EQ(errorOf([&] { c->execute("Exec P_TestHalfWay"); }), ErrorCode::General);
        // The failed call must neither end the caller's transaction nor leave one open of its own.
        EXPECT_EQ(c->inTransaction(), inTransaction);
        EXPECT_DOUBLE_EQ(stock("G1", "Quantity"), 10);
        if (inTransaction) c->commitTrans();
    }
}

// A body writing with one statement at most runs without a savepoint of its
// own: its failing statement undoes itself, the caller's writes stay and its
// transaction goes on.
TEST_F(StoredProcs, ABodyOfOneWriteFailsAsCleanlyWithoutASavepoint)
{
    db::ProcedureRegistry::add(
        "P_TestOneWrite", {{"GoodsNo"}},
        [](db::ProcedureCall& call) {
            db::Parameters params;
            params.set("GoodsNo", call.in("GoodsNo"));
            call.connection().execute("insert into CKCurrStore(StoreNo, GoodsNo, Quantity) values('S1', :GoodsNo, 5)", &params);
        },
        db::ProcedureWrites::AtMostOne);
    // The caller's update to 12 comes before both calls, so it would be lost if the failure rolled
    // back more than the failing insert.
    c->beginTrans();
    c->execute("update CKCurrStore set Quantity=12 where GoodsNo='G1'");
    c->execute("Exec P_TestOneWrite 'G2'");
    // S1/G1 is already there, so the primary key on store and goods refuses this insert.
    EXPECT_EQ(errorOf([&] { c->execute("Exec P_TestOneWrite 'G1'"); }), ErrorCode::DuplicateKey);
    ASSERT_TRUE(c->inTransaction());
    c->commitTrans();
    EXPECT_DOUBLE_EQ(stock("G1", "Quantity"), 12);
    EXPECT_DOUBLE_EQ(stock("G2", "Quantity"), 5);
    // Two rows are G1 from the set-up and G2 from the first call.
    EXPECT_EQ(scalar(*c, "select Count(*) from CKCurrStore").toInt(), 2);
}

} // namespace
} // namespace dbtest
