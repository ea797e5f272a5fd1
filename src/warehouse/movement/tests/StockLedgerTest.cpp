// The ledger of each stock document, driven through its postings part on the
// account's connection: what the save reserves, what the audit moves, that
// un-audit and red reversal bring the figures back; and each refusal on
// negative stock leaves every figure as it was.
#include "MovementFixture.h"

#include "common/ProcessValues.h"
#include "support/LedgerCheck.h"
#include "warehouse/movement/KitDocument.h"
#include "warehouse/movement/StockDocuments.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace movementtest {
namespace {

using movement::StockPostings;

struct LedgerCase {
    const char* name;
    movement::StockDocumentSetup (*setup)();
    std::map<QString, db::Value> master;
    std::vector<Line> lines;
    QStringList saved;     // the figures the save changes
    QStringList audited;   // the figures the audit changes after the save
    QStringList redKeeps = {};
};

void PrintTo(const LedgerCase& k, std::ostream* os) { *os << k.name; }

movement::StockDocumentSetup assembly() { return movement::kitSetup(movement::KitKind::Assembly); }
movement::StockDocumentSetup dismantling() { return movement::kitSetup(movement::KitKind::Dismantling); }

std::map<QString, db::Value> kitMaster(double quantity, double ckPrice)
{
    return {{"StoreNo", "S1"},    {"GoodsNo", "K1"},        {"GoodsName", "工具包"},
            {"Quantity", quantity}, {"CKPrice", ckPrice}, {"CKAmount", quantity * ckPrice}};
}

const std::vector<Line> kitParts = {{"G1", 10, 2}, {"G2", 5, 1}, {"G3", 20, 0.5}};

std::vector<LedgerCase> cases()
{
    return {
        {"transfer", movement::transferSetup, {{"OutStoreNo", "S1"}, {"InStoreNo", "S2"}}, {{"G1", 10, 2}, {"G2", 5, 1}},
         {"CKCurrStoreDetail|G1,S1,无,1999-01-01|MoveOutQty: - -> 10.000",
          "CKCurrStoreDetail|G1,S1,无,1999-01-01|WillOutQty: - -> 10.000",
          "CKCurrStoreDetail|G1,S2,无,1999-01-01|MoveInQty: - -> 10.000",
          "CKCurrStoreDetail|G1,S2,无,1999-01-01|WillInQty: - -> 10.000",
          "CKCurrStoreDetail|G2,S1,无,1999-01-01|MoveOutQty: - -> 5.000",
          "CKCurrStoreDetail|G2,S1,无,1999-01-01|WillOutQty: - -> 5.000",
          "CKCurrStoreDetail|G2,S2,无,1999-01-01|MoveInQty: - -> 5.000",
          "CKCurrStoreDetail|G2,S2,无,1999-01-01|WillInQty: - -> 5.000",
          "CKCurrStore|G1,S1|MoveOutQty: - -> 10.000", "CKCurrStore|G1,S1|WillOutQty: - -> 10.000",
          "CKCurrStore|G1,S2|MoveInQty: - -> 10.000", "CKCurrStore|G1,S2|WillInQty: - -> 10.000",
          "CKCurrStore|G2,S1|MoveOutQty: - -> 5.000", "CKCurrStore|G2,S1|WillOutQty: - -> 5.000",
          "CKCurrStore|G2,S2|MoveInQty: - -> 5.000", "CKCurrStore|G2,S2|WillInQty: - -> 5.000"},
         {"CKCurrStoreDetail|G1,S1,无,1999-01-01|MoveOutQty: 10.000 -> -",
          "CKCurrStoreDetail|G1,S1,无,1999-01-01|Quantity: 100.000 -> 90.000",
          "CKCurrStoreDetail|G1,S1,无,1999-01-01|WillOutQty: 10.000 -> -",
          "CKCurrStoreDetail|G1,S2,无,1999-01-01|MoveInQty: 10.000 -> -",
          "CKCurrStoreDetail|G1,S2,无,1999-01-01|Quantity: - -> 10.000",
          "CKCurrStoreDetail|G1,S2,无,1999-01-01|WillInQty: 10.000 -> -",
          "CKCurrStoreDetail|G2,S1,无,1999-01-01|MoveOutQty: 5.000 -> -",
          "CKCurrStoreDetail|G2,S1,无,1999-01-01|Quantity: 50.000 -> 45.000",
          "CKCurrStoreDetail|G2,S1,无,1999-01-01|WillOutQty: 5.000 -> -",
          "CKCurrStoreDetail|G2,S2,无,1999-01-01|MoveInQty: 5.000 -> -",
          "CKCurrStoreDetail|G2,S2,无,1999-01-01|Quantity: - -> 5.000",
          "CKCurrStoreDetail|G2,S2,无,1999-01-01|WillInQty: 5.000 -> -",
          "CKCurrStore|G1,S1|MoveOutQty: 10.000 -> -", "CKCurrStore|G1,S1|Quantity: 100.000 -> 90.000",
          "CKCurrStore|G1,S1|WillOutQty: 10.000 -> -", "CKCurrStore|G1,S2|MoveInQty: 10.000 -> -",
          "CKCurrStore|G1,S2|Quantity: - -> 10.000", "CKCurrStore|G1,S2|WillInQty: 10.000 -> -",
          "CKCurrStore|G2,S1|MoveOutQty: 5.000 -> -", "CKCurrStore|G2,S1|Quantity: 50.000 -> 45.000",
          "CKCurrStore|G2,S1|WillOutQty: 5.000 -> -", "CKCurrStore|G2,S2|MoveInQty: 5.000 -> -",
          "CKCurrStore|G2,S2|Quantity: - -> 5.000", "CKCurrStore|G2,S2|WillInQty: 5.000 -> -"},
         {"CKCurrStore|G1,S1|M", "CKCurrStore|G1,S1|W", "CKCurrStore|G1,S2|M", "CKCurrStore|G1,S2|W",
          "CKCurrStore|G2,S1|M", "CKCurrStore|G2,S1|W", "CKCurrStore|G2,S2|M", "CKCurrStore|G2,S2|W",
          "CKCurrStoreDetail|G1,S1,无,1999-01-01|M", "CKCurrStoreDetail|G1,S1,无,1999-01-01|W",
          "CKCurrStoreDetail|G1,S2,无,1999-01-01|M", "CKCurrStoreDetail|G1,S2,无,1999-01-01|W",
          "CKCurrStoreDetail|G2,S1,无,1999-01-01|M", "CKCurrStoreDetail|G2,S1,无,1999-01-01|W",
          "CKCurrStoreDetail|G2,S2,无,1999-01-01|M", "CKCurrStoreDetail|G2,S2,无,1999-01-01|W"}},
        {"opening stock", movement::initStoreSetup, {{"StoreNo", "S1"}}, {{"G1", 100, 4}},
         {"CKCurrStoreDetail|G1,S1,无,1999-01-01|WillInQty: - -> 100.000", "CKCurrStore|G1,S1|WillInQty: - -> 100.000"},
         {"CKCurrStoreDetail|G1,S1,无,1999-01-01|Quantity: 100.000 -> 200.000",
          "CKCurrStoreDetail|G1,S1,无,1999-01-01|WillInQty: 100.000 -> -",
          "CKCurrStore|G1,S1|Quantity: 100.000 -> 200.000", "CKCurrStore|G1,S1|WillInQty: 100.000 -> -",
          "JBGoods|G1|CostPrice: 2.000 -> 3.000"},
         {"CKCurrStore|G1,S1|WillInQty", "CKCurrStoreDetail|G1,S1,无,1999-01-01|WillInQty"}},
        {"other receipt", movement::otherInOutSetup, {{"StoreNo", "S2"}, {"InOutFlag", 0}, {"InOutTypeNo", 1}},
         {{"G1", 4, 2}},
         {"CKCurrStoreDetail|G1,S2,无,1999-01-01|WillInQty: - -> 4.000", "CKCurrStore|G1,S2|WillInQty: - -> 4.000"},
         {"CKCurrStoreDetail|G1,S2,无,1999-01-01|Quantity: - -> 4.000",
          "CKCurrStoreDetail|G1,S2,无,1999-01-01|WillInQty: 4.000 -> -", "CKCurrStore|G1,S2|Quantity: - -> 4.000",
          "CKCurrStore|G1,S2|WillInQty: 4.000 -> -"},
         {"CKCurrStore|G1,S2|WillInQty", "CKCurrStoreDetail|G1,S2,无,1999-01-01|WillInQty"}},
        {"other issue", movement::otherInOutSetup, {{"StoreNo", "S1"}, {"InOutFlag", 1}, {"InOutTypeNo", 2}},
         {{"G2", 7, 1}},
         {"CKCurrStoreDetail|G2,S1,无,1999-01-01|WillOutQty: - -> 7.000", "CKCurrStore|G2,S1|WillOutQty: - -> 7.000"},
         {"CKCurrStoreDetail|G2,S1,无,1999-01-01|Quantity: 50.000 -> 43.000",
          "CKCurrStoreDetail|G2,S1,无,1999-01-01|WillOutQty: 7.000 -> -",
          "CKCurrStore|G2,S1|Quantity: 50.000 -> 43.000", "CKCurrStore|G2,S1|WillOutQty: 7.000 -> -"},
         {"CKCurrStore|G2,S1|WillOutQty", "CKCurrStoreDetail|G2,S1,无,1999-01-01|WillOutQty"}},
        {"assembly", assembly, kitMaster(5, 7), kitParts,
         {"CKCurrStoreDetail|G1,S1,无,1999-01-01|WillOutQty: - -> 10.000",
          "CKCurrStoreDetail|G2,S1,无,1999-01-01|WillOutQty: - -> 5.000",
          "CKCurrStoreDetail|G3,S1,无,1999-01-01|WillOutQty: - -> 20.000",
          "CKCurrStoreDetail|K1,S1,无,1999-01-01|WillInQty: - -> 5.000", "CKCurrStore|G1,S1|WillOutQty: - -> 10.000",
          "CKCurrStore|G2,S1|WillOutQty: - -> 5.000", "CKCurrStore|G3,S1|WillOutQty: - -> 20.000",
          "CKCurrStore|K1,S1|WillInQty: - -> 5.000"},
         {"CKCurrStoreDetail|G1,S1,无,1999-01-01|Quantity: 100.000 -> 90.000",
          "CKCurrStoreDetail|G1,S1,无,1999-01-01|WillOutQty: 10.000 -> -",
          "CKCurrStoreDetail|G2,S1,无,1999-01-01|Quantity: 50.000 -> 45.000",
          "CKCurrStoreDetail|G2,S1,无,1999-01-01|WillOutQty: 5.000 -> -",
          "CKCurrStoreDetail|G3,S1,无,1999-01-01|Quantity: 80.000 -> 60.000",
          "CKCurrStoreDetail|G3,S1,无,1999-01-01|WillOutQty: 20.000 -> -",
          "CKCurrStoreDetail|K1,S1,无,1999-01-01|Quantity: 3.000 -> 8.000",
          "CKCurrStoreDetail|K1,S1,无,1999-01-01|WillInQty: 5.000 -> -",
          "CKCurrStore|G1,S1|Quantity: 100.000 -> 90.000", "CKCurrStore|G1,S1|WillOutQty: 10.000 -> -",
          "CKCurrStore|G2,S1|Quantity: 50.000 -> 45.000", "CKCurrStore|G2,S1|WillOutQty: 5.000 -> -",
          "CKCurrStore|G3,S1|Quantity: 80.000 -> 60.000", "CKCurrStore|G3,S1|WillOutQty: 20.000 -> -",
          "CKCurrStore|K1,S1|Quantity: 3.000 -> 8.000", "CKCurrStore|K1,S1|WillInQty: 5.000 -> -",
          "JBGoods|K1|CostPrice: 3.000 -> 5.500"},
         {"CKCurrStore|G1,S1|W", "CKCurrStore|G2,S1|W", "CKCurrStore|G3,S1|W", "CKCurrStore|K1,S1|W",
          "CKCurrStoreDetail|G1,S1,无,1999-01-01|W", "CKCurrStoreDetail|G2,S1,无,1999-01-01|W",
          "CKCurrStoreDetail|G3,S1,无,1999-01-01|W", "CKCurrStoreDetail|K1,S1,无,1999-01-01|W"}},
        {"dismantling", dismantling, kitMaster(2, 7), {{"G1", 4, 2}, {"G2", 2, 1}, {"G3", 8, 0.5}},
         {"CKCurrStoreDetail|G1,S1,无,1999-01-01|WillInQty: - -> 4.000",
          "CKCurrStoreDetail|G2,S1,无,1999-01-01|WillInQty: - -> 2.000",
          "CKCurrStoreDetail|G3,S1,无,1999-01-01|WillInQty: - -> 8.000",
          "CKCurrStoreDetail|K1,S1,无,1999-01-01|WillOutQty: - -> 2.000", "CKCurrStore|G1,S1|WillInQty: - -> 4.000",
          "CKCurrStore|G2,S1|WillInQty: - -> 2.000", "CKCurrStore|G3,S1|WillInQty: - -> 8.000",
          "CKCurrStore|K1,S1|WillOutQty: - -> 2.000"},
         {"CKCurrStoreDetail|G1,S1,无,1999-01-01|Quantity: 100.000 -> 104.000",
          "CKCurrStoreDetail|G1,S1,无,1999-01-01|WillInQty: 4.000 -> -",
          "CKCurrStoreDetail|G2,S1,无,1999-01-01|Quantity: 50.000 -> 52.000",
          "CKCurrStoreDetail|G2,S1,无,1999-01-01|WillInQty: 2.000 -> -",
          "CKCurrStoreDetail|G3,S1,无,1999-01-01|Quantity: 80.000 -> 88.000",
          "CKCurrStoreDetail|G3,S1,无,1999-01-01|WillInQty: 8.000 -> -",
          "CKCurrStoreDetail|K1,S1,无,1999-01-01|Quantity: 3.000 -> 1.000",
          "CKCurrStoreDetail|K1,S1,无,1999-01-01|WillOutQty: 2.000 -> -",
          "CKCurrStore|G1,S1|Quantity: 100.000 -> 104.000", "CKCurrStore|G1,S1|WillInQty: 4.000 -> -",
          "CKCurrStore|G2,S1|Quantity: 50.000 -> 52.000", "CKCurrStore|G2,S1|WillInQty: 2.000 -> -",
          "CKCurrStore|G3,S1|Quantity: 80.000 -> 88.000", "CKCurrStore|G3,S1|WillInQty: 8.000 -> -",
          "CKCurrStore|K1,S1|Quantity: 3.000 -> 1.000", "CKCurrStore|K1,S1|WillOutQty: 2.000 -> -"},
         {"CKCurrStore|G1,S1|W", "CKCurrStore|G2,S1|W", "CKCurrStore|G3,S1|W", "CKCurrStore|K1,S1|W",
          "CKCurrStoreDetail|G1,S1,无,1999-01-01|W", "CKCurrStoreDetail|G2,S1,无,1999-01-01|W",
          "CKCurrStoreDetail|G3,S1,无,1999-01-01|W", "CKCurrStoreDetail|K1,S1,无,1999-01-01|W"}},
    };
}

struct StockLedger : MovementFixture, ::testing::WithParamInterface<LedgerCase> {
    void SetUp() override
    {
        MovementFixture::SetUp();
        stock("K1", "S1", 3);   // kits assembled before
    }
};

QString joined(const QStringList& lines) { return lines.join('\n'); }

TEST_P(StockLedger, SaveReservesAuditMovesUnauditAndRedReversalGiveBack)
{
    const LedgerCase& k = GetParam();
    const movement::StockDocumentSetup setup = k.setup();
    const QString table = setup.schedule.mainTable;
    StockPostings postings(setup.schedule);
    const auto snap = [&] { return testing_support::Ledger::snapshot(c()); };

    const auto start = snap();
    inTransaction([&] {
        store(table, "D1", k.master, k.lines);
        postings.saved(c(), "D1");
    });
    const auto saved = snap();
    EXPECT_EQ(joined(start.differencesTo(saved)), joined(k.saved)) << "what the save reserves";
    const auto audit = [&](bool audited) { testing_support::auditThroughPostings(c(), postings, table, "D1", audited); };
    audit(true);
    EXPECT_EQ(joined(saved.differencesTo(snap())), joined(k.audited)) << "what the audit moves";
    audit(false);

    testing_support::LedgerSteps steps;
    steps.audit = [&] { audit(true); };
    steps.unaudit = [&] { audit(false); };
    steps.reverse = [&] {
        inTransaction([&] {
            store(table, "D1-R", k.master, k.lines, -1);
            postings.reverse(c(), {.orderNo = "D1", .redNo = "D1-R"});
        });
    };
    testing_support::expectLedgerRoundTrips(c(), steps, {}, k.redKeeps);

    // The delete gives back what the save reserved.
    inTransaction([&] {
        store(table, "D2", k.master, k.lines);
        postings.saved(c(), "D2");
    });
    const auto beforeDelete = snap();
    inTransaction([&] { postings.deleting(c(), "D2"); });
    const QStringList released = beforeDelete.differencesTo(snap());
    EXPECT_EQ(released.size(), k.saved.size()) << joined(released).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Documents, StockLedger, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<LedgerCase>& info) {
                             QString name = QString::fromUtf8(info.param.name);
                             name.replace(' ', '_');
                             return name.toStdString();
                         });

// ---- Refusals on negative stock ------------------------------------------------------------------

struct Refusal {
    const char* name;
    movement::StockDocumentSetup (*setup)();
    std::map<QString, db::Value> master;
    std::vector<Line> lines;
    // Before the refused action: 0 none, 1 audited, 2 audited and then the
    // given stock taken out of S1 (goods, quantity).
    int audited;
    QString takenGoods;
    double takenQuantity;
    enum Action { Audit, Unaudit, Reverse } action;
    const char* text;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

std::vector<Refusal> refusals()
{
    return {
        {"transfer audit, out store short", movement::transferSetup, {{"OutStoreNo", "S1"}, {"InStoreNo", "S2"}},
         {{"G1", 120, 2}}, 0, {}, 0, Refusal::Audit,
         "商品\"螺钉\" 的出库数量可能使库存变为负数！，该商品当前库存为100\r\n\r\n如果允许负库存，请在帐套参数中设置。"},
        {"transfer un-audit, in store emptied", movement::transferSetup, {{"OutStoreNo", "S1"}, {"InStoreNo", "S2"}},
         {{"G1", 10, 2}}, 2, "G1", 0, Refusal::Unaudit, "！，该商品当前库存为"},
        {"other issue audit", movement::otherInOutSetup, {{"StoreNo", "S1"}, {"InOutFlag", 1}, {"InOutTypeNo", 2}},
         {{"G2", 60, 1}}, 0, {}, 0, Refusal::Audit, "商品\"螺母\" 的出库数量可能使库存变为负数！该商品当前库存为50"},
        {"other receipt red reversal", movement::otherInOutSetup,
         {{"StoreNo", "S2"}, {"InOutFlag", 0}, {"InOutTypeNo", 1}}, {{"G1", 4, 2}}, 2, "G1", 0, Refusal::Reverse,
         "的出库数量可能使库存变为负数！该商品当前库存为"},
        {"opening stock un-audit after an issue", movement::initStoreSetup, {{"StoreNo", "S2"}}, {{"G2", 10, 1}}, 2, "G2",
         6, Refusal::Unaudit, "商品\"螺母\" 的出库数量可能使库存变为负数！该商品当前库存为4"},
        {"assembly audit, a part short", assembly, kitMaster(50, 7), {{"G1", 100, 2}, {"G2", 60, 1}}, 0, {}, 0,
         Refusal::Audit, "商品\"螺母\" 的出库数量可能使库存变为负数！该商品当前库存为50"},
        {"assembly un-audit, the product used", assembly, kitMaster(5, 7), kitParts, 2, "K1", 6, Refusal::Unaudit,
         "商品\"工具包\" 的出库数量可能使库存变为负数！，该商品当前库存为2"},
        {"assembly red reversal, the product used", assembly, kitMaster(5, 7), kitParts, 2, "K1", 6, Refusal::Reverse,
         "商品\"工具包\" 的出库数量可能使库存变为负数！，该商品当前库存为2"},
        {"dismantling audit, product short", dismantling, kitMaster(4, 7), kitParts, 0, {}, 0, Refusal::Audit,
         "商品\"工具包\" 的出库数量可能使库存变为负数！，该商品当前库存为3\r\n\r\n如果允许负库存，请在帐套参数中设置。"},
        {"dismantling un-audit, a part used", dismantling, kitMaster(1, 7), {{"G3", 4, 0.5}}, 2, "G3", 84,
         Refusal::Unaudit, "商品\"垫片\" 的出库数量可能使库存变为负数！该商品当前库存为0"},
    };
}

struct StockRefusals : MovementFixture, ::testing::WithParamInterface<Refusal> {
    void SetUp() override
    {
        MovementFixture::SetUp();
        stock("K1", "S1", 3);
    }
};

TEST_P(StockRefusals, AMovementBelowZeroIsRefusedAndEveryFigureStays)
{
    const Refusal& r = GetParam();
    const movement::StockDocumentSetup setup = r.setup();
    const QString table = setup.schedule.mainTable;
    StockPostings postings(setup.schedule);
    inTransaction([&] {
        store(table, "D1", r.master, r.lines);
        postings.saved(c(), "D1");
    });
    if (r.audited > 0)
        inTransaction([&] { postings.audit(c(), "D1"); });
    if (r.audited > 1) {
        // Everything of the goods in the document's receiving store goes,
        // but for what the case leaves.
        const QString store = r.master.count("InStoreNo") ? r.master.at("InStoreNo").toString()
                                                           : r.master.at("StoreNo").toString();
        const double take = r.takenQuantity > 0 ? r.takenQuantity : quantityOf(r.takenGoods, store);
        double ignored = 0;
        posting::callInOutCurrStock(c(), r.takenGoods, store, take, 1, posting::Issue, posting::Quantity, ignored);
        posting::callInOutCurrStockDetail(c(), r.takenGoods, store, {}, {}, 0, take, 1, posting::Issue,
                                          posting::Quantity, ignored);
    }
    // The case's action, in its own transaction.
    const auto act = [&] {
        inTransaction([&] {
            switch (r.action) {
            case Refusal::Audit: postings.audit(c(), "D1"); break;
            case Refusal::Unaudit: postings.unaudit(c(), "D1"); break;
            case Refusal::Reverse:
                store(table, "D1-R", r.master, r.lines, -1);
                postings.reverse(c(), {.orderNo = "D1", .redNo = "D1-R"});
                break;
            }
        });
    };
    const auto before = testing_support::Ledger::snapshot(c());
    QString text;
    try {
        act();
    } catch (const posting::StockRefusal& refusal) {
        text = refusal.text();
    }
    EXPECT_TRUE(text.contains(QString::fromUtf8(r.text))) << text.toStdString();
    EXPECT_EQ(joined(before.differencesTo(testing_support::Ledger::snapshot(c()))), QString())
        << "the refused action is rolled back whole";
    EXPECT_EQ(figure("Select Count(*) From " + table + " Where OrderNo='D1-R'"), 0);

    // With negative stock allowed the same action goes through.
    common::AllowNegativeStock = true;
    EXPECT_NO_THROW(act());
    common::AllowNegativeStock = false;
}

INSTANTIATE_TEST_SUITE_P(Guards, StockRefusals, ::testing::ValuesIn(refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                             QString name = QString::fromUtf8(info.param.name);
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
                             return name.toStdString();
                         });

// ---- Cost prices ---------------------------------------------------------------------------------

TEST_F(MovementFixture, OpeningStockSetsTheCostPriceAndItsUnauditPutsItBack)
{
    StockPostings postings(movement::initStoreSetup().schedule);
    inTransaction([&] {
        store("CKInitStore", "QC1", {{"StoreNo", "S1"}}, {{"G1", 100, 4}});
        postings.saved(c(), "QC1");
    });
    EXPECT_DOUBLE_EQ(costOf("G1"), 2);
    inTransaction([&] { postings.audit(c(), "QC1"); });
    EXPECT_DOUBLE_EQ(costOf("G1"), 3) << "(100 × 2 + 100 × 4) / 200, at the line's CKPrice";
    inTransaction([&] { postings.unaudit(c(), "QC1"); });
    EXPECT_DOUBLE_EQ(costOf("G1"), 2) << "the un-audit takes the opening stock's cost back out";
    EXPECT_DOUBLE_EQ(quantityOf("G1", "S1"), 100);
}

TEST_F(MovementFixture, AssemblingFiveKitsUpdatesTheProductCostAtTheHeaderPrice)
{
    stock("K1", "S1", 5);   // five kits at cost 3
    StockPostings postings(assembly().schedule);
    // The parts' cost amount 10 × 2 + 5 × 1 + 20 × 0.5 = 35 over 5 kits: CKPrice 7.
    inTransaction([&] {
        store("CKCombine", "ZC1", kitMaster(5, 7), kitParts);
        postings.saved(c(), "ZC1");
    });
    inTransaction([&] { postings.audit(c(), "ZC1"); });
    EXPECT_DOUBLE_EQ(costOf("K1"), 5) << "(5 × 3 + 5 × 7) / 10";
    EXPECT_DOUBLE_EQ(quantityOf("K1", "S1"), 10);
    EXPECT_EQ((std::vector{costOf("G1"), costOf("G2"), costOf("G3")}), (std::vector{2.0, 1.0, 0.5}))
        << "the parts' cost prices do not move";
    inTransaction([&] { postings.unaudit(c(), "ZC1"); });
    EXPECT_DOUBLE_EQ(costOf("K1"), 3) << "the un-audit takes the kits out at the same price";
}

TEST_F(MovementFixture, DismantlingAndOtherInOutNeverMoveACostPrice)
{
    stock("K1", "S1", 5);
    for (const auto& [setup, table, master, lines] :
         {std::tuple{dismantling(), QString("CKDepart"), kitMaster(2, 99), std::vector<Line>{{"G1", 4, 50}}},
          std::tuple{movement::otherInOutSetup(), QString("CKOtherInOut"),
                     std::map<QString, db::Value>{{"StoreNo", "S1"}, {"InOutFlag", 0}, {"InOutTypeNo", 1}},
                     std::vector<Line>{{"G1", 4, 50}}}}) {
        StockPostings postings(setup.schedule);
        const QString no = table + "1";
        inTransaction([&] {
            store(table, no, master, lines);
            postings.saved(c(), no);
        });
        inTransaction([&] { postings.audit(c(), no); });
        inTransaction([&] {
            store(table, no + "-R", master, lines, -1);
            postings.reverse(c(), {.orderNo = no, .redNo = no + "-R"});
        });
        EXPECT_DOUBLE_EQ(costOf("G1"), 2) << table.toStdString();
        EXPECT_DOUBLE_EQ(costOf("K1"), 3) << table.toStdString();
    }
}

} // namespace
} // namespace movementtest
