// The order stock moved in, as the audits record it, and the recalculation
// that replays it. Two goods whose documents are all audited on one day
// (the server's clock pinned to one second, so only the sequence number
// tells the moves apart), each a purchase, an issue into or near negative
// stock, and a second purchase, posted in that order:
//
//   M4  QR1 5 @ 8: cost 8; QT1 issues 9 at 8 (72.00), stock -4;
//       QR2 10 @ 12 into -4: the receipt's own price, 12.00
//   M5  QR3 25 @ 6: cost 6; QT2 issues 3 at 6 (18.00), stock 22;
//       QR4 10 @ 9: (22 x 6 + 10 x 9) / 32 = 6.9375
//   M6  no cost yet: QT3 issues 4 at nothing (0.00), stock -4; QR5 10 @ 8
//       into -4: 8.00; the issue keeps the nothing it went out at
//
// The recalculation replays them in that order and changes nothing. Counted
// receipts first within the day (documents audited before the moment was
// recorded), M4 would be (5 x 8 + 10 x 12) / 15 = 10.6667 with the issue at
// it (96.00), and M5 (25 x 6 + 10 x 9) / 35 = 6.8571 with the issue 20.57.

#include "common/ProcessValues.h"
#include "platform/db/Connection.h"
#include "platform/db/Server.h"
#include "platform/db/Value.h"
#include "support/AccountFixture.h"
#include "support/LedgerCheck.h"
#include "trade/purchase/StockInPostings.h"
#include "warehouse/movement/StockPostings.h"
#include "warehouse/stock/StockCheck.h"

#include <QDateTime>
#include <gtest/gtest.h>

using testing_support::AccountFixture;

namespace {

const QDateTime Day(QDate(2024, 3, 5), QTime(10, 0, 0));

struct StockMovedOrder : ::testing::Test {
    AccountFixture account;
    purchase::StockInPostings stockIns;
    movement::StockPostings otherIssues{
        {.moduleNo = QStringLiteral("frmCKOtherInOut"), .mainTable = QStringLiteral("CKOtherInOut"),
         .detailTable = QStringLiteral("CKOtherInOutDetail")}};

    void SetUp() override
    {
        common::AllowNegativeStock = true;
        db::Server::setClockOverride(Day);
        account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','原料仓')");
        account.exec("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,NeedPay,AdvanceAmount,StopFlag) "
                     "Values('SP1','SP1','华东钢材',0,0,0)");
        account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,IsSelfWork) Values('M4','M4','包装箱',0,0)");
        account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,IsSelfWork) Values('M5','M5','螺丝',0,0)");
        account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,IsSelfWork) Values('M6','M6','垫圈',0,0)");
    }
    void TearDown() override
    {
        db::Server::setClockOverride({});
        common::AllowNegativeStock = false;
    }
    db::Connection& c() { return account.connection(); }

    void audit(framework::DocumentPostings& postings, const QString& table, const QString& orderNo)
    {
        testing_support::inTransaction(c(), [&] { postings.saved(c(), orderNo); });
        testing_support::auditThroughPostings(c(), postings, table, orderNo, true);
        account.exec(QStringLiteral("Update %1 Set CheckDate='%2' Where OrderNo='%3'")
                         .arg(table, Day.date().toString(Qt::ISODate), orderNo));
    }
    void purchase(const QString& orderNo, const QString& goodsNo, double quantity, double price)
    {
        account.exec(QStringLiteral("Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,SupplierNo,InOutTypeNo,CollateType,CheckFlag) "
                                    "Values('%1','2024-03-05','S1','SP1',1,0,0)")
                         .arg(orderNo));
        account.exec(QStringLiteral("Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,"
                                    "CKPrice,CKAmount,BuyAmount,Amount) Values('%1',1,'%2','%2','%2',%3,%4,%4,%3*%4,%3*%4,%3*%4)")
                         .arg(orderNo, goodsNo)
                         .arg(quantity)
                         .arg(price));
        audit(stockIns, QStringLiteral("CKJHCheck"), orderNo);
    }
    // An other issue, its line at the goods' cost price as the window fills it.
    void issue(const QString& orderNo, const QString& goodsNo, double quantity)
    {
        account.exec(QStringLiteral("Insert Into CKOtherInOut(OrderNo,OrderDate,StoreNo,InOutFlag,CheckFlag) "
                                    "Values('%1','2024-03-05','S1',1,0)")
                         .arg(orderNo));
        account.exec(QStringLiteral("Insert Into CKOtherInOutDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,"
                                    "CKAmount) Select '%1',1,GoodsNo,GoodsCode,GoodsName,%2,CostPrice,Round(%2*CostPrice,2) "
                                    "From JBGoods Where GoodsNo='%3'")
                         .arg(orderNo)
                         .arg(quantity)
                         .arg(goodsNo));
        account.exec(QStringLiteral("Update CKOtherInOut Set CKAmount=(Select Sum(CKAmount) From CKOtherInOutDetail d "
                                    "Where d.OrderNo=CKOtherInOut.OrderNo) Where OrderNo='%1'")
                         .arg(orderNo));
        audit(otherIssues, QStringLiteral("CKOtherInOut"), orderNo);
    }

    double cost(const QString& goodsNo)
    {
        return account.scalar(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='%1'").arg(goodsNo)).toDouble();
    }
    double issued(const QString& orderNo)
    {
        return account.scalar(QStringLiteral("Select CKAmount From CKOtherInOutDetail Where OrderNo='%1'").arg(orderNo)).toDouble();
    }
    QString moved(const QString& table, const QString& orderNo)
    {
        return account.scalar(QStringLiteral("Select StockMoved From %1 Where OrderNo='%2'").arg(table, orderNo)).toString();
    }
    void recalculate()
    {
        testing_support::inTransaction(c(), [&] { account.exec("Exec P_MaterialCostAdj"); });
    }

    void month()
    {
        purchase("QR1", "M4", 5, 8);
        issue("QT1", "M4", 9);
        purchase("QR2", "M4", 10, 12);
        purchase("QR3", "M5", 25, 6);
        issue("QT2", "M5", 3);
        purchase("QR4", "M5", 10, 9);
        issue("QT3", "M6", 4);
        purchase("QR5", "M6", 10, 8);
    }
};

TEST_F(StockMovedOrder, TheRecalculationOverUnchangedDocumentsReproducesEveryPostedFigure)
{
    month();
    struct Posted {
        const char* goods;
        const char* issue;
        double cost, issueAmount;
    };
    const Posted posted[] = {{"M4", "QT1", 12.00, 72.00}, {"M5", "QT2", 6.9375, 18.00}, {"M6", "QT3", 8.00, 0.00}};
    for (const Posted& p : posted) {
        EXPECT_DOUBLE_EQ(cost(p.goods), p.cost) << p.goods << " as posted";
        EXPECT_DOUBLE_EQ(issued(p.issue), p.issueAmount) << p.issue << " as posted";
    }
    testing_support::expectStockAsDocuments(c(), "the audits");

    recalculate();
    for (const Posted& p : posted) {
        EXPECT_DOUBLE_EQ(cost(p.goods), p.cost) << p.goods << " recalculated";
        EXPECT_DOUBLE_EQ(issued(p.issue), p.issueAmount) << p.issue << " recalculated";
    }
    EXPECT_DOUBLE_EQ(account.scalar("Select CKAmount From CKOtherInOut Where OrderNo='QT1'").toDouble(), 72.00);
    testing_support::expectStockAsDocuments(c(), "the recalculation");

    // A line valued otherwise than the replay gives it is reported, and so
    // is its document's total, which no longer sums its lines.
    account.exec("Update CKOtherInOutDetail Set CKPrice=10.6667,CKAmount=96 Where OrderNo='QT1'");
    EXPECT_EQ(stock::describe(stock::stockDifferences(c())),
              QStringLiteral("CKOtherInOutDetail|QT1,1|CKPrice: 10.6667, documents 8.0000\n"
                             "CKOtherInOutDetail|QT1,1|CKAmount: 96.0000, documents 72.0000\n"
                             "CKOtherInOut|QT1|CKAmount: 72.0000, documents 96.0000"));
    // So is a cost price the replay does not give, and the lot row it left.
    account.exec("Update CKOtherInOutDetail Set CKPrice=8,CKAmount=72 Where OrderNo='QT1'");
    account.exec("Update JBGoods Set CostPrice=13 Where GoodsNo='M4'");
    EXPECT_EQ(stock::describe(stock::stockDifferences(c())),
              QStringLiteral("CKCurrStoreDetail|M4,S1,无,1999-01-01|CostPrice: 12.0000, documents 13.0000\n"
                             "JBGoods|M4|CostPrice: 13.0000, documents 12.0000"));
}

TEST_F(StockMovedOrder, DocumentsWithoutAMomentStandAtTheStartOfTheirAuditDayReceiptsFirst)
{
    month();
    for (const char* table : {"CKJHCheck", "CKOtherInOut"})
        account.exec(QStringLiteral("Update %1 Set StockMoved=Null").arg(QLatin1String(table)));
    recalculate();
    EXPECT_NEAR(cost("M4"), 10.6667, 1e-9);
    EXPECT_DOUBLE_EQ(issued("QT1"), 96.00);
    EXPECT_NEAR(cost("M5"), 6.8571, 1e-9);
    EXPECT_DOUBLE_EQ(issued("QT2"), 20.57);
}

TEST_F(StockMovedOrder, EachMoveRecordsTheServersTimeAndItsPlaceAndTheUnauditForgetsIt)
{
    purchase("QR1", "M4", 5, 8);
    issue("QT1", "M4", 2);
    EXPECT_EQ(moved("CKJHCheck", "QR1"), QStringLiteral("2024-03-05 10:00:00 000001"));
    EXPECT_EQ(moved("CKOtherInOut", "QT1"), QStringLiteral("2024-03-05 10:00:00 000002"));

    // Un-audited, the issue's stock has not moved; audited again with the
    // clock set back an hour, its move still comes after every one that
    // stands (not at 09:00).
    testing_support::auditThroughPostings(c(), otherIssues, QStringLiteral("CKOtherInOut"), QStringLiteral("QT1"), false);
    EXPECT_TRUE(account.scalar("Select StockMoved From CKOtherInOut Where OrderNo='QT1'").isNull());
    db::Server::setClockOverride(Day.addSecs(-3600));
    testing_support::auditThroughPostings(c(), otherIssues, QStringLiteral("CKOtherInOut"), QStringLiteral("QT1"), true);
    EXPECT_EQ(moved("CKOtherInOut", "QT1"), QStringLiteral("2024-03-05 10:00:00 000002"));
    db::Server::setClockOverride(Day.addSecs(61));
    purchase("QR2", "M4", 1, 8);
    EXPECT_EQ(moved("CKJHCheck", "QR2"), QStringLiteral("2024-03-05 10:01:01 000001"));
}

} // namespace
