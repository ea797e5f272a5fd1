/*
 * Keeps the logins in one text file, read afresh for each authentication and rewritten whole for
 * each change. Edits go through change(), which holds the lock file from the read to the write,
 * while authenticate reads without that lock. The stored hash decides how a password is checked:
 * against the older digest, the fixed hash of the empty password, or libsodium's slow hash, which
 * a cache in memory spares for passwords already verified.
 */
#include "platform/db/LoginStore.h"

#include "platform/db/Connection.h"
#include "platform/db/DurableFile.h"
#include "platform/db/NameCompare.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <fcntl.h>
#include <mutex>
#include <sodium.h>
#include <sys/file.h>
#include <unistd.h>

namespace db {

namespace {

void initSodium()
{
    // sodium_init gives 0 the first time and 1 when it is already done, so only a negative result
    // fails. The static keeps that result, so after a failure each later call throws too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Error(ErrorCode::General, QStringLiteral("The password library cannot start."));
}

QByteArray legacyHash(const QString& user, const QString& password)
{
    // The name is part of the hashed text, lowered so that "Bob" and "BOB" give the same digest.
    // Any change to this form would shut out the logins still stored this way.
    return QCryptographicHash::hash((user.toLower() + QLatin1Char('\n') + password).toUtf8(), QCryptographicHash::Sha256)
        .toHex();
}

// Each call draws a new salt, so hashing one password twice gives two different texts; they can be
// checked only with crypto_pwhash_str_verify, not by comparing them.
QByteArray slowHash(const QByteArray& password)
{
    initSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.constData(), static_cast<unsigned long long>(password.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw Error(ErrorCode::General, QStringLiteral("Not enough memory to keep the password."));
    return QByteArray(out);
}

// The slow hash of the empty password, made once with the same settings as
// every other (there is no secret to salt): a new server's sa is given it,
// and a login that offers the empty password against it matches without
// the slow hash, which would only tell again that the password is empty.
constexpr char kEmptyPasswordHash[] =
    "$argon2id$v=19$m=65536,t=2,p=1$oRfSwl9XJL/z6xymLx2Cww$ErJ2N4g78jLGlivYDxZnra7UZ/X510KZSXSvUiaLO+E";

QByteArray passwordHash(const QString& user, const QString& password)
{
    // Only sa gets the fixed hash. Another login with an empty password gets a salted one and is
    // checked the slow way.
    if (password.isEmpty() && user.compare(QLatin1String("sa"), Qt::CaseInsensitive) == 0)
        return QByteArray(kEmptyPasswordHash);
    return slowHash(password.toUtf8());
}

// Passwords already verified in this process, as keyed digests of the stored
// hash and the password (the key is random and lives in memory only): a
// program that opens many connections pays the slow hash once a login.
class VerifiedCache {
public:
    bool contains(const QByteArray& digest)
    {
        std::lock_guard lock(mutex_);
        return seen_.contains(digest);
    }
    void insert(const QByteArray& digest)
    {
        std::lock_guard lock(mutex_);
        // The set is emptied, not trimmed: with 1025 digests held, the next insert clears them and
        // leaves one. A lost digest costs one more slow hash.
        if (seen_.size() > 1024)
            seen_.clear();
        seen_.insert(digest);
    }
    QByteArray digest(const QByteArray& stored, const QByteArray& password)
    {
        initSodium();
        // The key must be made once and before the first digest, since digests made under
        // different keys would not match.
        std::call_once(keyed_, [this] { randombytes_buf(key_, sizeof key_); });
        crypto_generichash_state state;
        crypto_generichash_init(&state, key_, sizeof key_, crypto_generichash_BYTES);
        // The extra byte is the terminating zero of the stored hash. It separates the two inputs,
        // so "ab" with "c" and "a" with "bc" give different digests. As the stored hash is
        // included, a changed password needs no clearing of the cache.
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(stored.constData()), stored.size() + 1);
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(password.constData()), password.size());
        QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
        crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(out.data()), out.size());
        return out;
    }

private:
    // Guards seen_ only; key_ is written once under keyed_ and just read afterwards.
    std::mutex mutex_;
    std::once_flag keyed_;
    unsigned char key_[crypto_generichash_KEYBYTES] {};
    QSet<QByteArray> seen_;
};

VerifiedCache& verified()
{
    // Never deleted, so it can still be used while the process destroys its statics.
    static VerifiedCache* cache = new VerifiedCache;
    return *cache;
}

bool passwordMatches(const QString& user, const QString& password, const QByteArray& stored)
{
    // A libsodium hash starts with '$', which no hex digest contains, so the first character tells
    // the two kinds apart.
    if (!stored.startsWith('$'))
        return stored == legacyHash(user, password);
    if (stored == kEmptyPasswordHash)
        return password.isEmpty();
    const QByteArray utf8 = password.toUtf8();
    const QByteArray digest = verified().digest(stored, utf8);
    if (verified().contains(digest))
        return true;
    initSodium();
    if (crypto_pwhash_str_verify(stored.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) != 0)
        return false;
    // Only successes are remembered; a wrong password pays the slow hash each time.
    verified().insert(digest);
    return true;
}

// An exclusive lock of the logins' lock file for as long as it lives.
class FileLock {
public:
    explicit FileLock(const QString& file)
    {
        // Each lock opens its own descriptor, so flock also keeps two threads of one process
        // apart. O_CLOEXEC stops a started program from inheriting the descriptor and holding the
        // lock on after the close.
        fd_ = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, DurableFile::kFileMode);
        if (fd_ < 0)
            throw Error(ErrorCode::General, QStringLiteral("Cannot lock %1").arg(file));
        // Waits without a time limit; a signal that interrupts the wait only starts it again.
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR)
                throw Error(ErrorCode::General, QStringLiteral("Cannot lock %1").arg(file));
    }
    ~FileLock() { ::close(fd_); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace

bool LoginRights::mayUse(const QString& database) const
{
    if (sysadmin || database.compare(QLatin1String("MSDB"), Qt::CaseInsensitive) == 0
        || database.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0)
        return true;
    // An empty default needs no match here, since MSDB was already let through above.
    if (!defaultDatabase.isEmpty() && sameName(defaultDatabase, database))
        return true;
    for (const QString& granted : databases)
        if (sameName(granted, database))
            return true;
    return false;
}

std::vector<LoginStore::Entry> LoginStore::parse(const QByteArray& content)
{
    std::vector<Entry> entries;
    for (const QByteArray& raw : content.split('\n')) {
        const QList<QByteArray> parts = raw.trimmed().split('\t');
        // A line without both a name and a hash is skipped, and as change() writes back only what
        // was parsed, the next change drops it from the file.
        if (parts.size() < 2 || parts[0].isEmpty())
            continue;
        Entry e;
        e.name = QString::fromUtf8(parts[0]);
        e.hash = parts[1];
        e.rights.name = e.name;
        if (parts.size() > 2) {
            // For example "default:Shop,db:Old" gives the default database Shop and one granted
            // database, Old; 8 and 3 are the lengths of the prefixes. Unknown items are ignored.
            for (const QByteArray& item : parts[2].split(',')) {
                const QString text = QString::fromUtf8(item);
                if (text == QLatin1String("sysadmin"))
                    e.rights.sysadmin = true;
                else if (text.startsWith(QLatin1String("default:")))
                    e.rights.defaultDatabase = text.mid(8);
                else if (text.startsWith(QLatin1String("db:")))
                    e.rights.databases << text.mid(3);
            }
        }
        if (sameName(e.name, QStringLiteral("sa")))
            e.rights.sysadmin = true;
        entries.push_back(std::move(e));
    }
    return entries;
}

// The inverse of parse: a login without rights is written as name and hash alone, with no second
// tab.
QByteArray LoginStore::format(const std::vector<Entry>& entries)
{
    QByteArray out;
    for (const Entry& e : entries) {
        QStringList rights;
        if (e.rights.sysadmin)
            rights << QStringLiteral("sysadmin");
        if (!e.rights.defaultDatabase.isEmpty())
            rights << QStringLiteral("default:") + e.rights.defaultDatabase;
        for (const QString& database : e.rights.databases)
            rights << QStringLiteral("db:") + database;
        out += e.name.toUtf8() + '\t' + e.hash;
        if (!rights.isEmpty())
            out += '\t' + rights.join(QLatin1Char(',')).toUtf8();
        out += '\n';
    }
    return out;
}

std::vector<LoginStore::Entry> LoginStore::read() const
{
    QFile file(file_);
    // A file that cannot be opened reads as one without logins, so authenticate then refuses
    // everyone.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

void LoginStore::change(const std::function<void(std::vector<Entry>&)>& edit) const
{
    FileLock lock(file_ + QStringLiteral(".lock"));
    // Must follow the lock: a change written between an earlier read and the lock would be
    // overwritten.
    std::vector<Entry> entries = read();
    // An edit that throws, as entryOf does for an unknown login, skips the write and leaves the
    // file as it was; the lock is released on the way out.
    edit(entries);
    DurableFile::write(file_, format(entries));
}

// The reference points into the vector, so it holds only until entries are added or removed.
LoginStore::Entry& LoginStore::entryOf(std::vector<Entry>& entries, const QString& user) const
{
    for (Entry& e : entries)
        if (sameName(e.name, user))
            return e;
    throw Error(ErrorCode::General,
                QStringLiteral("Cannot find the login '%1', because it does not exist or you do not have permission.").arg(user));
}

void LoginStore::createIfMissing() const
{
    if (QFile::exists(file_))
        return;
    change([&](std::vector<Entry>& entries) {
        if (!entries.empty())
            return;   // another program made it meanwhile
        Entry sa;
        sa.name = QStringLiteral("sa");
        sa.hash = passwordHash(sa.name, QString());
        sa.rights.sysadmin = true;
        entries.push_back(sa);
    });
}

std::optional<LoginRights> LoginStore::authenticate(const QString& user, const QString& password) const
{
    // The first entry with the name decides. An unknown login and a wrong password give the same
    // empty result.
    for (const Entry& e : read())
        if (sameName(e.name, user))
            return passwordMatches(user, password, e.hash) ? std::optional<LoginRights>(e.rights) : std::nullopt;
    return std::nullopt;
}

void LoginStore::setPassword(const QString& user, const QString& password) const
{
    // Tabs and line breaks separate the fields and lines that parse splits, so a name holding one
    // would not read back.
    if (user.isEmpty() || user.contains(QLatin1Char('\t')) || user.contains(QLatin1Char('\n'))
        || user.contains(QLatin1Char(',')))
        throw Error(ErrorCode::BadArgument, QStringLiteral("'%1' is not a valid name for a login.").arg(user));
    const QByteArray hash = passwordHash(user, password);   // slow: outside the lock
    change([&](std::vector<Entry>& entries) {
        for (Entry& e : entries) {
            if (sameName(e.name, user)) {
                // Only the hash changes and the rights stay; this is also where a hash of the
                // older kind gives way to a slow one.
                e.hash = hash;
                return;
            }
        }
        Entry added;
        added.name = user;
        added.hash = hash;
        added.rights.name = user;
        added.rights.sysadmin = sameName(user, QStringLiteral("sa"));
        entries.push_back(added);
    });
}

void LoginStore::setSysadmin(const QString& user, bool sysadmin) const
{
    change([&](std::vector<Entry>& entries) {
        Entry& e = entryOf(entries, user);
        // Taking the right from sa has no effect, in keeping with parse, which gives it back on
        // each read.
        e.rights.sysadmin = sysadmin || sameName(e.name, QStringLiteral("sa"));
    });
}

void LoginStore::setDefaultDatabase(const QString& user, const QString& database) const
{
    change([&](std::vector<Entry>& entries) { entryOf(entries, user).rights.defaultDatabase = database; });
}

void LoginStore::grantDatabase(const QString& user, const QString& database, bool granted) const
{
    change([&](std::vector<Entry>& entries) {
        QStringList& list = entryOf(entries, user).rights.databases;
        // Removing first serves both cases: it revokes, and it keeps a repeated grant from listing
        // the database twice. Granting "Shop" over "shop" leaves just "Shop". The default database
        // is kept apart, so revoking its name here does not withdraw it.
        list.removeIf([&](const QString& name) { return sameName(name, database); });
        if (granted)
            list << database;
    });
}

} // namespace db
