#pragma once
// An account for the production stock documents: the goods of the bill
// fixture, 童车 (CP02) made of 2 钢管 (YL01) with 5 % loss, stores 成品库 S1,
// 原料库 S2 (100 钢管 at 2.5) and 车间库 S3, the department 装配车间 D1, and
// audited production orders of 童车 whose material rows the explosion made
// (10 童车: 21 钢管, row SCn-1-1), reserved in the order's store.
//
//   auditedOrder("SC1", 10);            // 预入仓库 S1
//   auditedOrder("SC2", 10, "");        // without one: nothing reserved

#include "common/ServerAccess.h"
#include "production/bom/tests/BomFixture.h"
#include "production/orders/SCOrder.h"

#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "support/FormFixture.h"
#include "support/Text.h"

#include <QDate>
#include <map>
#include <vector>

namespace materialstest {

using testing_support::u;

struct MaterialsFixture : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        bomfixture::addGoods(account);
        bomfixture::storeBill(account, QStringLiteral("BM-T"), bomfixture::Tricycle, {{bomfixture::Tube, 2}}, {}, true);
        account.exec("Update JBBOMGoods Set LoseRate=5 Where OrderNo='BM-T'");
        account.exec(u("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','成品库')"));
        account.exec(u("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S2','S2','原料库')"));
        account.exec(u("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S3','S3','车间库')"));
        account.exec(u("Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName) Values('D1','D1','装配车间')"));
        stock(bomfixture::Tube, QStringLiteral("S2"), 100);
    }

    db::Connection& c() { return account.connection(); }

    void stock(const QString& goods, const QString& store, double quantity)
    {
        double ignored = 0;
        posting::callInOutCurrStock(c(), goods, store, quantity, 1, posting::Receipt, posting::Quantity, ignored);
        posting::callInOutCurrStockDetail(c(), goods, store, {}, {}, 0, quantity, 1, posting::Receipt, posting::Quantity,
                                          ignored);
    }

    double figure(const QString& sql) { return account.scalar(sql).toDouble(); }

    template <class F>
    void inTransaction(F&& step)
    {
        c().beginTrans();
        try {
            step();
        } catch (...) {
            c().rollbackTrans();
            throw;
        }
        c().commitTrans();
    }

    // An audited order of `quantity` 童车, exploded and reserved as its audit does.
    void auditedOrder(const QString& orderNo, double quantity, const QString& storeNo = QStringLiteral("S1"),
                      const QString& type = u("普通订单"), const QString& check = u("免检"))
    {
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), orderNo);
        p.set(QStringLiteral("StoreNo"), storeNo.isEmpty() ? db::Value() : db::Value(storeNo));
        p.set(QStringLiteral("OrderType"), type);
        p.set(QStringLiteral("Quantity"), quantity);
        p.set(QStringLiteral("Check"), check);
        p.set(QStringLiteral("GoodsNo"), bomfixture::Tricycle);
        // Dated today: the material picker lists the orders of the last 15 days by the server's date.
        p.set(QStringLiteral("OrderDate"), common::GetServerTime(account.connection()).date().toString(QStringLiteral("yyyy-MM-dd")));
        c().execute(QStringLiteral("Insert Into SCOrder(OrderNo,OrderDate,OrderType,StoreNo,StoreName,DepartmentNo,DepartmentName,"
                                   "Operator,CheckFlag) Values(:OrderNo,:OrderDate,:OrderType,:StoreNo,(Select StoreName From "
                                   "JBStore Where StoreNo=:StoreNo),'D1','装配车间','Admin',0)"),
                    &p);
        c().execute(QStringLiteral("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,"
                                   "Quantity,CKPrice,CKAmount,BeginDate,EndDate,SCQtyCheck) Select :OrderNo,1,GoodsNo,"
                                   "GoodsCode,GoodsName,Model,BaseUnit,:Quantity,30,30*:Quantity,'2024-03-05','2024-03-09',"
                                   ":Check From JBGoods Where GoodsNo=:GoodsNo"),
                    &p);
        orders::SCOrderPostings postings;
        inTransaction([&] {
            postings.saved(c(), orderNo);
            postings.audit(c(), orderNo);
            c().execute(QStringLiteral("Update SCOrder Set CheckFlag=1,CheckMan='Admin',CheckDate='2024-03-04' "
                                       "Where OrderNo=:OrderNo"),
                        &p);
        });
    }

    // An audited manufacture order of department D1 with one line of 钢管.
    void manufactureOrder(const QString& orderNo, double quantity, double taken = 0)
    {
        account.exec(QStringLiteral("Insert Into SCManuOrder(OrderNo,OrderDate,DepartmentNo,CheckFlag) "
                                    "Values('%1','%2','D1',1)")
                         .arg(orderNo, common::GetServerTime(account.connection()).date().toString(QStringLiteral("yyyy-MM-dd"))));
        account.exec(QStringLiteral("Insert Into SCManuOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,TakeQuantity) "
                                    "Values('%1',1,'%2',%3,%4)")
                         .arg(orderNo, bomfixture::Tube)
                         .arg(quantity)
                         .arg(taken));
    }
};

} // namespace materialstest
