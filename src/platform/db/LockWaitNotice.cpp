#include "platform/db/LockWaitNotice.h"

#include <utility>

namespace db {

namespace {

std::function<void(bool)>& observer()
{
    static std::function<void(bool)> installed;
    return installed;
}

thread_local int waits = 0;

void tell(bool waiting)
{
    if (observer()) {
        try {
            observer()(waiting);
        } catch (...) {
            // What the user is shown never fails the statement.
        }
    }
}

} // namespace

void setLockWaitObserver(std::function<void(bool waiting)> o)
{
    observer() = std::move(o);
}

LockWaitNotice::LockWaitNotice()
{
    if (waits++ == 0)
        tell(true);
}

LockWaitNotice::~LockWaitNotice()
{
    if (--waits == 0)
        tell(false);
}

} // namespace db
