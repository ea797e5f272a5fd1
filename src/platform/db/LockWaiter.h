#pragma once
// How a connection waits for another program's lock: up to its time-out, a
// killed session at once, and never in a deadlock. Inside a transaction a
// connection takes each database's write lock before it reads from it, so
// two transactions that each hold one database and want the other's wait
// for each other for ever. While it waits for a write lock, a connection
// publishes what it waits for (<server>/locks/<pid>) and follows the chain:
// the file's holder (the process owning its write lock: the lock of its
// write-ahead log, or its reserved lock in rollback mode), what that one
// waits for, and so on. A chain that comes back to a database this
// connection holds is a deadlock; of the processes in it the one with the
// highest process id gives up (the deadlock victim) and the others go on.

#include "platform/db/LockWaitNotice.h"

#include <QSet>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>

struct sqlite3;

namespace db {

class LockWaiter {
public:
    // Installs the waiting on a handle (replacing sqlite3_busy_timeout).
    void attach(sqlite3* handle);
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    int timeoutMs() const { return timeoutMs_; }
    // Set when the session is killed: waiting ends at once.
    void setKilledFlag(const std::atomic<bool>* killed) { killed_ = killed; }
    // The folder deadlock checks publish waits in; empty: no checks.
    void setServerFolder(const QString& folder) { serverFolder_ = folder; }

    // While it lives, the connection waits for the write lock of `schema`
    // on `handle` and takes part in deadlock checks.
    class WriteLockWait {
    public:
        WriteLockWait(LockWaiter& waiter, sqlite3* handle, const QString& schema);
        ~WriteLockWait();
        WriteLockWait(const WriteLockWait&) = delete;
        WriteLockWait& operator=(const WriteLockWait&) = delete;
    private:
        LockWaiter& waiter_;
    };
    // Whether the last wait ended because this process was the deadlock victim.
    bool chosenAsVictim() const { return victim_; }
    // A wait begun tells the user (LockWaitNotice) until this is called: when
    // the connection's call that waited ends, or the wait gives up.
    void waitEnded() { notice_.reset(); }

    // SQL Server's words for the victim (error 1205).
    static QString deadlockMessage(std::int64_t spid);

private:
    static int onBusy(void* self, int count);
    bool isDeadlockVictim();
    void publishWait();
    void withdrawWait();

    int timeoutMs_ = 30000;
    const std::atomic<bool>* killed_ = nullptr;
    QString serverFolder_;
    std::chrono::steady_clock::time_point waitStart_;
    std::chrono::steady_clock::time_point lastCheck_;
    // the write wait in progress
    bool waiting_ = false;
    bool published_ = false;
    bool victim_ = false;
    QString waitedFile_;
    QSet<QString> heldFiles_;
    std::unique_ptr<LockWaitNotice> notice_;
};

} // namespace db
