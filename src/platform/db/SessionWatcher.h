#pragma once
// Kill reaches a session whatever it is doing. A thread of the process
// watches MSDB's session list for the sessions of this process; when one is
// killed (marked, or its row removed) it sets the session's kill switch,
// interrupts the statement it runs and, when the connection is idle inside
// a transaction, rolls the transaction back so its locks go at once. The
// connection fails its next call with a lost connection.

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

struct sqlite3;

namespace db {

struct KillSwitch {
    std::atomic<bool> killed{false};
    // Held by the connection while one of its calls runs: the watcher rolls
    // back only a connection that is not in the middle of one.
    std::recursive_mutex inUse;
};

class SessionWatcher {
public:
    // The watcher interrupts the handle's statement from its own thread (as
    // SQLite allows) and otherwise drives the handle only while it holds the
    // session's inUse lock; null stops the watching.
    static void watch(KillSwitch* session, sqlite3* handle, const QString& msdbFile, std::int64_t spid);
    static void unwatch(KillSwitch* session);
    // Tests: called on the watcher's thread after it has read MSDB and
    // before it judges the sessions; empty to stop.
    static void setAfterReadingForTests(std::function<void()> hook);
};

} // namespace db
