// Two losses written off one inspection line in two programs: the one
// audited second is refused once the other has written the line off, even
// when the other program audits between the window's read of its loss and
// the audit's transaction.

#include "StocktakeFixture.h"

#include "framework/documents/DocumentController.h"
#include "framework/documents/DocumentFlags.h"
#include "support/ReloadProbe.h"
#include "support/SecondProgram.h"
#include "warehouse/inspection/InspectionProcedures.h"
#include "warehouse/stock/StockModule.h"
#include "warehouse/stocktake/CKLose.h"
#include "warehouse/stocktake/StocktakeModule.h"
#include "warehouse/stocktake/StocktakePostings.h"

#include <gtest/gtest.h>

using stocktaketest::u;

namespace {

// Replays a race between two programs by running the test program a second time as a child
// process, which audits a competing loss over its own connection. The parent stores two losses on
// one inspection line, opens a window on the first and has the child audit the second. It then
// expects its own audit to be refused with the ledger unchanged. This variable carries the order
// number to the child, whose test skips itself when it has no second-program connection.
const char* OrderVariable = "KORVEX_LOSS_CHILD_ORDER";

// The other program: audits a stored loss, as its audit frame does.
TEST(LossConcurrencyChild, AuditsTheLoss)
{
    const auto connection = testing_support::secondProgramConnection();
    if (!connection)
        GTEST_SKIP() << "runs only as a child of the LossConcurrency test";
    // Registrations made in the parent do not carry over to a separate process, so the child makes
    // its own before it audits.
    stock::registerModule();
    stocktake::registerModule();
    inspection::registerProcedures();
    const QString orderNo = QString::fromLocal8Bit(qgetenv(OrderVariable));
    // The posting and the audit mark share one transaction, so the parent's connection gets both
    // or neither.
    connection->beginTrans();
    stocktake::LossPostings().audit(*connection, orderNo);
    framework::MarkAudited(*connection, QStringLiteral("CKLose"), orderNo, QStringLiteral("other"),
                           QDateTime(QDate(2024, 3, 5), QTime()));
    connection->commitTrans();
}

struct LossConcurrency : stocktaketest::StocktakeFixture {
    void otherProgramAudits(const QString& orderNo)
    {
        // The child is told by test name to run just the audit above, with the order number passed
        // in its environment.
        testing_support::SecondProgram child(account, "LossConcurrencyChild.AuditsTheLoss", {{OrderVariable, orderNo}});
        // Waiting for the child to end means its transaction is over before the parent goes on. A
        // failed assertion leaves this helper only, not the calling test.
        ASSERT_TRUE(child.finished(60000));
    }

    // A saved loss of S1 writing off the inspection line ZJCK001/1 (3 left of 4 unqualified).
    QString storedLoss(const QString& orderNo)
    {
        account.exec(u("Insert Into CKLose(OrderNo,OrderDate,StoreNo,StoreName,ZJTypeName,ZJOrderBill,CheckFlag) "
                       "Values('%1','2024-03-05','S1','成品库','仓库质检单','ZJCK001',0)")
                         .arg(orderNo));
        account.exec(u("Insert Into CKLoseDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,OrderBill,SerialNoBill) "
                       "Values('%1',1,'G2','G02','螺母',3,3,'ZJCK001',1)")
                         .arg(orderNo));
        return orderNo;
    }
};

TEST_F(LossConcurrency, ALossOfALineAnotherProgramWroteOffMeanwhileIsRefused)
{
    account.exec("Insert Into ZJCKCheck(OrderNo,OrderDate,CheckFlag,LoseFlag) Values('ZJCK001','2024-03-05',1,0)");
    account.exec("Insert Into ZJCKCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,UnQualifiedQty,LoseQty) Values('ZJCK001',1,'G2',5,4,1)");
    for (const bool betweenReadAndTransaction : {false, true}) {
        SCOPED_TRACE(betweenReadAndTransaction ? "audited after the audit read the loss" : "audited after the loss was shown");
        // The first pass ends with LoseQty at 4, so the inspection is put back to 1 written off
        // before the second. The losses of the first pass stay stored, which is why the prefix
        // keeps the order numbers apart: A1 and A2, then B1 and B2.
        account.exec("Update ZJCKCheck Set LoseFlag=0");
        account.exec("Update ZJCKCheckDetail Set LoseQty=1");
        const QString prefix = betweenReadAndTransaction ? QStringLiteral("B") : QStringLiteral("A");
        const QString mine = storedLoss(prefix + QStringLiteral("1")), other = storedLoss(prefix + QStringLiteral("2"));
        auto* form = new testing_support::ReloadProbed<stocktake::TfrmCKLose>;
        form->setRequest({.orderNo = mine});
        forms.emplace_back(form);
        form->Open();
        testing_support::settle();
        // Filled after the other program's audit, which moves stock itself. The comparison below
        // then shows only what this window's refused audit changed. It is declared outside the
        // lambda because the hook may run as late as inside auditAction().
        testing_support::Ledger before;
        const auto otherAudits = [&] {
            otherProgramAudits(other);
            before = testing_support::Ledger::snapshot(account.connection());
        };
        // In the second pass the child runs from the hook after the audit has reread the loss, so
        // a check made on that read alone would come too early. In the first pass it runs at once,
        // while the window still shows what Open() loaded.
        if (betweenReadAndTransaction)
            form->afterReload = otherAudits;
        else
            otherAudits();
        script.answer(ui::Answer::Ok, stocktake::AlreadyLostText);
        EXPECT_FALSE(form->document->auditAction());
        // 1 + 3 = 4 from the other loss; a second write-off would have made it 7.
        EXPECT_EQ(account.scalar("Select LoseQty From ZJCKCheckDetail").toDouble(), 4) << "written off by the other program only";
        EXPECT_EQ(before.differencesTo(testing_support::Ledger::snapshot(account.connection())), QStringList());
        // A null flag is read as 0, so the loss counts as not audited whether the column was left
        // empty or holds 0.
        EXPECT_EQ(account.scalar("Select IsNull(CheckFlag,0) From CKLose Where OrderNo='" + mine + "'").toInt(), 0);
        EXPECT_TRUE(script.allUsed());
    }
}

} // namespace
