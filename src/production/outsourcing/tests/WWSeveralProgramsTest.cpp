// Several programs at once, each pressing 审核, 反审核 and 删除 at random on
// the issues, returns and receipts of one outsourcing order, and
// un-auditing and auditing the order, through the windows' own frames: what
// they leave must agree with the stored documents. The order's progress is
// what the audited documents moved, within its caps (over-issue and
// over-receipt off); stock is the opening stock and the audited lines; the
// processor is owed what the audited receipts bring; every reservation is as
// its rule gives it.
#include "WWFixture.h"

#include "production/materials/MaterialPostings.h"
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

const char* SeedVariable = "KORVEX_WW_SEVERAL_SEED";
const char* NumbersVariable = "KORVEX_WW_SEVERAL_NUMBERS";

QString windowOf(const QString& number)
{
    switch (number.at(0).toLatin1()) {
    case 'L':
        return QStringLiteral("TfrmWWTakeMaterial");
    case 'T':
        return QStringLiteral("TfrmWWRetureMaterial");
    case 'R':
        return QStringLiteral("TfrmWWInStore");
    default:
        return QStringLiteral("TfrmWWOrder");
    }
}

TEST(WWSeveralProgramsChild, PressesAtRandom)
{
    const auto c = testing_support::secondProgramConnection();
    if (!c)
        GTEST_SKIP() << "run by the several-programs test";
    shell::registerModules();
    testing_support::pressAtRandom(*c, qEnvironmentVariable(SeedVariable).toUInt(),
                                   qEnvironmentVariable(NumbersVariable).split(QLatin1Char(',')), windowOf, {QStringLiteral("WW1")});
}

struct WWSeveralPrograms : WWFixture {
    void store(outsourcing::WWStockKind kind, const QString& number, const QString& storeNo, const DocLine& line)
    {
        const materials::MaterialSchedule schedule = outsourcing::wwStockSchedule(kind);
        storeDocument(schedule.mainTable, number, storeNo, {line});
        materials::MaterialPostings(schedule).saved(c(), number);
    }

    double audited(const QString& table)
    {
        return number(QStringLiteral("Select IsNull(Sum(d.Quantity),0) From %1Detail d Inner Join %1 m On m.OrderNo=d.OrderNo "
                                     "Where IsNull(m.CheckFlag,0)=1")
                          .arg(table));
    }
};

} // namespace

TEST_F(WWSeveralPrograms, WhatTheyLeaveAgreesWithTheStoredDocuments)
{
    // 车架 10 at 10 a piece: its row 1, 钢管 30.
    storeOrder(QStringLiteral("WW1"), {{bomfixture::Frame, 10}});
    auditOrder(QStringLiteral("WW1"));
    tubesInStock(200);
    using outsourcing::WWStockKind;
    QStringList numbers{QStringLiteral("WW1")};
    for (int n = 1; n <= 8; ++n) {
        numbers << QStringLiteral("L%1").arg(n) << QStringLiteral("R%1").arg(n);
        store(WWStockKind::Issue, numbers[numbers.size() - 2], QStringLiteral("S2"), {bomfixture::Tube, 4.0 + n % 5, 2.5, "WW1", 1});
        store(WWStockKind::Receipt, numbers.last(), QStringLiteral("S1"), {bomfixture::Frame, 2.0 + n % 3, 10, "WW1", 1});
    }
    for (int n = 1; n <= 6; ++n) {
        numbers << QStringLiteral("T%1").arg(n);
        store(WWStockKind::Return, numbers.last(), QStringLiteral("S2"), {bomfixture::Tube, 1.0 + n % 3, 2.5, "WW1", 1});
    }
    const QString pool = numbers.join(QLatin1Char(','));
    // The stock the fixture put into the book by hand differs from the documents from the start.
    const testing_support::StockCheckStart start = testing_support::stockCheckStart(c());
    std::vector<std::unique_ptr<testing_support::SecondProgram>> programs;
    for (unsigned seed : {13u, 29u, 41u}) {
        programs.push_back(std::make_unique<testing_support::SecondProgram>(
            account, "WWSeveralProgramsChild.PressesAtRandom",
            testing_support::SecondProgram::Settings{{SeedVariable, QString::number(seed)}, {NumbersVariable, pool}}));
        ASSERT_TRUE(programs.back()->started());
    }
    testing_support::pressAtRandom(c(), 7u, numbers, windowOf, {QStringLiteral("WW1")});
    for (auto& program : programs)
        ASSERT_TRUE(program->finished(120000));

    const double issued = audited(QStringLiteral("WWTakeMaterial")) - audited(QStringLiteral("WWReturnMaterial"));
    EXPECT_DOUBLE_EQ(number("Select TakeQty From WWOrderMaterial Where OrderNo='WW1' And SerialNo=1"), issued)
        << "the row's progress is what the documents moved";
    EXPECT_LE(issued, 30) << "within the row's cap";
    const double received = audited(QStringLiteral("WWInStoreOrder"));
    EXPECT_DOUBLE_EQ(number("Select InStoreQty From WWOrderDetail Where OrderNo='WW1'"), received);
    EXPECT_LE(received, 10) << "within the line's cap";
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select Quantity From CKCurrStore Where StoreNo='S2' And GoodsNo='%1'").arg(bomfixture::Tube)),
                     200 - issued);
    EXPECT_DOUBLE_EQ(
        number(QStringLiteral("Select IsNull(Sum(Quantity),0) From CKCurrStore Where StoreNo='S1' And GoodsNo='%1'").arg(bomfixture::Frame)),
        received);
    EXPECT_DOUBLE_EQ(number("Select IsNull(NeedPay,0) From JBSupplier Where SupplierNo='SP1'"),
                     number("Select IsNull(Sum(Amount),0) From WWInStoreOrder Where IsNull(CheckFlag,0)=1"))
        << "the processor is owed what the audited receipts bring";
    EXPECT_EQ(stock::describe(stock::reservationDifferences(c())), QString());
    testing_support::expectStockAsBefore(c(), start, "the programs");
}
