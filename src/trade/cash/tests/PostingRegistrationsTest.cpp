// What the modules register with the postings: the first registration of a
// table or a kind stands (a module copied from another takes no other's
// place), and a document nobody registered is refused by name.
#include "warehouse/stock/tests/StockedAccount.h"

#include "framework/posting/GeneratedDocuments.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace postingtest {
namespace {

// Registers a second entry over each one the modules already made, then runs one posting through
// each registry. A copy that took over would show either as the thrown logic_error or as a row in
// the wrong table or column.
TEST(PostingRegistrations, TheFirstRegistrationStands)
{
    StockedAccount account;
    auto& c = account.connection();
    const QStringList supplierSettled = {"CKJHCheck", "JHExpense", "WWInStoreOrder"};
    ASSERT_EQ(posting::settledDocuments(posting::Party::Supplier), supplierSettled);
    // The parameter pack lets one lambda stand in for callbacks of differing signatures. The
    // declared int is needed because a body that only throws would otherwise deduce void.
    const auto refuse = [](auto&&...) -> int { throw std::logic_error("a copy's registration was used"); };

    posting::registerSettledDocument(posting::Party::Supplier, posting::StockDocument, "CopyJHCheck");
    posting::registerStockBook({.updateCostPrice = refuse, .inOutCurrStock = refuse, .inOutCurrStockDetail = refuse});
    posting::registerProgressHook(posting::Progress::TradeOrder, refuse);
    posting::registerGeneratedPayment({.table = "JHPay", .lineTable = "CopyPayDetail", .partnerColumn = "ClientNo"});

    EXPECT_EQ(posting::settledDocuments(posting::Party::Supplier), supplierSettled);
    posting::postStockMovement(c, {line("G1", 5, 13.0)}, {"frmCKJHOrder", "S1", false}, posting::Receipt, true);
    EXPECT_DOUBLE_EQ(account.stock(), 15);
    EXPECT_NO_THROW(posting::updateOrderFinish(c, {line("G1", 1)}, 0, 0, posting::SourceLine));
    posting::Source source;
    source.partnerNo = "SP1";
    source.amount = 10;
    posting::insertPayment(c, "JHPay", source, "FK1", "m", 1, true);
    // The copy differs from the real entry only in its line table and partner column, so SP1 in
    // SupplierNo and the 10 in JHPayDetail show which entry was used.
    posting::insertPaymentLine(c, "JHPay", source, "FK1", "RK1", "m", true, posting::StockDocument);
    EXPECT_EQ(account.scalar("Select SupplierNo From JHPay").toString(), "SP1");
    EXPECT_DOUBLE_EQ(account.number("Select Amount From JHPayDetail"), 10);
}

TEST(PostingRegistrations, ADocumentNobodyRegisteredIsRefusedByName)
{
    StockedAccount account;
    auto& c = account.connection();
    // Returns an empty string when the write goes through, so a write that is wrongly accepted
    // fails the contains test too. Exceptions other than db::Error pass through and fail the test.
    const auto refusal = [](const std::function<void()>& write) {
        try {
            write();
        } catch (const db::Error& e) {
            return e.message();
        }
        return QString();
    };
    // A table known to one registry is still refused by another: JHPay is registered as a payment,
    // but is asked for here as a stock document.
    EXPECT_TRUE(refusal([&] { posting::insertStockDocument(c, "JHPay", false, {}, "X1", "m"); }).contains("JHPay"));
    EXPECT_TRUE(refusal([&] { posting::insertPayment(c, "CKJHCheck", {}, "X1", "m", 1, true); }).contains("CKJHCheck"));
    EXPECT_TRUE(refusal([&] { posting::addPaidAmount(c, "JHOrder", "X1", 1, 0); }).contains("JHOrder"));
    EXPECT_EQ(account.number("Select Count(*) From JHPay"), 0);
}

} // namespace
} // namespace postingtest
