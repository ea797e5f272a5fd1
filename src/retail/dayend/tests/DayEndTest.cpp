// The day-end on a till of two days and two stores: the documents it makes,
// their stock, cash and write-offs as a clerk reckons them; a shortage
// rolling the whole run back; the till data check; one run at a time.

#include "common/ProcessValues.h"
#include "support/LedgerCheck.h"
#include "platform/db/Connection.h"
#include "retail/dayend/DayEnd.h"
#include "support/AccountFixture.h"

#include <gtest/gtest.h>

namespace {

using testing_support::AccountFixture;

struct Till : ::testing::Test {
    AccountFixture account;

    void SetUp() override
    {
        account.exec({
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('G1','G1','螺丝',10)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('G2','G2','螺母',5)",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('W1','W1','一号店仓')",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('W2','W2','二号店仓')",
            "Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName) Values('E1','E1','导购甲')",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G1','W1',10)",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G2','W1',10)",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G1','W2',10)",
            "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G1','W1','无','1999-01-01',10)",
            "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G2','W1','无','1999-01-01',10)",
            "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G1','W2','无','1999-01-01',10)",
        });
        common::AllowNegativeStock = false;
    }
    void TearDown() override { common::AllowNegativeStock = false; }

    // A till sale: number, day and time, store, assistant ("" none), write-off.
    void sale(const QString& no, const QString& when, const QString& store, const QString& employee, double adjust)
    {
        account.exec(QStringLiteral("Insert Into QTSaleORder(OrderNo,OrderDate,StoreNo,EmployeeNo,AdjustAmount,TotalFlag) "
                                    "Values('%1','%2','%3',%4,%5,Null)")
                         .arg(no, when, store, employee.isEmpty() ? QStringLiteral("Null") : "'" + employee + "'")
                         .arg(adjust));
    }
    // A till line: quantity ("Null" for none), price, discount ("Null"), cost price.
    void line(const QString& no, int serial, const QString& goods, const QString& qty, double price,
              const QString& discount, double ckPrice)
    {
        const double q = qty == QLatin1String("Null") ? 0 : qty.toDouble();
        account.exec(QStringLiteral("Insert Into QTSaleORderDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Discount,Amount,CKPrice,CKAmount) "
                                    "Values('%1',%2,'%3',%4,%5,%6,%7,%8,%9)")
                         .arg(no).arg(serial).arg(goods, qty).arg(price).arg(discount).arg(q * price).arg(ckPrice).arg(q * ckPrice));
    }
    double number(const QString& sql) { return account.scalar(sql).toDouble(); }
    // The text of the refusal a run ends in ("" when it goes through).
    QString refusal()
    {
        try {
            dayend::RunDayEnd(account.connection());
        } catch (const dayend::DayEndError& refused) {
            return refused.text();
        }
        return {};
    }
    double stock(const QString& goods, const QString& store)
    {
        return number(QStringLiteral("Select Quantity From CKCurrStore Where GoodsNo='%1' And StoreNo='%2'").arg(goods, store));
    }
    double lotStock(const QString& goods, const QString& store)
    {
        return number(QStringLiteral("Select Sum(Quantity) From CKCurrStoreDetail Where GoodsNo='%1' And StoreNo='%2'").arg(goods, store));
    }
    double retailAccount() { return number("Select Amount From JBAccountDetail Where AccSubjectNo='003'"); }
    // "date|store|assistant|amount|write-off" of each document of the table, in number order.
    QStringList documents(const QString& table)
    {
        return account.column(QStringLiteral("Select convert(varchar(10),OrderDate,20)+'|'+StoreNo+'|'+IsNull(EmployeeNo,'-')+'|'"
                                             "+Convert(varchar(20),Amount)+'|'+Convert(varchar(20),tmpAdjAmount) From %1 Order By OrderNo")
                                  .arg(table));
    }
};

// Two days, two stores, an assistant and none, sales and returns, a sale
// without lines, a null quantity, discounts 0, null and 80.
void fillTill(Till& t)
{
    t.sale("T1", "2024-03-04 09:10:00", "W1", "E1", 0.30);
    t.line("T1", 1, "G1", "2", 8, "80", 10);
    t.line("T1", 2, "G1", "-1", 8, "80", 10);
    t.sale("T2", "2024-03-04 15:00:00", "W1", "E1", 0.20);
    t.line("T2", 1, "G1", "1", 8, "80", 10);
    t.line("T2", 2, "G2", "Null", 5, "0", 5);
    t.sale("T3", "2024-03-04 16:00:00", "W1", "", 0.10);
    t.line("T3", 1, "G2", "3", 5, "Null", 5);
    t.sale("T4", "2024-03-05 10:00:00", "W2", "E1", 0.40);
    t.line("T4", 1, "G1", "-2", 9, "100", 10);
    t.sale("T5", "2024-03-05 11:00:00", "W2", "", 0);
    t.sale("T6", "2024-03-05 12:00:00", "W1", "E1", 0);
    t.line("T6", 1, "G2", "1", 5, "0", 5);
}

TEST_F(Till, DayEndClosesTheTillIntoAuditedDocumentsWithStockAndCash)
{
    fillTill(*this);
    std::vector<int> steps;
    const dayend::DayEndOutcome outcome = dayend::RunDayEnd(account.connection(), [&](int p) { steps.push_back(p); });
    EXPECT_EQ(outcome.salesOrders, 3);
    EXPECT_EQ(outcome.salesReturns, 2);
    EXPECT_EQ(steps.back(), 100);

    // One order per day, store and assistant, the sales without one a group
    // of their own; the write-off of the group's marked sales on its order.
    EXPECT_EQ(documents("XSOrder"), (QStringList{"2024-03-04|W1|-|15.00|0.10", "2024-03-04|W1|E1|24.00|0.50", "2024-03-05|W1|E1|5.00|0.00"}));
    // The return of a group with an order carries no write-off; one of returns only carries it.
    EXPECT_EQ(documents("XSReOrder"), (QStringList{"2024-03-04|W1|E1|8.00|0.00", "2024-03-05|W2|E1|18.00|0.40"}));
    EXPECT_EQ(number("Select Count(*) From XSOrder Where CheckFlag=1 And FinishFlag=1 And SettleTypeFlag=3 And ClientNo='0' "
                     "And RePayType='003' And Operator='零售收银员' And Memo='零售日结单'"),
              3);

    // Lines: the same goods at the same price summed, a null quantity a line of 0,
    // the list price before an 80 % discount, the cost.
    EXPECT_EQ(account.column("Select a.GoodsNo+'|'+Convert(varchar(20),a.Quantity)+'|'+Convert(varchar(20),a.OrigPrice)+'|'"
                             "+Convert(varchar(20),a.Amount)+'|'+Convert(varchar(20),a.CKAmount)+'|'+Convert(varchar(20),a.OutStoreQty) "
                             "From XSOrderDetail a Join XSOrder b On a.OrderNo=b.OrderNo Where b.EmployeeNo='E1' "
                             "And convert(varchar(10),b.OrderDate,20)='2024-03-04' Order By a.SerialNo"),
              (QStringList{"G1|3.0000|10.0000|24.00|30.00|3.0000", "G2|0.0000|5.0000|0.00|0.00|0.0000"}));
    EXPECT_EQ(number("Select CKAmount From XSOrder Where EmployeeNo='E1' And convert(varchar(10),OrderDate,20)='2024-03-04'"), 30);

    // A stock-out and a receipt for each document, with their memos.
    EXPECT_EQ(number("Select Count(*) From CKXSCheck Where InOutTypeNo=1 And CheckFlag=1"), 3);
    EXPECT_EQ(number("Select Count(*) From CKXSCheck Where InOutTypeNo=2 And CheckFlag=1"), 2);
    const QString firstOrder = account.scalar("Select Min(OrderNo) From XSOrder").toString();
    EXPECT_EQ(account.scalar("Select Memo From CKXSCheck Where BillOrderNo='" + firstOrder + "'").toString(),
              "由(零售)销售订单《" + firstOrder + "》的<货款结清>方式生成");
    const QString firstReturn = account.scalar("Select Min(OrderNo) From XSReOrder").toString();
    EXPECT_EQ(account.scalar("Select Memo From CKXSCheck Where BillOrderNo='" + firstReturn + "'").toString(),
              "由(零售)销售退回单《" + firstReturn + "》的<货款结清>方式生成");
    EXPECT_EQ(number("Select Sum(Amount) From XSReceive"), 24 + 15 + 5 - 8 - 18);
    EXPECT_EQ(number("Select Count(*) From XSReceiveDetail"), 5);

    // Stock per store and lot; no moving cost price.
    EXPECT_EQ(stock("G1", "W1"), 10 - 3 + 1);
    EXPECT_EQ(stock("G2", "W1"), 10 - 3 - 1);
    EXPECT_EQ(stock("G1", "W2"), 10 + 2);
    EXPECT_EQ(lotStock("G1", "W1"), 8);
    EXPECT_EQ(lotStock("G1", "W2"), 12);
    EXPECT_EQ(number("Select CostPrice From JBGoods Where GoodsNo='G1'"), 10);

    // The cash: orders less their write-offs, returns less theirs.
    EXPECT_NEAR(retailAccount(), (24 - 0.5) + (15 - 0.1) + 5 - 8 - (18 - 0.4), 1e-9);
    EXPECT_EQ(account.column("Select OrderNo+':'+Convert(varchar(5),TotalFlag) From QTSaleORder Order By OrderNo"),
              (QStringList{"T1:1", "T2:1", "T3:1", "T4:1", "T5:1", "T6:1"}));

    // Nothing left: the next run says so and makes nothing.
    EXPECT_TRUE(dayend::RunDayEnd(account.connection()).nothingToClose);
    EXPECT_EQ(number("Select Count(*) From XSOrder"), 3);
    testing_support::expectReservationsAsRuled(account.connection());
}

// The stock-outs a run writes are what the stock check recomputes: the
// store and lot rows moved as their lines say, the sales worth the goods'
// cost when the day ended (螺丝 11.00 by then, 10.00 at the till: 3 x 11.00
// = 33.00), the returns what the till typed (1 and 2 x 10.00).
TEST_F(Till, TheStockCheckFindsTheRunAsItsStockOutsSay)
{
    account.exec("Update JBGoods Set CostPrice=11 Where GoodsNo='G1'");
    const testing_support::StockCheckStart start = testing_support::stockCheckStart(account.connection());
    fillTill(*this);
    dayend::RunDayEnd(account.connection());
    testing_support::expectStockAsBefore(account.connection(), start, "the day-end");
    EXPECT_EQ(account.column("Select Convert(varchar(5),a.InOutTypeNo)+'|'+Convert(varchar(20),d.CKPrice)+'|'"
                             "+Convert(varchar(20),d.CKAmount) From CKXSCheckDetail d Join CKXSCheck a On a.OrderNo=d.OrderNo "
                             "Where d.GoodsNo='G1' Order By a.OrderNo,d.SerialNo"),
              (QStringList{"1|11.0000|33.00", "2|10.0000|10.00", "2|10.0000|20.00"}));
    EXPECT_EQ(number("Select CKAmount From CKXSCheck Where InOutTypeNo=1 And EmployeeNo='E1' And OrderDate='2024-03-04'"), 33);
}

// A line's list price is its price before its discount, to three places (a
// discount of 0 or none: the price), the same in every document whose lines
// share the price and discount: 10 at 30 % lists at 33.333.
TEST_F(Till, TheListPriceIsThePriceBeforeTheDiscountToThreePlaces)
{
    sale("T1", "2024-03-04 09:00:00", "W1", "E1", 0);
    line("T1", 1, "G1", "1", 10, "30", 10);
    line("T1", 2, "G2", "1", 7, "0", 5);
    line("T1", 3, "G1", "1", 10, "Null", 10);
    sale("T2", "2024-03-04 10:00:00", "W1", "", 0);
    line("T2", 1, "G1", "-1", 10, "30", 10);
    dayend::RunDayEnd(account.connection());
    EXPECT_EQ(account.column("Select GoodsNo+'|'+Convert(varchar(20),Price)+'|'+IsNull(Convert(varchar(20),DisCount),'-')+'|'"
                             "+Convert(varchar(20),OrigPrice) From XSOrderDetail Order By SerialNo"),
              (QStringList{"G1|10.0000|-|10.0000", "G1|10.0000|30.00|33.3330", "G2|7.0000|0.00|7.0000"}));
    EXPECT_EQ(account.column("Select GoodsNo+'|'+Convert(varchar(20),OrigPrice) From XSReOrderDetail"), QStringList{"G1|33.3330"});
}

// A goods kept in lots goes out on a line per lot it was drawn from, each
// with its share of the line's money to the cent, and comes back into the
// lot it went into; the stock check then finds every lot row as the lines
// say. G3 (cost 2.00) holds 1 in each of LA, LB, LC and none in LD in W1,
// nothing in W2; negative stock is allowed:
//   3 at 3.3333 for 10.00: LA 3.33, LB 3.34 (6.67 reached), LC 3.33
//   2 at 5.00: the lots are empty, so from the row of no lot, made
//   in W2 a null quantity: a sales line of no lot; 1 taken back: into W2's
//   row of no lot, made
TEST_F(Till, AGoodsKeptInLotsGoesOutOnALinePerLotWithItsShareOfTheMoney)
{
    common::AllowNegativeStock = true;
    account.exec({
        "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,IsLotLotNo) Values('G3','G3','垫圈',2,1)",
        "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G3','W1',3)",
        "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,ValiDay,Quantity) Values('G3','W1','LC','2023-03-01',90,1)",
        "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G3','W1','LA','2023-01-01',1)",
        "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G3','W1','LD','2023-04-01',0)",
        "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G3','W1','LB','2023-02-01',1)",
    });
    const testing_support::StockCheckStart start = testing_support::stockCheckStart(account.connection());
    sale("T1", "2024-03-04 09:00:00", "W1", "E1", 0);
    account.exec("Insert Into QTSaleORderDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Discount,Amount,CKPrice,CKAmount) "
                 "Values('T1',1,'G3',3,3.3333,100,10,2,6)");
    line("T1", 2, "G3", "2", 5, "Null", 2);
    sale("T2", "2024-03-04 10:00:00", "W2", "", 0);
    line("T2", 1, "G3", "-1", 5, "Null", 2);
    line("T2", 2, "G3", "Null", 6, "Null", 2);
    dayend::RunDayEnd(account.connection());
    testing_support::expectStockAsBefore(account.connection(), start, "the day-end");

    EXPECT_EQ(account.column("Select a.StoreNo+'|'+Convert(varchar(5),d.OrderSerialNo)+'|'+IsNull(d.LotNo,'-')+'|'"
                             "+IsNull(convert(varchar(10),d.InDate,20),'-')+'|'+Convert(varchar(5),IsNull(d.ValiDay,0))+'|'"
                             "+Convert(varchar(20),d.Quantity)+'|'+Convert(varchar(20),d.Amount)+'|'+Convert(varchar(20),d.CKAmount) "
                             "From CKXSCheckDetail d Join CKXSCheck a On a.OrderNo=d.OrderNo Order By a.OrderNo,d.SerialNo"),
              (QStringList{"W1|1|LA|2023-01-01|0|1.0000|3.33|2.00", "W1|1|LB|2023-02-01|0|1.0000|3.34|2.00",
                           "W1|1|LC|2023-03-01|90|1.0000|3.33|2.00", "W1|2|无|1999-01-01|0|2.0000|10.00|4.00",
                           "W2|1|-|-|0|0.0000|0.00|0.00", "W2|1|无|1999-01-01|0|1.0000|5.00|2.00"}));
    EXPECT_EQ(account.column("Select Convert(varchar(20),Amount)+'|'+Convert(varchar(20),CKAmount) From CKXSCheck Order By OrderNo"),
              (QStringList{"20.00|10.00", "0.00|0.00", "5.00|2.00"}));
    EXPECT_EQ(account.column("Select StoreNo+'|'+LotNo+'|'+Convert(varchar(20),Quantity) From CKCurrStoreDetail "
                             "Where GoodsNo='G3' Order By StoreNo,InDate"),
              (QStringList{"W1|无|-2.0000", "W1|LA|0.0000", "W1|LB|0.0000", "W1|LC|0.0000", "W1|LD|0.0000", "W2|无|1.0000"}));
}

// A till that names a store, an assistant or a goods in another case or
// with trailing blanks names the same one, as the server compares them: one
// order of the day, the goods' lines of one price summed into one, the
// write-offs of both sales on it.
TEST_F(Till, NamesInAnotherCaseOrWithTrailingBlanksMakeOneGroup)
{
    sale("T1", "2024-03-04 09:00:00", "W1", "E1", 0.30);
    line("T1", 1, "G1", "2", 8, "100", 10);
    sale("T2", "2024-03-04 10:00:00", "w1 ", "e1", 0.20);
    line("T2", 1, "g1 ", "1", 8, "100", 10);
    line("T2", 2, "G1", "1", 7, "100", 10);
    const dayend::DayEndOutcome outcome = dayend::RunDayEnd(account.connection());
    EXPECT_EQ(outcome.salesOrders, 1);
    EXPECT_EQ(account.column("Select Convert(varchar(20),Amount)+'|'+Convert(varchar(20),tmpAdjAmount) From XSOrder"),
              QStringList{"31.00|0.50"});
    // the goods at 7, then at 8
    EXPECT_EQ(account.column("Select Upper(RTrim(GoodsNo))+'|'+Convert(varchar(20),Quantity)+'|'+Convert(varchar(20),Amount) "
                             "From XSOrderDetail Order By SerialNo"),
              (QStringList{"G1|1.0000|7.00", "G1|3.0000|24.00"}));
    EXPECT_EQ(stock("G1", "W1"), 10 - 4);
    EXPECT_EQ(lotStock("G1", "W1"), 10 - 4);
    EXPECT_NEAR(retailAccount(), 31 - 0.5, 1e-9);
}

// Every line carries its goods' code and name, the goods found as the server
// compares keys, however many goods the till sold (here more than are read
// in one statement).
TEST_F(Till, EveryLineCarriesItsGoodsNames)
{
    common::AllowNegativeStock = true;   // the new goods have no stock
    sale("T1", "2024-03-04 09:00:00", "W1", "E1", 0);
    line("T1", 1, "g1 ", "1", 8, "100", 10);
    constexpr int Goods = 1100;
    QStringList goods, lines;
    for (int n = 1; n <= Goods; ++n) {
        goods << QStringLiteral("Select 'N%1','C%1','货%1',1").arg(n);
        lines << QStringLiteral("Select 'T1',%1,'N%2',1,2,100,2,1,1").arg(n + 1).arg(n);
    }
    for (qsizetype first = 0; first < Goods; first += 100) {
        account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) " + goods.mid(first, 100).join(" Union All "));
        account.exec("Insert Into QTSaleORderDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Discount,Amount,CKPrice,CKAmount) "
                     + lines.mid(first, 100).join(" Union All "));
    }
    dayend::RunDayEnd(account.connection());
    const QStringList named = account.column("Select GoodsCode+'|'+GoodsName From XSOrderDetail Where GoodsNo<>'g1' Order By SerialNo");
    ASSERT_EQ(named.size(), Goods);
    QStringList wanted;
    for (int n = 1; n <= Goods; ++n)
        wanted << QStringLiteral("C%1|货%1").arg(n);
    wanted.sort();
    QStringList sorted = named;
    sorted.sort();
    EXPECT_EQ(sorted, wanted);
    EXPECT_EQ(account.column("Select GoodsCode+'|'+GoodsName From XSOrderDetail Where GoodsNo='G1'"), QStringList{"G1|螺丝"});
    EXPECT_EQ(account.column("Select GoodsCode+'|'+GoodsName From CKXSCheckDetail Where GoodsNo='G1'"), QStringList{"G1|螺丝"});
}

// Day D, store W1, assistant E1: T1 sells 2 x 50.00 and takes back 1 x 20.00
// (write-off 0.30), T2 sells 1 x 50.00 (0.20); T3 (1 x 30.00, 0.10) reaches
// the till after the run took its sales.
TEST_F(Till, WriteOffCountsOnceOnTheOrderOfTheSalesTheRunTook)
{
    sale("T1", "2024-03-04 09:00:00", "W1", "E1", 0.30);
    line("T1", 1, "G1", "2", 50, "Null", 10);
    line("T1", 2, "G1", "-1", 20, "Null", 10);
    sale("T2", "2024-03-04 10:00:00", "W1", "E1", 0.20);
    line("T2", 1, "G1", "1", 50, "Null", 10);
    bool arrived = false;
    dayend::RunDayEnd(account.connection(), [&](int percent) {
        if (percent == 10 && !arrived) {
            arrived = true;
            sale("T3", "2024-03-04 11:00:00", "W1", "E1", 0.10);
            line("T3", 1, "G1", "1", 30, "Null", 10);
        }
    });
    EXPECT_EQ(documents("XSOrder"), QStringList{"2024-03-04|W1|E1|150.00|0.50"});
    EXPECT_EQ(documents("XSReOrder"), QStringList{"2024-03-04|W1|E1|20.00|0.00"});
    EXPECT_EQ(account.column("Select Convert(varchar(20),a.PayAmount)+'|'+Convert(varchar(20),a.AdjustAmount)+'|'"
                             "+Convert(varchar(20),d.NowCollated) From CKXSCheck a Join XSReceiveDetail d On d.PayOrderNo=a.OrderNo "
                             "Order By a.InOutTypeNo"),
              (QStringList{"149.50|0.50|149.50", "20.00|0.00|-20.00"}));
    EXPECT_NEAR(retailAccount(), 129.50, 1e-9);
    EXPECT_EQ(number("Select IsNull(TotalFlag,0) From QTSaleORder Where OrderNo='T3'"), 0);

    // The second run takes only T3 into a further order of the same day.
    dayend::RunDayEnd(account.connection());
    EXPECT_EQ(documents("XSOrder"), (QStringList{"2024-03-04|W1|E1|150.00|0.50", "2024-03-04|W1|E1|30.00|0.10"}));
    EXPECT_NEAR(retailAccount(), 159.40, 1e-9);
    EXPECT_EQ(stock("G1", "W1"), 10 - 2 + 1 - 1 - 1);
}

TEST_F(Till, ShortageRollsTheWholeRunBackUnlessNegativeStockIsAllowed)
{
    fillTill(*this);
    sale("T7", "2024-03-05 13:00:00", "W2", "E1", 0);
    line("T7", 1, "G2", "1", 5, "0", 5);
    const double ordersBefore = number("Select Count(*) From XSOrder");
    EXPECT_EQ(refusal(), QStringLiteral("商品\"螺母\" 的出库数量可能使库存变为负数！，该商品当前库存为0\r\n\r\n"
                                        "如果允许负库存，请在帐套参数中设置。"));
    EXPECT_EQ(number("Select Count(*) From XSOrder"), ordersBefore);
    EXPECT_EQ(number("Select Count(*) From CKXSCheck"), 0);
    EXPECT_EQ(number("Select Count(*) From XSReceive"), 0);
    EXPECT_EQ(number("Select IsNull(Sum(Amount),0) From JBAccountDetail Where AccSubjectNo='003'"), 0);
    EXPECT_EQ(stock("G1", "W1"), 10);
    EXPECT_EQ(number("Select Count(*) From QTSaleORder Where IsNull(TotalFlag,0)=0"), 7);

    common::AllowNegativeStock = true;
    dayend::RunDayEnd(account.connection());
    EXPECT_EQ(stock("G2", "W2"), -1);
    EXPECT_EQ(number("Select Count(*) From QTSaleORder Where IsNull(TotalFlag,0)=0"), 0);
}

// The stock follows the documents' order: every sales order is taken out
// before any return comes back, so a return of day 1 does not cover a sale
// of day 2 of the same goods and store.
TEST_F(Till, SalesOfEveryDayGoOutBeforeTheReturnsComeBack)
{
    sale("T1", "2024-03-04 09:00:00", "W1", "E1", 0);
    line("T1", 1, "G1", "6", 8, "Null", 10);
    line("T1", 2, "G1", "-3", 8, "Null", 10);
    sale("T2", "2024-03-05 09:00:00", "W1", "", 0);
    line("T2", 1, "G1", "5", 8, "Null", 10);
    EXPECT_EQ(refusal(), QStringLiteral("商品\"螺丝\" 的出库数量可能使库存变为负数！，该商品当前库存为4\r\n\r\n"
                                        "如果允许负库存，请在帐套参数中设置。"));
    EXPECT_EQ(stock("G1", "W1"), 10);
    EXPECT_EQ(lotStock("G1", "W1"), 10);
    EXPECT_EQ(number("Select Count(*) From XSOrder"), 0);
}

// Stock and lot rows: fractions of a store and a lot summed over several
// documents and lines, a row made where a goods had none (its lot at the
// goods' cost price), the lots of the goods moved holding its cost price.
TEST_F(Till, StockAndLotRowsOfEveryStoreMoveByTheRunsLines)
{
    account.exec("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity,CostPrice) Values('G1','W1','L7','2023-05-01',4,3)");
    sale("T1", "2024-03-04 09:00:00", "W1", "E1", 0);
    line("T1", 1, "G1", "0.1", 8, "Null", 10);
    line("T1", 2, "G1", "0.2", 9, "Null", 10);
    line("T1", 3, "G2", "-0.7", 5, "Null", 5);
    sale("T2", "2024-03-04 10:00:00", "W1", "", 0);
    line("T2", 1, "G1", "0.3", 8, "Null", 10);
    line("T2", 2, "G2", "1.3", 5, "Null", 5);
    sale("T3", "2024-03-04 11:00:00", "W2", "E1", 0);
    line("T3", 1, "G2", "-2.5", 5, "Null", 5);
    line("T3", 2, "G1", "0", 8, "Null", 10);
    dayend::RunDayEnd(account.connection());

    EXPECT_EQ(account.column("Select StoreNo+'|'+GoodsNo+'|'+Convert(varchar(20),Quantity) From CKCurrStore Order By StoreNo,GoodsNo"),
              (QStringList{"W1|G1|9.4000", "W1|G2|9.4000", "W2|G1|10.0000", "W2|G2|2.5000"}));
    EXPECT_EQ(account.column("Select StoreNo+'|'+GoodsNo+'|'+LotNo+'|'+convert(varchar(10),InDate,20)+'|'+Convert(varchar(20),Quantity)"
                             "+'|'+IsNull(Convert(varchar(20),CostPrice),'-')+'|'+Convert(varchar(5),IsNull(ValiDay,0)) From CKCurrStoreDetail "
                             "Order By StoreNo,GoodsNo,LotNo"),
              (QStringList{"W1|G1|L7|2023-05-01|4.0000|10.0000|0", "W1|G1|无|1999-01-01|9.4000|10.0000|0",
                           "W1|G2|无|1999-01-01|9.4000|5.0000|0", "W2|G1|无|1999-01-01|10.0000|10.0000|0",
                           "W2|G2|无|1999-01-01|2.5000|5.0000|0"}));
    EXPECT_EQ(stock("G1", "W1"), 9.4);
    EXPECT_EQ(lotStock("G2", "W1"), 9.4);
    EXPECT_EQ(number("Select CostPrice From JBGoods Where GoodsNo='G1'"), 10);
}

TEST_F(Till, CheckFindsDeletedRecordsAndShortages)
{
    EXPECT_TRUE(dayend::CheckTillData(account.connection()).nothingToCheck);
    account.exec("Insert Into QTSaleORder(OrderNo,OrderDate,StoreNo,ShopNo,EmployeeNo) Values('T1','2024-03-04','GONE','GONE','GONE')");
    account.exec("Insert Into QTSaleORderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('T1',1,'GONE',1)");
    account.exec("Insert Into QTSaleORder(OrderNo,OrderDate,StoreNo) Values('T2','2024-03-04','W1')");
    account.exec("Insert Into QTSaleORderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('T2',1,'G1',11)");
    QStringList texts;
    for (const dayend::CheckFinding& finding : dayend::CheckTillData(account.connection()).findings)
        texts << finding.message;
    EXPECT_EQ(texts, (QStringList{"系统在检查仓库资料时发生错误！某些仓库可能后台已删除！",
                                  "系统在检查零售店资料时发生错误！某些零售店可能后台已删除！",
                                  "系统在检查导购员资料时发生错误！某些导购员可能后台已删除！",
                                  "系统在检查商品资料时发生错误！某些商品可能后台已删除！",
                                  "系统在检查库存时发生错误！某些商品可能产生负库存！"}));
    common::AllowNegativeStock = true;
    EXPECT_EQ(dayend::CheckTillData(account.connection()).findings.size(), 4u) << "no stock check when negative stock is allowed";
    // Closed sales are no longer the till's data.
    account.exec("Update QTSaleORder Set TotalFlag=1");
    EXPECT_TRUE(dayend::CheckTillData(account.connection()).nothingToCheck);
}

TEST_F(Till, SecondDayEndWhileOneRunsIsRefused)
{
    fillTill(*this);
    db::Connection other;
    other.setConnectionString(account.connection().connectionString());
    other.open();
    account.exec(QStringLiteral("Insert Into QTDayEndRun(SessionId,StartTime) Values(%1,GetDate())").arg(other.sessionId()));
    try {
        dayend::RunDayEnd(account.connection());
        FAIL() << "a second run went through";
    } catch (const dayend::DayEndError& refused) {
        EXPECT_EQ(refused.text(), QStringLiteral("其他操作员正在进行零售日结！"));
    }
    EXPECT_EQ(number("Select Count(*) From XSOrder"), 0);
    // A run whose program ended leaves no claim that stops the next.
    other.close();
    account.exec("Update QTDayEndRun Set SessionId=987654");
    EXPECT_EQ(dayend::RunDayEnd(account.connection()).salesOrders, 3);
    EXPECT_EQ(number("Select Count(*) From QTDayEndRun"), 0);
}

} // namespace
