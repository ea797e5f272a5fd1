// The material issue's progress hook that manufacture registers with the
// postings: the lines of a source taken and given back, typed lines ignored.
#include "framework/posting/tests/PostingFixture.h"

#include <gtest/gtest.h>

namespace postingtest {
namespace {

TEST(Posting, MaterialIssueProgressIsSentByTheLinesSource)
{
    PostingAccount account;
    account.exec("Insert Into SCManuOrder(OrderNo) Values('M1')");
    account.exec("Insert Into SCManuOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('M1',2,'G1',5)");
    const posting::Line fromOrder = sourcedLine("G1", 3, "M1", 2);
    const posting::Line typed = line("G1", 9);
    posting::updateManuFinish(account.connection(), {fromOrder, typed}, true);
    EXPECT_DOUBLE_EQ(account.number("Select TakeQuantity From SCManuOrderDetail"), 3);
    posting::updateManuFinish(account.connection(), {fromOrder}, false);
    EXPECT_DOUBLE_EQ(account.number("Select TakeQuantity From SCManuOrderDetail"), 0);
}

} // namespace
} // namespace postingtest
