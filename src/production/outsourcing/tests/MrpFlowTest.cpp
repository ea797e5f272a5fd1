// The planning flow a planner follows on a real account, in the windows: an
// approved sales order, an MRP run, the three kinds of suggestions approved,
// then a master plan taking the production suggestions (选单), a purchase
// order the purchase suggestions and an outsourcing order the outsourcing
// suggestion; each audit books what it took on the suggestions. The figures
// are reckoned by hand below.
#include "WWFixture.h"
#include "support/LedgerCheck.h"

#include "framework/documents/DocumentController.h"
#include "platform/ui/DateEdit.h"
#include "production/mrp/MRPCalculate.h"
#include "trade/purchase/BuyOrder.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace wwtest;
using bomfixture::Bicycle;
using bomfixture::Bolt;
using bomfixture::Frame;
using bomfixture::Spoke;
using bomfixture::Wheel;

namespace {

struct MrpFlowTest : WWFixture {
    void SetUp() override
    {
        WWFixture::SetUp();
        account.setClock(QDateTime(QDate(2024, 3, 25), QTime(9, 0)));
        // The wheel is made outside; the bicycle, the frame and the wheel take
        // 1, 2 and 3 days; 10% of the spokes are lost.
        account.exec(QStringLiteral("Update JBGoods Set IsSelfWork=0, IsOutWork=1 Where GoodsNo='%1'").arg(Wheel));
        account.exec(QStringLiteral("Update JBGoods Set SCLateDate=Case GoodsNo When '%1' Then 1 When '%2' Then 2 Else 3 End "
                                    "Where GoodsNo In ('%1','%2','%3')").arg(Bicycle, Frame, Wheel));
        account.exec(QStringLiteral("Update JBBOMGoods Set LoseRate=10 Where OrderNo='BM-0003' And GoodsNo='%1'").arg(Spoke));
        // On hand: 2 bicycles, 40 bolts.
        for (const auto& [goods, store, qty] : {std::tuple{Bicycle, "S1", 2}, std::tuple{Bolt, "S2", 40}}) {
            account.exec(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('%1','%2',%3)").arg(goods).arg(QLatin1String(store)).arg(qty));
            account.exec(QStringLiteral("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) "
                                        "Values('%1','%2','无','1999-01-01',%3)").arg(goods).arg(QLatin1String(store)).arg(qty));
        }
        // Ten bicycles to deliver on 04-10.
        account.exec("Insert Into XSOrder(OrderNo,OrderDate,DeliveryDate,CheckFlag,FinishFlag,StopFlag) "
                     "Values('XS1','2024-03-20','2024-04-10',1,0,0)");
        account.exec(QStringLiteral("Insert Into XSOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,OutStoreQty) Values('XS1',1,'%1',10,0)")
                         .arg(Bicycle));
    }

    // The MRP pickers: every line of the run ticked and chosen.
    void pickEverySuggestion()
    {
        script.modal([](QDialog& picker) {
            picker.show();
            QApplication::processEvents();
            picker.findChild<QPushButton*>(QStringLiteral("suiButton1"))->click();
            picker.findChild<QPushButton*>(QStringLiteral("btSelect"))->click();
            return 0;
        });
    }

    QStringList suggestions(const char* table)
    {
        return account.column(QStringLiteral("Select GoodsCode+' '+Cast(Quantity As varchar(20))+' '+Convert(varchar(10),SuggestDate,120)"
                                             "+' '+Convert(varchar(10),FinishDate,120)+' '+Cast(IsNull(OrderQty,0) As varchar(20)) "
                                             "From %1 Order By SerialNo").arg(QLatin1String(table)));
    }

    QString flags(const char* columns)
    {
        return account.column(QStringLiteral("Select Cast(IsNull(%1,0) As varchar(1)) From SCMrp").arg(QLatin1String(columns))).join(QString());
    }
};

} // namespace

TEST_F(MrpFlowTest, ASalesOrderBecomesAPlanAPurchaseOrderAndAnOutsourcingOrderThroughTheMrp)
{
    // The run.
    std::unique_ptr<mrp::TfrmMRPCalculate> run(
        dynamic_cast<mrp::TfrmMRPCalculate*>(forms::createForm(QStringLiteral("TfrmMRPCalculate"))));
    ASSERT_NE(run, nullptr);
    run->show();
    run->dtpBegin->setDateOrNull(QDate(2024, 4, 1));
    run->dtpEnd->setDateOrNull(QDate(2024, 4, 30));
    run->suiBtBegin->click();
    ASSERT_EQ(run->lblMessage->text(), u("运算完成，并将结果写入了MRP日志！"));
    const QString runNo = run->edtOrderNo->text();
    run.reset();

    // 10 bicycles less 2 on hand: make 8 by 04-10, from 04-09. They need 8
    // frames (from 04-07, two days) and 16 wheels (made outside from 04-06)
    // on 04-09. The frames need 24 tubes and 48 bolts on 04-07; the wheels
    // 16 x 36 x 1.1 = 633.6 spokes, 16 tyres and 32 bolts on 04-06. The 40
    // bolts on hand cover the 32 and 8 of the 48: buy 40 more.
    EXPECT_EQ(suggestions("SCMrpManufacture"),
              (QStringList{"CP01 8.0000 2024-04-09 2024-04-10 0.0000", "BJ01 8.0000 2024-04-07 2024-04-09 0.0000"}));
    EXPECT_EQ(suggestions("SCMrpWW"), QStringList{"BJ02 16.0000 2024-04-06 2024-04-09 0.0000"});
    EXPECT_EQ(suggestions("SCMrpBuy"),
              (QStringList{"YL01 24.0000 2024-04-07 2024-04-07 0.0000", "YL02 633.6000 2024-04-06 2024-04-06 0.0000",
                           "YL03 16.0000 2024-04-06 2024-04-06 0.0000", "YL04 40.0000 2024-04-07 2024-04-07 0.0000"}));

    // Each kind approved in its own document.
    for (const char* kind : {"TfrmMrpSC", "TfrmMrpCG", "TfrmMrpWW"}) {
        auto* document = openByName<framework::TfrmRootOrderBill>(QString::fromLatin1(kind), runNo);
        ASSERT_NE(document, nullptr);
        document->bCheck->trigger();
        EXPECT_TRUE(document->imgCheck->isVisible()) << kind;
    }
    EXPECT_EQ(flags("MrpSCCheckFlag") + flags("MrpCGCheckFlag") + flags("MrpWWCheckFlag"), QStringLiteral("111"));

    // The master plan takes the production suggestions.
    auto* plan = openByName<framework::TfrmRootOrderBill>(QStringLiteral("TfrmSCMPlan"));
    plan->bAdd->trigger();
    header(plan, {{"DepartmentNo", "D1"}, {"DepartmentName", u("委外部")}});
    pickEverySuggestion();
    plan->suitbCheck->click();
    plan->bSave->trigger();
    plan->bCheck->trigger();
    QStringList planned;
    db::DataSet& planLines = plan->document->detail(0);
    for (int row = 0; row < planLines.rowCount(); ++row) {
        const auto at = [&](const char* field) { return planLines.value(row, planLines.fieldIndex(QString::fromLatin1(field))).toString(); };
        if (!at("GoodsNo").isEmpty())
            planned << at("GoodsCode") + ' ' + QString::number(at("Quantity").toDouble()) + ' ' + at("RelatedOrderNo") + '/'
                           + at("RelatedSerialNo");
    }
    EXPECT_EQ(planned, (QStringList{"CP01 8 " + runNo + "/1", "BJ01 8 " + runNo + "/2"}));
    EXPECT_EQ(suggestions("SCMrpManufacture"),
              (QStringList{"CP01 8.0000 2024-04-09 2024-04-10 8.0000", "BJ01 8.0000 2024-04-07 2024-04-09 8.0000"}));
    EXPECT_EQ(flags("SCFinishFlag"), QStringLiteral("1"));

    // The purchase order takes the purchase suggestions, delivered on the earliest day.
    auto* buy = openByName<framework::TfrmRootOrderBill>(QStringLiteral("TfrmBuyOrder"));
    buy->bAdd->trigger();
    header(buy, {{"SupplierNo", "SP1"}, {"SupplierName", u("华东加工厂")}, {"StoreNo", "S2"}, {"StoreName", u("原料库")}});
    {
        framework::FieldHandlers::Detached quiet(*buy->masterHandlers, {QStringLiteral("DeliveryDate")});
        buy->dtsMain->fieldByName(QStringLiteral("DeliveryDate")).setValue(db::Value());
    }
    pickEverySuggestion();
    buy->findChild<QPushButton*>(QStringLiteral("btBB"))->click();
    EXPECT_EQ(buy->dtsMain->fieldByName(QStringLiteral("DeliveryDate")).asDateTime().date(), QDate(2024, 4, 6));
    buy->bSave->trigger();
    buy->bCheck->trigger();
    EXPECT_EQ(account.column("Select Cast(Quantity As varchar(20))+' '+OrderBill+'/'+Cast(SerialBill As varchar(5)) From JHOrderDetail "
                             "Order By SerialNo"),
              (QStringList{"24.0000 " + runNo + "/1", "633.6000 " + runNo + "/2", "16.0000 " + runNo + "/3", "40.0000 " + runNo + "/4"}));
    EXPECT_EQ(account.column("Select Cast(IsNull(OrderQty,0) As varchar(20)) From SCMrpBuy Order By SerialNo"),
              (QStringList{"24.0000", "633.6000", "16.0000", "40.0000"}));
    EXPECT_EQ(flags("CGFinishFlag"), QStringLiteral("1"));

    // The outsourcing order takes the outsourcing suggestion.
    auto* ww = openByName<framework::TfrmRootOrderBill>(QStringLiteral("TfrmWWOrder"));
    ww->bAdd->trigger();
    header(ww, {{"SupplierNo", "SP1"}, {"SupplierName", u("华东加工厂")}, {"StoreNo", "S1"}, {"StoreName", u("成品库")},
                {"DepartmentNo", "D1"}, {"DepartmentName", u("委外部")}});
    pickEverySuggestion();
    ww->suitbCheck->click();
    ww->bSave->trigger();
    ww->bCheck->trigger();
    EXPECT_EQ(account.column("Select GoodsCode+' '+Cast(Quantity As varchar(20)) From WWOrderDetail"), QStringList{"BJ02 16.0000"});
    EXPECT_EQ(suggestions("SCMrpWW"), QStringList{"BJ02 16.0000 2024-04-06 2024-04-09 16.0000"});
    EXPECT_EQ(flags("WWFinishFlag"), QStringLiteral("1"));
    // The wheels' material list, exploded with the loss as the run did.
    EXPECT_EQ(account.column("Select Cast(Quantity As varchar(20)) From WWOrderMaterial Order By SerialNo"),
              (QStringList{"633.6000", "16.0000", "32.0000"}));
    EXPECT_TRUE(script.allUsed());
    testing_support::expectReservationsAsRuled(account.connection());
}
