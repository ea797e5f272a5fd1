// The ledger of each production stock document, driven through its postings
// part: what the save reserves and the audit moves for a line of each source
// (a production order's material row or line, a manufacture order's line, a
// typed line), that un-audit and red reversal bring every figure back (the
// reservations a reversal leaves released aside), and that a refusal on
// negative stock leaves every figure as it was.
#include "MaterialsFixture.h"

#include "common/ProcessValues.h"
#include "production/materials/MaterialDocument.h"
#include "support/LedgerCheck.h"

#include <gtest/gtest.h>

namespace materialstest {
namespace {

enum class Source { Order, Manufacture, Typed };

struct LineSpec {
    Source source;
    double quantity;
};

struct LedgerCase {
    const char* name;
    materials::MaterialDocumentSetup (*setup)();
    QString store;        // the document's
    QString orderStore;   // the production order's 预入仓库 (empty: none)
    std::vector<LineSpec> lines;
    QStringList saved;     // the figures the save changes
    QStringList audited;   // the figures the audit changes after the save
};

void PrintTo(const LedgerCase& k, std::ostream* os) { *os << k.name; }

struct MaterialLedger : MaterialsFixture, ::testing::WithParamInterface<LedgerCase> {
    void SetUp() override
    {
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
        const bool receipt = s.mainTable == QLatin1String("SCInStoreOrder");
        int serial = 0;
        for (const LineSpec& line : lines) {
            db::Parameters p;
            p.set(QStringLiteral("OrderNo"), orderNo);
            p.set(QStringLiteral("SerialNo"), ++serial);
            const bool product = receipt && line.source == Source::Order;
            p.set(QStringLiteral("GoodsNo"), product || (receipt && line.source == Source::Typed) ? bomfixture::Tricycle
                                                                                                   : bomfixture::Tube);
            p.set(QStringLiteral("Quantity"), sign * line.quantity);
            p.set(QStringLiteral("CKPrice"), receipt ? 30.0 : 2.5);
            p.set(QStringLiteral("CKAmount"), sign * line.quantity * (receipt ? 30.0 : 2.5));
            const QString related = line.source == Source::Order ? QStringLiteral("SC1")
                                  : line.source == Source::Manufacture ? QStringLiteral("M1")
                                                                       : QString();
            p.set(QStringLiteral("RelatedOrderNo"), related.isEmpty() ? db::Value() : db::Value(related));
            p.set(QStringLiteral("OrderSerialNo"), related.isEmpty() ? db::Value() : db::Value(1));
            p.set(QStringLiteral("AutoOrderNo"),
                  line.source == Source::Order && !receipt ? db::Value(QStringLiteral("SC1-1-1")) : db::Value());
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

QString joined(const QStringList& lines) { return lines.join('\n'); }

// The reservations a red reversal leaves released.
QStringList releasedReservations(const QStringList& audited)
{
    QStringList kept;
    for (const QString& figure : audited)
        if (figure.contains(QStringLiteral("|Will")))
            kept << figure.left(figure.indexOf(QLatin1Char(':')));
    return kept;
}

TEST_P(MaterialLedger, SaveReservesAuditMovesUnauditAndRedReversalGiveBack)
{
    const LedgerCase& k = GetParam();
    auditedOrder(QStringLiteral("SC1"), 10, k.orderStore);
    const materials::MaterialDocumentSetup setup = k.setup();
    materials::MaterialPostings postings(setup.schedule);
    const auto snap = [&] { return testing_support::Ledger::snapshot(c()); };

    const auto start = snap();
    inTransaction([&] {
        storeDocument(setup.schedule, "D1", k.store, k.lines);
        postings.saved(c(), "D1");
    });
    const auto saved = snap();
    EXPECT_EQ(joined(start.differencesTo(saved)), joined(k.saved)) << "what the save reserves";
    inTransaction([&] { postings.audit(c(), "D1"); });
    EXPECT_EQ(joined(saved.differencesTo(snap())), joined(k.audited)) << "what the audit moves";
    inTransaction([&] { postings.unaudit(c(), "D1"); });
    EXPECT_EQ(joined(saved.differencesTo(snap())), QString()) << "the un-audit restores what the save left";

    testing_support::LedgerSteps steps;
    steps.audit = [&] { inTransaction([&] { postings.audit(c(), "D1"); }); };
    steps.unaudit = [&] { inTransaction([&] { postings.unaudit(c(), "D1"); }); };
    steps.reverse = [&] {
        inTransaction([&] {
            storeDocument(setup.schedule, "D1-R", k.store, k.lines, -1);
            postings.reverse(c(), {.orderNo = "D1", .redNo = "D1-R"});
        });
    };
    testing_support::expectLedgerRoundTrips(c(), steps, {}, releasedReservations(k.audited));

    // The delete gives back what the save reserved.
    const auto beforeSecond = snap();
    inTransaction([&] {
        storeDocument(setup.schedule, "D2", k.store, k.lines);
        postings.saved(c(), "D2");
    });
    inTransaction([&] { postings.deleting(c(), "D2"); });
    EXPECT_EQ(joined(beforeSecond.differencesTo(snap())), QString()) << "the delete releases what the save reserved";
}

std::vector<LedgerCase> cases()
{
    using materials::inStoreSetup;
    using materials::returnMaterialSetup;
    using materials::takeMaterialSetup;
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
        {"ReturnOfEachSource", returnMaterialSetup, "S2", "S1",
         {{Source::Order, 1}, {Source::Manufacture, 2}, {Source::Typed, 3}},
         {"CKCurrStoreDetail|1111000004,S2,无,1999-01-01|WillInQty: - -> 6.000", "CKCurrStore|1111000004,S2|WillInQty: - -> 6.000"},
         {"CKCurrStoreDetail|1111000004,S2,无,1999-01-01|Quantity: 100.000 -> 106.000", "CKCurrStoreDetail|1111000004,S2,无,1999-01-01|WillInQty: 6.000 -> -", "CKCurrStore|1111000004,S2|Quantity: 100.000 -> 106.000", "CKCurrStore|1111000004,S2|WillInQty: 6.000 -> -", "SCManuOrderDetail|M1,1|TakeQuantity: 5.000 -> 3.000", "SCOrderDetail|SC1,1|HasTake: - -> -1.000", "SCOrderMaterial|SC1-1-1|TakeQty: - -> -1.000"}},
        {"StockInOfAnOrderLineIntoAnotherStore", inStoreSetup, "S3", "S1", {{Source::Order, 10}},
         {},
         {"CKCurrStoreDetail|1111000008,S3,无,1999-01-01|Quantity: 4.000 -> 14.000", "CKCurrStore|1111000008,S1|WillInQty: 10.000 -> -", "CKCurrStore|1111000008,S3|Quantity: 4.000 -> 14.000", "JBGoods|1111000008|CostPrice: - -> 21.429", "SCOrderDetail|SC1,1|FinishFlag: - -> 1.000", "SCOrderDetail|SC1,1|InStoreQty: - -> 10.000", "SCOrder|SC1|IsFinish: - -> 1.000"}},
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
    common::AllowNegativeStock = false;
    const materials::MaterialDocumentSetup issue = materials::takeMaterialSetup();
    materials::MaterialPostings issuing(issue.schedule);
    inTransaction([&] {
        storeDocument(issue.schedule, "L1", "S2", {{Source::Order, 120}, {Source::Manufacture, 1}});
        issuing.saved(c(), "L1");
    });
    const auto before = testing_support::Ledger::snapshot(c());
    EXPECT_THROW(inTransaction([&] { issuing.audit(c(), "L1"); }), posting::StockRefusal);
    EXPECT_EQ(joined(before.differencesTo(testing_support::Ledger::snapshot(c()))), QString());

    const materials::MaterialDocumentSetup back = materials::returnMaterialSetup();
    materials::MaterialPostings returning(back.schedule);
    inTransaction([&] {
        storeDocument(back.schedule, "T1", "S3", {{Source::Order, 5}, {Source::Manufacture, 1}});
        returning.saved(c(), "T1");
        returning.audit(c(), "T1");
    });
    // The returned material is issued again elsewhere.
    inTransaction([&] {
        double ignored = 0;
        posting::callInOutCurrStock(c(), bomfixture::Tube, "S3", 4, 1, posting::Issue, posting::Quantity, ignored);
    });
    const auto audited = testing_support::Ledger::snapshot(c());
    EXPECT_THROW(inTransaction([&] { returning.unaudit(c(), "T1"); }), posting::StockRefusal);
    EXPECT_EQ(joined(audited.differencesTo(testing_support::Ledger::snapshot(c()))), QString());
}

INSTANTIATE_TEST_SUITE_P(Documents, MaterialLedger, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace materialstest
