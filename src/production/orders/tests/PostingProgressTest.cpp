// The production orders' progress hook that orders registers with the
// postings: a receipt's line sent by its source line.
#include "framework/posting/tests/PostingFixture.h"

#include <gtest/gtest.h>

namespace postingtest {
namespace {

TEST(Posting, ProductionProgressIsSentByTheLinesSource)
{
    PostingAccount account;
    account.exec("Insert Into SCOrder(OrderNo) Values('SC1')");
    account.exec("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('SC1',1,'G1',5)");
    const posting::Line fromOrder = sourcedLine("G1", 3, "SC1", 1);
    posting::updateSCOrderFinish(account.connection(), {fromOrder}, 0, 0, posting::SourceLine);
    EXPECT_DOUBLE_EQ(account.number("Select InStoreQty From SCOrderDetail"), 3);
}

} // namespace
} // namespace postingtest
