/*
 * Counts the lock waits nested on each thread and calls the installed observer when the outermost
 * begins and ends; meanwhile the wait's loop calls stillWaiting for a throttled repaint. Both
 * callbacks are shared by the process, the count and the repaint guard kept per thread.
 */
#include "platform/db/LockWaitNotice.h"

#include <utility>

namespace db {

namespace {

std::function<void(bool)>& observer()
{
    static std::function<void(bool)> installed;
    return installed;
}

std::function<void()>& repaint()
{
    static std::function<void()> installed;
    return installed;
}

thread_local int waits = 0;
thread_local bool repainting = false;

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

void setLockWaitRepaint(std::function<void()> r)
{
    repaint() = std::move(r);
}

void LockWaitNotice::stillWaiting()
{
    const auto now = std::chrono::steady_clock::now();
    // A repaint callback that leads back here returns at once, so drawing never nests.
    if (!repaint() || repainting || now - lastRepaint_ < std::chrono::milliseconds(50))
        return;
    lastRepaint_ = now;
    repainting = true;
    try {
        repaint()();
    } catch (...) {
        // Drawing never fails the statement.
    }
    repainting = false;
}

LockWaitNotice::LockWaitNotice() : lastRepaint_(std::chrono::steady_clock::now())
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
