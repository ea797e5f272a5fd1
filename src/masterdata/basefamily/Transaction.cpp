/*
 * Brackets the given work with a transaction, so statements sent over that same shared connection
 * stand or fall together.
 */
#include "masterdata/basefamily/Transaction.h"

#include "common/DataModule.h"

namespace basefamily {

void RunInTransaction(const std::function<void()>& work)
{
    db::Connection& connection = common::SharedConnection();
    connection.beginTrans();
    try {
        work();
        // Inside the try, so a commit that throws is rolled back too.
        connection.commitTrans();
    } catch (...) {
        connection.rollbackTrans();
        throw;
    }
}

} // namespace basefamily
