// Several programs at once on two production orders and an outsourcing
// order and the documents of each (issues, returns, stock-ins, receipts):
// each program presses 审核, 反审核, 冲红, 删除 and 修改 with a line's
// quantity retyped and 保存, at random, through the windows' own frames, on
// one document with the others or on one of its own choosing. What they
// leave must agree with the stored documents: every material row's progress
// is what the audited issues and returns moved against it, within its
// quantity (over-issue off); every order line's received quantity is what
// its audited stock-ins brought, within its quantity; stock is the opening
// stock and the audited lines; each reversed document has one red copy;
// the processor is owed what the audited receipts bring; every reservation
// is as its rule gives it.
//
// KORVEX_SEVERAL_SECONDS and KORVEX_SEVERAL_PROGRAMS run it longer and with
// more programs (PressingPrograms.h); KORVEX_PRODUCTION_SEVERAL_SEED starts
// it from another seed.
#include "WWFixture.h"

#include "common/ServerAccess.h"
#include "platform/db/Rows.h"
#include "production/materials/MaterialDocument.h"
#include "production/materials/MaterialPostings.h"
#include "production/orders/SCOrder.h"
#include "production/outsourcing/WWStockPostings.h"
#include "shell/ModuleRegistry.h"
#include "support/LedgerCheck.h"
#include "support/PressingPrograms.h"
#include "support/SecondProgram.h"
#include "warehouse/stock/ReservationCheck.h"

#include <gtest/gtest.h>

#include <memory>

using namespace wwtest;

namespace {

const char* SeedVariable = "KORVEX_PRODUCTION_SEVERAL_SEED";
const char* NumbersVariable = "KORVEX_PRODUCTION_SEVERAL_NUMBERS";

// The window of each document, by its number: SC orders and their issues
// (SL), returns (ST) and stock-ins (SR); the WW order and its issues (WL),
// returns (WT) and receipts (WR).
QString windowOf(const QString& number)
{
    static const std::map<QString, QString> windows{
        {QStringLiteral("SC"), QStringLiteral("TfrmSCOrder")},        {QStringLiteral("SL"), QStringLiteral("TfrmSCTakeMaterial")},
        {QStringLiteral("ST"), QStringLiteral("TfrmReturnMaterial")}, {QStringLiteral("SR"), QStringLiteral("TfrmSCInStoreOrder")},
        {QStringLiteral("WW"), QStringLiteral("TfrmWWOrder")},        {QStringLiteral("WL"), QStringLiteral("TfrmWWTakeMaterial")},
        {QStringLiteral("WT"), QStringLiteral("TfrmWWRetureMaterial")}, {QStringLiteral("WR"), QStringLiteral("TfrmWWInStore")}};
    return windows.at(number.left(2));
}

// What a clerk retypes: an order's line 8 to 12, an issue's 4 to 11, a
// return's 1 to 3, a stock-in's or receipt's 1 to 5: the issues and
// receipts of an order together reach beyond its quantities.
double retyped(const QString& number, std::mt19937& random)
{
    switch (number.at(1).toLatin1()) {
    case 'C':
    case 'W':
        return 8 + random() % 5;
    case 'L':
        return 4 + random() % 8;
    case 'T':
        return 1 + random() % 3;
    default:
        return 1 + random() % 5;
    }
}

const QStringList Orders{QStringLiteral("SC1"), QStringLiteral("SC2"), QStringLiteral("WW1")};

void pressAtRandom(db::Connection& c, unsigned seed, const QStringList& numbers)
{
    testing_support::pressAtRandom(c, seed, numbers, windowOf, Orders, 5000, retyped);
}

TEST(ProductionSeveralProgramsChild, PressesAtRandom)
{
    const auto c = testing_support::secondProgramConnection();
    if (!c)
        GTEST_SKIP() << "run by the several-programs test";
    shell::registerModules();
    pressAtRandom(*c, qEnvironmentVariable(SeedVariable).toUInt(), qEnvironmentVariable(NumbersVariable).split(QLatin1Char(',')));
}

struct ProductionSeveralPrograms : WWFixture {
    void SetUp() override
    {
        WWFixture::SetUp();
        // 童车 (made here) of 2 钢管 at 5 % loss: an order of 10 has a row of 21.
        bomfixture::storeBill(account, QStringLiteral("BM-T"), bomfixture::Tricycle, {{bomfixture::Tube, 2}}, {}, true);
        account.exec("Update JBBOMGoods Set LoseRate=5 Where OrderNo='BM-T'");
        account.exec(u("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S3','S3','车间库')"));
    }

    // An audited production order of `quantity` 童车 into 成品库, as its
    // window saves and audits it.
    void auditedProductionOrder(const QString& orderNo, double quantity)
    {
        const QString today = common::GetServerTime(c()).date().toString(QStringLiteral("yyyy-MM-dd"));
        account.exec(u("Insert Into SCOrder(OrderNo,OrderDate,OrderType,StoreNo,StoreName,DepartmentNo,DepartmentName,Operator,"
                       "CheckFlag) Values('%1','%2','普通订单','S1','成品库','D1','委外部','Admin',0)")
                         .arg(orderNo, today));
        account.exec(u("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,Quantity,CKPrice,"
                       "CKAmount,BeginDate,EndDate,SCQtyCheck) Select '%1',1,GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,%2,30,"
                       "30*%2,'2024-03-05','2024-03-09','免检' From JBGoods Where GoodsNo='%3'")
                         .arg(orderNo)
                         .arg(quantity)
                         .arg(bomfixture::Tricycle));
        orders::SCOrderPostings order;
        c().beginTrans();
        order.saved(c(), orderNo);
        order.audit(c(), orderNo);
        c().execute("Update SCOrder Set CheckFlag=1,CheckMan='Admin' Where OrderNo='" + orderNo + "'");
        c().commitTrans();
    }

    // An unaudited production stock document of one line against the
    // order's first row or line, as its window saves it.
    void storeProduction(const materials::MaterialSchedule& s, const QString& number, const QString& storeNo,
                         const QString& orderNo, double quantity)
    {
        const bool receipt = s.mainTable == QLatin1String("SCInStoreOrder");
        c().beginTrans();
        c().execute(QStringLiteral("Insert Into %1(OrderNo,OrderDate,StoreNo,DepartmentNo,CheckFlag) Values('%2','2024-03-12','%3','D1',0)")
                        .arg(s.mainTable, number, storeNo));
        c().execute(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount,"
                                   "RelatedOrderNo,OrderSerialNo%2) Select '%3',1,GoodsNo,GoodsCode,GoodsName,%4,2.5,2.5*%4,"
                                   "'%5',1%6 From JBGoods Where GoodsNo='%7'")
                        .arg(s.detailTable, receipt ? QString() : QStringLiteral(",AutoOrderNo"), number, QString::number(quantity),
                             orderNo, receipt ? QString() : ",'" + orderNo + "-1-1'",
                             receipt ? bomfixture::Tricycle : bomfixture::Tube));
        materials::MaterialPostings(s).saved(c(), number);
        c().commitTrans();
    }

    void storeOutsourcing(outsourcing::WWStockKind kind, const QString& number, const QString& storeNo, const DocLine& line)
    {
        const materials::MaterialSchedule schedule = outsourcing::wwStockSchedule(kind);
        storeDocument(schedule.mainTable, number, storeNo, {line});
        materials::MaterialPostings(schedule).saved(c(), number);
    }

    // What the audited documents of a table (red copies among them) moved
    // against a material row, an order line, or in all.
    double audited(const QString& table, const QString& condition = QStringLiteral("1=1"))
    {
        return number(QStringLiteral("Select IsNull(Sum(d.Quantity),0) From %1Detail d Inner Join %1 m On m.OrderNo=d.OrderNo "
                                     "Where IsNull(m.CheckFlag,0)=1 And %2")
                          .arg(table, condition));
    }
};

} // namespace

TEST_F(ProductionSeveralPrograms, WhatTheyLeaveAgreesWithTheStoredDocuments)
{
    auditedProductionOrder(QStringLiteral("SC1"), 10);
    auditedProductionOrder(QStringLiteral("SC2"), 10);
    storeOrder(QStringLiteral("WW1"), {{bomfixture::Frame, 10}});   // 车架 10: its row 1, 钢管 30
    auditOrder(QStringLiteral("WW1"));
    tubesInStock(200);

    using outsourcing::WWStockKind;
    QStringList numbers = Orders;
    for (int n = 1; n <= 3; ++n) {
        for (const QString& order : {QStringLiteral("SC1"), QStringLiteral("SC2")}) {
            const QString suffix = order.right(1) + QString::number(n);
            numbers << "SL" + suffix << "SR" + suffix;
            storeProduction(materials::takeMaterialSetup().schedule, numbers[numbers.size() - 2], QStringLiteral("S2"), order, 5 + 2 * n);
            storeProduction(materials::inStoreSetup().schedule, numbers.last(), QStringLiteral("S1"), order, 2 + n);
            if (n <= 2) {
                numbers << "ST" + suffix;
                storeProduction(materials::returnMaterialSetup().schedule, numbers.last(), QStringLiteral("S2"), order, n);
            }
        }
        numbers << QStringLiteral("WL%1").arg(n) << QStringLiteral("WR%1").arg(n);
        storeOutsourcing(WWStockKind::Issue, numbers[numbers.size() - 2], QStringLiteral("S2"), {bomfixture::Tube, 8.0 + 2 * n, 2.5, "WW1", 1});
        storeOutsourcing(WWStockKind::Receipt, numbers.last(), QStringLiteral("S1"), {bomfixture::Frame, 2.0 + n, 10, "WW1", 1});
        if (n <= 2) {
            numbers << QStringLiteral("WT%1").arg(n);
            storeOutsourcing(WWStockKind::Return, numbers.last(), QStringLiteral("S2"), {bomfixture::Tube, double(n), 2.5, "WW1", 1});
        }
    }

    const QString pool = numbers.join(QLatin1Char(','));
    const unsigned seed = qEnvironmentVariableIsSet(SeedVariable) ? qEnvironmentVariable(SeedVariable).toUInt() : 17u;
    // The stock the fixture put into the book by hand differs from the documents from the start.
    const testing_support::StockCheckStart start = testing_support::stockCheckStart(c());
    std::vector<std::unique_ptr<testing_support::SecondProgram>> programs;
    for (int k = 1; k <= testing_support::pressingPrograms(3); ++k) {
        programs.push_back(std::make_unique<testing_support::SecondProgram>(
            account, "ProductionSeveralProgramsChild.PressesAtRandom",
            testing_support::SecondProgram::Settings{{SeedVariable, QString::number(seed * 31 + k)}, {NumbersVariable, pool}}));
        ASSERT_TRUE(programs.back()->started());
    }
    pressAtRandom(c(), seed, numbers);
    for (auto& program : programs)
        ASSERT_TRUE(program->finished(300000));

    // Every material row: what the audited issues less returns moved against
    // it, within its quantity.
    double issued = 0;
    for (const char* orders : {"SC", "WW"}) {
        const QString prefix = QString::fromLatin1(orders);
        const QString take = prefix == QLatin1String("SC") ? QStringLiteral("SCTakeMaterial") : QStringLiteral("WWTakeMaterial");
        const QString back = prefix == QLatin1String("SC") ? QStringLiteral("SCReturnMaterial") : QStringLiteral("WWReturnMaterial");
        std::vector<std::tuple<QString, double, double>> rows;
        db::forEachRow(c(), QStringLiteral("Select AutoOrderNo,IsNull(TakeQty,0),IsNull(Quantity,0) From %1OrderMaterial Where GoodsNo='%2'")
                                .arg(prefix, bomfixture::Tube),
                       [&](const db::Row& row) { rows.emplace_back(row.toString(0), row.toDouble(1), row.toDouble(2)); });
        for (const auto& [row, taken, quantity] : rows) {
            SCOPED_TRACE(row.toStdString());
            const QString against = QStringLiteral("d.AutoOrderNo='%1'").arg(row);
            const double moved = audited(take, against) - audited(back, against);
            EXPECT_NEAR(taken, moved, 1e-6) << "the row's progress is what the documents moved";
            EXPECT_LE(taken, quantity + 1e-6) << "within the row's quantity";
            EXPECT_GE(taken, 0);
            issued += moved;
        }
    }
    // Every order line: what its audited stock-ins or receipts brought,
    // within its quantity.
    for (const QString& order : Orders) {
        SCOPED_TRACE(order.toStdString());
        const bool outsourced = order.startsWith(QLatin1String("WW"));
        const double received = audited(outsourced ? QStringLiteral("WWInStoreOrder") : QStringLiteral("SCInStoreOrder"),
                                        "d.RelatedOrderNo='" + order + "'");
        const QString line = QStringLiteral(" From %1OrderDetail Where OrderNo='%2'").arg(order.left(2), order);
        EXPECT_NEAR(number("Select IsNull(InStoreQty,0)" + line), received, 1e-6);
        EXPECT_LE(received, number("Select Quantity" + line) + 1e-6) << "within the line's quantity";
    }
    const auto stockOf = [&](const QString& goods, const QString& store) {
        return number(QStringLiteral("Select IsNull(Sum(Quantity),0) From CKCurrStore Where StoreNo='%1' And GoodsNo='%2'").arg(store, goods));
    };
    EXPECT_NEAR(stockOf(bomfixture::Tube, QStringLiteral("S2")), 200 - issued, 1e-6);
    EXPECT_NEAR(stockOf(bomfixture::Tricycle, QStringLiteral("S1")), audited(QStringLiteral("SCInStoreOrder")), 1e-6);
    EXPECT_NEAR(stockOf(bomfixture::Frame, QStringLiteral("S1")), audited(QStringLiteral("WWInStoreOrder")), 1e-6);
    for (const char* table : {"SCTakeMaterial", "SCReturnMaterial", "SCInStoreOrder", "WWTakeMaterial", "WWReturnMaterial",
                              "WWInStoreOrder"}) {
        SCOPED_TRACE(table);
        const QString t = QString::fromLatin1(table);
        EXPECT_EQ(number(QStringLiteral("Select Count(*) From %1 Where IsNull(RedFlag,0)=1").arg(t)),
                  number(QStringLiteral("Select Count(*) From %1 Where IsNull(HasRed,0)=1").arg(t)))
            << "one red copy for each reversed document";
        EXPECT_EQ(text(QStringLiteral("Select Top 1 Memo From %1 Where IsNull(RedFlag,0)=1 Group By Memo Having Count(*)>1").arg(t)),
                  QString())
            << "no document reversed twice";
    }
    EXPECT_NEAR(number("Select IsNull(NeedPay,0) From JBSupplier Where SupplierNo='SP1'"),
                number("Select IsNull(Sum(Amount),0) From WWInStoreOrder Where IsNull(CheckFlag,0)=1"), 1e-6)
        << "the processor is owed what the audited receipts bring";
    EXPECT_EQ(stock::describe(stock::reservationDifferences(c())), QString());
    testing_support::expectStockAsBefore(c(), start, "the programs");
}
