#include "platform/db/LockWaiter.h"

#include "platform/db/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace db {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// SQLite's reserved lock of a file in rollback mode: a write lock on the
// byte after its pending byte.
constexpr off_t kReservedByte = 0x40000001;
// The write lock of a file with a write-ahead log: the first lock byte of its
// log's index ("-shm"), after the index's header (SQLite's unix VFS).
constexpr off_t kLogWriteByte = 120;

// Descriptors for asking who holds a file's lock. They stay open: closing
// any descriptor of a file drops every POSIX lock this process holds on it,
// SQLite's included.
int lockProbeFor(const QString& file)
{
    static std::mutex mutex;
    static QHash<QString, int>* probes = new QHash<QString, int>;
    std::lock_guard lock(mutex);
    const QByteArray path = QFile::encodeName(file);
    struct stat now {};
    if (::stat(path.constData(), &now) != 0)
        return -1;
    const auto it = probes->constFind(file);
    if (it != probes->constEnd()) {
        struct stat held {};
        if (::fstat(it.value(), &held) == 0 && held.st_ino == now.st_ino && held.st_dev == now.st_dev)
            return it.value();
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        probes->insert(file, fd);   // a replaced file's old descriptor stays open, see above
    return fd;
}

// The process holding a write lock on the byte of the file (another
// process: a process's own locks never conflict with it); 0 when none.
pid_t byteLockHolder(const QString& file, off_t byte)
{
    const int fd = lockProbeFor(file);
    if (fd < 0)
        return 0;
    struct flock query {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    query.l_start = byte;
    query.l_len = 1;
    if (::fcntl(fd, F_GETLK, &query) != 0 || query.l_type == F_UNLCK)
        return 0;
    return query.l_pid;
}

// The process holding the database file's write lock: its log's, or its
// reserved lock in rollback mode; 0 when none.
pid_t reservedLockHolder(const QString& file)
{
    if (const pid_t writer = byteLockHolder(file + QStringLiteral("-shm"), kLogWriteByte))
        return writer;
    return byteLockHolder(file, kReservedByte);
}

QString canonical(const QString& file)
{
    const QString c = QFileInfo(file).canonicalFilePath();
    return c.isEmpty() ? file : c;
}

QString waitsFolder(const QString& serverFolder)
{
    return serverFolder + QStringLiteral("/locks");
}

QString waitFileOf(const QString& serverFolder, pid_t pid)
{
    return waitsFolder(serverFolder) + QLatin1Char('/') + QString::number(pid);
}

} // namespace

QString LockWaiter::deadlockMessage(std::int64_t spid)
{
    return QStringLiteral("Transaction (Process ID %1) was deadlocked on lock resources with another process and has been "
                          "chosen as the deadlock victim. Rerun the transaction.").arg(spid);
}

void LockWaiter::attach(sqlite3* handle)
{
    if (!serverFolder_.isEmpty()) {
        // A wait file left by an earlier process of this id means nothing now.
        static std::once_flag cleaned;
        const QString folder = serverFolder_;
        std::call_once(cleaned, [folder] { QFile::remove(waitFileOf(folder, ::getpid())); });
    }
    sqlite3_busy_handler(handle, &LockWaiter::onBusy, this);
}

LockWaiter::WriteLockWait::WriteLockWait(LockWaiter& waiter, sqlite3* handle, const QString& schema) : waiter_(waiter)
{
    waiter.victim_ = false;
    waiter.published_ = false;
    waiter.heldFiles_.clear();
    const char* file = sqlite3_db_filename(handle, schema.toUtf8().constData());
    waiter.waiting_ = file && *file && !waiter.serverFolder_.isEmpty();
    if (!waiter.waiting_)
        return;
    waiter.waitedFile_ = canonical(QString::fromUtf8(file));
    for (int i = 0; const char* name = sqlite3_db_name(handle, i); ++i) {
        const char* held = sqlite3_db_filename(handle, name);
        if (held && *held && sqlite3_txn_state(handle, name) == SQLITE_TXN_WRITE)
            waiter.heldFiles_.insert(canonical(QString::fromUtf8(held)));
    }
}

LockWaiter::WriteLockWait::~WriteLockWait()
{
    waiter_.waitEnded();
    waiter_.withdrawWait();
    waiter_.waiting_ = false;
}

void LockWaiter::publishWait()
{
    if (published_)
        return;
    DurableFile::makeFolder(waitsFolder(serverFolder_));
    QFile file(waitFileOf(serverFolder_, ::getpid()));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        file.write(waitedFile_.toUtf8());
        published_ = true;
    }
}

void LockWaiter::withdrawWait()
{
    if (published_)
        QFile::remove(waitFileOf(serverFolder_, ::getpid()));
    published_ = false;
}

bool LockWaiter::isDeadlockVictim()
{
    publishWait();
    const pid_t self = ::getpid();
    QList<pid_t> chain{self};
    QString file = waitedFile_;
    for (int step = 0; step < 64; ++step) {
        if (heldFiles_.contains(file)) {
            pid_t victim = self;
            for (pid_t pid : chain)
                victim = std::max(victim, pid);
            return victim == self;
        }
        const pid_t holder = reservedLockHolder(file);
        if (holder <= 0 || holder == self || chain.contains(holder))
            return false;   // no holder, or a cycle that does not pass here: its members see it
        chain << holder;
        QFile wait(waitFileOf(serverFolder_, holder));
        if (!wait.open(QIODevice::ReadOnly))
            return false;   // the holder waits for nothing
        file = QString::fromUtf8(wait.readAll());
        if (file.isEmpty())
            return false;
    }
    return false;
}

int LockWaiter::onBusy(void* self, int count)
{
    auto* w = static_cast<LockWaiter*>(self);
    const Clock::time_point now = Clock::now();
    if (count == 0) {
        w->waitStart_ = now;
        w->lastCheck_ = now;
        // A wait that ended unseen (its call drove the handle itself) gives way to this one.
        w->notice_.reset();
        w->notice_ = std::make_unique<LockWaitNotice>();
    }
    if (w->killed_ && w->killed_->load()) {
        w->waitEnded();
        return 0;
    }
    const auto elapsed = std::chrono::duration_cast<milliseconds>(now - w->waitStart_).count();
    if (w->timeoutMs_ != INT_MAX && elapsed >= w->timeoutMs_) {
        w->waitEnded();
        return 0;
    }
    // Short waits are the usual case: the chain is followed only after a while.
    if (w->waiting_ && elapsed >= 50 && now - w->lastCheck_ >= milliseconds(100)) {
        w->lastCheck_ = now;
        if (w->isDeadlockVictim()) {
            w->victim_ = true;
            w->waitEnded();
            return 0;
        }
    }
    if (w->notice_)
        w->notice_->stillWaiting();
    std::int64_t pause = count < 4 ? 1 + count * 2 : 20;
    if (w->timeoutMs_ != INT_MAX)
        pause = std::min<std::int64_t>(pause, std::max<std::int64_t>(1, w->timeoutMs_ - elapsed));
    std::this_thread::sleep_for(milliseconds(pause));
    return 1;
}

} // namespace db
