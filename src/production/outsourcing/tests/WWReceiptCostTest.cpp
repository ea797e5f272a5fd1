// What an outsourced product costs in stock: the processing the processor
// is paid and the material issued to him for it, each once.
//
// Order WW1: 100 车架 at 10 a piece. Issued for it: WF1 300 钢管 at 4
// (1,200.00), returned WT1 30 (120.00), net 1,080.00; then
//   WR1 receives 40: 40 x 10 = 400 processing + 1,080 x 40 / 100 = 432
//       material = 832.00, 20.80 a piece; the 车架 stood at nothing: 20.80
//   WF2 issues 20 螺栓 at 1.50 (30.00) more, net 1,110.00
//   WR2 receives the other 60: 600 + the 1,110 - 432 not yet brought in =
//       1,278.00, 21.30 a piece; (832 + 1,278) / 100 = 21.10
// The stock holds 2,110.00 = 1,000 processing + 1,110 material. The
// receipts' Amount and BuyAmount (400 and 600) and the payable (1,000)
// stay the processing alone.
#include "WWFixture.h"

#include "production/outsourcing/WWStockPostings.h"

#include "framework/documents/DocumentFlags.h"
#include "platform/db/Connection.h"
#include "support/LedgerCheck.h"

#include <gtest/gtest.h>

using namespace wwtest;
using outsourcing::WWStockKind;
using outsourcing::WWStockPostings;

namespace {

struct WWReceiptCost : WWFixture {
    void SetUp() override
    {
        WWFixture::SetUp();
        storeOrder(QStringLiteral("WW1"), {{bomfixture::Frame, 100}});
        auditOrder(QStringLiteral("WW1"));
        // Issued and returned at the cost they stand at.
        account.exec("Update JBGoods Set CostPrice=4 Where GoodsNo='" + bomfixture::Tube + "'");
        account.exec("Update JBGoods Set CostPrice=1.5 Where GoodsNo='" + bomfixture::Bolt + "'");
        for (const char* goods : {"1111000004", "1111000007"}) {
            account.exec(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('%1','S2',500)").arg(goods));
            account.exec(QStringLiteral("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) "
                                        "Values('%1','S2','无','1999-01-01',500)")
                             .arg(goods));
        }
    }

    // A material document of one line from the order's material row,
    // valued at the price as the window fills CKAmount, saved and audited.
    void material(WWStockKind kind, const QString& orderNo, const QString& goodsNo, double quantity, double price)
    {
        WWStockPostings p(kind);
        const QString table = outsourcing::mainTableOf(kind);
        const int row = int(number(QStringLiteral("Select SerialNo From WWOrderMaterial Where OrderNo='WW1' And GoodsNo='%1'")
                                       .arg(goodsNo)));
        storeDocument(table, orderNo, QStringLiteral("S2"), {{goodsNo, quantity, price, QStringLiteral("WW1"), row}});
        account.exec(QStringLiteral("Update %1Detail Set CKAmount=Quantity*CKPrice Where OrderNo='%2'").arg(table, orderNo));
        run(p, table, orderNo, true);
    }

    void receive(const QString& orderNo, double quantity)
    {
        WWStockPostings p(WWStockKind::Receipt);
        storeDocument(QStringLiteral("WWInStoreOrder"), orderNo, QStringLiteral("S1"),
                      {{bomfixture::Frame, quantity, 10, QStringLiteral("WW1"), 1}});
        account.exec(QStringLiteral("Update WWInStoreOrderDetail Set BuyAmount=Amount Where OrderNo='%1'").arg(orderNo));
        run(p, QStringLiteral("WWInStoreOrder"), orderNo, true);
    }

    void run(WWStockPostings& p, const QString& table, const QString& orderNo, bool audit)
    {
        testing_support::inTransaction(c(), [&] {
            if (audit) {
                p.saved(c(), orderNo);
                p.audit(c(), orderNo);
                framework::MarkAudited(c(), table, orderNo, QStringLiteral("tester"), QDateTime(QDate(2024, 3, 12), QTime()));
            } else {
                p.unaudit(c(), orderNo);
                framework::MarkUnaudited(c(), table, orderNo);
            }
        });
    }

    QStringList receiptLines()
    {
        return account.column("Select d.OrderNo+' '+Cast(d.Amount As varchar(20))+' '+Cast(d.BuyAmount As varchar(20))+' '+"
                              "Cast(d.CKPrice As varchar(20))+' '+Cast(d.CKAmount As varchar(20))+' '+Cast(h.Amount As "
                              "varchar(20))+' '+Cast(h.CKAmount As varchar(20)) From WWInStoreOrderDetail d Join WWInStoreOrder h "
                              "On h.OrderNo=d.OrderNo Order By d.OrderNo");
    }
    double frameCost() { return number("Select CostPrice From JBGoods Where GoodsNo='" + bomfixture::Frame + "'"); }
    double payable() { return number("Select NeedPay From JBSupplier Where SupplierNo='SP1'"); }
};

} // namespace

TEST_F(WWReceiptCost, TheReceiptBringsInTheProcessingAndTheMaterialIssuedForItOnce)
{
    material(WWStockKind::Issue, QStringLiteral("WF1"), bomfixture::Tube, 300, 4);
    material(WWStockKind::Return, QStringLiteral("WT1"), bomfixture::Tube, 30, 4);
    receive(QStringLiteral("WR1"), 40);
    EXPECT_DOUBLE_EQ(frameCost(), 20.8);
    material(WWStockKind::Issue, QStringLiteral("WF2"), bomfixture::Bolt, 20, 1.5);
    receive(QStringLiteral("WR2"), 60);

    EXPECT_EQ(receiptLines(), (QStringList{"WR1 400.00 400.00 20.8000 832.00 400.00 832.00",
                                           "WR2 600.00 600.00 21.3000 1278.00 600.00 1278.00"}));
    EXPECT_DOUBLE_EQ(frameCost(), 21.1);
    EXPECT_DOUBLE_EQ(payable(), 1000) << "the processor is owed the processing alone";

    // Taken back, the second receipt's stock goes out at what it brought in.
    WWStockPostings p(WWStockKind::Receipt);
    run(p, QStringLiteral("WWInStoreOrder"), QStringLiteral("WR2"), false);
    EXPECT_DOUBLE_EQ(frameCost(), 20.8);
    EXPECT_DOUBLE_EQ(payable(), 400);
    // Audited again, it brings in the same.
    run(p, QStringLiteral("WWInStoreOrder"), QStringLiteral("WR2"), true);
    EXPECT_EQ(receiptLines().value(1), QStringLiteral("WR2 600.00 600.00 21.3000 1278.00 600.00 1278.00"));
    EXPECT_DOUBLE_EQ(frameCost(), 21.1);
}
