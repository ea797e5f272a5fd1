// Stored procedures: the registry's binding rules, Exec text, and
// P_InOutCurrStock's contract.
#include "DbFixture.h"

#include "platform/db/ProcedureRegistry.h"
#include "platform/db/StoredProc.h"

namespace dbtest {
namespace {

using db::ErrorCode;
using db::FieldType;
using db::Value;

class StoredProcs : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        c = connect("Acc1");
        c->execute("Create Table CKCurrStore(StoreNo varchar(20) not null, GoodsNo varchar(20) not null, "
                   "Quantity numeric(18,3), WillInQty numeric(18,3), WillOutQty numeric(18,3), WillTakeQty numeric(18,3), "
                   "MoveInQty numeric(18,3), MoveOutQty numeric(18,3), LoseQty numeric(18,3), CostPrice numeric(18,4), "
                   "Amount numeric(18,2), primary key(StoreNo, GoodsNo))");
        c->execute("insert into CKCurrStore(StoreNo, GoodsNo, Quantity) values('S1', 'G1', 10)");
    }

    // Calls the procedure as the document base does: eight parameters in order.
    std::pair<int, double> post(const QString& goods, double qty, int negIn, int inOut, const QString& column)
    {
        db::StoredProc proc(c.get());
        proc.setProcedureName("P_InOutCurrStock");
        proc.addParameter("@GoodsNo", FieldType::String, false, goods);
        proc.addParameter("@StoreNo", FieldType::String, false, "S1");
        proc.addParameter("@Quantity", FieldType::Float, false, qty);
        proc.addParameter("@NegInFlag", FieldType::Integer, false, negIn);
        proc.addParameter("@InOutFlag", FieldType::Integer, false, inOut);
        proc.addParameter("@QTYFieldName", FieldType::String, false, column);
        proc.addParameter("@ReturnMsg", FieldType::Integer, true, 0);
        proc.addParameter("@ReturnQty", FieldType::Float, true, 0);
        proc.execute();
        return {static_cast<int>(proc.value("@ReturnMsg").toInt()), proc.value("@ReturnQty").toDouble()};
    }
    double stock(const QString& goods, const QString& column)
    {
        return scalar(*c, "select IsNull(" + column + ",0) from CKCurrStore where StoreNo='S1' and GoodsNo='" + goods + "'").toDouble();
    }
    std::unique_ptr<db::Connection> c;
};

TEST_F(StoredProcs, InOutCurrStockBooksOrRefusesAsTheDocumentsExpect)
{
    struct Case {
        const char* what;
        QString goods; double qty; int negIn; int inOut; QString column;
        int returnMsg; double returnQty; double after;
    };
    const std::vector<Case> cases = {
        {"refused issue beyond the stock", "G1", 10.5, 1, 1, "Quantity", 1, 10, 10},
        {"receipt", "G1", 5, 1, 0, "Quantity", 0, 10, 15},
        {"issue", "G1", 4, 1, 1, "Quantity", 0, 15, 11},
        {"issue to exactly zero", "G1", 11, 1, 1, "Quantity", 0, 11, 0},
        {"refused negative issue", "G1", 0.5, 1, 1, "Quantity", 1, 0, 0},
        {"allowed negative issue", "G1", 2.5, 0, 1, "Quantity", 0, 0, -2.5},
        {"receipt creates the row", "G2", 3.33333, 1, 0, "Quantity", 0, 0, 3.333},
        {"refused issue on a new row", "G3", 1, 1, 1, "Quantity", 1, 0, 0},
        {"reservation never refuses", "G1", 7, 1, 1, "WillOutQty", 0, -2.5, -7},
        {"reservation column name in any case", "G1", 2, 1, 0, "willinqty", 0, -2.5, 2},
        {"move in", "G2", 1, 1, 0, "MoveInQty", 0, 3.333, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const auto [msg, before] = post(k.goods, k.qty, k.negIn, k.inOut, k.column);
        EXPECT_EQ(msg, k.returnMsg);
        EXPECT_DOUBLE_EQ(before, k.returnQty);
        EXPECT_DOUBLE_EQ(stock(k.goods, k.column.toLower() == "willinqty" ? "WillInQty" : k.column), k.after);
    }
    EXPECT_EQ(scalar(*c, "select count(*) from CKCurrStore where GoodsNo='G3'").toInt(), 0) << "a refusal creates nothing";
}

TEST_F(StoredProcs, InOutCurrStockRefusesAnUnknownColumnAndChangesNothing)
{
    for (const QString column : {"LoseQty", "Quantity;drop table CKCurrStore", "Amount"}) {
        SCOPED_TRACE(column.toStdString());
        EXPECT_EQ(errorOf([&] { post("G1", 1, 1, 0, column); }), ErrorCode::BadArgument);
    }
    EXPECT_DOUBLE_EQ(stock("G1", "Quantity"), 10);
    EXPECT_DOUBLE_EQ(stock("G1", "LoseQty"), 0);
}

TEST_F(StoredProcs, RunsInsideTheCallersTransaction)
{
    c->beginTrans();
    post("G1", 5, 1, 0, "Quantity");
    EXPECT_DOUBLE_EQ(stock("G1", "Quantity"), 15);
    c->rollbackTrans();
    EXPECT_DOUBLE_EQ(stock("G1", "Quantity"), 10);
}

TEST_F(StoredProcs, ExecTextBindsParametersAndReturnsOutputs)
{
    db::Parameters params;
    params.set("GoodsNo", "G1");
    params.set("StoreNo", "S1");
    params.set("Qty", 2.0);
    c->execute("Exec P_InOutCurrStock :GoodsNo,:StoreNo,:Qty,1,1,'Quantity',:Msg output,:Before output", &params);
    EXPECT_EQ(params.find("Msg")->value.toInt(), 0);
    EXPECT_DOUBLE_EQ(params.find("Before")->value.toDouble(), 10);
    EXPECT_DOUBLE_EQ(stock("G1", "Quantity"), 8);

    // Without @QTYFieldName (the retail day-end's call) the book quantity moves.
    c->execute("Exec P_InOutCurrStock @GoodsNo='G1', @StoreNo='S1', @Quantity=1, @NegInFlag=1, @InOutFlag=0");
    EXPECT_DOUBLE_EQ(stock("G1", "Quantity"), 9);
}

TEST_F(StoredProcs, RegistryBindsByNameOrPositionAndRejectsBadCalls)
{
    db::ProcedureRegistry::add("P_TestEcho",
                               {{"@LotNo"}, {"@InDate", false, Value("1999-01-01")}, {"@ValiDay"}, {"@Result", true}},
                               [](db::ProcedureCall& call) {
                                   call.setOut("Result", call.in("LotNo").toString() + "|" + call.in("InDate").toString()
                                                             + "|" + call.in("ValiDay").toString());
                                   call.returnRows("select :x as Echo", nullptr);
                               });
    struct Case { const char* what; std::vector<db::ProcedureArgument> args; QString result; std::optional<ErrorCode> error; };
    const std::vector<Case> cases = {
        {"positional", {{"", "L1"}, {"", "2024-01-02"}, {"", 3}, {"", {}, true}}, "L1|2024-01-02|3", std::nullopt},
        {"named with a trailing blank", {{"@ValiDay ", 7}, {"@LOTNO", "L2"}, {"@Result", {}, true}}, "L2|1999-01-01|7", std::nullopt},
        {"missing input", {{"", "L1"}}, "", ErrorCode::BadArgument},
        {"unknown name", {{"@Nope", 1}}, "", ErrorCode::BadArgument},
        {"too many", {{"", 1}, {"", 2}, {"", 3}, {"", 4}, {"", 5}}, "", ErrorCode::BadArgument},
    };
    for (auto k : cases) {
        SCOPED_TRACE(k.what);
        std::optional<ErrorCode> error = errorOf([&] { db::ProcedureRegistry::call(*c, "p_testecho", k.args); });
        EXPECT_EQ(error, k.error);
        if (!k.error)
            EXPECT_EQ(k.args.back().value.toString(), k.result);
    }
    EXPECT_EQ(errorOf([&] { c->execute("Exec P_NoSuchProcedure 1"); }), ErrorCode::General);
}

TEST_F(StoredProcs, AProcedureResultReachesTheCallerAndLaterStatementsStillRun)
{
    db::ProcedureRegistry::add("P_TestStock", {{"@StoreNo"}}, [](db::ProcedureCall& call) {
        db::Parameters params;
        params.set("StoreNo", call.in("StoreNo"));
        call.returnRows("select GoodsNo, Quantity from CKCurrStore where StoreNo=:StoreNo", &params);
    });
    Rows rows = query(*c, "Exec P_TestStock 'S1'  insert into CKCurrStore(StoreNo, GoodsNo) values('S2', 'G9')");
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0][0].toString(), "G1");
    ASSERT_EQ(rows.columns.size(), 2u);
    EXPECT_EQ(rows.columns[1].declaredType, "numeric");
    EXPECT_EQ(rows.columns[1].scale, 3);
    EXPECT_EQ(scalar(*c, "select count(*) from CKCurrStore where StoreNo='S2'").toInt(), 1);
}

TEST_F(StoredProcs, AFailingProcedureLeavesNothingBehind)
{
    db::ProcedureRegistry::add("P_TestHalfWay", {}, [](db::ProcedureCall& call) {
        call.connection().executeSqlite("update CKCurrStore set Quantity=99");
        throw db::Error(ErrorCode::General, "stop");
    });
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction);
        if (inTransaction) c->beginTrans();
        EXPECT_EQ(errorOf([&] { c->execute("Exec P_TestHalfWay"); }), ErrorCode::General);
        EXPECT_EQ(c->inTransaction(), inTransaction);
        EXPECT_DOUBLE_EQ(stock("G1", "Quantity"), 10);
        if (inTransaction) c->commitTrans();
    }
}

} // namespace
} // namespace dbtest
