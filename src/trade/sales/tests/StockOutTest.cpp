// The sales stock-out: what its save reserves and its audit moves, by type
// (ship, take back), settlement (on account, 结款) and source (typed, a sales
// order, a sales return); un-audit and red reversal keep the ledger; the
// refusals; two programs shipping the same order.
#include "SalesFixture.h"

#include "framework/documents/DocumentFlags.h"
#include "support/SecondProgram.h"
#include "support/Text.h"
#include "trade/sales/CKXSOrder.h"
#include "trade/sales/SaleOrder.h"
#include "trade/sales/SalesPostings.h"


namespace salestest {
namespace {

struct StockOutCase {
    const char* name;
    int type;
    int collate;
    const char* source;   // "", "order" or "return"
    QStringList saved;    // the figures the save moves
    QStringList audited;  // the figures the audit moves
};

class StockOutLedger : public SalesFixture, public ::testing::WithParamInterface<StockOutCase> {
protected:
    // An audited sales order XS1 of 3 G1 and 2 G2 of which 1 G1 was shipped
    // (the rest reserved in S1), and an audited return XT1 of that 1 G1
    // (given back in S1).
    void storeSources()
    {
        store("XSOrder", "XS1", {{"G1", 3, 20}, {"G2", 2, 15}});
        account.exec("Update XSOrderDetail Set OutStoreQty=1 Where SerialNo=1");
        ASSERT_EQ(audit(openByName<framework::TfrmRootOrder>("TfrmSaleOrder", "XS1")), "");
        store("XSReOrder", "XT1", {{"G1", 1, 20, "XS1", 1}}, {{"ReturnOrderNo", "'XS1'"}});
        ASSERT_EQ(audit(openByName<framework::TfrmRootOrder>("TfrmSaleReturnOrder", "XT1")), "");
    }
    void saveStockOut(const StockOutCase& k)
    {
        const QString source = QString::fromLatin1(k.source);
        std::vector<DocLine> lines = {{"G1", 1, 20}};
        if (source == "order")
            lines = {{"G1", 2, 20, "XS1", 1}, {"G2", 2, 15, "XS1", 2}};
        else if (source == "return")
            lines = {{"G1", 1, 20, "XT1", 1}};
        else
            lines.push_back({"G2", 2, 15});
        const QString bill = source == "order" ? "'XS1'" : source == "return" ? "'XT1'" : "''";
        c().beginTrans();
        store("CKXSCheck", "CK1", lines,
              {{"InOutTypeNo", QString::number(k.type)}, {"CollateType", QString::number(k.collate)},
               {"RePayType", "'AC1'"}, {"BillOrderNo", bill}});
        sales::StockOutPostings().saved(c(), "CK1");
        c().commitTrans();
    }
};

TEST_P(StockOutLedger, TheAuditMovesStockBalanceAndProgressAndUnauditAndRedReversalTakeThemBack)
{
    const StockOutCase& k = GetParam();
    storeSources();
    const auto before = ledger();
    saveStockOut(k);
    EXPECT_EQ(changes(before), lines(k.saved));
    const auto saved = ledger();
    auto* form = openByName<sales::TfrmCKXSOrder>("TfrmCKXSOrder", "CK1");
    keepNumbering();
    ASSERT_EQ(audit(form), "");
    EXPECT_EQ(changes(saved), lines(k.audited));
    EXPECT_EQ(unaudit(form), "");

    testing_support::LedgerSteps steps;
    steps.audit = [&] {
        form->CurrentOrderNo = "CK1";
        form->ReloadDocument();
        restoreNumbering();
        EXPECT_EQ(audit(form), "");
    };
    steps.unaudit = [&] { EXPECT_EQ(unaudit(form), ""); };
    steps.reverse = [&] { EXPECT_EQ(reverse(form), ""); };
    // The red reversal leaves no reservation behind: what the save reserved
    // was released by the audit, and the document is done.
    testing_support::expectLedgerRoundTrips(c(), steps, {},
                                            {"CKCurrStore|G1,S1|WillOutQty", "CKCurrStore|G2,S1|WillOutQty",
                                             "CKCurrStoreDetail|", "CKXSCheck|"});
    EXPECT_TRUE(script.allUsed());
}

INSTANTIATE_TEST_SUITE_P(
    ByKind, StockOutLedger,
    ::testing::Values(
        // A line typed by hand is reserved in the store alone, so its audit
        // leaves the lot rows' reservations (the order's) as they are.
        StockOutCase{"shipOnAccount", 1, 0, "",
                     {"CKCurrStore|G1,S1|WillOutQty: 1.000 -> 2.000", "CKCurrStore|G2,S1|WillOutQty: 2.000 -> 4.000"},
                     {"CKCurrStoreDetail|G1,S1,无,1999-01-01|Quantity: 100.000 -> 99.000",
                      "CKCurrStoreDetail|G2,S1,无,1999-01-01|Quantity: 50.000 -> 48.000",
                      "CKCurrStore|G1,S1|Quantity: 100.000 -> 99.000", "CKCurrStore|G1,S1|WillOutQty: 2.000 -> 1.000",
                      "CKCurrStore|G2,S1|Quantity: 50.000 -> 48.000", "CKCurrStore|G2,S1|WillOutQty: 4.000 -> 2.000",
                      "JBClient|C1|NeedRecive: 800.000 -> 850.000"}},
        StockOutCase{"shipPaid", 1, 1, "",
                     {"CKCurrStore|G1,S1|WillOutQty: 1.000 -> 2.000", "CKCurrStore|G2,S1|WillOutQty: 2.000 -> 4.000"},
                     {"CKCurrStoreDetail|G1,S1,无,1999-01-01|Quantity: 100.000 -> 99.000",
                      "CKCurrStoreDetail|G2,S1,无,1999-01-01|Quantity: 50.000 -> 48.000",
                      "CKCurrStore|G1,S1|Quantity: 100.000 -> 99.000", "CKCurrStore|G1,S1|WillOutQty: 2.000 -> 1.000",
                      "CKCurrStore|G2,S1|Quantity: 50.000 -> 48.000", "CKCurrStore|G2,S1|WillOutQty: 4.000 -> 2.000",
                      "CKXSCheck|CK1|PayAmount: - -> 50.000", "CKXSCheck|CK1|XSReceiveOrderNO: - -> SK20240305-0001",
                      "JBAccountDetail|AC1|Amount: 1000.000 -> 1050.000"}},
        StockOutCase{"takeBackOnAccount", 2, 0, "",
                     {"CKCurrStore|G1,S1|WillOutQty: 1.000 -> -", "CKCurrStore|G2,S1|WillOutQty: 2.000 -> -"},
                     {"CKCurrStoreDetail|G1,S1,无,1999-01-01|Quantity: 100.000 -> 101.000",
                      "CKCurrStoreDetail|G2,S1,无,1999-01-01|Quantity: 50.000 -> 52.000",
                      "CKCurrStore|G1,S1|Quantity: 100.000 -> 101.000", "CKCurrStore|G1,S1|WillOutQty: - -> 1.000",
                      "CKCurrStore|G2,S1|Quantity: 50.000 -> 52.000", "CKCurrStore|G2,S1|WillOutQty: - -> 2.000",
                      "JBClient|C1|NeedRecive: 800.000 -> 750.000"}},
        StockOutCase{"takeBackPaid", 2, 1, "",
                     {"CKCurrStore|G1,S1|WillOutQty: 1.000 -> -", "CKCurrStore|G2,S1|WillOutQty: 2.000 -> -"},
                     {"CKCurrStoreDetail|G1,S1,无,1999-01-01|Quantity: 100.000 -> 101.000",
                      "CKCurrStoreDetail|G2,S1,无,1999-01-01|Quantity: 50.000 -> 52.000",
                      "CKCurrStore|G1,S1|Quantity: 100.000 -> 101.000", "CKCurrStore|G1,S1|WillOutQty: - -> 1.000",
                      "CKCurrStore|G2,S1|Quantity: 50.000 -> 52.000", "CKCurrStore|G2,S1|WillOutQty: - -> 2.000",
                      "CKXSCheck|CK1|PayAmount: - -> -50.000",
                      "CKXSCheck|CK1|XSReceiveOrderNO: - -> SK20240305-0001",
                      "JBAccountDetail|AC1|Amount: 1000.000 -> 950.000"}},
        // The order lacks nothing more; what stays is the return's 1 G1 expected back.
        StockOutCase{"shipFromOrder", 1, 0, "order", {},
                     {"CKCurrStoreDetail|G1,S1,无,1999-01-01|Quantity: 100.000 -> 98.000",
                      "CKCurrStoreDetail|G1,S1,无,1999-01-01|WillOutQty: 1.000 -> -1.000",
                      "CKCurrStoreDetail|G2,S1,无,1999-01-01|Quantity: 50.000 -> 48.000",
                      "CKCurrStoreDetail|G2,S1,无,1999-01-01|WillOutQty: 2.000 -> -",
                      "CKCurrStore|G1,S1|Quantity: 100.000 -> 98.000", "CKCurrStore|G1,S1|WillOutQty: 1.000 -> -1.000",
                      "CKCurrStore|G2,S1|Quantity: 50.000 -> 48.000", "CKCurrStore|G2,S1|WillOutQty: 2.000 -> -",
                      "JBClient|C1|NeedRecive: 800.000 -> 870.000", "XSOrderDetail|XS1,1|OutStoreQty: 1.000 -> 3.000",
                      "XSOrderDetail|XS1,2|OutStoreQty: - -> 2.000", "XSOrder|XS1|FinishFlag: - -> 1.000"}},
        StockOutCase{"takeBackFromReturn", 2, 0, "return", {},
                     {"CKCurrStoreDetail|G1,S1,无,1999-01-01|Quantity: 100.000 -> 101.000",
                      "CKCurrStoreDetail|G1,S1,无,1999-01-01|WillOutQty: 1.000 -> 2.000",
                      "CKCurrStore|G1,S1|Quantity: 100.000 -> 101.000", "CKCurrStore|G1,S1|WillOutQty: 1.000 -> 2.000",
                      "JBClient|C1|NeedRecive: 800.000 -> 780.000", "XSOrderDetail|XS1,1|ReturnQty: - -> 1.000",
                      "XSReOrderDetail|XT1,1|OutStoreQty: - -> 1.000", "XSReOrder|XT1|FinishFlag: - -> 1.000"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct StockOutRefusal {
    const char* name;
    bool audit;            // refused at audit, else at un-audit
    const char* setUp;     // SQL run before the refused action
    const char* text;
};

class StockOutRefusals : public SalesFixture, public ::testing::WithParamInterface<StockOutRefusal> {};

TEST_P(StockOutRefusals, LeaveEveryFigureAsItWas)
{
    const StockOutRefusal& r = GetParam();
    store("XSOrder", "XS1", {{"G1", 3, 20}});
    ASSERT_EQ(audit(openByName<framework::TfrmRootOrder>("TfrmSaleOrder", "XS1")), "");
    store("CKXSCheck", "CK1", {{"G1", 1, 20, "XS1", 1}}, {{"InOutTypeNo", "1"}, {"BillOrderNo", "'XS1'"}});
    auto* form = openByName<sales::TfrmCKXSOrder>("TfrmCKXSOrder", "CK1");
    if (!r.audit)
        ASSERT_EQ(audit(form), "");
    account.exec(QString::fromUtf8(r.setUp));
    const auto before = ledger();
    script.answer(ui::Answer::Ok, QString::fromUtf8(r.text));
    EXPECT_EQ(r.audit ? audit(form) : unaudit(form), QString::fromUtf8(r.text));
    EXPECT_EQ(changes(before), "");
    EXPECT_TRUE(script.allUsed());
}

INSTANTIATE_TEST_SUITE_P(
    Guards, StockOutRefusals,
    ::testing::Values(
        StockOutRefusal{"sourceFinished", true, "Update XSOrder Set FinishFlag=1", "该单引用的销售订单已完成!，不能再入库！"},
        StockOutRefusal{"sourceStopped", true, "Update XSOrder Set StopFlag=1", "该单引用的销售订单已终止!，不能再出库！"},
        StockOutRefusal{"paidByAReceipt", false,
                        "Insert Into XSReceiveDetail(OrderNo,SerialNo,PayOrderNo,TableType,NowCollated,Amount) "
                        "Values('SK9',1,'CK1',1,20,20)",
                        "该单已结款，不能反审核。"},
        StockOutRefusal{"generatedByAnOrder", false,
                        "Update XSOrder Set SettleTypeFlag=1,CKXSCheckOrderNO='CK1'",
                        "该单为订单自动生成，不允许反审核，请反审核对应单据！"},
        // A stock-out a return's settlement generated is the return's to take back.
        StockOutRefusal{"generatedByAReturn", false,
                        "Insert Into XSReOrder(OrderNo,CheckFlag,SettleTypeFlag,CKXSCheckOrderNO) Values('XT9',1,3,'CK1')",
                        "该单为订单自动生成，不允许反审核，请反审核对应单据！"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SalesFixture, AStockOutReleasesAnOrdersReservationInTheOrdersStore)
{
    store("XSOrder", "XS1", {{"G1", 3, 20}});   // reserved in S1
    ASSERT_EQ(audit(openByName<framework::TfrmRootOrder>("TfrmSaleOrder", "XS1")), "");
    // Shipped from S2, whose stock it takes; S1's reservation is released.
    account.exec("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G1','S2',10)");
    account.exec("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G1','S2','无','1999-01-01',10)");
    store("CKXSCheck", "CK1", {{"G1", 3, 20, "XS1", 1}},
          {{"InOutTypeNo", "1"}, {"BillOrderNo", "'XS1'"}, {"StoreNo", "'S2'"}});
    ASSERT_EQ(audit(openByName<framework::TfrmRootOrder>("TfrmCKXSOrder", "CK1")), "");
    EXPECT_EQ(number("Select IsNull(WillOutQty,0) From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 0);
    EXPECT_EQ(number("Select IsNull(WillOutQty,0) From CKCurrStore Where GoodsNo='G1' And StoreNo='S2'"), 0);
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G1' And StoreNo='S2'"), 7);

    // An order without a store reserved nothing, so its stock-out releases nothing.
    store("XSOrder", "XS2", {{"G1", 2, 20}}, {{"StoreNo", "Null"}});
    ASSERT_EQ(audit(openByName<framework::TfrmRootOrder>("TfrmSaleOrder", "XS2")), "");
    store("CKXSCheck", "CK2", {{"G1", 2, 20, "XS2", 1}}, {{"InOutTypeNo", "1"}, {"BillOrderNo", "'XS2'"}});
    ASSERT_EQ(audit(openByName<framework::TfrmRootOrder>("TfrmCKXSOrder", "CK2")), "");
    EXPECT_EQ(number("Select IsNull(WillOutQty,0) From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 0);
}

// After each step the expected outgoing quantity of S1, by store and by
// lot, is what the audited sales orders still have to ship.
TEST_F(SalesFixture, ReservationsFollowTheOpenQuantitiesOfTheAuditedOrdersThroughAnySequence)
{
    const auto open = [&](const char* goods) {
        return number(QStringLiteral("Select IsNull(Sum(Case When d.Quantity>IsNull(d.OutStoreQty,0) Then "
                                     "d.Quantity-IsNull(d.OutStoreQty,0) Else 0 End),0) From XSOrderDetail d Join XSOrder m "
                                     "On m.OrderNo=d.OrderNo Where m.CheckFlag=1 And IsNull(m.HasRed,0)=0 And m.StoreNo='S1' "
                                     "And d.GoodsNo='%1'")
                          .arg(QLatin1String(goods)));
    };
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> steps;   // action, document
    } sequences[] = {
        {"reversal then the order's un-audit",
         {{"audit", "XS1"}, {"audit", "CK1"}, {"reverse", "CK1"}, {"unaudit", "XS1"}}},
        {"un-audit of the stock-out then of the order",
         {{"audit", "XS1"}, {"audit", "CK1"}, {"unaudit", "CK1"}, {"unaudit", "XS1"}}},
        {"reversal, a second stock-out audited and taken back",
         {{"audit", "XS1"}, {"audit", "CK1"}, {"reverse", "CK1"}, {"audit", "CK2"}, {"unaudit", "CK2"}, {"audit", "CK2"},
          {"reverse", "CK2"}, {"unaudit", "XS1"}}},
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        for (const char* table : {"XSOrder", "XSOrderDetail", "CKXSCheck", "CKXSCheckDetail"})
            account.exec(QStringLiteral("Delete From %1").arg(QLatin1String(table)));
        account.exec("Update CKCurrStore Set WillOutQty=0");
        account.exec("Update CKCurrStoreDetail Set WillOutQty=0");
        store("XSOrder", "XS1", {{"G1", 10, 20}, {"G2", 20, 15}});
        for (const char* stockOut : {"CK1", "CK2"})
            store("CKXSCheck", QString::fromLatin1(stockOut), {{"G1", 6, 20, "XS1", 1}, {"G2", 20, 15, "XS1", 2}},
                  {{"InOutTypeNo", "1"}, {"BillOrderNo", "'XS1'"}});
        for (const auto& [action, document] : sequence.steps) {
            const QString doc = QString::fromLatin1(document);
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(action), doc).toStdString());
            auto* form = openByName<framework::TfrmRootOrder>(doc.startsWith("XS") ? "TfrmSaleOrder" : "TfrmCKXSOrder", doc);
            const QString done = QLatin1String(action) == "audit" ? audit(form)
                                 : QLatin1String(action) == "unaudit" ? unaudit(form)
                                                                     : reverse(form);
            ASSERT_EQ(done, "");
            for (const char* goods : {"G1", "G2"}) {
                const QString where = QStringLiteral(" Where GoodsNo='%1' And StoreNo='S1'").arg(QLatin1String(goods));
                EXPECT_EQ(number("Select IsNull(WillOutQty,0) From CKCurrStore" + where), open(goods)) << goods;
                EXPECT_EQ(number("Select IsNull(WillOutQty,0) From CKCurrStoreDetail" + where + " And LotNo='无'"), open(goods))
                    << goods << " by lot";
            }
        }
    }
}

TEST_F(SalesFixture, TheRedReversalOfAPaidReturnWhoseReceiptWasReversedBooksTheClientsDebt)
{
    store("CKXSCheck", "CK1", {{"G1", 1, 20}}, {{"InOutTypeNo", "2"}, {"CollateType", "1"}, {"RePayType", "'AC1'"}});
    auto* form = openByName<sales::TfrmCKXSOrder>("TfrmCKXSOrder", "CK1");
    ASSERT_EQ(audit(form), "");
    account.exec("Update XSReceive Set HasRed=1");
    EXPECT_EQ(reverse(form), "");
    // The money went back to the client with the receipt's own reversal: the
    // goods leave again and the client owes their amount once more.
    EXPECT_EQ(number("Select NeedRecive From JBClient Where ClientNo='C1'"), 820);
    EXPECT_EQ(number("Select Count(*) From XSReceive"), 1) << "no further receipt";
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 100);
}

} // namespace
} // namespace salestest

// ---- two programs

namespace salestest {
namespace {

constexpr int kStockOuts = 10;   // per program

// Audits the stock-outs of one program, CK<program>-<n>, each in its own transaction.
void auditStockOuts(db::Connection& c, int program)
{
    sales::StockOutPostings postings;
    for (int n = 1; n <= kStockOuts; ++n) {
        const QString number = QStringLiteral("CK%1-%2").arg(program).arg(n);
        c.beginTrans();
        postings.audit(c, number);
        framework::MarkAudited(c, "CKXSCheck", number, "u", QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        c.commitTrans();
    }
}

// Run by TwoProgramsShippingTheSameOrderLoseNoQuantity in a second process.
TEST(SalesTwoPrograms, ChildAuditsItsStockOuts)
{
    testing_support::auditAsSecondProgram([](db::Connection& c) { auditStockOuts(c, 2); });
}

TEST_F(SalesFixture, TwoProgramsShippingTheSameOrderLoseNoQuantity)
{
    store("XSOrder", "XS1", {{"G1", 50, 20}});
    ASSERT_EQ(audit(openByName<framework::TfrmRootOrder>("TfrmSaleOrder", "XS1")), "");
    for (int program : {1, 2})
        for (int n = 1; n <= kStockOuts; ++n)
            store("CKXSCheck", QStringLiteral("CK%1-%2").arg(program).arg(n), {{"G1", 1, 20, "XS1", 1}},
                  {{"InOutTypeNo", "1"}, {"BillOrderNo", "'XS1'"}});
    testing_support::SecondProgram child(account, "SalesTwoPrograms.ChildAuditsItsStockOuts");
    ASSERT_TRUE(child.started());
    auditStockOuts(c(), 1);
    ASSERT_TRUE(child.finished(120000));
    ASSERT_TRUE(child.output().contains("audited")) << child.output().toStdString();

    const double shipped = 2 * kStockOuts;
    EXPECT_EQ(number("Select OutStoreQty From XSOrderDetail Where OrderNo='XS1'"), shipped);
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 100 - shipped);
    EXPECT_EQ(number("Select WillOutQty From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 50 - shipped);
    EXPECT_EQ(number("Select NeedRecive From JBClient Where ClientNo='C1'"), 800 + 20 * shipped);
}

// ---- two programs auditing at the same moment

const char* StockOutVariable = "KORVEX_SALES_CHILD_STOCKOUT";

// Audits the stock-out in one transaction, as the audit frame does; `meanwhile` runs before it commits.
void auditStockOut(db::Connection& c, const QString& number, const std::function<void()>& meanwhile = {})
{
    testing_support::inTransaction(c, [&] {
        sales::StockOutPostings().audit(c, number);
        framework::MarkAudited(c, "CKXSCheck", number, "u", QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        if (meanwhile)
            meanwhile();
    });
}

// Run by the tests below in a second process.
TEST(SalesTwoPrograms, ChildAuditsTheStockOut)
{
    testing_support::auditAsSecondProgram(
        [](db::Connection& c) { auditStockOut(c, QString::fromUtf8(qgetenv(StockOutVariable))); });
}

struct SalesAtOnce : SalesFixture {
    // Stored and saved (its reservation made) stock-out of G1 at 20 from S1.
    void saved(const QString& number, double quantity)
    {
        store("CKXSCheck", number, {{"G1", quantity, 20}}, {{"InOutTypeNo", "1"}});
        testing_support::inTransaction(c(), [&] { sales::StockOutPostings().saved(c(), number); });
    }
    // This program audits `mine` and, before it commits, the other program
    // begins auditing `theirs` and waits; what the other program said.
    QString auditAtOnce(const QString& mine, const QString& theirs)
    {
        testing_support::SecondProgram child(account, "SalesTwoPrograms.ChildAuditsTheStockOut", {{StockOutVariable, theirs}});
        EXPECT_TRUE(child.started());
        auditStockOut(c(), mine, [&] { EXPECT_TRUE(child.waitsFor(c())) << "the other program waits for this one's audit"; });
        EXPECT_TRUE(child.finished(120000));
        return QString::fromUtf8(child.output());
    }
};

// Two stock-outs of 8 against the last 10: the audit that comes second sees
// the 2 the first left and is refused; the stock never goes below zero.
TEST_F(SalesAtOnce, TheLastStockAuditedByTwoProgramsAtOnceGoesToOneOfThem)
{
    account.exec("Update CKCurrStore Set Quantity=10 Where GoodsNo='G1'");
    account.exec("Update CKCurrStoreDetail Set Quantity=10 Where GoodsNo='G1'");
    saved("CK1", 8);
    saved("CK2", 8);
    const QString said = auditAtOnce("CK1", "CK2");
    EXPECT_TRUE(said.contains(testing_support::u("refused 商品\"螺丝\" 的出库数量可能使库存变为负数！该商品当前库存为2"))) << said.toStdString();
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 2);
    EXPECT_EQ(number("Select Sum(Quantity) From CKCurrStoreDetail Where GoodsNo='G1' And StoreNo='S1'"), 2);
    EXPECT_EQ(number("Select WillOutQty From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 8) << "CK2 still reserves its 8";
    EXPECT_EQ(number("Select CheckFlag From CKXSCheck Where OrderNo='CK2'"), 0);
    EXPECT_EQ(number("Select NeedRecive From JBClient Where ClientNo='C1'"), 800 + 8 * 20);
}

// One stock-out audited by two programs at once: the second is refused as
// audited already, and stock, reservation and receivable move once.
TEST_F(SalesAtOnce, ADocumentAuditedByTwoProgramsAtOncePostsOnce)
{
    saved("CK1", 1);
    const QString said = auditAtOnce("CK1", "CK1");
    EXPECT_TRUE(said.contains(testing_support::u("refused 该单已审核，不能再次审核。"))) << said.toStdString();
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 99);
    EXPECT_EQ(number("Select Sum(Quantity) From CKCurrStoreDetail Where GoodsNo='G1' And StoreNo='S1'"), 99);
    EXPECT_EQ(number("Select WillOutQty From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 0);
    EXPECT_EQ(number("Select NeedRecive From JBClient Where ClientNo='C1'"), 800 + 20);
}

} // namespace
} // namespace salestest
