// The ledger of each production stock document, driven through its postings
// part: what the save reserves and the audit moves for a line of each source
// (a production order's material row or line, a manufacture order's line, a
// typed line), that un-audit and red reversal bring every figure back, the
// reservations of its orders with them (a reversed document stays closed), and that a refusal on
// negative stock leaves every figure as it was.
#include "MaterialsFixture.h"

#include "common/ProcessValues.h"
#include "production/orders/SCOrder.h"
#include "production/materials/MaterialDocument.h"
#include "framework/documents/DocumentController.h"
#include "framework/documents/DocumentFlags.h"
#include "framework/documents/RootOrderBill.h"
#include "shell/ModuleRegistry.h"
#include "support/LedgerCheck.h"
#include "support/SecondProgram.h"
#include "warehouse/stock/ReservationCheck.h"

#include <gtest/gtest.h>

#include <random>

namespace materialstest {
namespace {

enum class Source { Order, Manufacture, Typed };

// The quantity is given positive; storeDocument applies the sign of a red copy.
struct LineSpec {
    Source source;
    double quantity;
};

// One run of the ledger test: a document kind, its lines, and the differences expected after the
// save and after the audit. A difference reads table|key|column: before -> after. The lists are
// compared as joined text, so their order and the three decimals count as well.
struct LedgerCase {
    const char* name;
    // A function called when the test runs, not a setup built along with the parameter table.
    materials::MaterialDocumentSetup (*setup)();
    QString store;        // the document's
    QString orderStore;   // the production order's 预入仓库 (empty: none)
    std::vector<LineSpec> lines;
    QStringList saved;     // the figures the save changes
    QStringList audited;   // the figures the audit changes after the save
    double issuedBefore = 0;   // of the order row SC1-1-1 from 原料库, by an audited issue first
};

// GoogleTest finds this by the argument's type and prints the case's name instead of the object's
// bytes.
void PrintTo(const LedgerCase& k, std::ostream* os) { *os << k.name; }

// Serves the parameterised ledger test and some plain TEST_F tests alike; those have no parameter,
// so GetParam() is for the TEST_P body only and the helpers here must not call it.
struct MaterialLedger : MaterialsFixture, ::testing::WithParamInterface<LedgerCase> {
    // An issue of the order row SC1-1-1 stored as a window stores it.
    static void storeLines(MaterialsFixture& f, const materials::MaterialSchedule& s, const char* orderNo, double quantity)
    {
        // Static and handed the fixture, so that tests built on MaterialsFixture alone can use it.
        // The document is stored open, from store S2; it reserves nothing until the caller runs
        // saved().
        f.c().execute(QStringLiteral("Insert Into %1(OrderNo,OrderDate,StoreNo,DepartmentNo,CheckFlag) "
                                     "Values('%2','2024-03-05','S2','D1',0)").arg(s.mainTable, QString::fromLatin1(orderNo)));
        // Code and name come from JBGoods through the Select, so a goods number missing there
        // would store a document without lines instead of failing. The line carries SC1 with
        // serial 1 as well as SC1-1-1, which lets a cap keyed either way find its row.
        f.c().execute(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount,"
                                     "RelatedOrderNo,OrderSerialNo,AutoOrderNo) Select '%2',1,GoodsNo,GoodsCode,GoodsName,%3,2.5,"
                                     "2.5*%3,'SC1',1,'SC1-1-1' From JBGoods Where GoodsNo='%4'")
                          .arg(s.detailTable, QString::fromLatin1(orderNo), QString::number(quantity), bomfixture::Tube));
    }

    void SetUp() override
    {
        // The expected figures of cases() start from these: 4 tricycles in S3, M1 with 5 taken
        // already, 50 tubes in S1. A change here has to be followed there.
        MaterialsFixture::SetUp();
        stock(bomfixture::Tricycle, QStringLiteral("S3"), 4);
        manufactureOrder(QStringLiteral("M1"), 30, 5);
        stock(bomfixture::Tube, QStringLiteral("S1"), 50);
    }

    // The document with its lines as a window stores them; a red copy (sign
    // -1) negated and audited.
    void storeDocument(const materials::MaterialSchedule& s, const QString& orderNo, const QString& storeNo,
                       const std::vector<LineSpec>& lines, double sign = 1)
    {
        db::Parameters m;
        m.set(QStringLiteral("OrderNo"), orderNo);
        m.set(QStringLiteral("StoreNo"), storeNo);
        m.set(QStringLiteral("Red"), sign < 0 ? 1 : 0);
        c().execute(QStringLiteral("Insert Into %1(OrderNo,OrderDate,StoreNo,DepartmentNo,CheckFlag,RedFlag) "
                                   "Values(:OrderNo,'2024-03-05',:StoreNo,'D1',:Red,:Red)")
                        .arg(s.mainTable),
                    &m);
        // The stock-in differs from the issue and the return in its goods, its price and its
        // columns, and is told apart by its table name.
        const bool receipt = s.mainTable == QLatin1String("SCInStoreOrder");
        int serial = 0;
        for (const LineSpec& line : lines) {
            db::Parameters p;
            p.set(QStringLiteral("OrderNo"), orderNo);
            p.set(QStringLiteral("SerialNo"), ++serial);
            // A stock-in brings in the product, so its order and typed lines hold the tricycle; an
            // issue or return line holds the tube, whatever its source.
            const bool product = receipt && line.source == Source::Order;
            p.set(QStringLiteral("GoodsNo"), product || (receipt && line.source == Source::Typed) ? bomfixture::Tricycle
                                                                                                   : bomfixture::Tube);
            p.set(QStringLiteral("Quantity"), sign * line.quantity);
            p.set(QStringLiteral("CKPrice"), receipt ? 30.0 : 2.5);
            // The sign goes to quantity and amount but not to the price: a stock-in of 10 at 30
            // has the red copy -10, 30, -300.
            p.set(QStringLiteral("CKAmount"), sign * line.quantity * (receipt ? 30.0 : 2.5));
            const QString related = line.source == Source::Order ? QStringLiteral("SC1")
                                  : line.source == Source::Manufacture ? QStringLiteral("M1")
                                                                       : QString();
            // A typed line gets no value in either column, rather than an empty text and a 0.
            p.set(QStringLiteral("RelatedOrderNo"), related.isEmpty() ? db::Value() : db::Value(related));
            p.set(QStringLiteral("OrderSerialNo"), related.isEmpty() ? db::Value() : db::Value(1));
            // Set for each document, though the statement below names this parameter only when the
            // document is not a stock-in.
            p.set(QStringLiteral("AutoOrderNo"),
                  line.source == Source::Order && !receipt ? db::Value(QStringLiteral("SC1-1-1")) : db::Value());
            // The column %2 and its parameter %3 hang on the same condition and have to appear or
            // vanish together, or the column count would no longer match the values.
            c().execute(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount,"
                                       "RelatedOrderNo,OrderSerialNo%2) Select :OrderNo,:SerialNo,GoodsNo,GoodsCode,GoodsName,"
                                       ":Quantity,:CKPrice,:CKAmount,:RelatedOrderNo,:OrderSerialNo%3 From JBGoods "
                                       "Where GoodsNo=:GoodsNo")
                            .arg(s.detailTable, receipt ? QString() : QStringLiteral(",AutoOrderNo"),
                                 receipt ? QString() : QStringLiteral(",:AutoOrderNo")),
                        &p);
        }
    }
};

// One text for the whole list, so that a failing comparison shows all the figures at once.
QString joined(const QStringList& lines) { return lines.join('\n'); }

// Follows one document through save, audit, un-audit and red reversal, then a second one through
// save and delete. Each stage is judged by the difference between two snapshots, so only what the
// stage itself moved has to be listed.
TEST_P(MaterialLedger, SaveReservesAuditMovesUnauditAndRedReversalGiveBack)
{
    const LedgerCase& k = GetParam();
    // Audited before the first snapshot: what the order reserves is part of the starting figures
    // and does not count as the document's doing.
    auditedOrder(QStringLiteral("SC1"), 10, k.orderStore);
    const materials::MaterialDocumentSetup setup = k.setup();
    materials::MaterialPostings postings(setup.schedule);
    const auto snap = [&] { return testing_support::Ledger::snapshot(c()); };
    // Also before the first snapshot. Without material issued against SC1-1-1 a return from it
    // would be refused by the floor. In the return case the 2 issued leave S2 at 98 and the order
    // lacking 19 of its 21.
    if (k.issuedBefore > 0) {
        const materials::MaterialSchedule issue = materials::takeMaterialSetup().schedule;
        materials::MaterialPostings issuing(issue);
        inTransaction([&] {
            storeLines(*this, issue, "L0", k.issuedBefore);
            issuing.saved(c(), "L0");
        });
        testing_support::auditThroughPostings(c(), issuing, issue.mainTable, "L0", true);
    }

    const auto start = snap();
    inTransaction([&] {
        storeDocument(setup.schedule, "D1", k.store, k.lines);
        postings.saved(c(), "D1");
    });
    const auto saved = snap();
    EXPECT_EQ(joined(start.differencesTo(saved)), joined(k.saved)) << "what the save reserves";
    const auto audit = [&](bool audited) { testing_support::auditThroughPostings(c(), postings, setup.schedule.mainTable, "D1", audited); };
    audit(true);
    // Compared with the figures after the save, not with the start, so the release of the save's
    // own reservation shows too, as in WillOutQty 13.000 -> - for the manufacture and typed lines.
    EXPECT_EQ(joined(saved.differencesTo(snap())), joined(k.audited)) << "what the audit moves";
    audit(false);
    EXPECT_EQ(joined(saved.differencesTo(snap())), QString()) << "the un-audit restores what the save left";

    testing_support::LedgerSteps steps;
    steps.audit = [&] { audit(true); };
    steps.unaudit = [&] { audit(false); };
    // The copy is stored in the transaction that posts it, as reverse() reads its lines from the
    // tables. It does not pass through saved(), so the copy reserves nothing.
    steps.reverse = [&] {
        inTransaction([&] {
            storeDocument(setup.schedule, "D1-R", k.store, k.lines, -1);
            postings.reverse(c(), {.orderNo = "D1", .redNo = "D1-R"});
        });
    };
    // The reversed document stays closed: what its save reserved is not
    // reserved again; its orders' reservations follow what they lack.
    QStringList ownReservations;
    // Cuts a difference down to the figure it is about: CKCurrStore|1111000004,S2|WillOutQty: - ->
    // 13.000 becomes CKCurrStore|1111000004,S2|WillOutQty. These are the figures a reversal need
    // not bring back to their state after the save.
    for (const QString& figure : k.saved)
        ownReservations << figure.left(figure.indexOf(QLatin1Char(':')));
    testing_support::expectLedgerRoundTrips(c(), steps, {}, ownReservations);

    // The delete gives back what the save reserved.
    const auto beforeSecond = snap();
    // A second number, because D1 is stored already. The rows of D2 stay in their tables after
    // deleting(): only its postings are under test, and the snapshot does not list the document
    // itself.
    inTransaction([&] {
        storeDocument(setup.schedule, "D2", k.store, k.lines);
        postings.saved(c(), "D2");
    });
    inTransaction([&] { postings.deleting(c(), "D2"); });
    EXPECT_EQ(joined(beforeSecond.differencesTo(snap())), QString()) << "the delete releases what the save reserved";
}

// Two rules run through the table. A line taken from the order has an empty save list, since the
// audited order reserves that quantity itself; and an order without a store reserves nowhere, so
// its cases show no Will… figure being released. An order of 10 needs 21 tubes.
std::vector<LedgerCase> cases()
{
    using materials::inStoreSetup;
    using materials::returnMaterialSetup;
    using materials::takeMaterialSetup;
    // The cost prices follow from the 4 tricycles held at no cost: 10 more at 30 give 300 / 14 =
    // 21.429, and 2 more at 30 give 60 / 6 = 10. In the mixed issue the stock falls by 10 + 3 =
    // 13, while M1 rises only by its own 10, from 5 to 15.
    return {
        {"IssueOfAnOrdersMaterialFromAnotherStore", takeMaterialSetup, "S2", "S1", {{Source::Order, 21}},
         {},
         {"CKCurrStoreDetail|1111000004,S2,无,1999-01-01|Quantity: 100.000 -> 79.000", "CKCurrStore|1111000004,S1|WillOutQty: 21.000 -> -", "CKCurrStore|1111000004,S1|WillTakeQty: 21.000 -> -", "CKCurrStore|1111000004,S2|Quantity: 100.000 -> 79.000", "SCOrderDetail|SC1,1|HasTake: - -> 21.000", "SCOrderMaterial|SC1-1-1|TakeQty: - -> 21.000"}},
        {"IssueOfAnOrdersMaterialInItsStore", takeMaterialSetup, "S1", "S1", {{Source::Order, 21}},
         {},
         {"CKCurrStoreDetail|1111000004,S1,无,1999-01-01|Quantity: 50.000 -> 29.000", "CKCurrStore|1111000004,S1|Quantity: 50.000 -> 29.000", "CKCurrStore|1111000004,S1|WillOutQty: 21.000 -> -", "CKCurrStore|1111000004,S1|WillTakeQty: 21.000 -> -", "SCOrderDetail|SC1,1|HasTake: - -> 21.000", "SCOrderMaterial|SC1-1-1|TakeQty: - -> 21.000"}},
        {"IssueOfTheMaterialOfAnOrderWithoutStore", takeMaterialSetup, "S2", "", {{Source::Order, 21}},
         {},
         {"CKCurrStoreDetail|1111000004,S2,无,1999-01-01|Quantity: 100.000 -> 79.000", "CKCurrStore|1111000004,S2|Quantity: 100.000 -> 79.000", "SCOrderDetail|SC1,1|HasTake: - -> 21.000", "SCOrderMaterial|SC1-1-1|TakeQty: - -> 21.000"}},
        {"IssueOfManufactureAndTypedLines", takeMaterialSetup, "S2", "S1", {{Source::Manufacture, 10}, {Source::Typed, 3}},
         {"CKCurrStore|1111000004,S2|WillOutQty: - -> 13.000", "CKCurrStore|1111000004,S2|WillTakeQty: - -> 13.000"},
         {"CKCurrStoreDetail|1111000004,S2,无,1999-01-01|Quantity: 100.000 -> 87.000", "CKCurrStore|1111000004,S2|Quantity: 100.000 -> 87.000", "CKCurrStore|1111000004,S2|WillOutQty: 13.000 -> -", "CKCurrStore|1111000004,S2|WillTakeQty: 13.000 -> -", "SCManuOrderDetail|M1,1|TakeQuantity: 5.000 -> 15.000"}},
        // 2 of the order's row issued before: the return of 1 leaves 1
        // issued, and the order lacks 20 of its 21 again.
        {"ReturnOfEachSource", returnMaterialSetup, "S2", "S1",
         {{Source::Order, 1}, {Source::Manufacture, 2}, {Source::Typed, 3}},
         {"CKCurrStoreDetail|1111000004,S2,无,1999-01-01|WillInQty: - -> 6.000", "CKCurrStore|1111000004,S2|WillInQty: - -> 6.000"},
         {"CKCurrStoreDetail|1111000004,S2,无,1999-01-01|Quantity: 98.000 -> 104.000", "CKCurrStoreDetail|1111000004,S2,无,1999-01-01|WillInQty: 6.000 -> -", "CKCurrStore|1111000004,S1|WillOutQty: 19.000 -> 20.000", "CKCurrStore|1111000004,S1|WillTakeQty: 19.000 -> 20.000", "CKCurrStore|1111000004,S2|Quantity: 98.000 -> 104.000", "CKCurrStore|1111000004,S2|WillInQty: 6.000 -> -", "SCManuOrderDetail|M1,1|TakeQuantity: 5.000 -> 3.000", "SCOrderDetail|SC1,1|HasTake: 2.000 -> 1.000", "SCOrderMaterial|SC1-1-1|TakeQty: 2.000 -> 1.000"},
         2},
        {"StockInOfAnOrderLineIntoAnotherStore", inStoreSetup, "S3", "S1", {{Source::Order, 10}},
         {},
         // Finished, the order no longer reserves the material it still lacked.
         {"CKCurrStoreDetail|1111000008,S3,无,1999-01-01|Quantity: 4.000 -> 14.000", "CKCurrStore|1111000004,S1|WillOutQty: 21.000 -> -", "CKCurrStore|1111000004,S1|WillTakeQty: 21.000 -> -", "CKCurrStore|1111000008,S1|WillInQty: 10.000 -> -", "CKCurrStore|1111000008,S3|Quantity: 4.000 -> 14.000", "JBGoods|1111000008|CostPrice: - -> 21.429", "SCOrderDetail|SC1,1|FinishFlag: - -> 1.000", "SCOrderDetail|SC1,1|InStoreQty: - -> 10.000", "SCOrder|SC1|IsFinish: - -> 1.000"}},
        {"StockInOfAnOrderWithoutStore", inStoreSetup, "S3", "", {{Source::Order, 10}},
         {},
         {"CKCurrStoreDetail|1111000008,S3,无,1999-01-01|Quantity: 4.000 -> 14.000", "CKCurrStore|1111000008,S3|Quantity: 4.000 -> 14.000", "JBGoods|1111000008|CostPrice: - -> 21.429", "SCOrderDetail|SC1,1|FinishFlag: - -> 1.000", "SCOrderDetail|SC1,1|InStoreQty: - -> 10.000", "SCOrder|SC1|IsFinish: - -> 1.000"}},
        {"StockInOfATypedLine", inStoreSetup, "S3", "S1", {{Source::Typed, 2}},
         {"CKCurrStore|1111000008,S3|WillInQty: - -> 2.000"},
         {"CKCurrStoreDetail|1111000008,S3,无,1999-01-01|Quantity: 4.000 -> 6.000", "CKCurrStore|1111000008,S3|Quantity: 4.000 -> 6.000", "CKCurrStore|1111000008,S3|WillInQty: 2.000 -> -", "JBGoods|1111000008|CostPrice: - -> 10.000"}},
    };
}

// An issue of more than the store holds is refused at the audit, and a return
// whose material has left the store again at the un-audit; either way every
// figure stays as it was, the progress of the source orders included.
TEST_F(MaterialLedger, ARefusalOnNegativeStockRollsEverythingBack)
{
    auditedOrder(QStringLiteral("SC1"), 100);   // 210 钢管 wanted; 100 in 原料库
    // The option is global; with it on, the audit below would take the stock under zero instead of
    // refusing.
    common::AllowNegativeStock = false;
    const materials::MaterialDocumentSetup issue = materials::takeMaterialSetup();
    materials::MaterialPostings issuing(issue.schedule);
    inTransaction([&] {
        // 120 is within the 210 the order row allows but above the 100 in S2, so the cap lets the
        // document through and the stock refuses it. The line of M1 gives the rollback a second
        // source whose progress must come back.
        storeDocument(issue.schedule, "L1", "S2", {{Source::Order, 120}, {Source::Manufacture, 1}});
        issuing.saved(c(), "L1");
    });
    const auto before = testing_support::Ledger::snapshot(c());
    // The refusal leaves inTransaction as an exception, and the transaction is rolled back on the
    // way. The snapshot was taken after the save, so L1 must keep what it had reserved.
    EXPECT_THROW(inTransaction([&] { issuing.audit(c(), "L1"); }), posting::StockRefusal);
    EXPECT_EQ(joined(before.differencesTo(testing_support::Ledger::snapshot(c()))), QString());

    const materials::MaterialDocumentSetup back = materials::returnMaterialSetup();
    materials::MaterialPostings returning(back.schedule);
    // 5 of the order's row issued before, from 原料库.
    inTransaction([&] {
        // Gives the return something to bring back: with 5 issued on the row, a return of 5 takes
        // it to 0 and passes the floor.
        MaterialLedger::storeLines(*this, issue.schedule, "L0", 5);
        issuing.saved(c(), "L0");
        issuing.audit(c(), "L0");
    });
    inTransaction([&] {
        // Both lines go into S3, 6 tubes together, a store other than the one they were issued
        // from.
        storeDocument(back.schedule, "T1", "S3", {{Source::Order, 5}, {Source::Manufacture, 1}});
        returning.saved(c(), "T1");
        returning.audit(c(), "T1");
    });
    // The returned material is issued again elsewhere.
    inTransaction([&] {
        // Takes tubes out of S3 without a document. The un-audit of T1 has to take all 6 back out
        // and no longer finds them.
        double ignored = 0;
        posting::callInOutCurrStock(c(), bomfixture::Tube, "S3", 4, 1, posting::Issue, posting::Quantity, ignored);
    });
    const auto audited = testing_support::Ledger::snapshot(c());
    // Taking the return back raises the order row by 5, well within its 210, so it is the stock
    // and not the cap that refuses.
    EXPECT_THROW(inTransaction([&] { returning.unaudit(c(), "T1"); }), posting::StockRefusal);
    EXPECT_EQ(joined(audited.differencesTo(testing_support::Ledger::snapshot(c()))), QString());
}

// Two issues saved against one material row pass the cap each while typed;
// the audit of the second finds what the first issued and is refused.
TEST_F(MaterialsFixture, TheAuditChecksTheCapAgainstWhatOthersIssuedSince)
{
    auditedOrder(QStringLiteral("SC1"), 10);   // its row: 21 钢管
    stock(bomfixture::Tube, QStringLiteral("S2"), 100);
    const materials::MaterialDocumentSetup issue = materials::takeMaterialSetup();
    materials::MaterialPostings issuing(issue.schedule);
    // Stored without saved(): lines taken from an order reserve nothing of their own, so there is
    // nothing to post before the audit.
    MaterialLedger::storeLines(*this, issue.schedule, "L1", 12);
    MaterialLedger::storeLines(*this, issue.schedule, "L2", 12);
    inTransaction([&] { issuing.audit(c(), "L1"); });
    // Caught by hand rather than with EXPECT_THROW, because the figure in the text matters: 21
    // less the 12 of L1 leaves 9, which is less than the 12 of L2.
    try {
        inTransaction([&] { issuing.audit(c(), "L2"); });
        ADD_FAILURE() << "the second audit passed";
    } catch (const framework::DocumentRefusal& refusal) {
        EXPECT_EQ(refusal.text(), u("不允许超额领用，最大可领用数为[9]！"));
    }
    // The refused audit was rolled back, so the row shows L1 alone.
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select TakeQty From SCOrderMaterial")).toDouble(), 12);
    // The cap holds a pointer to the option, not its value, so the postings made before this line
    // follow the change. It is set back at once, as the option is global and other tests count on
    // the cap.
    common::AllowOverIssue = true;
    inTransaction([&] { issuing.audit(c(), "L2"); });
    common::AllowOverIssue = false;
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select TakeQty From SCOrderMaterial")).toDouble(), 24)
        << "over-issue allowed";
}

// A return taken back issues its material again: its un-audit and its red
// reversal are held to the row's cap as an issue's audit is.
TEST_F(MaterialsFixture, ATakenBackReturnIsHeldToTheRowsCap)
{
    auditedOrder(QStringLiteral("SC1"), 10);   // its row: 21 钢管
    const materials::MaterialDocumentSetup issue = materials::takeMaterialSetup();
    const materials::MaterialDocumentSetup back = materials::returnMaterialSetup();
    // Stores, audits and marks a document. The mark is needed because the window opened below
    // works on the stored document, and un-audit and red reversal are offered for an audited one;
    // the postings do not write it.
    const auto audited = [&](const materials::MaterialDocumentSetup& setup, const char* number, double quantity) {
        MaterialLedger::storeLines(*this, setup.schedule, number, quantity);
        inTransaction([&] {
            materials::MaterialPostings(setup.schedule).audit(c(), QString::fromLatin1(number));
            framework::MarkAudited(c(), setup.schedule.mainTable, QString::fromLatin1(number), QStringLiteral("测试"), QDateTime());
        });
    };
    // The row goes 21, 16, 21: L2 takes up what the return T1 had freed. Taking T1 back would
    // issue 5 more where 0 are left, hence the [0] in both refusals.
    audited(issue, "L1", 21);
    audited(back, "T1", 5);
    audited(issue, "L2", 5);
    const testing_support::Ledger before = testing_support::Ledger::snapshot(c());
    auto* form = openByName<framework::TfrmRootOrderBill>(QStringLiteral("TfrmReturnMaterial"), QStringLiteral("T1"));
    // The answers are queued before the trigger, because the dialog opens and waits inside it.
    script.answer(ui::Answer::Ok, u("不允许超额领用，最大可领用数为[0]！"));
    form->bUnCheck->trigger();
    // A red reversal asks first and refuses afterwards, so it needs two answers, in this order.
    script.answer(ui::Answer::Yes, u("确认要冲红该单吗"));
    script.answer(ui::Answer::Ok, u("不允许超额领用，最大可领用数为[0]！"));
    form->bRed->trigger();
    // Shows that each expected dialog did come; an action that passed silently would leave its
    // answer unused.
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(joined(before.differencesTo(testing_support::Ledger::snapshot(c()))), QString()) << "nothing moved";
    EXPECT_DOUBLE_EQ(figure("Select TakeQty From SCOrderMaterial"), 21);

    // With over-issue allowed it goes through.
    common::AllowOverIssue = true;
    // Only the cap stood in the way: with the option on, the same un-audit takes the row from 21
    // to 26, above its quantity.
    form->bUnCheck->trigger();
    common::AllowOverIssue = false;
    EXPECT_DOUBLE_EQ(figure("Select TakeQty From SCOrderMaterial"), 26);
}

// The check recomputes every reservation from the stored documents: none
// differs on an audited order, and a figure moved by hand is reported.
TEST_F(MaterialsFixture, TheReservationCheckReportsAFigureMovedByHand)
{
    auditedOrder(QStringLiteral("SC1"), 10);
    EXPECT_EQ(stock::describe(stock::reservationDifferences(c())), QString());
    // Written past the postings, so no document stands behind the extra 1. The order accounts for
    // 21, the store row now says 22, and the report names both.
    c().execute(QStringLiteral("Update CKCurrStore Set WillTakeQty=WillTakeQty+1 Where StoreNo='S1' And GoodsNo='%1'").arg(bomfixture::Tube));
    EXPECT_EQ(stock::describe(stock::reservationDifferences(c())),
              QStringLiteral("CKCurrStore|1111000004,S1|WillTakeQty: 22.000, documents 21.000"));
}


// Random sequences of what clerks do to an order and the documents moving
// against it (order audit and un-audit, issues, returns and stock-ins saved,
// audited, un-audited and reversed) leave every reservation as the rules
// give it: an audited order reserving what it still lacks, unaudited
// documents their own lines.
// An order un-audited after material was issued against it and saved again
// keeps each row's issued quantity; the save is refused only when an issued
// row would go.
TEST_F(MaterialsFixture, ReExplodingAnOrderKeepsWhatWasIssued)
{
    auditedOrder(QStringLiteral("SC1"), 10);   // its row SC1-1-1: 21 钢管
    const materials::MaterialDocumentSetup issue = materials::takeMaterialSetup();
    materials::MaterialPostings issuing(issue.schedule);
    orders::SCOrderPostings order;
    // The issue is saved while the order is audited and audited after the order was opened again,
    // so the row has 6 issued when the order is saved anew. The flags are updated here because the
    // postings leave them to their caller; with a single document in each table no Where is
    // needed.
    inTransaction([&] {
        MaterialLedger::storeLines(*this, issue.schedule, "L1", 6);
        issuing.saved(c(), "L1");
        order.unaudit(c(), QStringLiteral("SC1"));
        c().execute(QStringLiteral("Update SCOrder Set CheckFlag=0"));
        issuing.audit(c(), "L1");
        c().execute(QStringLiteral("Update SCTakeMaterial Set CheckFlag=1"));
    });
    inTransaction([&] {
        // Changes the order line as an edit would and lets saved() work out the material rows
        // again.
        c().execute(QStringLiteral("Update SCOrderDetail Set Quantity=12"));
        order.saved(c(), QStringLiteral("SC1"));
    });
    // Looks the row up by its goods and not by AutoOrderNo, so that a changed key would show up as
    // a wrong value and not as a missing row.
    const auto row = [&](const char* column) {
        return account.scalar(QStringLiteral("Select %1 From SCOrderMaterial Where GoodsNo='%2'").arg(QString::fromLatin1(column), bomfixture::Tube));
    };
    EXPECT_DOUBLE_EQ(row("TakeQty").toDouble(), 6) << "the issued quantity stays";
    // 21 tubes for 10 make 2.1 each, so 12 need 25.2.
    EXPECT_DOUBLE_EQ(row("Quantity").toDouble(), 25.2) << "the row follows the line";
    EXPECT_EQ(row("AutoOrderNo").toString(), QStringLiteral("SC1-1-1")) << "the issue's row keeps its key";
    EXPECT_EQ(stock::describe(stock::reservationDifferences(c())), QString());

    // A line whose goods no longer needs the issued material: the save is refused.
    try {
        inTransaction([&] {
            // The line now makes the tube itself, whose material rows no longer include the tube.
            // The row with 6 issued would have to go, and that is what the save refuses.
            c().execute(QStringLiteral("Update SCOrderDetail Set GoodsNo='%1'").arg(bomfixture::Tube));
            order.saved(c(), QStringLiteral("SC1"));
        });
        ADD_FAILURE() << "the save passed";
    } catch (const framework::DocumentRefusal& refusal) {
        EXPECT_TRUE(refusal.text().contains(u("已有领料"))) << refusal.text().toStdString();
    }
    // The edit of the line and the save share one transaction, so the refusal undoes both.
    EXPECT_DOUBLE_EQ(row("TakeQty").toDouble(), 6) << "nothing written";
}

// Two programs audit issues against one material row at once: the cap read
// inside each audit's transaction holds between them.
constexpr int kIssues = 5;   // per program, 3 钢管 each: 30 asked of a row of 21

// Audits the five issues of one program, each in its own transaction, and returns how many the cap
// refused. A refusal is an expected outcome here and only counted; another exception is not caught
// and fails the run.
int auditIssues(db::Connection& c, int program)
{
    materials::MaterialPostings postings(materials::takeMaterialSetup().schedule);
    int refused = 0;
    for (int n = 1; n <= kIssues; ++n) {
        // The program's number is part of the document number, so the two programs compete for the
        // order row and not for a document.
        const QString number = QStringLiteral("L%1-%2").arg(program).arg(n);
        c.beginTrans();
        try {
            postings.audit(c, number);
            // Within the transaction, so that the postings and the audited mark are committed
            // together or not at all.
            framework::MarkAudited(c, QStringLiteral("SCTakeMaterial"), number, QStringLiteral("测试"), QDateTime());
            c.commitTrans();
        } catch (const framework::DocumentRefusal&) {
            c.rollbackTrans();
            ++refused;
        }
    }
    return refused;
}

// The second program's half of the test below, started by its name. In an ordinary run there is no
// second-program connection and it skips itself.
TEST(MaterialTwoPrograms, ChildAuditsItsIssues)
{
    const auto c = testing_support::secondProgramConnection();
    if (!c)
        GTEST_SKIP() << "run by the two-program test";
    // This process has no fixture to prepare it, so the modules register their documents and stock
    // tables here before anything is posted.
    shell::registerModules();
    // The parent looks for this text in the output and reads the number behind it; both sides have
    // to change together.
    printf("refused %d\n", auditIssues(*c, 2));
    fflush(stdout);
}

TEST_F(MaterialsFixture, TwoProgramsIssuingAgainstOneRowStayWithinItsCap)
{
    auditedOrder(QStringLiteral("SC1"), 10);   // its row: 21 钢管
    const materials::MaterialDocumentSetup issue = materials::takeMaterialSetup();
    // All ten documents are stored before the child starts, so each program finds its own five at
    // once.
    for (int program : {1, 2})
        for (int n = 1; n <= kIssues; ++n)
            MaterialLedger::storeLines(*this, issue.schedule, qPrintable(QStringLiteral("L%1-%2").arg(program).arg(n)), 3);
    // The name has to match the TEST above exactly, or the child would run nothing and print no
    // count.
    testing_support::SecondProgram child(account, "MaterialTwoPrograms.ChildAuditsItsIssues");
    ASSERT_TRUE(child.started());
    // Runs while the child does. Which program gets how many audits through is left open; the
    // totals checked below hold for any interleaving.
    const int refusedHere = auditIssues(c(), 1);
    ASSERT_TRUE(child.finished(120000));
    const QString output = QString::fromUtf8(child.output());
    const qsizetype at = output.indexOf("refused ");
    ASSERT_GE(at, 0) << output.toStdString();
    // The 8 skips the length of "refused " with its blank; the rest of that line is the number.
    const int refusedThere = output.mid(at + 8).section('\n', 0, 0).trimmed().toInt();
    // 21 / 3 = 7 of the ten issues fit, whoever audits them, and the other 3 are refused. Had both
    // programs read the same remainder at once, more than 7 would pass.
    EXPECT_EQ(2 * kIssues - refusedHere - refusedThere, 7) << "as many as the row allows";
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select TakeQty From SCOrderMaterial")).toDouble(), 21);
    EXPECT_EQ(stock::describe(stock::reservationDifferences(c())), QString());
}

// A program killed in the middle of an audit, its postings written but not
// committed, leaves the document as it was saved: no stock moved, no
// progress, every reservation as its rule gives it; the audit runs later.
TEST(MaterialKilled, ChildAuditsUntilKilled)
{
    // The document's number comes through the environment, and the setup is chosen by it: IN1 is
    // the stock-in, another number an issue. The numbers must agree with the cases of the test
    // that starts this one.
    testing_support::killedInTransactionAsSecondProgram([](db::Connection& c) {
        const QString number = qEnvironmentVariable("KORVEX_KILLED_NUMBER");
        const materials::MaterialDocumentSetup setup =
            number == QLatin1String("IN1") ? materials::inStoreSetup() : materials::takeMaterialSetup();
        materials::MaterialPostings(setup.schedule).audit(c, number);
        // The mark is written too before the kill, so the parent's check of CheckFlag tests a
        // value that had really been changed.
        framework::MarkAudited(c, setup.schedule.mainTable, number, QStringLiteral("测试"), QDateTime());
    });
}

TEST_F(MaterialLedger, AnAuditKilledMidwayLeavesTheDocumentAsSaved)
{
    auditedOrder(QStringLiteral("SC1"), 10);
    // An issue with a line of each source and a stock-in with an order line and a typed one. The
    // second case starts from the figures the first leaves once its audit has run.
    const struct {
        const char* number;
        materials::MaterialDocumentSetup (*setup)();
        const char* store;
        std::vector<LineSpec> lines;
    } cases[] = {
        {"LL1", materials::takeMaterialSetup, "S2", {{Source::Order, 10}, {Source::Manufacture, 5}, {Source::Typed, 3}}},
        {"IN1", materials::inStoreSetup, "S3", {{Source::Order, 4}, {Source::Typed, 2}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.number);
        const QString number = QString::fromLatin1(k.number);
        const materials::MaterialDocumentSetup setup = k.setup();
        materials::MaterialPostings postings(setup.schedule);
        inTransaction([&] {
            storeDocument(setup.schedule, number, QString::fromLatin1(k.store), k.lines);
            postings.saved(c(), number);
        });
        // Taken after the save: the killed audit must leave the reservation standing, not return
        // to the state before the document.
        const testing_support::Ledger saved = testing_support::Ledger::snapshot(c());
        {
            // In a block of its own, so that the child object is gone before the figures are read.
            testing_support::SecondProgram child(account, "MaterialKilled.ChildAuditsUntilKilled", {{"KORVEX_KILLED_NUMBER", number}});
            ASSERT_TRUE(child.started());
            ASSERT_TRUE(child.killed(120000));
            // Without this a child that failed before posting anything would pass for a
            // rolled-back audit.
            ASSERT_TRUE(child.output().contains("killed")) << child.output().toStdString();
        }
        EXPECT_EQ(joined(saved.differencesTo(testing_support::Ledger::snapshot(c()))), QString()) << "nothing of the audit stays";
        EXPECT_FALSE(framework::IsDocumentFlagSet(c(), setup.schedule.mainTable, QStringLiteral("CheckFlag"), number));
        EXPECT_EQ(stock::describe(stock::reservationDifferences(c())), QString());
        inTransaction([&] {
            // The same document is audited again, which also shows that the killed program left no
            // lock and no half-set state behind.
            postings.audit(c(), number);
            framework::MarkAudited(c(), setup.schedule.mainTable, number, QStringLiteral("测试"), QDateTime());
        });
        EXPECT_FALSE(saved.differencesTo(testing_support::Ledger::snapshot(c())).isEmpty()) << "the audit runs afterwards";
        EXPECT_EQ(stock::describe(stock::reservationDifferences(c())), QString());
    }
}

// A stock-in audited while its order is un-audited releases nothing; the
// order audited again reserves only what it still lacks.
TEST_F(MaterialsFixture, AnOrderAuditedAgainReservesWhatItStillLacks)
{
    auditedOrder(QStringLiteral("SC1"), 10);
    // What is still expected of the product in S1, the order's store. The stock-in goes into S3,
    // so its own movement does not mix with this figure.
    const auto expected = [&] {
        return account.scalar(QStringLiteral("Select IsNull(WillInQty,0) From CKCurrStore Where StoreNo='S1' And GoodsNo='%1'")
                                  .arg(bomfixture::Tricycle))
            .toDouble();
    };
    orders::SCOrderPostings order;
    const materials::MaterialDocumentSetup in = materials::inStoreSetup();
    materials::MaterialPostings receiving(in.schedule);
    inTransaction([&] {
        // Releases the 10 the audited order reserved, which brings the figure to 0 before the
        // stock-in is stored.
        order.unaudit(c(), QStringLiteral("SC1"));
        c().execute(QStringLiteral("Update SCOrder Set CheckFlag=0"));
    });
    EXPECT_DOUBLE_EQ(expected(), 0);
    inTransaction([&] {
        c().execute(QStringLiteral("Insert Into SCInStoreOrder(OrderNo,OrderDate,StoreNo,DepartmentNo,CheckFlag) "
                                   "Values('R1','2024-03-05','S3','D1',0)"));
        c().execute(QStringLiteral("Insert Into SCInStoreOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,"
                                   "CKAmount,RelatedOrderNo,OrderSerialNo) Select 'R1',1,GoodsNo,GoodsCode,GoodsName,8,30,240,'SC1',1 "
                                   "From JBGoods Where GoodsNo='%1'").arg(bomfixture::Tricycle));
        receiving.saved(c(), QStringLiteral("R1"));
        // The order is closed to reservations at this moment, yet its line still records the 8
        // received; the next audit of the order depends on that.
        receiving.audit(c(), QStringLiteral("R1"));
        c().execute(QStringLiteral("Update SCInStoreOrder Set CheckFlag=1"));
    });
    EXPECT_DOUBLE_EQ(expected(), 0) << "nothing was reserved, nothing released";
    inTransaction([&] {
        order.audit(c(), QStringLiteral("SC1"));
        c().execute(QStringLiteral("Update SCOrder Set CheckFlag=1"));
    });
    EXPECT_DOUBLE_EQ(expected(), 2) << "10 ordered, 8 received";
    EXPECT_EQ(stock::describe(stock::reservationDifferences(c())), QString());
}

// A finished order reserves nothing: a return against it (the return picker
// offers finished orders alone) gives material back to its row but reserves
// none of it; the stock-in un-audited, the order reserves again what it lacks.
TEST_F(MaterialsFixture, AFinishedOrderReservesNothingUntilItIsOpenAgain)
{
    auditedOrder(QStringLiteral("SC1"), 10);   // its row SC1-1-1: 21 钢管
    materials::MaterialPostings issuing(materials::takeMaterialSetup().schedule);
    materials::MaterialPostings returning(materials::returnMaterialSetup().schedule);
    materials::MaterialPostings receiving(materials::inStoreSetup().schedule);
    // Save, audit and mark in one transaction. The table is passed by name because the three
    // postings parts used here write to different ones.
    const auto audited = [&](materials::MaterialPostings& postings, const QString& table, const QString& number) {
        inTransaction([&] {
            postings.saved(c(), number);
            postings.audit(c(), number);
            c().execute(QStringLiteral("Update %1 Set CheckFlag=1 Where OrderNo='%2'").arg(table, number));
        });
    };
    // The whole row is issued, so the later return of 1 is the only tube the order lacks.
    MaterialLedger::storeLines(*this, materials::takeMaterialSetup().schedule, "L1", 21);
    audited(issuing, QStringLiteral("SCTakeMaterial"), QStringLiteral("L1"));
    c().execute(QStringLiteral("Insert Into SCInStoreOrder(OrderNo,OrderDate,StoreNo,DepartmentNo,CheckFlag) "
                               "Values('R1','2024-03-05','S1','D1',0)"));
    // All 10 ordered are received, which finishes the order.
    c().execute(QStringLiteral("Insert Into SCInStoreOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,"
                               "CKAmount,RelatedOrderNo,OrderSerialNo) Select 'R1',1,GoodsNo,GoodsCode,GoodsName,10,30,300,'SC1',1 "
                               "From JBGoods Where GoodsNo='%1'").arg(bomfixture::Tricycle));
    audited(receiving, QStringLiteral("SCInStoreOrder"), QStringLiteral("R1"));
    // The rest of the test means something only for a finished order, so it stops here if the
    // stock-in did not finish it.
    ASSERT_EQ(account.scalar("Select IsFinish From SCOrder").toInt(), 1);

    // Reads the three reservations as one text, in/out/take. The fallback "none" tells a missing
    // store row from one whose figures are 0.
    const auto reserved = [&](const QString& goods) {
        return account.column(QStringLiteral("Select Cast(IsNull(WillInQty,0) As varchar(20))+'/'+Cast(IsNull(WillOutQty,0) As "
                                             "varchar(20))+'/'+Cast(IsNull(WillTakeQty,0) As varchar(20)) From CKCurrStore "
                                             "Where StoreNo='S1' And GoodsNo='%1'").arg(goods)).value(0, QStringLiteral("none"));
    };
    MaterialLedger::storeLines(*this, materials::returnMaterialSetup().schedule, "T1", 1);
    audited(returning, QStringLiteral("SCReturnMaterial"), QStringLiteral("T1"));
    // 21 issued less 1 returned: the row lacks a tube again, but as the order is finished the next
    // line expects no reservation for it.
    EXPECT_DOUBLE_EQ(figure("Select TakeQty From SCOrderMaterial"), 20);
    EXPECT_EQ(reserved(bomfixture::Tube), QStringLiteral("0.0000/0.0000/0.0000")) << "nothing reserved by the finished order";
    EXPECT_EQ(stock::describe(stock::reservationDifferences(c())), QString());

    inTransaction([&] {
        receiving.unaudit(c(), QStringLiteral("R1"));
        c().execute(QStringLiteral("Update SCInStoreOrder Set CheckFlag=0"));
    });
    ASSERT_EQ(account.scalar("Select IsFinish From SCOrder").toInt(), 0);
    // With the stock-in taken back the order is open again and reserves what it lacks by now: 1
    // tube to take out, not the 21 it began with, and below the 10 tricycles to come in.
    EXPECT_EQ(reserved(bomfixture::Tube), QStringLiteral("0.0000/1.0000/1.0000")) << "the 1 returned is lacking again";
    EXPECT_EQ(reserved(bomfixture::Tricycle), QStringLiteral("10.0000/0.0000/0.0000"));
    EXPECT_EQ(stock::describe(stock::reservationDifferences(c())), QString());
}

// The parameter is the seed of the random sequence.
struct ReservationSequence : MaterialsFixture, ::testing::WithParamInterface<unsigned> {};

// Plays 150 random steps against one order and after each compares the reservations and the stock
// with what the stored documents give. Refusals are part of the play: they must leave the figures
// as consistent as a step that went through.
TEST_P(ReservationSequence, ReservationsFollowTheRulesThroughAnySequence)
{
    // The test's own record of a stored document. Its setup points into the array below and is
    // compared by address. Reversed is final: no action below picks such a document again.
    struct Doc {
        const materials::MaterialDocumentSetup* setup;
        QString number;
        enum { Open, Audited, Reversed } state = Open;
    };
    const materials::MaterialDocumentSetup setups[] = {materials::takeMaterialSetup(), materials::returnMaterialSetup(),
                                                       materials::inStoreSetup()};
    auditedOrder(QStringLiteral("SC1"), 10);
    // Stock for both goods in S3, where the documents of this test move, apart from S1 and S2.
    stock(bomfixture::Tube, QStringLiteral("S3"), 100);
    stock(bomfixture::Tricycle, QStringLiteral("S3"), 100);
    orders::SCOrderPostings order;
    bool orderAudited = true;
    std::vector<Doc> docs;
    // The standard fixes the numbers this generator gives for a seed, and they are reduced with %
    // rather than by a library distribution, so a failing sequence can be run again anywhere.
    std::mt19937 random(GetParam());
    const auto store = [&](const materials::MaterialDocumentSetup& setup, const QString& number, double quantity) {
        const bool receipt = setup.schedule.mainTable == QLatin1String("SCInStoreOrder");
        c().execute(QStringLiteral("Insert Into %1(OrderNo,OrderDate,StoreNo,DepartmentNo,CheckFlag) Values('%2','2024-03-05','S3','D1',0)")
                        .arg(setup.schedule.mainTable, number));
        c().execute(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount,RelatedOrderNo,"
                                   "OrderSerialNo%2) Select '%3',1,GoodsNo,GoodsCode,GoodsName,%4,2.5,2.5*%4,'SC1',1%5 From JBGoods "
                                   "Where GoodsNo='%6'")
                        .arg(setup.schedule.detailTable, receipt ? QString() : QStringLiteral(",AutoOrderNo"), number,
                             QString::number(quantity), receipt ? QString() : QStringLiteral(",'SC1-1-1'"),
                             receipt ? bomfixture::Tricycle : bomfixture::Tube));
    };
    const auto flag = [&](const QString& table, const QString& number, const char* set) {
        c().execute(QStringLiteral("Update %1 Set %2 Where OrderNo='%3'").arg(table, QString::fromLatin1(set), number));
    };
    // The history of the run. It goes into the failure messages, where it tells which steps led to
    // a wrong figure.
    QStringList done;
    const testing_support::StockCheckStart start = testing_support::stockCheckStart(c());
    for (int step = 0; step < 150; ++step) {
        // 0 opens or audits the order, 1 saves a new document, 2 audits, 3 un-audits, 4 reverses
        // and 5 deletes one. An action that finds no document in the state it needs does nothing,
        // and the checks run all the same.
        const int action = int(random() % 6);
        const materials::MaterialDocumentSetup& setup = setups[random() % 3];
        materials::MaterialPostings postings(setup.schedule);
        // Pointers into docs, collected anew in each step because adding or erasing a document can
        // move the others.
        std::vector<Doc*> of;
        for (Doc& d : docs)
            if (d.setup == &setup)
                of.push_back(&d);
        Doc* pick = of.empty() ? nullptr : of[random() % of.size()];
        try {
            if (action == 0) {
                // The order un-audited or audited again, as its frames allow.
                if (orderAudited && order.unauditRefusal(c(), QStringLiteral("SC1")).isEmpty()) {
                    inTransaction([&] {
                        order.unaudit(c(), QStringLiteral("SC1"));
                        flag(QStringLiteral("SCOrder"), QStringLiteral("SC1"), "CheckFlag=0");
                    });
                    // Set after the transaction has gone through, here and for the documents'
                    // states below: an exception jumps past it, and the record goes on matching
                    // the tables.
                    orderAudited = false;
                    done << QStringLiteral("order un-audited");
                } else if (!orderAudited) {
                    inTransaction([&] {
                        order.audit(c(), QStringLiteral("SC1"));
                        flag(QStringLiteral("SCOrder"), QStringLiteral("SC1"), "CheckFlag=1");
                    });
                    orderAudited = true;
                    done << QStringLiteral("order audited");
                }
            } else if (action == 1) {
                // The step number makes the document number unique, as in SCTakeMaterial17.
                const QString number = setup.schedule.mainTable + QString::number(step);
                inTransaction([&] {
                    // 1 to 6 each, against a row of 21 tubes and an order of 10, so that a few
                    // documents are enough to reach the caps: four issues of 6 already ask for 24.
                    store(setup, number, 1 + random() % 6);
                    postings.saved(c(), number);
                });
                docs.push_back({&setup, number});
                done << number + QStringLiteral(" saved");
            } else if ((action == 2 && pick && pick->state == Doc::Open) || (action == 3 && pick && pick->state == Doc::Audited)) {
                const bool auditing = action == 2;
                inTransaction([&] {
                    if (auditing)
                        postings.audit(c(), pick->number);
                    else
                        postings.unaudit(c(), pick->number);
                    flag(setup.schedule.mainTable, pick->number, auditing ? "CheckFlag=1" : "CheckFlag=0");
                });
                pick->state = auditing ? Doc::Audited : Doc::Open;
                done << pick->number + (auditing ? QStringLiteral(" audited") : QStringLiteral(" un-audited"));
            } else if (action == 4 && pick && pick->state == Doc::Audited) {
                // A document is reversed at most once, so the added R cannot clash.
                const QString red = pick->number + QStringLiteral("R");
                inTransaction([&] {
                    c().execute(QStringLiteral("Insert Into %1(OrderNo,OrderDate,StoreNo,DepartmentNo,CheckFlag,RedFlag) Select '%2',"
                                               "OrderDate,StoreNo,DepartmentNo,1,1 From %1 Where OrderNo='%3'")
                                    .arg(setup.schedule.mainTable, red, pick->number));
                    // Quantity and amount change sign while the price stays. %2 stands in the
                    // column list and in the Select, adding AutoOrderNo to both or to neither.
                    c().execute(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount,"
                                               "RelatedOrderNo,OrderSerialNo%2) Select '%3',SerialNo,GoodsNo,GoodsCode,GoodsName,-Quantity,"
                                               "CKPrice,-CKAmount,RelatedOrderNo,OrderSerialNo%2 From %1 Where OrderNo='%4'")
                                    .arg(setup.schedule.detailTable,
                                         setup.schedule.mainTable == QLatin1String("SCInStoreOrder") ? QString() : QStringLiteral(",AutoOrderNo"),
                                         red, pick->number));
                    postings.reverse(c(), {.orderNo = pick->number, .redNo = red});
                    flag(setup.schedule.mainTable, pick->number, "HasRed=1");
                });
                pick->state = Doc::Reversed;
                done << pick->number + QStringLiteral(" reversed");
            } else if (action == 5 && pick && pick->state == Doc::Open) {
                inTransaction([&] {
                    // Before the rows go, as the postings read the stored lines to know what to
                    // release.
                    postings.deleting(c(), pick->number);
                    c().execute(QStringLiteral("Delete From %1 Where OrderNo='%2'").arg(setup.schedule.detailTable, pick->number));
                    c().execute(QStringLiteral("Delete From %1 Where OrderNo='%2'").arg(setup.schedule.mainTable, pick->number));
                });
                // The erase moves the later documents up, so pick no longer points at the deleted
                // one; the log entry after it therefore gives no number.
                docs.erase(std::find_if(docs.begin(), docs.end(), [&](const Doc& d) { return d.number == pick->number; }));
                done << QStringLiteral("one deleted");
            }
        } catch (const framework::DocumentRefusal&) {
            // inTransaction has rolled the step back by now, and the checks below confirm that
            // nothing of it stayed.
            done << QStringLiteral("refused");
        } catch (const posting::StockRefusal&) {
            done << QStringLiteral("refused on stock");
        }
        ASSERT_EQ(stock::describe(stock::reservationDifferences(c())), QString()) << done.join(QStringLiteral(", ")).toStdString();
        testing_support::expectStockAsBefore(c(), start, qPrintable(done.join(QStringLiteral(", "))));
        // A failed expectation in the stock check does not leave this function by itself. Stopping
        // keeps the history at the step that broke the figures.
        if (HasFailure())
            return;
    }
}

// Fixed seeds, so that each run of the suite plays the same three sequences.
INSTANTIATE_TEST_SUITE_P(Seeds, ReservationSequence, ::testing::Values(20240305u, 7u, 1234567u));

// GoogleTest takes letters, digits and underscores in a test name and wants each one different,
// which binds the names given in cases().
INSTANTIATE_TEST_SUITE_P(Documents, MaterialLedger, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace materialstest
