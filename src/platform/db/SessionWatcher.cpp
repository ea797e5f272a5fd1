/*
 * Runs one background thread that compares the sessions registered in this process with the rows
 * of their MSDB files and stops those no longer listed as live. Each pass copies the registered
 * list under the mutex, reads the files without it through read-only handles of its own, then
 * takes the mutex again to judge. A session found killed has its flag set, its statement
 * interrupted and, if its inUse lock is free, its open transaction rolled back. Registering a
 * session wakes the thread early; otherwise it looks about every 300 ms.
 */
#include "platform/db/SessionWatcher.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace db {

namespace {

struct Watched {
    KillSwitch* session = nullptr;
    sqlite3* handle = nullptr;
    QString msdbFile;
    std::int64_t spid = 0;
};

// An MSDB as the watcher reads it: its own read-only handle.
struct MsdbReader {
    sqlite3* handle = nullptr;
    std::int64_t version = -1;

    bool open(const QString& file)
    {
        // A handle once opened is kept for later passes, so only the first successful call opens
        // the file.
        if (handle)
            return true;
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // SQLite can hand out a handle even when opening fails, and it must be closed. Null
            // lets the next pass try again.
            sqlite3_close_v2(handle);
            handle = nullptr;
            return false;
        }
        sqlite3_busy_timeout(handle, 200);
        return true;
    }
    ~MsdbReader() { sqlite3_close_v2(handle); }

    std::int64_t dataVersion()
    {
        sqlite3_stmt* st = nullptr;
        std::int64_t v = -1;
        if (sqlite3_prepare_v2(handle, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    }

    // The live sessions of this process; false when MSDB cannot be read now.
    bool liveSessions(QSet<std::int64_t>& live)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT spid FROM __sessions WHERE killed=0 AND pid=?", -1, &st, nullptr) != SQLITE_OK)
            return false;
        sqlite3_bind_int64(st, 1, ::getpid());
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            live.insert(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        // A scan cut short, for example by a busy database, must not count: the sessions it had
        // not reached would look killed.
        return rc == SQLITE_DONE;
    }
};

class Watcher {
public:
    void watch(KillSwitch* session, sqlite3* handle, const QString& msdbFile, std::int64_t spid)
    {
        std::lock_guard lock(mutex_);
        // Any earlier entry of the session goes first, so watching again replaces its handle, file
        // and spid, and a null handle simply leaves it unwatched.
        std::erase_if(watched_, [&](const Watched& w) { return w.session == session; });
        if (handle)
            watched_.push_back(Watched{session, handle, msdbFile, spid});
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        wake_.notify_all();
    }

    void setAfterReading(std::function<void()> hook)
    {
        std::lock_guard lock(mutex_);
        afterReading_ = std::move(hook);
    }

private:
    void run()
    {
        QHash<QString, MsdbReader*> readers;
        std::unique_lock lock(mutex_);
        for (;;) {
            // The mutex is released while waiting. A wake-up for no reason does no harm, as it
            // only brings the next pass forward.
            wake_.wait_for(lock, std::chrono::milliseconds(300));
            if (watched_.empty()) {
                lock.unlock();
                // With nothing to watch, the read handles are closed so that no MSDB file stays
                // open.
                for (MsdbReader* reader : std::as_const(readers))
                    delete reader;
                readers.clear();
                lock.lock();
                continue;
            }
            // Working on copies lets sessions come and go while the files are read, which may wait
            // up to 200 ms on a lock.
            const std::vector<Watched> now = watched_;
            const std::function<void()> afterReading = afterReading_;
            QHash<QString, QSet<std::int64_t>> liveByFile;
            QSet<QString> unreadable;
            lock.unlock();
            for (const Watched& w : now) {
                // Each file is read at most once a pass, whether it succeeded or not, however many
                // sessions share it.
                if (w.session->killed.load() || liveByFile.contains(w.msdbFile) || unreadable.contains(w.msdbFile))
                    continue;
                // A reference into the hash, so the new reader is stored there and found again on
                // the next pass.
                MsdbReader*& reader = readers[w.msdbFile];
                if (!reader)
                    reader = new MsdbReader;
                QSet<std::int64_t> live;
                if (!reader->open(w.msdbFile) || !reader->liveSessions(live))
                    unreadable.insert(w.msdbFile);
                else
                    liveByFile.insert(w.msdbFile, live);
            }
            // A server nobody here watches any more is let go (its folder may be gone).
            for (auto it = readers.begin(); it != readers.end();) {
                const bool used = std::any_of(now.begin(), now.end(), [&](const Watched& w) { return w.msdbFile == it.key(); });
                if (used) {
                    ++it;
                } else {
                    delete it.value();
                    it = readers.erase(it);
                }
            }
            if (afterReading)
                afterReading();
            lock.lock();
            for (const Watched& w : watched_) {
                if (!w.session->killed.load()) {
                    // A session that came while MSDB was read may be missing
                    // from what was read: it is judged next time.
                    const bool read = std::any_of(now.begin(), now.end(), [&](const Watched& seen) {
                        return seen.session == w.session && seen.spid == w.spid;
                    });
                    const auto found = liveByFile.constFind(w.msdbFile);
                    // No entry for the file means it could not be read, which is no proof of a
                    // kill. With live spids {3, 5}, session 4 is killed and 5 goes on.
                    if (!read || found == liveByFile.constEnd() || found->contains(w.spid))
                        continue;
                    w.session->killed.store(true);
                }
                // Reached on each pass for a killed session still watched, so a rollback that
                // found the connection busy is tried again later.
                stop(w);
            }
        }
    }

    // A killed session: its statement is interrupted, and its transaction
    // rolled back when the connection is between calls.
    static void stop(const Watched& w)
    {
        sqlite3_interrupt(w.handle);
        // Only a try: waiting here would hold up the watcher, and the list's mutex with it, until
        // the connection's call ends.
        if (w.session->inUse.try_lock()) {
            if (!sqlite3_get_autocommit(w.handle))
                sqlite3_exec(w.handle, "ROLLBACK", nullptr, nullptr, nullptr);
            w.session->inUse.unlock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Watched> watched_;
    std::thread thread_;
    std::function<void()> afterReading_;
};

Watcher& watcher()
{
    static Watcher* w = new Watcher;   // its thread runs until the process ends
    return *w;
}

} // namespace

void SessionWatcher::watch(KillSwitch* session, sqlite3* handle, const QString& msdbFile, std::int64_t spid)
{
    watcher().watch(session, handle, msdbFile, spid);
}

// The null handle makes the call below drop the entry without adding a new one.
void SessionWatcher::unwatch(KillSwitch* session)
{
    watcher().watch(session, nullptr, QString(), 0);
}

void SessionWatcher::setAfterReadingForTests(std::function<void()> hook)
{
    watcher().setAfterReading(std::move(hook));
}

} // namespace db
