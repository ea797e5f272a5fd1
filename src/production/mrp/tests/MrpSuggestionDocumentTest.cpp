// The suggestion documents on a run the engine wrote: an edit-save replaces
// the kind's lines under the header it keeps with its flags, the dates rule,
// approval of one kind, the actions following the kind's own flag, and the
// delete that leaves the header to the other kinds.
#include "production/bom/tests/BomFixture.h"
#include "common/ServerAccess.h"
#include "production/mrp/MrpRun.h"
#include "production/mrp/MrpSuggestionDocument.h"
#include "production/mrp/QryMrpAccount.h"
#include "platform/ui/FormHost.h"
#include <QLabel>
#include <QLineEdit>

#include "framework/documents/DocumentController.h"
#include "framework/finders/FinderRegistry.h"
#include "framework/finders/RootSelectOrder.h"
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include "platform/db/DataSet.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"
#include "support/Text.h"

#include <QAction>

#include <gtest/gtest.h>

namespace {

using testing_support::u;

// Each test starts from run MR1, written by the engine for a sales order of 10 bicycles with the
// sales demand as the one switch on. The tyre is marked as outsourced, so all three kinds have
// lines: bicycle, frame and wheel to produce, the bought materials, and the tyre.
struct MrpSuggestionDocumentTest : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        account.login();
        bomfixture::addGoods(account);
        bomfixture::storeBicycle(account, true);
        account.exec(QStringLiteral("Update JBGoods Set IsOutWork=1 Where GoodsNo='%1'").arg(bomfixture::Tyre));
        account.exec("Insert Into XSOrder(OrderNo,OrderDate,DeliveryDate,CheckFlag,FinishFlag,StopFlag) "
                     "Values('XS1','2024-03-20','2024-04-20',1,0,0)");
        account.exec(QStringLiteral("Insert Into XSOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,OutStoreQty) Values('XS1',1,'%1',10,0)")
                         .arg(bomfixture::Bicycle));
        mrp::createRun(c(), QStringLiteral("MR1"), QDate(2024, 4, 1), QDate(2024, 4, 30), QStringLiteral("Admin"),
                       [](const QString& column) { return column == QLatin1String("RefSaleOrder"); });
    }
    // The three kinds share one form class and differ by the registered name, so the name decides
    // which lines of MR1 are opened.
    mrp::TfrmMrpSuggestion* openKind(const char* form)
    {
        return openByName<mrp::TfrmMrpSuggestion>(QString::fromLatin1(form), QStringLiteral("MR1"));
    }
    QString flags()
    {
        // Joins the three flags in the order production, purchase, outsourcing: "010" means the
        // purchase suggestions alone are approved. If the header were gone the text would be
        // empty, so comparing it also proves that the header is still there.
        return account.scalar("Select Cast(MrpSCCheckFlag As varchar(1))+Cast(MrpCGCheckFlag As varchar(1))+"
                              "Cast(MrpWWCheckFlag As varchar(1)) From SCMrp Where OrderNo='MR1'").toString();
    }
};

TEST_F(MrpSuggestionDocumentTest, AnEditSaveReplacesTheLinesAndKeepsTheHeader)
{
    // The purchase flag is set directly in the table, so that a save of the production lines which
    // rewrote the header would show as a lost 1.
    account.exec("Update SCMrp Set MrpCGCheckFlag=1");
    account.exec("Delete From SCMrpBuy; Delete From SCMrpWW");   // the production lines are the run's last
    mrp::TfrmMrpSuggestion* form = openKind("TfrmMrpSC");
    ASSERT_NE(form, nullptr);
    // At least the bicycle, the frame and the wheel; empty padding rows may follow them.
    EXPECT_EQ(form->document->detail(0).rowCount() >= 3, true);
    testing_support::saveScreenshot(form, QStringLiteral("frmMrpSC"));

    form->bEdit->trigger();
    db::DataSet& lines = form->document->detail(0);
    // Record numbers start at 1, so this is the second line, the frame BJ01, whose name the
    // refusal must contain.
    lines.setRecNo(2);
    // A missing finish is refused with its goods.
    lines.fieldByName(QStringLiteral("FinishDate")).clear();
    script.answer(ui::Answer::Ok, u("产品：[车架]的计划开工日期和计划完工日期不能为空"));
    // The refused save leaves the form in edit mode, so the same line can be corrected and saved
    // again below.
    form->bSave->trigger();
    // Equal dates pass.
    lines.setRecNo(2);
    // Finish is set to the start date, the edge of the rule: a finish equal to the start is
    // accepted.
    lines.fieldByName(QStringLiteral("FinishDate")).setAsString(lines.fieldByName(QStringLiteral("SuggestDate")).asString());
    lines.fieldByName(QStringLiteral("Quantity")).setAsString(QStringLiteral("12"));
    form->bSave->trigger();
    // The one queued answer went to the first save, and the second asked nothing.
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(account.scalar("Select Quantity From SCMrpManufacture Where OrderNo='MR1' And GoodsCode='BJ01'").toDouble(), 12);
    // Still three rows: the old lines were replaced and not added to, and rows without goods were
    // not stored.
    EXPECT_EQ(account.scalar("Select Count(*) From SCMrpManufacture Where OrderNo='MR1'").toInt(), 3);
    EXPECT_EQ(flags(), QStringLiteral("010"));
}

// Approves the purchase kind, deletes the production kind of the same run, then takes the approval
// back. The flags read after each step show that one kind's action leaves the others and the
// header as they were.
TEST_F(MrpSuggestionDocumentTest, EachKindIsApprovedAndDeletedOnItsOwn)
{
    mrp::TfrmMrpSuggestion* purchase = openKind("TfrmMrpCG");
    ASSERT_NE(purchase, nullptr);
    // Before approval the kind can be audited and shows no stamp. There is no button to add a
    // document, since suggestions come from a run.
    EXPECT_TRUE(purchase->bCheck->isEnabled());
    EXPECT_FALSE(purchase->bAdd->isVisible());
    EXPECT_FALSE(purchase->imgCheck->isVisible());
    purchase->bCheck->trigger();
    EXPECT_EQ(flags(), QStringLiteral("010"));
    EXPECT_TRUE(purchase->imgCheck->isVisible()) << "the audit stamp";
    // Once approved, the kind is closed to editing and deleting, and the way back is to undo the
    // approval.
    EXPECT_FALSE(purchase->bEdit->isEnabled());
    EXPECT_FALSE(purchase->bDeleteOrder->isEnabled());
    EXPECT_TRUE(purchase->bUnCheck->isEnabled());

    // The production suggestions of the same run are still open to change.
    mrp::TfrmMrpSuggestion* production = openKind("TfrmMrpSC");
    // Both forms stand on the same header, yet this one follows the production flag, which is
    // still 0.
    EXPECT_TRUE(production->bEdit->isEnabled());
    EXPECT_FALSE(production->imgCheck->isVisible()) << "the stamp of its own kind only";
    // The delete asks for confirmation, so the answer must be queued before the action is
    // triggered.
    script.answer(ui::Answer::Yes, u("删除改但不能恢复，确认要删除该单吗？"));
    production->bDeleteOrder->trigger();
    EXPECT_EQ(account.scalar("Select Count(*) From SCMrpManufacture").toInt(), 0);
    // The production lines are gone, but the header and the purchase approval remain.
    EXPECT_EQ(flags(), QStringLiteral("010"));

    // The purchase form was opened before the delete and still works on the header that was kept.
    purchase->bUnCheck->trigger();
    EXPECT_EQ(flags(), QStringLiteral("000"));
    EXPECT_TRUE(script.allUsed());
}

TEST_F(MrpSuggestionDocumentTest, ALineDrillsIntoItsGoodsLogOnTheRun)
{
    mrp::TfrmMrpSuggestion* purchase = openKind("TfrmMrpCG");
    ASSERT_NE(purchase, nullptr);
    db::DataSet& lines = purchase->document->detail(0);
    lines.first();
    // The rest of the test counts on the tube being the first purchase line.
    ASSERT_EQ(lines.fieldByName(QStringLiteral("GoodsCode")).asString(), QStringLiteral("YL01"));
    // Calls the double-click handler directly, with the current line as its input.
    purchase->dbgDetailDblClickLog();
    // The report opens as a window of its own, so it is looked up by its form name and not
    // returned by the handler.
    auto* report = qobject_cast<mrp::TfrmQryMrpAccount*>(ui::findMdiForm(QStringLiteral("frmQryMrpAccount")));
    ASSERT_NE(report, nullptr);
    // The tube: 30 needed by the frames, 30 suggested.
    db::DataSet& rows = *report->dtsReport;
    ASSERT_TRUE(rows.isOpen());
    double in = 0, out = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        // The report is narrowed to the goods of the line, so rows of other materials would fail
        // here.
        EXPECT_EQ(rows.fieldByName(QStringLiteral("GoodsCode")).asString(), QStringLiteral("YL01"));
        in += rows.fieldByName(QStringLiteral("InQty")).asFloat();
        out += rows.fieldByName(QStringLiteral("OutQty")).asFloat();
    }
    // 10 frames take 3 tubes each, 30 in all; with no stock the suggestion brings in the same 30.
    EXPECT_EQ(in, 30);
    EXPECT_EQ(out, 30);
    testing_support::saveScreenshot(report, QStringLiteral("frmQryMrpAccount"));

    // Its own query wants a goods.
    qobject_cast<QLineEdit*>(report->filterControl(QStringLiteral("edtGoodsCode")))->clear();
    script.answer(ui::Answer::Ok, u("请选择商品！"));
    // With the goods box empty the query is refused with a message, which the queued answer
    // closes.
    report->suiBtQueryClick();

    // A line without goods only closes the open report.
    lines.last();
    purchase->dbgDetailDblClickLog();
    // The last row is padding without goods. The open report goes away and no new one takes its
    // place.
    EXPECT_EQ(ui::findMdiForm(QStringLiteral("frmQryMrpAccount")), nullptr);
    EXPECT_TRUE(script.allUsed());
}

// MR1 has no kind approved and MR2 has its purchase kind approved, so the same two runs must be
// listed differently by each finder.
TEST_F(MrpSuggestionDocumentTest, EachFinderNarrowsTheRunsByItsKindsApproval)
{
    // The finders list the last days up to the server's date.
    const QString today = common::GetServerTime(account.connection()).date().toString(Qt::ISODate);
    account.exec(QStringLiteral("Insert Into SCMrp(OrderNo,OrderDate,MrpSCCheckFlag,MrpCGCheckFlag,MrpWWCheckFlag) "
                                "Values('MR2','%1',0,1,0)").arg(today));
    // Moves both runs to the server's date, so that each falls within the finder's default range.
    account.exec(QStringLiteral("Update SCMrp Set OrderDate='%1'").arg(today));
    struct Case { const char* finder; const char* status; QStringList runs; };
    // Flags are 000 for MR1 and 010 for MR2. By the purchase flag one run is approved and the
    // other is not; by the production flag both are unapproved; "全部" lists both whatever their
    // flags.
    const Case cases[] = {
        {"frmSelectMrpCG", "已审核", {"MR2"}},
        {"frmSelectMrpCG", "未审核", {"MR1"}},
        {"frmSelectMrpSC", "未审核", {"MR1", "MR2"}},
        {"frmSelectMrpWW", "全部", {"MR1", "MR2"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.finder) + " " + k.status);
        auto finder = framework::createFinder(QString::fromLatin1(k.finder), nullptr);
        ASSERT_NE(finder, nullptr);
        finder->WorkOn(c());
        QStringList runs;
        // Queued before ShowModal, which blocks until this handler has finished with the finder.
        script.modal([&](QDialog& frame) {
            frame.show();
            QApplication::processEvents();
            // The status must be set before the query, which reads it as a filter.
            finder->suicmbStatus->setCurrentText(QString::fromUtf8(k.status));
            finder->btQueryClick();
            for (finder->dtsMain->first(); !finder->dtsMain->eof(); finder->dtsMain->next())
                runs << finder->dtsMain->fieldByName(QStringLiteral("OrderNo")).asString();
            return 0;
        });
        finder->ShowModal();
        // The order in which a finder lists its runs is not part of the check, so the names are
        // sorted before the comparison.
        runs.sort();
        EXPECT_EQ(runs, k.runs);
    }
}

} // namespace
