// The refusals of the production and outsourcing windows as the clerk sees
// them: the audit's, red reversal's and un-audit's come in an information box
// without caption, a rule of the save in the error box, a rule while typing
// in the hint box.

#include "WWFixture.h"

#include "framework/documents/DocumentController.h"
#include "framework/documents/RootOrderBill.h"
#include "platform/db/DataSet.h"
#include "support/Text.h"

#include <QAction>
#include <QMenu>

#include <functional>
#include <gtest/gtest.h>

using namespace wwtest;

namespace {

// Adds nothing to WWFixture; GoogleTest names the suite after the fixture type, so these tests get
// one of their own.
struct RefusalBoxesTest : WWFixture {};

} // namespace

// Each case opens a stored document, provokes one refusal and compares the last dialog with the
// expected text, caption and icon. The cases share one account and rely on a refusal changing
// nothing: WW1 must still be audited after its refused un-audit, or the audit that follows would
// not be refused.
TEST_F(RefusalBoxesTest, EachRefusalComesInTheBoxItsWindowGivesIt)
{
    // An unaudited production order; an audited outsourcing order with a
    // received line; an unaudited receipt; an unaudited material issue.
    account.exec(u("Insert Into SCOrder(OrderNo,OrderDate,OrderType,StoreNo,DepartmentNo,CheckFlag) "
                   "Values('SC1','2024-03-05','普通订单','S1','D1',0)"));
    account.exec("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,BeginDate,EndDate) "
                 "Values('SC1',1,'1111000002','BJ01','CJ',5,'2024-03-06','2024-03-10')");
    storeOrder(QStringLiteral("WW1"), {{bomfixture::Frame, 10}});
    auditOrder(QStringLiteral("WW1"));
    // The received piece is what blocks the un-audit of WW1. It is written straight into the line,
    // with no receipt document behind it.
    account.exec("Update WWOrderDetail Set InStoreQty=1 Where OrderNo='WW1'");
    storeDocument(QStringLiteral("WWInStoreOrder"), QStringLiteral("RK1"), QStringLiteral("S1"), {{bomfixture::Frame, 2, 10}});
    account.exec("Insert Into SCTakeMaterial(OrderNo,OrderDate,StoreNo,DepartmentNo,CKAmount,CheckFlag) "
                 "Values('LL1','2024-03-12','S2','D1',0,0)");
    account.exec("Insert Into SCTakeMaterialDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount) "
                 "Values('LL1',1,'1111000004','YL01','GG',2,4,8)");

    using Form = framework::TfrmRootOrderBill;
    // Texts are compared exactly, so the trailing blank of the save rule's message belongs to it.
    // An empty caption stands for the information box without caption.
    const struct {
        const char* className;
        const char* orderNo;
        std::function<void(Form*)> act;
        const char* text;
        const char* caption;
    } cases[] = {
        {"TfrmSCOrder", "SC1", [](Form* f) { f->document->unauditAction(); }, "该单未审核，不能反审核。", ""},
        {"TfrmWWOrder", "WW1", [](Form* f) { f->document->unauditAction(); }, "该单已有产品入库，不能反审核！", ""},
        {"TfrmWWOrder", "WW1", [](Form* f) { f->document->auditAction(); }, "该单已审核，不能再次审核。", ""},
        {"TfrmWWInStore", "RK1", [](Form* f) { f->document->unauditAction(); }, "该单未审核，不能反审核。", ""},
        {"TfrmSCTakeMaterial", "LL1", [](Form* f) { f->document->redAction(); }, "该单未审核，不能冲红。", ""},
        {"TfrmWWInStore", "RK1",
         [](Form* f) {
             // The form must be in edit before the store is emptied. header changes the fields
             // with their handlers detached, so the refusal comes from the save and not from the
             // change of a field.
             f->bEdit->trigger();
             header(f, {{"StoreNo", ""}, {"StoreName", ""}});
             f->bSave->trigger();
         },
         "仓库不能为空！ ", "错误！"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        Form* form = openByName<Form>(QString::fromLatin1(k.className), QString::fromLatin1(k.orderNo));
        ASSERT_NE(form, nullptr);
        // Red reversal asks for confirmation before it refuses, so this answer is queued ahead of
        // the refusal's.
        if (qstrcmp(k.className, "TfrmSCTakeMaterial") == 0)
            script.answer(ui::Answer::Yes, u("确认要冲红该单吗"));
        script.answer(ui::Answer::Ok, u(k.text));
        // The count proves that this case raised a dialog; without it, back() could return the
        // dialog of the case before.
        const std::size_t before = script.shown().size();
        k.act(form);
        ASSERT_GT(script.shown().size(), before);
        const testing_support::ShownDialog& shown = script.shown().back();
        EXPECT_EQ(shown.text, u(k.text));
        EXPECT_EQ(shown.caption, u(k.caption));
        EXPECT_EQ(shown.icon, ui::MessageIcon::Information);
        EXPECT_TRUE(script.allUsed());
        // The refused save leaves the form in edit, which must be cancelled before the next case
        // opens a window.
        if (form->bCancel->isEnabled())
            form->bCancel->trigger();
    }
}

TEST_F(RefusalBoxesTest, TheOutsourcingStockDocumentsOfferNoRedReversal)
{
    // Their red reversal would reverse nothing: an audited receipt shows
    // neither the menu item nor answers its keys.
    storeDocument(QStringLiteral("WWInStoreOrder"), QStringLiteral("RK1"), QStringLiteral("S1"), {{bomfixture::Frame, 2, 10}});
    // Only the flag is set and nothing is posted, which is enough for a test of what the window
    // offers.
    account.exec("Update WWInStoreOrder Set CheckFlag=1");
    for (const char* className : {"TfrmWWTakeMaterial", "TfrmWWRetureMaterial", "TfrmWWInStore"}) {
        SCOPED_TRACE(className);
        // Only the receipt has a stored document to show; the other two windows open without an
        // order number.
        auto* form = openByName<framework::TfrmRootOrderBill>(QString::fromLatin1(className),
                                                              qstrcmp(className, "TfrmWWInStore") == 0 ? QStringLiteral("RK1")
                                                                                                       : QString());
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(form->bRed->isVisible());
        for (QAction* item : form->suiOrderMenu->actions())
            EXPECT_FALSE(item->isVisible() && item->text() == u("冲红"));
    }
    // The production issue keeps it.
    auto* issue = openByName<framework::TfrmRootOrderBill>(QStringLiteral("TfrmSCTakeMaterial"), QString());
    // The counterpart of the loop above: it shows that bRed can be visible in this setup, so the
    // false results there mean something.
    EXPECT_TRUE(issue->bRed->isVisible());
}
