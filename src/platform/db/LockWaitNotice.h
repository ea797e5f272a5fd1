#pragma once
// Telling the user that a statement waits for another program's write lock.
// Everything runs on the window thread, which a wait blocks: the program
// installs one observer (the main window: a busy cursor and a line in its
// status bar) that is called, on the thread that waits, when a wait begins
// and when it ends. The connection says so on both servers: the embedded
// server's lock waiter at the wait's first pause, a PostgreSQL session when
// the account's write lock is found held by another session.

#include <chrono>
#include <functional>

namespace db {

// waiting: true as the wait begins, false when it ends (the lock had or the
// time-out passed). Replaces the observer before; an empty one tells no one.
void setLockWaitObserver(std::function<void(bool waiting)> observer);

// While a wait goes on, the thread that waits runs nothing of the program:
// no input, no timer, no queued call and no other statement of its
// connection. Only this, called from the wait's loop every few hundredths
// of a second, lets the program draw its windows again (the user interface
// installs it: a window closed over a waiting program leaves no hole).
// Replaces the one before; an empty one draws nothing.
void setLockWaitRepaint(std::function<void()> repaint);

// While one lives, a wait is going on; the observer hears of the outermost
// one only.
class LockWaitNotice {
public:
    LockWaitNotice();
    ~LockWaitNotice();
    // Called by the wait's loop between its looks at the lock: the program
    // draws its windows (setLockWaitRepaint), at most every 50 ms.
    void stillWaiting();
    LockWaitNotice(const LockWaitNotice&) = delete;
    LockWaitNotice& operator=(const LockWaitNotice&) = delete;
private:
    std::chrono::steady_clock::time_point lastRepaint_;
};

} // namespace db
