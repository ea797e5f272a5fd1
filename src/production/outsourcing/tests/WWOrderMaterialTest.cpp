// The material list of an outsourcing-order line: the loss rate and issued
// quantity rules, the delete refusal, a row added above every row of the
// order and issued alone through P_UpdateWWOrder, and a list edited before
// the order's audit reserved once, by the audit.

#include "WWFixture.h"

#include "production/orders/OrderLineList.h"

#include "framework/documents/DocumentController.h"
#include "platform/db/DataSet.h"
#include "support/LedgerCheck.h"
#include "support/Screenshots.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace wwtest;
using orders::TfrmSCOrderLineList;

namespace {

struct WWOrderMaterialTest : WWFixture {
    void SetUp() override
    {
        WWFixture::SetUp();
        // 车架 x10 (line 1: rows 1-2, 30 tubes and 60 bolts) and 车轮 x2
        // (line 2: rows 3-5).
        account.exec("Update JBBOMGoods Set Quantity=2, LoseRate=5 Where OrderNo='BM-0002' And GoodsNo='1111000004'");
        storeOrder(QStringLiteral("WW1"), {{bomfixture::Frame, 10}, {bomfixture::Wheel, 2}});
    }

    TfrmSCOrderLineList* open(int line)
    {
        QWidget* widget = forms::createForm(QStringLiteral("TfrmWWOrderMaterial"), {.orderNo = QStringLiteral("WW1"), .serialNo = line});
        auto* form = dynamic_cast<TfrmSCOrderLineList*>(widget);
        EXPECT_NE(form, nullptr);
        return show(form);
    }
    static db::DataSet& rows(TfrmSCOrderLineList* form) { return form->document->detail(0); }
    static QString at(TfrmSCOrderLineList* form, int row, const char* field)
    {
        return rows(form).value(row, rows(form).fieldIndex(QString::fromLatin1(field))).toString();
    }
    static void type(TfrmSCOrderLineList* form, int row, const char* field, const QString& text)
    {
        rows(form).setRecNo(row + 1);
        rows(form).fieldByName(QString::fromLatin1(field)).setAsString(text);
    }
};

} // namespace

TEST_F(WWOrderMaterialTest, TheListKeepsItsRulesAndAnAddedRowIsIssuedAlone)
{
    account.exec("Update WWOrderMaterial Set TakeQty=8 Where AutoOrderNo='WW1-1-2'");
    TfrmSCOrderLineList* form = open(1);
    EXPECT_EQ(form->windowTitle(), u("委外订单物料管理"));
    EXPECT_EQ(at(form, 0, "AutoOrderNo"), QStringLiteral("WW1-1-1"));
    EXPECT_TRUE(at(form, 2, "AutoOrderNo").isEmpty()) << "line 2's rows are not shown";
    form->bEdit->trigger();
    type(form, 0, "LoseRate", QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(at(form, 0, "Quantity").toDouble(), 23.1) << "21 x 1.1";
    script.answer(ui::Answer::Ok, u("应领数量不能小于已领数量！"));
    type(form, 1, "Quantity", QStringLiteral("6"));
    EXPECT_DOUBLE_EQ(at(form, 1, "Quantity").toDouble(), 60);
    script.answer(ui::Answer::Ok, u("该物料已领料，不能删除！"));
    rows(form).setRecNo(2);
    form->bDeleteLine->trigger();
    EXPECT_EQ(at(form, 1, "GoodsNo"), bomfixture::Bolt);
    // A generated row keeps its goods.
    type(form, 0, "GoodsCode", QStringLiteral("YL03"));
    EXPECT_EQ(at(form, 0, "GoodsNo"), bomfixture::Tube);
    type(form, 0, "GoodsCode", QStringLiteral("YL01"));
    EXPECT_TRUE(script.allUsed());

    // A tyre added under line 1 goes above line 2's rows.
    type(form, 2, "GoodsCode", QStringLiteral("YL03"));
    EXPECT_EQ(at(form, 2, "AutoOrderNo"), QStringLiteral("WW1-1-6"));
    EXPECT_EQ(at(form, 2, "FGoodsNo"), bomfixture::Frame);
    type(form, 2, "Quantity", QStringLiteral("3"));
    const testing_support::Ledger before = testing_support::Ledger::snapshot(c());
    form->bSave->trigger();
    EXPECT_TRUE(before.differencesTo(testing_support::Ledger::snapshot(c())).isEmpty()) << "an unaudited order reserves nothing";
    EXPECT_EQ(account.column("Select AutoOrderNo+' '+Cast(SerialNo As varchar(5))+' '+Cast(Quantity As varchar(20)) "
                             "From WWOrderMaterial Order By SerialNo"),
              (QStringList{QStringLiteral("WW1-1-1 1 23.1000"), QStringLiteral("WW1-1-2 2 60.0000"), QStringLiteral("WW1-2-3 3 72.0000"),
                           QStringLiteral("WW1-2-4 4 2.0000"), QStringLiteral("WW1-2-5 5 4.0000"), QStringLiteral("WW1-1-6 6 3.0000")}));
    {
        testing_support::ProgramSkin skin;
        testing_support::settle();
        testing_support::saveScreenshot(form, QStringLiteral("frmWWOrderMaterial"));
    }

    // The audit reserves the list as edited, once.
    postings.audit(c(), QStringLiteral("WW1"));
    EXPECT_DOUBLE_EQ(number("Select WillOutQty From CKCurrStore Where GoodsNo='1111000006'"), 2 + 3);
    EXPECT_DOUBLE_EQ(number("Select WillTakeQty From CKCurrStore Where GoodsNo='1111000004'"), 23.1);
    EXPECT_DOUBLE_EQ(number("Select WillOutQty From CKCurrStore Where GoodsNo='1111000007'"), 60 - 8 + 4);

    // Issuing the added row moves its own TakeQty and its line's HasTake.
    account.exec("Exec P_UpdateWWOrder 'WW1','6',1.5");
    EXPECT_EQ(account.column("Select AutoOrderNo+' '+Cast(TakeQty As varchar(20)) From WWOrderMaterial Where TakeQty<>0 "
                             "Order By SerialNo"),
              (QStringList{QStringLiteral("WW1-1-2 8.0000"), QStringLiteral("WW1-1-6 1.5000")}));
    EXPECT_EQ(account.column("Select Cast(HasTake As varchar(20)) From WWOrderDetail Order By SerialNo"),
              (QStringList{QStringLiteral("9.5000"), QStringLiteral("0.0000")}));
    account.exec("Exec P_UpdateWWOrder 'WW1','6',-1.5");
    EXPECT_EQ(number("Select HasTake From WWOrderDetail Where SerialNo=1"), 8);

    // Audited, the list is no more edited.
    account.exec("Update WWOrder Set CheckFlag=1");
    TfrmSCOrderLineList* audited = open(1);
    EXPECT_FALSE(audited->bEdit->isEnabled());
}

// 领料通知 asks whether the outsourcing order itself is audited.
TEST_F(WWOrderMaterialTest, TheIssueNoticeWantsTheOutsourcingOrderAudited)
{
    TfrmSCOrderLineList* form = open(1);
    EXPECT_EQ(form->bCheck->text(), u("领料通知"));
    script.answer(ui::Answer::Ok, u("委外单未审核，不能通知领料！。"));
    form->bCheck->trigger();
    EXPECT_TRUE(script.allUsed());
    account.exec("Update WWOrder Set CheckFlag=1 Where OrderNo='WW1'");
    form->bCheck->trigger();
    EXPECT_TRUE(script.allUsed()) << "nothing said of an audited order";
}
