// The shop floor's chain as a clerk runs it with the four creating options
// on: an order line of 10 over three steps is started, and the documents
// each audit writes are audited in turn (the receiver chosen on each
// transfer) until the delivery's stock-in is audited; every step's counters
// then stand as a clerk would reckon them.
#include "ShopfloorFixture.h"
#include "support/LedgerCheck.h"

#include "framework/documents/DocumentController.h"
#include "production/materials/MaterialDocument.h"
#include "production/shopfloor/ShopfloorPostings.h"

#include <gtest/gtest.h>

namespace shopfloortest {
namespace {

struct ShopFloorFlow : ShopfloorFixture {
    QString audit(framework::DocumentPostings& postings, const QString& table, const QString& orderNo)
    {
        return auditFrame(postings, table, orderNo);
    }
};

TEST_F(ShopFloorFlow, AnOrderLineOfTenRunsThroughThreeStepsIntoTheStore)
{
    common::AutoDispatchOnHandover = common::AutoReceiptOnCompletion = true;
    common::AutoReportOnDispatch = common::AutoHandoverOnReport = true;
    order(QStringLiteral("SC1"), {{10, 3}});
    shopfloor::TransferPostings transfers;
    shopfloor::DispatchPostings dispatches;
    shopfloor::WorkReportPostings reports;

    // The start of 10 into step 1, received by 张三.
    account.exec(QStringLiteral("Insert Into SCMove(OrderNo,OrderDate,MoveType,InAutoOrderNo,SCOrderNo,Quantity,InOpoperatorNo,"
                                "LabourRate,OnePrice,CheckFlag) Values('YJ0','2024-03-06',1,'SC1-1-1','SC1',10,'E1',1.5,0.8,0)"));
    ASSERT_EQ(audit(transfers, QStringLiteral("SCMove"), QStringLiteral("YJ0")), QString());
    QString transfer = QStringLiteral("YJ0");
    const char* receivers[] = {"E2", "E3"};
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const QString at = step("SC1", 1, k);
        // The dispatch the transfer wrote, and the report the dispatch's audit writes.
        const QString dispatch = text(QStringLiteral("Select OrderNo From SCProcess Where AutoOrderNo='%1'").arg(at));
        ASSERT_FALSE(dispatch.isEmpty());
        ASSERT_EQ(audit(dispatches, QStringLiteral("SCProcess"), dispatch), QString());
        const QString report = text(QStringLiteral("Select OrderNo From SCHB Where ProcessOrderNo='%1'").arg(dispatch));
        ASSERT_FALSE(report.isEmpty());
        ASSERT_EQ(audit(reports, QStringLiteral("SCHB"), report), QString());
        transfer = text(QStringLiteral("Select OrderNo From SCMove Where CreatedBy='%1'").arg(report));
        ASSERT_FALSE(transfer.isEmpty());
        if (k < 3)
            account.exec(QStringLiteral("Update SCMove Set InOpoperatorNo='%1' Where OrderNo='%2'")
                             .arg(QLatin1String(receivers[k - 1]), transfer));
        ASSERT_EQ(audit(transfers, QStringLiteral("SCMove"), transfer), QString());
    }
    EXPECT_EQ(account.scalar(QStringLiteral("Select MoveType From SCMove Where OrderNo='%1'").arg(transfer)).toInt(), 3);

    // The delivery's stock-in, audited as the stock-in window audits it.
    const QString stockIn = text(QStringLiteral("Select OrderNo From SCInStoreOrder Where Memo='%1'")
                                     .arg(shopfloor::TransferPostings::stockInMemo(transfer)));
    ASSERT_FALSE(stockIn.isEmpty());
    const materials::MaterialDocumentSetup receipt = materials::inStoreSetup();
    ASSERT_EQ(audit(*receipt.bill.document.postings, QStringLiteral("SCInStoreOrder"), stockIn), QString());

    // Each step received 10, had 10 dispatched, reported 10 good and passed 10 on.
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const QString at = step("SC1", 1, k);
        for (const char* column : {"ReciveQty", "HasWorkQty", "HBQuantity", "QualifiedQty", "HasMoveQty"})
            EXPECT_DOUBLE_EQ(stepFigure(at, QString::fromLatin1(column)), 10) << column;
    }
    for (const char* column : {"PGQty", "LYQty", "HGQty", "BGQty", "InStoreQty"})
        EXPECT_DOUBLE_EQ(lineFigure("SC1", 1, QString::fromLatin1(column)), 10) << column;
    for (const char* flag : {"HasCanMove", "HasMoveTake", "HasMoveFinish"})
        EXPECT_DOUBLE_EQ(lineFigure("SC1", 1, QString::fromLatin1(flag)), 1) << flag;
    EXPECT_EQ(account.scalar("Select Count(*) From SCProcess").toInt(), 3);
    EXPECT_EQ(account.scalar("Select Count(*) From SCHB").toInt(), 3);
    EXPECT_EQ(account.scalar("Select Count(*) From SCMove").toInt(), 4);
    EXPECT_DOUBLE_EQ(figure(QStringLiteral("Select IsNull(Sum(Quantity),0) From CKCurrStore Where StoreNo='S1' And GoodsNo='%1'")
                                .arg(bomfixture::Tricycle)),
                     10);
    testing_support::expectReservationsAsRuled(account.connection());
}

} // namespace
} // namespace shopfloortest
