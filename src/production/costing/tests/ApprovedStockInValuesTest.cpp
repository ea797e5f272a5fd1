// A cost document approved by an older release: the goods took its unit
// costs, but the period's production stock-in lines kept their entry value
// and the products' lot rows the cost before. 重算材料成本, run through its
// window, values those lines at the unit costs the approval set and the lot
// rows at the goods' cost; a second run changes nothing.
//
// The approved month (support/CostingDocuments.h): 折叠桌 CBP1 10 received
// at 36 = 360.00, 折叠椅 CBP2 5 at 60 = 300.00, RK-CB1's total 660.00.

#include "forms/registry/FormRegistry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Value.h"
#include "platform/ui/FormHost.h"
#include "production/costing/CBCalcOrder.h"
#include "support/AccountFixture.h"
#include "support/CostingDocuments.h"
#include "support/FormFixture.h"
#include "support/ScriptedDialogs.h"
#include "warehouse/stock/StockCheck.h"

#include <gtest/gtest.h>

using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;

namespace {

struct ApprovedStockInValues : ::testing::Test {
    AccountFixture account;
    ScriptedDialogs script;

    double number(const QString& sql) { return account.scalar(sql).toDouble(); }

    void recalculate() { testing_support::recalculateMaterialCosts(script); }

    void expectValuedAtTheApprovedCosts(const char* after)
    {
        SCOPED_TRACE(after);
        struct Line { int serial; const char* goods; double ckPrice, ckAmount; };
        for (const Line& l : {Line{1, "CBP1", 36, 360}, Line{2, "CBP2", 60, 300}}) {
            const QString where = QStringLiteral(" From SCInStoreOrderDetail Where OrderNo='RK-CB1' And SerialNo=%1").arg(l.serial);
            EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CKPrice") + where), l.ckPrice) << l.goods;
            EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CKAmount") + where), l.ckAmount) << l.goods;
            EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='%1'").arg(QLatin1String(l.goods))),
                             l.ckPrice)
                << l.goods;
        }
        EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CKAmount From SCInStoreOrder Where OrderNo='RK-CB1'")), 660);
        EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CostPrice From CKCurrStoreDetail Where GoodsNo='CBP1'")), 36) << "the lot row";
        // The month's stock was put into the book by hand; its line values
        // are what the documents give them.
        QStringList values;
        for (const stock::StockDifference& d : stock::stockDifferences(account.connection()))
            if (d.column != QLatin1String("Quantity"))
                values << stock::describe({d});
        EXPECT_EQ(values.join('\n').toStdString(), "");
    }
};

} // namespace

TEST_F(ApprovedStockInValues, TheRecalculationValuesAnOlderApprovalsStockInsAtItsUnitCosts)
{
    const QString costDocument = testing_support::addApprovedCostCalculation(account, script);
    ASSERT_FALSE(costDocument.isEmpty());
    // As the older release left them.
    account.exec({
        "Update SCInStoreOrderDetail Set CKPrice=0,CKAmount=0 Where OrderNo='RK-CB1'",
        "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','成品仓')",
        "Update SCInStoreOrder Set StoreNo='S1',CKAmount=0 Where OrderNo='RK-CB1'",
        "Delete From CBInStoreValue",
        "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity,CostPrice) Values('CBP1','S1','无','1999-01-01',10,30)",
    });
    recalculate();
    expectValuedAtTheApprovedCosts("the recalculation");
    recalculate();
    expectValuedAtTheApprovedCosts("a second run");

    // Taken back, the approval gives the lines the values they held before
    // it (here what the older release left) and the goods their cost before.
    auto* form = dynamic_cast<costing::TfrmCBCalcOrder*>(forms::createForm(QStringLiteral("TfrmCBCalcOrder"), {.orderNo = costDocument}));
    ASSERT_NE(form, nullptr);
    ui::showMdi(form);
    testing_support::settle();
    ASSERT_EQ(form->dtsMain->fieldByName(QStringLiteral("OrderNo")).asString(), costDocument);
    form->bUnCheck->trigger();
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("CheckFlag")).asInteger(), 0);
    ui::closeForm(form);
    testing_support::settle();
    EXPECT_EQ(account.column("Select Cast(CKPrice As varchar(20))+' '+Cast(CKAmount As varchar(20)) From SCInStoreOrderDetail "
                             "Where OrderNo='RK-CB1' Order By SerialNo"),
              (QStringList{"0.0000 0.00", "0.0000 0.00"}));
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CKAmount From SCInStoreOrder Where OrderNo='RK-CB1'")), 0);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select IsNull(CostPrice,0) From JBGoods Where GoodsNo='CBP1'")), 0);
}
