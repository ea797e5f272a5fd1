#pragma once
// Runs work in a transaction of the connection: committed when it returns,
// rolled back when it throws (the exception goes on). For the retail
// windows whose writes span several tables (rights with their cashier, a
// top-up with its card, the day-end's documents).

#include "platform/db/Connection.h"

#include <functional>

namespace shops {

inline void RunInTransaction(db::Connection& connection, const std::function<void()>& work)
{
    connection.beginTrans();
    try {
        work();
        connection.commitTrans();
    } catch (...) {
        connection.rollbackTrans();
        throw;
    }
}

} // namespace shops
