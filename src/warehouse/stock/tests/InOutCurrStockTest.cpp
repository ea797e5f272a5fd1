// P_InOutCurrStock and P_InOutCurrStockDetail on a new account: the movements
// the documents book and the negative stock they report, the lot rows, the
// column check, the caller's transaction and the Exec text.
#include "support/AccountFixture.h"

#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "platform/db/StoredProc.h"

#include <QDate>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

using db::ErrorCode;
using db::FieldType;

// Each test gets a fixture object, and so an account, of its own. G1 alone has a stock row, so G2
// and G3 show what a movement does where the row is missing. Within one test the movements share
// the rows, and each starts from what the one before it left.
class InOutCurrStock : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* goods : {"G1", "G2", "G3"})
            account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('%1','%1','%1')")
                             .arg(QLatin1String(goods)));
        account.exec(QStringLiteral("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','S1')"));
        // This 10 is the figure the expected values of the store-level tests are worked out from;
        // changing it means working through those tables again.
        account.exec(QStringLiteral("Insert Into CKCurrStore(StoreNo,GoodsNo,Quantity) Values('S1','G1',10)"));
    }

    // Calls the procedure as the document base does: eight parameters in order.
    std::pair<int, double> post(const QString& goods, double qty, int negIn, int inOut, const QString& column)
    {
        // The caller gets both outputs back as a pair: the flag that the column went below zero,
        // and the quantity the column held before the movement.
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
    // The column name and the goods go into the query text as they are, so pass only literals of
    // the tests. A null quantity reads as 0.
    double stock(const QString& goods, const QString& column)
    {
        return account.scalar("select IsNull(" + column + ",0) from CKCurrStore where StoreNo='S1' and GoodsNo='" + goods + "'")
            .toDouble();
    }
    testing_support::AccountFixture account;
};

// The cases are one running sequence on one account, not independent examples: each returnQty is
// what the earlier movements left in that column of that goods. A case inserted, dropped or moved
// changes the expected numbers of the later ones on the same goods and column.
TEST_F(InOutCurrStock, BooksEveryMovementAndReportsAColumnGoingNegative)
{
    // inOut 0 adds qty and 1 takes it off, and a negative qty turns either round. negIn 1 asks for
    // a report when the movement takes the column below zero, 0 keeps the report quiet; the
    // movement is booked in both cases.
    struct Case {
        const char* what;
        QString goods; double qty; int negIn; int inOut; QString column;
        int returnMsg; double returnQty; double after;
    };
    // For G1 the quantity runs 10 - 10.5 = -0.5, + 5.5 = 5, - 4 = 1, - 1 = 0, - 2.5 = -2.5, + 1 =
    // -1.5, - 1 = -2.5 and + 2.5 = 0. Reaching exactly 0 is not reported. Neither is the step to
    // -1.5, though it ends below zero, because it adds; the step back to -2.5 is reported, because
    // it takes away.
    const std::vector<Case> cases = {
        {"issue beyond the stock is booked and reported", "G1", 10.5, 1, 1, "Quantity", 1, 10, -0.5},
        {"receipt", "G1", 5.5, 1, 0, "Quantity", 0, -0.5, 5},
        {"issue", "G1", 4, 1, 1, "Quantity", 0, 5, 1},
        {"issue to exactly zero", "G1", 1, 1, 1, "Quantity", 0, 1, 0},
        {"negative stock allowed: booked, not reported", "G1", 2.5, 0, 1, "Quantity", 0, 0, -2.5},
        {"receipt into negative stock is not reported", "G1", 1, 1, 0, "Quantity", 0, -2.5, -1.5},
        {"red receipt (negative quantity) taking stock below zero", "G1", -1, 1, 0, "Quantity", 1, -1.5, -2.5},
        {"red issue (negative quantity) adds", "G1", -2.5, 1, 1, "Quantity", 0, -2.5, 0},
        {"receipt creates the row, rounded to the column's four places", "G2", 3.333333, 1, 0, "Quantity", 0, 0, 3.3333},
        {"issue on a new row", "G3", 1, 1, 1, "Quantity", 1, 0, -1},
        {"reservation released below zero is booked", "G1", 7, 1, 1, "WillOutQty", 1, 0, -7},
        {"reservation column name in any case", "G1", 2, 1, 0, "willinqty", 0, 0, 2},
        {"move in", "G2", 1, 1, 0, "MoveInQty", 0, 0, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const auto [msg, before] = post(k.goods, k.qty, k.negIn, k.inOut, k.column);
        EXPECT_EQ(msg, k.returnMsg);
        EXPECT_DOUBLE_EQ(before, k.returnQty);
        // The case that passes its column in lower case is read back under the usual spelling, so
        // it tests the procedure's handling of the name and not that of the select.
        EXPECT_DOUBLE_EQ(stock(k.goods, k.column.toLower() == "willinqty" ? "WillInQty" : k.column), k.after);
    }
}

// A lot row is found by goods, store, lot number and in-date together. As in the store-level test
// the cases build on one another: lot L1 of 1 March runs 0 + 5 = 5, - 2 = 3, - 4 = -1 and - 1 =
// -2, while its reservation is counted in a column of its own and starts at 0.
TEST_F(InOutCurrStock, BooksLotStockByLotAndInDate)
{
    // lot and inDate are what the call passes, rowLot and rowDate the row that must have moved.
    // They differ where the call names no lot or date, and the default row takes the movement.
    struct Case {
        const char* what;
        QString lot; QVariant inDate; int valiDay; double qty; int negIn; int inOut; QString column;
        int returnMsg; double returnQty;
        QString rowLot; QDate rowDate; double after;
    };
    const QDate d(2024, 3, 1);
    // The in-date a lot row carries when the movement came without one.
    const QDate none(1999, 1, 1);
    const std::vector<Case> cases = {
        {"receipt into a new lot", "L1", d, 30, 5, 1, 0, "Quantity", 0, 0, "L1", d, 5},
        {"issue from it", "L1", d, 30, 2, 1, 1, "Quantity", 0, 5, "L1", d, 3},
        {"same lot, other in-date: a row of its own", "L1", QDate(2024, 3, 2), 0, 1, 1, 0, "Quantity", 0, 0, "L1", QDate(2024, 3, 2), 1},
        {"empty lot and date: the default lot", "", QVariant(), 0, 4, 1, 0, "Quantity", 0, 0, "无", none, 4},
        {"blank lot and zero date: the default lot", " ", QDate(1899, 12, 30), 0, 1, 1, 1, "Quantity", 0, 4, "无", none, 3},
        {"issue beyond the lot is booked and reported", "L1", d, 30, 4, 1, 1, "Quantity", 1, 3, "L1", d, -1},
        {"negative allowed at lot level", "L1", d, 30, 1, 0, 1, "Quantity", 0, -1, "L1", d, -2},
        {"lot reservation", "L1", d, 30, 6, 1, 0, "WillOutQty", 0, 0, "L1", d, 6},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        db::StoredProc proc(&account.connection());
        proc.setProcedureName("P_InOutCurrStockDetail");
        proc.addParameter("@GoodsNo", FieldType::String, false, "G1");
        proc.addParameter("@StoreNo", FieldType::String, false, "S1");
        proc.addParameter("@Quantity", FieldType::Float, false, k.qty);
        proc.addParameter("@NegInFlag", FieldType::Integer, false, k.negIn);
        proc.addParameter("@InOutFlag", FieldType::Integer, false, k.inOut);
        proc.addParameter("@QTYFieldName", FieldType::String, false, k.column);
        proc.addParameter("@LotNo", FieldType::String, false, k.lot);
        // An invalid QVariant goes in as a null value. The date 1899-12-30 is a valid QDate and
        // goes in as a date, so it is the procedure that has to take it for no date.
        proc.addParameter("@InDate", FieldType::DateTime, false,
                          k.inDate.isValid() ? db::Value(QDateTime(k.inDate.toDate(), QTime(0, 0))) : db::Value());
        proc.addParameter("@ValiDay ", FieldType::Integer, false, k.valiDay);
        proc.addParameter("@ReturnMsg", FieldType::Integer, true, 0);
        proc.addParameter("@ReturnQty", FieldType::Float, true, 0);
        proc.execute();
        EXPECT_EQ(proc.value("@ReturnMsg").toInt(), k.returnMsg);
        EXPECT_DOUBLE_EQ(proc.value("@ReturnQty").toDouble(), k.returnQty);
        // The row is looked up by its whole key. None of the expected figures is 0, so a missing
        // row cannot pass for an empty one.
        EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("select %1 from CKCurrStoreDetail where GoodsNo='G1' and StoreNo='S1' "
                                                       "and LotNo='%2' and InDate='%3'")
                                            .arg(k.column, k.rowLot, k.rowDate.toString("yyyy-MM-dd")))
                             .toDouble(),
                         k.after);
    }
    EXPECT_EQ(account.scalar("select ValiDay from CKCurrStoreDetail where LotNo='L1' and InDate='2024-03-01'").toInt(), 30);
    // The eight movements end in three rows: L1 of 1 March, L1 of 2 March and the default lot. A
    // fourth would mean that a blank lot or a zero date had made a row of its own.
    EXPECT_EQ(account.scalar("select count(*) from CKCurrStoreDetail").toInt(), 3);
}

// LoseQty is a real column of the table, as the last check reads it, and is refused all the same:
// the procedure takes a set of names, not whatever the table has. The second name starts with an
// accepted one, so comparing only the beginning would let it through.
TEST_F(InOutCurrStock, RefusesAnUnknownColumnAndChangesNothing)
{
    for (const QString column : {"LoseQty", "Quantity;drop table CKCurrStore", "Amount"}) {
        SCOPED_TRACE(column.toStdString());
        try {
            post("G1", 1, 1, 0, column);
            // Reached only when the call returns without an error. The failure does not end the
            // test, so the remaining names are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::BadArgument);
            // The message has to carry the refused name, so that whoever reads it can tell which
            // argument was wrong.
            EXPECT_TRUE(e.message().contains(column)) << e.message().toStdString();
        }
    }
    // The seeded 10 is still there, so no movement was booked before the name was checked; that
    // the select works at all shows that the table still stands.
    EXPECT_DOUBLE_EQ(stock("G1", "Quantity"), 10);
    EXPECT_DOUBLE_EQ(stock("G1", "LoseQty"), 0);
}

TEST_F(InOutCurrStock, RunsInsideTheCallersTransaction)
{
    // The receipt is seen on the same connection as 10 + 5 = 15 and is gone after the rollback. A
    // procedure that committed by itself would leave 15 and break documents that post several
    // movements as one.
    account.connection().beginTrans();
    post("G1", 5, 1, 0, "Quantity");
    EXPECT_DOUBLE_EQ(stock("G1", "Quantity"), 15);
    account.connection().rollbackTrans();
    EXPECT_DOUBLE_EQ(stock("G1", "Quantity"), 10);
}

TEST_F(InOutCurrStock, ExecTextBindsParametersAndReturnsOutputs)
{
    // Msg and Before are not set here, only named in the text as outputs. The call has to add them
    // to the same set, since find() is dereferenced afterwards without a check.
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
    // 10 - 2 = 8 from the first call, + 1 = 9 from this one. The two output parameters are left
    // out here as well, so they have to be optional too.
    EXPECT_DOUBLE_EQ(stock("G1", "Quantity"), 9);
}

// A count's lines moved together end as the same lines moved one by one:
// goods and lots found whatever their case and trailing spaces, rows made
// where missing, a goods on two lines, the default lot and in-date, the lots'
// cost price; and the first line that would go below zero refused alike.
TEST_F(InOutCurrStock, ACountMovedAtOnceEndsAsItsLinesMovedOneByOne)
{
    account.exec("Update JBGoods Set CostPrice=3 Where GoodsNo='G2'");
    account.exec("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G1','S1','L1','2024-03-01',4)");
    account.exec("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G1','S1','无','1999-01-01',6)");
    // An empty lot and a null date stand for the default lot and in-date. The goods number is kept
    // exactly as given, blanks and letter case included, because finding the row in spite of them
    // is part of the test.
    const auto line = [](const char* goods, double quantity, const char* lot = "", QDate inDate = {}) {
        posting::Line l;
        l.goodsNo = QString::fromUtf8(goods);
        l.goodsName = l.goodsNo;
        l.quantity = quantity;
        l.lotNo = QString::fromUtf8(lot);
        l.inDate = inDate;
        l.valiDay = 7;
        return l;
    };
    // Both tables as text in a fixed order, so that two states can be compared as lists and a
    // difference shows the row it is in.
    const auto rows = [&] {
        QStringList all;
        db::forEachRow(account.connection(),
                       "Select GoodsNo,StoreNo,Quantity From CKCurrStore Order By GoodsNo",
                       [&](const db::Row& r) { all << r.toString(0) + "|" + r.toString(1) + "|" + r.toString(2); });
        db::forEachRow(account.connection(),
                       "Select GoodsNo,LotNo,InDate,ValiDay,Quantity,CostPrice From CKCurrStoreDetail Order By GoodsNo,LotNo,InDate",
                       [&](const db::Row& r) {
                           QStringList cells;
                           for (int c = 0; c < 6; ++c)
                               cells << r.value(c).toString();
                           all << cells.join("|");
                       });
        return all;
    };
    const posting::StockPosting store{"frmCKCheck", "S1", false};
    // Runs the same lines both ways, each in a transaction of its own that is taken back, so that
    // both start from the seeded rows. The first half of a result holds the rows, the second the
    // refusal's text; a refused run leaves the rows empty.
    const auto both = [&](const posting::Lines& lines, int inOut) {
        std::pair<QStringList, QString> byLine, atOnce;
        for (auto* result : {&byLine, &atOnce}) {
            account.connection().beginTrans();
            try {
                if (result == &byLine)
                    posting::postStockMovement(account.connection(), lines, store, inOut, false);
                else
                    posting::postCountedStock(account.connection(), lines, store, inOut);
                result->first = rows();
            } catch (const posting::StockRefusal& refusal) {
                result->second = refusal.text();
            }
            // Asked first because the transaction may already have ended by the time a refusal
            // arrives here.
            if (account.connection().inTransaction())
                account.connection().rollbackTrans();
        }
        return std::pair{byLine, atOnce};
    };
    // In the first case G1 ends at 10 + 2 - 3 + 1.5 = 10.5 in the store, with 4 + 2 + 1.5 = 7.5 in
    // L1 and 6 - 3 = 3 in the default lot. In the third the store holds enough, 10 - 1 - 5 = 4,
    // but L1 falls to 4 - 5 = -1. In the last G2 has no row, so its first line is refused already,
    // before G1's 11 out of 10.
    const struct {
        const char* what;
        posting::Lines lines;
        int inOut;
        bool refused;
    } cases[] = {
        {"found whatever the case, made where missing, one goods twice",
         {line("g1", 2, "l1 ", QDate(2024, 3, 1)), line("G2", 5), line("G1", -3), line("G3", 1, "L9", QDate(2024, 4, 2)),
          line("G1 ", 1.5, "L1", QDate(2024, 3, 1))},
         posting::Receipt, false},
        {"issued", {line("G1", 1), line("G1", 2, "L1", QDate(2024, 3, 1))}, posting::Issue, false},
        {"the first line below zero refused: the lot's stock", {line("G1", -1), line("G1", -5, "L1", QDate(2024, 3, 1))},
         posting::Receipt, true},
        {"the first line below zero refused: the store's stock", {line("G2", 1), line("G1", 11), line("G2", 5)},
         posting::Issue, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [byLine, atOnce] = both(c.lines, c.inOut);
        EXPECT_EQ(atOnce.first, byLine.first);
        EXPECT_EQ(atOnce.second, byLine.second);
        // Without this check two ways that both refused, or both let through, what they should not
        // would still agree and pass.
        EXPECT_EQ(!byLine.second.isEmpty(), c.refused) << byLine.second.toStdString();
    }
}

} // namespace
