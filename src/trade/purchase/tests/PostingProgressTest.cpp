// The trade orders' progress hook that purchasing registers with the
// postings: a moving document's lines sent by their source line or by their
// own key, added and taken back.
#include "framework/posting/tests/PostingFixture.h"

#include <gtest/gtest.h>

namespace postingtest {
namespace {

TEST(Posting, ProgressIsSentForEveryLineByItsSourceOrItsOwnKey)
{
    PostingAccount account;
    account.exec("Insert Into JHOrder(OrderNo) Values('JH1')");
    account.exec("Insert Into JHOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('JH1',1,'G1',5)");
    account.exec("Insert Into JHOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('JH1',2,'G1',5)");
    const posting::Line fromOrder = sourcedLine("G1", 3, "JH1", 2);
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
}

} // namespace
} // namespace postingtest
