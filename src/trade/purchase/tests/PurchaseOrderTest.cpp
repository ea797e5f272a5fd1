// The purchase order on its window: a ledger row per settlement type, the
// generated stock-in and payment, and the refusals of its guards.
#include "PurchaseFixture.h"

using namespace purchasetest;
using purchase::TfrmBuyOrder;

namespace {

struct PurchaseOrder : PurchaseFixture {};

} // namespace

TEST_F(PurchaseOrder, EachSettlementTypeKeepsTheLedgerThroughUnauditAndRedReversal)
{
    const struct {
        int settle;
        const char* store;
        double preAmount;
        QStringList redKeeps;   // what a reversed order keeps besides the red copy's own rows
    } cases[] = {
        {0, "S1", 0, {}},
        {1, "S1", 0, {"JHOrder|CG", "JHOrderDetail|CG", "CKJHCheck|RK"}},
        {2, "", 30, {"JHOrder|CG", "JHPay|FK"}},
        {2, "S1", 30, {"JHOrder|CG", "JHPay|FK"}},
        {3, "S1", 0, {"JHOrder|CG", "JHOrderDetail|CG", "CKJHCheck|RK"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.settle);
        auto* form = added<TfrmBuyOrder>(k.settle, {{"G1", 5, 12}, {"G2", 2, 4}}, QString::fromLatin1(k.store), k.preAmount);
        testing_support::expectLedgerRoundTrips(c(), steps(form, script), {}, k.redKeeps);
        EXPECT_TRUE(script.allUsed());
    }
}
