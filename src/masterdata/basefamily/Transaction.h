#pragma once
// A save that must write all or nothing: the work runs in a transaction of
// the shared connection, committed when it returns and rolled back when it
// throws (the exception goes on to the caller).

#include <functional>

namespace basefamily {

void RunInTransaction(const std::function<void()>& work);

} // namespace basefamily
