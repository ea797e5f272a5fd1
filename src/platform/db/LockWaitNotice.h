#pragma once
// Telling the user that a statement waits for another program's write lock.
// Everything runs on the window thread, which a wait blocks: the program
// installs one observer (the main window: a busy cursor and a line in its
// status bar) that is called, on the thread that waits, when a wait begins
// and when it ends. The connection says so on both servers: the embedded
// server's lock waiter at the wait's first pause, a PostgreSQL session when
// the account's write lock is found held by another session.

#include <functional>

namespace db {

// waiting: true as the wait begins, false when it ends (the lock had or the
// time-out passed). Replaces the observer before; an empty one tells no one.
void setLockWaitObserver(std::function<void(bool waiting)> observer);

// While one lives, a wait is going on; the observer hears of the outermost
// one only.
class LockWaitNotice {
public:
    LockWaitNotice();
    ~LockWaitNotice();
    LockWaitNotice(const LockWaitNotice&) = delete;
    LockWaitNotice& operator=(const LockWaitNotice&) = delete;
};

} // namespace db
