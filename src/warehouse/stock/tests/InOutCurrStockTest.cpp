// P_InOutCurrStock on a new account: the movements and refusals the documents
// expect, the column check, the caller's transaction and the Exec text.
#include "support/AccountFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/StoredProc.h"

#include <gtest/gtest.h>

namespace {

using db::ErrorCode;
using db::FieldType;

template <typename F>
std::optional<ErrorCode> errorOf(F&& body)
{
    try {
        body();
    } catch (const db::Error& e) {
        return e.code();
    }
    return std::nullopt;
}

class InOutCurrStock : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* goods : {"G1", "G2", "G3"})
            account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('%1','%1','%1')")
                             .arg(QLatin1String(goods)));
        account.exec(QStringLiteral("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','S1')"));
        account.exec(QStringLiteral("Insert Into CKCurrStore(StoreNo,GoodsNo,Quantity) Values('S1','G1',10)"));
    }

    // Calls the procedure as the document base does: eight parameters in order.
    std::pair<int, double> post(const QString& goods, double qty, int negIn, int inOut, const QString& column)
    {
        db::StoredProc proc(&account.connection());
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
        return account.scalar("select IsNull(" + column + ",0) from CKCurrStore where StoreNo='S1' and GoodsNo='" + goods + "'")
            .toDouble();
    }
    testing_support::AccountFixture account;
};

TEST_F(InOutCurrStock, BooksOrRefusesAsTheDocumentsExpect)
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
        {"receipt creates the row, rounded to the column's four places", "G2", 3.333333, 1, 0, "Quantity", 0, 0, 3.3333},
        {"refused issue on a new row", "G3", 1, 1, 1, "Quantity", 1, 0, 0},
        {"reservation never refuses", "G1", 7, 1, 1, "WillOutQty", 0, -2.5, -7},
        {"reservation column name in any case", "G1", 2, 1, 0, "willinqty", 0, -2.5, 2},
        {"move in", "G2", 1, 1, 0, "MoveInQty", 0, 3.3333, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const auto [msg, before] = post(k.goods, k.qty, k.negIn, k.inOut, k.column);
        EXPECT_EQ(msg, k.returnMsg);
        EXPECT_DOUBLE_EQ(before, k.returnQty);
        EXPECT_DOUBLE_EQ(stock(k.goods, k.column.toLower() == "willinqty" ? "WillInQty" : k.column), k.after);
    }
    EXPECT_EQ(account.scalar("select count(*) from CKCurrStore where GoodsNo='G3'").toInt(), 0) << "a refusal creates nothing";
}

TEST_F(InOutCurrStock, RefusesAnUnknownColumnAndChangesNothing)
{
    for (const QString column : {"LoseQty", "Quantity;drop table CKCurrStore", "Amount"}) {
        SCOPED_TRACE(column.toStdString());
        EXPECT_EQ(errorOf([&] { post("G1", 1, 1, 0, column); }), ErrorCode::BadArgument);
    }
    EXPECT_DOUBLE_EQ(stock("G1", "Quantity"), 10);
    EXPECT_DOUBLE_EQ(stock("G1", "LoseQty"), 0);
}

TEST_F(InOutCurrStock, RunsInsideTheCallersTransaction)
{
    account.connection().beginTrans();
    post("G1", 5, 1, 0, "Quantity");
    EXPECT_DOUBLE_EQ(stock("G1", "Quantity"), 15);
    account.connection().rollbackTrans();
    EXPECT_DOUBLE_EQ(stock("G1", "Quantity"), 10);
}

TEST_F(InOutCurrStock, ExecTextBindsParametersAndReturnsOutputs)
{
    db::Parameters params;
    params.set("GoodsNo", "G1");
    params.set("StoreNo", "S1");
    params.set("Qty", 2.0);
    account.connection().execute("Exec P_InOutCurrStock :GoodsNo,:StoreNo,:Qty,1,1,'Quantity',:Msg output,:Before output", &params);
    EXPECT_EQ(params.find("Msg")->value.toInt(), 0);
    EXPECT_DOUBLE_EQ(params.find("Before")->value.toDouble(), 10);
    EXPECT_DOUBLE_EQ(stock("G1", "Quantity"), 8);

    // Without @QTYFieldName (the retail day-end's call) the book quantity moves.
    account.connection().execute("Exec P_InOutCurrStock @GoodsNo='G1', @StoreNo='S1', @Quantity=1, @NegInFlag=1, @InOutFlag=0");
    EXPECT_DOUBLE_EQ(stock("G1", "Quantity"), 9);
}

} // namespace
