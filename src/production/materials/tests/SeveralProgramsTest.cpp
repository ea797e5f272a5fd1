// Several programs at once, each pressing 审核, 反审核, 冲红 and 删除 at
// random on the issues, returns and stock-ins of one production order, and
// un-auditing and auditing the order, through the windows' own frames: what
// they leave must agree with the stored documents. The order rows' progress
// is what the audited documents moved, within its caps (over-issue and
// over-receipt off); stock is the opening stock and the audited lines; each
// reversed document has one red copy; every reservation is as its rule gives
// it.
#include "MaterialsFixture.h"

#include "production/materials/MaterialDocument.h"
#include "production/materials/MaterialPostings.h"
#include "shell/ModuleRegistry.h"
#include "support/LedgerCheck.h"
#include "support/PressingPrograms.h"
#include "support/SecondProgram.h"
#include "warehouse/stock/ReservationCheck.h"

#include <gtest/gtest.h>

#include <memory>

namespace materialstest {
namespace {

const char* SeedVariable = "KORVEX_SEVERAL_SEED";
const char* NumbersVariable = "KORVEX_SEVERAL_NUMBERS";

// The window of each document kind, by the number's first letter.
QString windowOf(const QString& number)
{
    switch (number.at(0).toLatin1()) {
    case 'L':
        return QStringLiteral("TfrmSCTakeMaterial");
    case 'T':
        return QStringLiteral("TfrmReturnMaterial");
    case 'R':
        return QStringLiteral("TfrmSCInStoreOrder");
    default:
        return QStringLiteral("TfrmSCOrder");
    }
}

void pressAtRandom(db::Connection& c, unsigned seed, const QStringList& numbers)
{
    testing_support::pressAtRandom(c, seed, numbers, windowOf, {QStringLiteral("SC1")});
}

TEST(MaterialSeveralPrograms, ChildPressesAtRandom)
{
    const auto c = testing_support::secondProgramConnection();
    if (!c)
        GTEST_SKIP() << "run by the several-programs test";
    shell::registerModules();
    pressAtRandom(*c, qEnvironmentVariable(SeedVariable).toUInt(),
                  qEnvironmentVariable(NumbersVariable).split(QLatin1Char(',')));
}

struct SeveralPrograms : MaterialsFixture {
    // An unaudited document of one line against the order, saved as its
    // window saves it (what it reserves by its rule).
    void store(const materials::MaterialSchedule& s, const QString& number, const QString& storeNo, double quantity)
    {
        const bool receipt = s.mainTable == QLatin1String("SCInStoreOrder");
        inTransaction([&] {
            c().execute(QStringLiteral("Insert Into %1(OrderNo,OrderDate,StoreNo,DepartmentNo,CheckFlag) "
                                       "Values('%2','2024-03-05','%3','D1',0)")
                            .arg(s.mainTable, number, storeNo));
            c().execute(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount,"
                                       "RelatedOrderNo,OrderSerialNo%2) Select '%3',1,GoodsNo,GoodsCode,GoodsName,%4,2.5,2.5*%4,"
                                       "'SC1',1%5 From JBGoods Where GoodsNo='%6'")
                            .arg(s.detailTable, receipt ? QString() : QStringLiteral(",AutoOrderNo"), number,
                                 QString::number(quantity), receipt ? QString() : QStringLiteral(",'SC1-1-1'"),
                                 receipt ? bomfixture::Tricycle : bomfixture::Tube));
            materials::MaterialPostings(s).saved(c(), number);
        });
    }

    // What the audited documents (red copies among them) of a table moved.
    double audited(const QString& table)
    {
        return figure(QStringLiteral("Select IsNull(Sum(d.Quantity),0) From %1Detail d Inner Join %1 m On m.OrderNo=d.OrderNo "
                                     "Where IsNull(m.CheckFlag,0)=1")
                          .arg(table));
    }
};

TEST_F(SeveralPrograms, WhatTheyLeaveAgreesWithTheStoredDocuments)
{
    auditedOrder(QStringLiteral("SC1"), 10);   // its row SC1-1-1: 21 钢管; its line: 10 童车
    stock(bomfixture::Tube, QStringLiteral("S2"), 100);   // 200 in 原料库
    QStringList numbers;
    for (int n = 1; n <= 8; ++n) {
        numbers << QStringLiteral("L%1").arg(n) << QStringLiteral("R%1").arg(n);
        store(materials::takeMaterialSetup().schedule, numbers[numbers.size() - 2], QStringLiteral("S2"), 3 + n % 4);
        store(materials::inStoreSetup().schedule, numbers.last(), QStringLiteral("S3"), 2 + n % 3);
    }
    for (int n = 1; n <= 6; ++n) {
        numbers << QStringLiteral("T%1").arg(n);
        store(materials::returnMaterialSetup().schedule, numbers.last(), QStringLiteral("S2"), 1 + n % 3);
    }
    numbers << QStringLiteral("SC1");
    const QString pool = numbers.join(QLatin1Char(','));
    // The stock the fixture put into the book by hand differs from the documents from the start.
    const testing_support::StockCheckStart start = testing_support::stockCheckStart(c());
    std::vector<std::unique_ptr<testing_support::SecondProgram>> programs;
    for (unsigned seed : {11u, 23u, 37u}) {
        programs.push_back(std::make_unique<testing_support::SecondProgram>(
            account, "MaterialSeveralPrograms.ChildPressesAtRandom",
            testing_support::SecondProgram::Settings{{SeedVariable, QString::number(seed)}, {NumbersVariable, pool}}));
        ASSERT_TRUE(programs.back()->started());
    }
    pressAtRandom(c(), 5u, numbers);
    for (auto& program : programs)
        ASSERT_TRUE(program->finished(120000));

    const QString row = QStringLiteral("From SCOrderMaterial Where AutoOrderNo='SC1-1-1'");
    const double issued = audited(QStringLiteral("SCTakeMaterial")) - audited(QStringLiteral("SCReturnMaterial"));
    EXPECT_DOUBLE_EQ(figure("Select TakeQty " + row), issued) << "the row's progress is what the documents moved";
    EXPECT_LE(issued, 21) << "within the row's cap";
    const double received = audited(QStringLiteral("SCInStoreOrder"));
    EXPECT_DOUBLE_EQ(figure("Select InStoreQty From SCOrderDetail Where OrderNo='SC1'"), received);
    EXPECT_LE(received, 10) << "within the line's cap";
    EXPECT_DOUBLE_EQ(figure(QStringLiteral("Select Quantity From CKCurrStore Where StoreNo='S2' And GoodsNo='%1'").arg(bomfixture::Tube)),
                     200 - issued);
    EXPECT_DOUBLE_EQ(
        figure(QStringLiteral("Select IsNull(Sum(Quantity),0) From CKCurrStore Where StoreNo='S3' And GoodsNo='%1'").arg(bomfixture::Tricycle)),
        received);
    for (const char* table : {"SCTakeMaterial", "SCReturnMaterial", "SCInStoreOrder"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(figure(QStringLiteral("Select Count(*) From %1 Where IsNull(RedFlag,0)=1").arg(QString::fromLatin1(table))),
                  figure(QStringLiteral("Select Count(*) From %1 Where IsNull(HasRed,0)=1").arg(QString::fromLatin1(table))))
            << "one red copy for each reversed document";
    }
    EXPECT_EQ(stock::describe(stock::reservationDifferences(c())), QString());
    testing_support::expectStockAsBefore(c(), start, "the programs");
}

} // namespace
} // namespace materialstest
