// Material the processor returns after the receipt it went into: the
// product keeps no value of it. The frame 车架 is made outside and bought in
// as a raw material is (not made in-house), so the cost recalculation
// replays it too.
//
// Order WW1: 5 车架 at 6 a piece. Issued for it WF1: 5 钢管 at 2.60 (13.00)
// and 10 螺栓 at 6 (60.00), 73.00 in all.
//   WR1 (12 March) receives the 5: 30.00 processing + 73.00 = 103.00, 20.60
//       a piece; the frames stood at nothing: 20.60
//   WF2 (13 March) issues 3 frames typed by hand: 2 left, 41.20
//   WT1 (14 March, in its window) returns 2 螺栓 (12.00): WR1 91.00, 18.20 a
//       piece; the stock (41.20 - 12.00) / 2 = 14.60
// The recalculation replays the same and changes nothing; the return's
// un-audit puts both back: WR1 103.00 at 20.60, the stock (29.20 + 12.00) /
// 2 = 20.60. Read as stored, the receipt at 18.20 and nothing at the
// return, the replay would leave the frames at 18.20.
#include "WWFixture.h"

#include "production/outsourcing/WWStockPostings.h"

#include "framework/documents/DocumentFlags.h"
#include "framework/documents/RootOrderBill.h"
#include "platform/db/Connection.h"
#include "support/LedgerCheck.h"

#include <gtest/gtest.h>

using namespace wwtest;
using outsourcing::WWStockKind;
using outsourcing::WWStockPostings;

namespace {

struct WWReturnAfterReceipt : WWFixture {
    void SetUp() override
    {
        WWFixture::SetUp();
        account.exec("Update JBGoods Set IsSelfWork=0,CostPrice=0 Where GoodsNo='" + bomfixture::Frame + "'");
        account.exec("Update JBGoods Set CostPrice=2.6 Where GoodsNo='" + bomfixture::Tube + "'");
        account.exec("Update JBGoods Set CostPrice=6 Where GoodsNo='" + bomfixture::Bolt + "'");
        for (const QString& goods : {bomfixture::Tube, bomfixture::Bolt}) {
            account.exec(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('%1','S2',500)").arg(goods));
            account.exec(QStringLiteral("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity,CostPrice) "
                                        "Values('%1','S2','无','1999-01-01',500,(Select CostPrice From JBGoods Where GoodsNo='%1'))")
                             .arg(goods));
        }
        storeOrder(QStringLiteral("WW1"), {{bomfixture::Frame, 5}});
        account.exec("Update WWOrderDetail Set Price=6 Where OrderNo='WW1'");
        auditOrder(QStringLiteral("WW1"));
    }

    int materialRow(const QString& goodsNo)
    {
        return int(number(QStringLiteral("Select SerialNo From WWOrderMaterial Where OrderNo='WW1' And GoodsNo='%1'").arg(goodsNo)));
    }

    // A stored document of the kind, its lines valued at their price as the
    // window fills CKAmount, saved; audited through its postings on the day.
    void store(WWStockKind kind, const QString& orderNo, const QString& storeNo, const std::vector<DocLine>& lines)
    {
        const QString table = outsourcing::mainTableOf(kind);
        storeDocument(table, orderNo, storeNo, lines);
        if (kind == WWStockKind::Receipt)
            account.exec(QStringLiteral("Update WWInStoreOrderDetail Set BuyAmount=Amount Where OrderNo='%1'").arg(orderNo));
        else
            account.exec(QStringLiteral("Update %1Detail Set CKAmount=Quantity*CKPrice Where OrderNo='%2'").arg(table, orderNo));
        WWStockPostings p(kind);
        testing_support::inTransaction(c(), [&] { p.saved(c(), orderNo); });
    }
    void audit(WWStockKind kind, const QString& orderNo, int day)
    {
        WWStockPostings p(kind);
        testing_support::inTransaction(c(), [&] {
            p.audit(c(), orderNo);
            framework::MarkAudited(c(), outsourcing::mainTableOf(kind), orderNo, QStringLiteral("tester"),
                                   QDateTime(QDate(2024, 3, day), QTime()));
        });
    }

    // The frames' stock and cost price, their lot row's price, the receipt's
    // line and total, the bolts' stock.
    QString figures()
    {
        const auto n = [&](const QString& sql) { return QString::number(number(sql), 'f', 4); };
        const QString frame = "'" + bomfixture::Frame + "'";
        return QStringList{
            n("Select IsNull(Sum(Quantity),0) From CKCurrStore Where GoodsNo=" + frame),
            n("Select CostPrice From JBGoods Where GoodsNo=" + frame),
            n("Select Max(CostPrice) From CKCurrStoreDetail Where GoodsNo=" + frame),
            n("Select CKPrice From WWInStoreOrderDetail Where OrderNo='WR1'"),
            n("Select CKAmount From WWInStoreOrderDetail Where OrderNo='WR1'"),
            n("Select CKAmount From WWInStoreOrder Where OrderNo='WR1'"),
            n("Select IsNull(Sum(Quantity),0) From CKCurrStore Where GoodsNo='" + bomfixture::Bolt + "'"),
        }.join(QLatin1Char(' '));
    }

    void recalculate()
    {
        testing_support::inTransaction(c(), [&] { c().execute(QStringLiteral("Exec P_MaterialCostAdj")); });
    }
};

} // namespace

TEST_F(WWReturnAfterReceipt, TheReturnTakesItsValueOutOfTheReceiptAndTheProductsStock)
{
    store(WWStockKind::Issue, QStringLiteral("WF1"), QStringLiteral("S2"),
          {{bomfixture::Tube, 5, 2.6, QStringLiteral("WW1"), materialRow(bomfixture::Tube)},
           {bomfixture::Bolt, 10, 6, QStringLiteral("WW1"), materialRow(bomfixture::Bolt)}});
    audit(WWStockKind::Issue, QStringLiteral("WF1"), 10);
    store(WWStockKind::Receipt, QStringLiteral("WR1"), QStringLiteral("S1"), {{bomfixture::Frame, 5, 6, QStringLiteral("WW1"), 1}});
    audit(WWStockKind::Receipt, QStringLiteral("WR1"), 12);
    EXPECT_EQ(figures(), QStringLiteral("5.0000 20.6000 20.6000 20.6000 103.0000 103.0000 490.0000"));
    store(WWStockKind::Issue, QStringLiteral("WF2"), QStringLiteral("S1"), {{bomfixture::Frame, 3, 20.6}});
    audit(WWStockKind::Issue, QStringLiteral("WF2"), 13);
    const QString beforeReturn = QStringLiteral("2.0000 20.6000 20.6000 20.6000 103.0000 103.0000 490.0000");
    EXPECT_EQ(figures(), beforeReturn);

    // The return of 2 bolts, saved, then audited in its window.
    store(WWStockKind::Return, QStringLiteral("WT1"), QStringLiteral("S2"),
          {{bomfixture::Bolt, 2, 6, QStringLiteral("WW1"), materialRow(bomfixture::Bolt)}});
    EXPECT_EQ(figures(), beforeReturn) << "the save reserves only";
    account.setClock(QDateTime(QDate(2024, 3, 14), QTime(9, 0)));
    auto* form = openByName<framework::TfrmRootOrderBill>(QStringLiteral("TfrmWWRetureMaterial"), QStringLiteral("WT1"));
    ASSERT_NE(form, nullptr);
    form->bCheck->trigger();
    ASSERT_EQ(number("Select CheckFlag From WWReturnMaterial Where OrderNo='WT1'"), 1);
    const QString afterReturn = QStringLiteral("2.0000 14.6000 14.6000 18.2000 91.0000 91.0000 492.0000");
    EXPECT_EQ(figures(), afterReturn);
    testing_support::expectReservationsAsRuled(c(), "the return's audit");

    // The recalculation replays it so.
    recalculate();
    EXPECT_EQ(figures(), afterReturn) << "after the recalculation";
    EXPECT_DOUBLE_EQ(number("Select CKAmount From WWReturnMaterialDetail Where OrderNo='WT1'"), 12);

    // Taken back in its window: the receipt and the stock get the value again.
    form->bUnCheck->trigger();
    ASSERT_EQ(number("Select CheckFlag From WWReturnMaterial Where OrderNo='WT1'"), 0);
    EXPECT_EQ(figures(), QStringLiteral("2.0000 20.6000 20.6000 20.6000 103.0000 103.0000 490.0000"));
    testing_support::expectReservationsAsRuled(c(), "the return's un-audit");
    recalculate();
    EXPECT_EQ(figures(), beforeReturn) << "after the recalculation";
    EXPECT_TRUE(script.allUsed());
}

// With no stock of the product left, the return lowers the receipt alone.
TEST_F(WWReturnAfterReceipt, WithoutStockTheCostPriceStays)
{
    store(WWStockKind::Issue, QStringLiteral("WF1"), QStringLiteral("S2"),
          {{bomfixture::Bolt, 10, 6, QStringLiteral("WW1"), materialRow(bomfixture::Bolt)}});
    audit(WWStockKind::Issue, QStringLiteral("WF1"), 10);
    store(WWStockKind::Receipt, QStringLiteral("WR1"), QStringLiteral("S1"), {{bomfixture::Frame, 5, 6, QStringLiteral("WW1"), 1}});
    audit(WWStockKind::Receipt, QStringLiteral("WR1"), 12);
    store(WWStockKind::Issue, QStringLiteral("WF2"), QStringLiteral("S1"), {{bomfixture::Frame, 5, 18}});
    audit(WWStockKind::Issue, QStringLiteral("WF2"), 13);
    EXPECT_EQ(figures(), QStringLiteral("0.0000 18.0000 18.0000 18.0000 90.0000 90.0000 490.0000"));
    store(WWStockKind::Return, QStringLiteral("WT1"), QStringLiteral("S2"),
          {{bomfixture::Bolt, 2, 6, QStringLiteral("WW1"), materialRow(bomfixture::Bolt)}});
    audit(WWStockKind::Return, QStringLiteral("WT1"), 14);
    EXPECT_EQ(figures(), QStringLiteral("0.0000 18.0000 18.0000 15.6000 78.0000 78.0000 492.0000"));
    recalculate();
    EXPECT_EQ(figures(), QStringLiteral("0.0000 18.0000 18.0000 15.6000 78.0000 78.0000 492.0000"));
}

// Two receipts of the order line on one day, WR2 audited before WR1: the
// latest is WR1, whose stock moved last, whatever their numbers say.
//   WF1 (10 March) issues 10 螺栓 at 6 (60.00).
//   WR2 (12 March, first) receives 2: 12.00 + 60.00 x 2/5 = 36.00, 18.00 a piece.
//   WR1 (12 March, then) receives 2: 12.00 + 36.00 x 2/3 = 36.00; 4 frames, 72.00.
//   WT1 (14 March) returns 2 螺栓 (12.00): WR1 24.00 at 12.00; the stock
//       (72.00 - 12.00) / 4 = 15.00.
//   WR3 (15 March) receives the last one: 6.00 + (60.00 - 12.00 - 24.00 -
//       12.00) = 18.00; the stock (60.00 + 18.00) / 5 = 15.60.
// The return's un-audit (16 March) gives the 12.00 back to WR1, the latest
// receipt when the return's stock moved, not to WR3: WR1 36.00, the stock
// (78.00 + 12.00) / 5 = 18.00.
TEST_F(WWReturnAfterReceipt, TheLatestReceiptIsTheOneWhoseStockMovedLast)
{
    store(WWStockKind::Issue, QStringLiteral("WF1"), QStringLiteral("S2"),
          {{bomfixture::Bolt, 10, 6, QStringLiteral("WW1"), materialRow(bomfixture::Bolt)}});
    audit(WWStockKind::Issue, QStringLiteral("WF1"), 10);
    for (const char* receipt : {"WR2", "WR1"}) {
        store(WWStockKind::Receipt, QLatin1String(receipt), QStringLiteral("S1"), {{bomfixture::Frame, 2, 6, QStringLiteral("WW1"), 1}});
        audit(WWStockKind::Receipt, QLatin1String(receipt), 12);
    }
    const auto values = [&] {
        return account.column("Select OrderNo+' '+Convert(varchar(20),CKAmount) From WWInStoreOrderDetail Order By OrderNo");
    };
    const auto frameCost = [&] { return number("Select CostPrice From JBGoods Where GoodsNo='" + bomfixture::Frame + "'"); };
    EXPECT_EQ(values(), (QStringList{"WR1 36.00", "WR2 36.00"}));

    store(WWStockKind::Return, QStringLiteral("WT1"), QStringLiteral("S2"),
          {{bomfixture::Bolt, 2, 6, QStringLiteral("WW1"), materialRow(bomfixture::Bolt)}});
    account.setClock(QDateTime(QDate(2024, 3, 14), QTime(9, 0)));
    auto* form = openByName<framework::TfrmRootOrderBill>(QStringLiteral("TfrmWWRetureMaterial"), QStringLiteral("WT1"));
    ASSERT_NE(form, nullptr);
    form->bCheck->trigger();
    ASSERT_EQ(number("Select CheckFlag From WWReturnMaterial Where OrderNo='WT1'"), 1);
    EXPECT_EQ(values(), (QStringList{"WR1 24.00", "WR2 36.00"}));
    EXPECT_DOUBLE_EQ(frameCost(), 15);

    store(WWStockKind::Receipt, QStringLiteral("WR3"), QStringLiteral("S1"), {{bomfixture::Frame, 1, 6, QStringLiteral("WW1"), 1}});
    audit(WWStockKind::Receipt, QStringLiteral("WR3"), 15);
    EXPECT_EQ(values(), (QStringList{"WR1 24.00", "WR2 36.00", "WR3 18.00"}));
    EXPECT_DOUBLE_EQ(frameCost(), 15.6);
    recalculate();
    EXPECT_EQ(values(), (QStringList{"WR1 24.00", "WR2 36.00", "WR3 18.00"})) << "after the recalculation";
    EXPECT_DOUBLE_EQ(frameCost(), 15.6) << "after the recalculation";

    account.setClock(QDateTime(QDate(2024, 3, 16), QTime(9, 0)));
    form->bUnCheck->trigger();
    ASSERT_EQ(number("Select CheckFlag From WWReturnMaterial Where OrderNo='WT1'"), 0);
    EXPECT_EQ(values(), (QStringList{"WR1 36.00", "WR2 36.00", "WR3 18.00"}));
    EXPECT_DOUBLE_EQ(frameCost(), 18);
    recalculate();
    EXPECT_EQ(values(), (QStringList{"WR1 36.00", "WR2 36.00", "WR3 18.00"})) << "after the recalculation";
    EXPECT_DOUBLE_EQ(frameCost(), 18) << "after the recalculation";
    EXPECT_TRUE(script.allUsed());
}
