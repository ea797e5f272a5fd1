// The posting routines on a new account: stock, lot stock and cost price per
// line with the negative-stock refusal, the lines a document posts through its
// source, order progress, balances, the client's credit and the below-cost
// check.
#include "PostingFixture.h"

#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <functional>

namespace postingtest {
namespace {

using posting::Issue;
using posting::Receipt;

const QString Refusal = QStringLiteral("商品\"螺丝\" 的出库数量可能使库存变为负数！该商品当前库存为%1\r\n\r\n如果允许负库存，请在帐套参数中设置。");

TEST(Posting, StockMovesWithLotStockAndCostPrice)
{
    PostingAccount account;
    auto lotLine = [](double qty, const QString& lot) {
        posting::Line l = line("G1", qty, 13.0);
        l.lotNo = lot;
        l.inDate = QDate(2024, 3, 1);
        l.valiDay = 90;
        return l;
    };
    struct Case {
        const char* what;
        posting::Lines lines;
        posting::StockPosting where;
        int inOut; bool updateCost; QString column;
        QString refusal;                    // empty: none
        double stock, defaultLot, lotL1, cost, willIn;
    };
    const posting::StockPosting s1{"frmCKJHOrder", "S1", false};
    const posting::StockPosting negativeAllowed{"frmCKJHOrder", "S1", true};
    const std::vector<Case> cases = {
        {"no lines", {}, s1, Receipt, true, "Quantity", {}, 10, 10, 0, 10, 0},
        {"a receipt at its price moves the average", {line("G1", 5, 13.0)}, s1, Receipt, true, "Quantity", {}, 15, 15, 0, 11, 0},
        {"without cost update the price stays", {line("G1", 5, 13.0)}, s1, Receipt, false, "Quantity", {}, 15, 15, 0, 10, 0},
        {"a receipt into a lot", {lotLine(4, "L1")}, s1, Receipt, false, "Quantity", {}, 14, 10, 4, 10, 0},
        {"no store: only the cost price", {line("G1", 5, 13.0)}, {"frmCKJHOrder", "", false}, Receipt, true, "Quantity", {}, 10, 10, 0, 11, 0},
        {"the opening stock takes CKPrice though lines have a price", {line("G1", 10, 13.0, 16)}, {"frmInitStoreGoods", "S1", false, posting::LinkedLines::None, true},
         Receipt, true, "Quantity", {}, 20, 20, 0, 13, 0},
        {"lines without Price take CKPrice", {line("G1", 10, std::nullopt, 16)}, s1, Receipt, true, "Quantity", {}, 20, 20, 0, 13, 0},
        {"an issue", {line("G1", 4, 13.0)}, s1, Issue, false, "Quantity", {}, 6, 6, 0, 10, 0},
        {"an issue beyond the stock is refused", {line("G1", 4, 1.0), line("G1", 7, 1.0)}, s1, Issue, false, "Quantity",
         Refusal.arg(6), 0, 0, 0, 0, 0},
        {"negative stock allowed: book and lot both go negative", {line("G1", 12, 1.0)}, negativeAllowed, Issue, false, "Quantity",
         {}, -2, -2, 0, 10, 0},
        {"a lot without stock refuses though the store has some", {lotLine(3, "L1")}, s1, Issue, false, "Quantity",
         Refusal.arg(0), 0, 0, 0, 0, 0},
        {"a reservation never refuses", {line("G1", 3, 1.0)}, s1, Issue, false, "WillInQty", {}, 10, 10, 0, 10, -3},
        {"a red receipt (negative quantity) takes back", {line("G1", -5, 10.0)}, s1, Receipt, true, "Quantity", {}, 5, 5, 0, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        account.connection().beginTrans();
        QString refusal;
        try {
            posting::postStockMovement(account.connection(), c.lines, c.where, c.inOut, c.updateCost, c.column);
        } catch (const posting::StockRefusal& e) {
            refusal = e.text();
        }
        EXPECT_EQ(refusal, c.refusal);
        if (refusal.isEmpty()) {
            EXPECT_DOUBLE_EQ(account.stock(), c.stock);
            EXPECT_DOUBLE_EQ(account.lotStock("无"), c.defaultLot);
            EXPECT_DOUBLE_EQ(account.lotStock("L1"), c.lotL1);
            EXPECT_NEAR(account.cost(), c.cost, 1e-4);
            EXPECT_DOUBLE_EQ(account.stock("G1", "WillInQty"), c.willIn);
            EXPECT_DOUBLE_EQ(account.lotStock("无", "G1", "WillInQty"), c.willIn);
        }
        account.connection().rollbackTrans();
    }
    EXPECT_EQ(account.number("Select ValiDay From CKCurrStoreDetail Where LotNo='L1'"), 0) << "rolled back";
}

TEST(Posting, LinesPostedThroughTheirSourceAreSkippedForExpectedQuantities)
{
    PostingAccount account;
    posting::Line linked = line("G1", 2, 1.0);
    linked.relatedOrderNo = "JH1";
    posting::Line fromProduction = line("G1", 4, 1.0);
    fromProduction.autoOrderNo = "SC1-1-1";
    const posting::Lines lines = {line("G1", 1, 1.0), linked, fromProduction};
    using posting::LinkedLines;
    struct Case { const char* what; LinkedLines linked; QString column; double moved; };
    const std::vector<Case> cases = {
        {"a stock-in's expected receipt skips lines of an order", LinkedLines::FromSourceOrder, "WillInQty", 5},
        {"a sales stock-out alike", LinkedLines::FromSourceOrder, "WillOutQty", 5},
        {"a material issue skips lines of a production order", LinkedLines::FromProduction, "WillTakeQty", 3},
        {"another document posts every line", LinkedLines::None, "WillOutQty", 7},
        {"the book quantity: every line", LinkedLines::FromSourceOrder, "Quantity", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        account.connection().beginTrans();
        const double before = account.stock("G1", c.column);
        posting::postStockMovementSkipLinked(account.connection(), lines, {"frmTest", "S1", false, c.linked}, Receipt, false, c.column);
        EXPECT_DOUBLE_EQ(account.stock("G1", c.column) - before, c.moved);
        EXPECT_DOUBLE_EQ(account.lotStock("无", "G1", c.column), c.column == "Quantity" ? 10 : 0) << "no lot stock";
        account.connection().rollbackTrans();
    }
}

TEST(Posting, ProgressIsSentForEveryLineByItsSourceOrItsOwnKey)
{
    PostingAccount account;
    account.exec("Insert Into JHOrder(OrderNo) Values('JH1')");
    account.exec("Insert Into JHOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('JH1',1,'G1',5)");
    account.exec("Insert Into JHOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('JH1',2,'G1',5)");
    account.exec("Insert Into SCManuOrder(OrderNo) Values('M1')");
    account.exec("Insert Into SCManuOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('M1',2,'G1',5)");
    posting::Line fromOrder = line("G1", 3);
    fromOrder.relatedOrderNo = "JH1";
    fromOrder.orderSerialNo = 2;
    fromOrder.orderNo = "JH1";
    fromOrder.serialNo = 1;
    const posting::Line typed = line("G1", 9);
    auto received = [&](int serialNo) {
        return account.number(QStringLiteral("Select InStoreQty From JHOrderDetail Where SerialNo=%1").arg(serialNo));
    };
    posting::updateOrderFinish(account.connection(), {fromOrder, typed}, 0, 0, posting::SourceLine);
    EXPECT_DOUBLE_EQ(received(2), 3);
    posting::updateOrderFinish(account.connection(), {fromOrder, typed}, 0, 0, posting::OwnLine);
    EXPECT_DOUBLE_EQ(received(1), 3);
    posting::updateOrderFinish(account.connection(), {fromOrder}, 1, 0, posting::SourceLine);
    EXPECT_DOUBLE_EQ(received(2), 0);
    posting::updateOrderFinish(account.connection(), {}, 0, 0, posting::SourceLine);

    fromOrder.relatedOrderNo = "M1";
    posting::updateManuFinish(account.connection(), {fromOrder, typed}, true);
    EXPECT_DOUBLE_EQ(account.number("Select TakeQuantity From SCManuOrderDetail"), 3);
    posting::updateManuFinish(account.connection(), {fromOrder}, false);
    EXPECT_DOUBLE_EQ(account.number("Select TakeQuantity From SCManuOrderDetail"), 0);

    account.exec("Insert Into SCOrder(OrderNo) Values('SC1')");
    account.exec("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('SC1',1,'G1',5)");
    fromOrder.relatedOrderNo = "SC1";
    fromOrder.orderSerialNo = 1;
    posting::updateSCOrderFinish(account.connection(), {fromOrder}, 0, 0, posting::SourceLine);
    EXPECT_DOUBLE_EQ(account.number("Select InStoreQty From SCOrderDetail"), 3);
}

TEST(Posting, BalancesChangeByTheirDeltas)
{
    PostingAccount account;
    struct Case { const char* what; std::function<void(db::Connection&)> post; QString figure; double after; };
    const std::vector<Case> cases = {
        {"supplier owed more", [](db::Connection& c) { posting::updateSupplierBalance(c, "SP1", 0, 50, true); },
         "Select NeedPay From JBSupplier Where SupplierNo='SP1'", 150},
        {"supplier owed less", [](db::Connection& c) { posting::updateSupplierBalance(c, "SP1", 0, 30, false); },
         "Select NeedPay From JBSupplier Where SupplierNo='SP1'", 120},
        {"any other kind is the prepayment", [](db::Connection& c) { posting::updateSupplierBalance(c, "SP1", 5, 7, true); },
         "Select AdvanceAmount From JBSupplier Where SupplierNo='SP1'", 27},
        {"client receivable", [](db::Connection& c) { posting::updateClientBalance(c, "C1", 0, 200, false); },
         "Select NeedRecive From JBClient Where ClientNo='C1'", 600},
        {"client advance", [](db::Connection& c) { posting::updateClientBalance(c, "C1", 1, 100, true); },
         "Select AdvanceAmount From JBClient Where ClientNo='C1'", 400},
        {"settlement account", [](db::Connection& c) { posting::updateAccountBalance(c, "AC1", false, 250); },
         "Select Amount From JBAccountDetail Where AccSubjectNo='AC1'", 750},
        {"an unknown supplier changes nothing", [](db::Connection& c) { posting::updateSupplierBalance(c, "SP9", 0, 1, true); },
         "Select Sum(NeedPay) From JBSupplier Where SupplierNo Like 'SP%'", 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.post(account.connection());
        EXPECT_DOUBLE_EQ(account.number(c.figure), c.after);
    }
    // A balance changed meanwhile by another posting is kept: only the delta is written.
    account.exec("Update JBSupplier Set NeedPay=NeedPay+1000");
    posting::updateSupplierBalance(account.connection(), "SP1", 0, 20, true);
    EXPECT_DOUBLE_EQ(account.number("Select NeedPay From JBSupplier Where SupplierNo='SP1'"), 1140);
}

TEST(Posting, ClientCreditAndLastBuyPrice)
{
    PostingAccount account;
    const std::vector<std::pair<int, double>> kinds = {{0, 500}, {1, 30}, {2, 5000}, {3, 0}, {-1, 0}};
    for (const auto& [kind, value] : kinds)
        EXPECT_DOUBLE_EQ(posting::getClientCredit(account.connection(), "C1", kind), value) << kind;
    EXPECT_DOUBLE_EQ(posting::getClientCredit(account.connection(), "C9", 0), 0);
    EXPECT_DOUBLE_EQ(posting::getClientCredit(account.connection(), "O'Brien", 0), 0);
    account.exec("Update JBClient Set SAmountMax=Null");
    EXPECT_DOUBLE_EQ(posting::getClientCredit(account.connection(), "C1", 2), 0);

    posting::updateLastBuyPrice(account.connection(), {line("G1", 1, 12.5), line("G2", 1, 3.0)}, QDate(2024, 3, 4));
    EXPECT_DOUBLE_EQ(account.number("Select LastBuyPrice From JBGoods Where GoodsNo='G1'"), 12.5);
    EXPECT_DOUBLE_EQ(account.number("Select LastBuyPrice From JBGoods Where GoodsNo='G2'"), 3);
    EXPECT_EQ(account.scalar("Select LastBuyDate From JBGoods Where GoodsNo='G2'").toDateTime().date(), QDate(2024, 3, 4));
}

TEST(Posting, BelowCostSaleIsRefusedOnlyWhereNotAllowed)
{
    PostingAccount account;
    posting::Line cheap = line("G1", 1, 9.5);
    cheap.goodsName = "螺丝";
    const posting::Lines lines = {line("G2", 1, 0.0), line("G1", 1, 10.0), cheap};
    EXPECT_FALSE(posting::checkBelowCostSale(account.connection(), lines, true));
    EXPECT_FALSE(posting::checkBelowCostSale(account.connection(), {line("G1", 1, 10.0)}, false));
    testing_support::ScriptedDialogs dialogs;
    dialogs.answer(ui::Answer::Ok, "商品【螺丝】的销售价低于成本价！\r\n本帐套不允许低于成本销售,若允许低于成本销售请在帐套选项设置.");
    EXPECT_EQ(posting::checkBelowCostSale(account.connection(), lines, false), std::optional<std::size_t>(2));
}

} // namespace
} // namespace postingtest
