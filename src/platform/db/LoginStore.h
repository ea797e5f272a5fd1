#pragma once
// The server's logins file: one login a line,
//   name<TAB>password hash[<TAB>rights]
// rights being "sysadmin", "default:<database>" and "db:<database>" items
// separated by commas. `sa` is always a system administrator. Passwords are
// kept as salted, slow hashes (libsodium's crypto_pwhash_str); a hash of
// the older kind (hex SHA-256 of name and password) is still accepted until
// the password is next changed.
// Changes are made under an exclusive lock of a lock file beside it and
// written whole through DurableFile, so concurrent changes of several
// programs are all kept and a failed write keeps the old file.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace db {

struct LoginRights {
    QString name;
    bool sysadmin = false;
    QString defaultDatabase;   // empty: MSDB
    QStringList databases;     // granted besides the default database
    // Every login reaches MSDB, the server's registry; a system administrator
    // every database; others their default database and those granted.
    bool mayUse(const QString& database) const;
};

class LoginStore {
public:
    explicit LoginStore(const QString& file) : file_(file) {}

    // Writes the file with `sa` and an empty password unless it exists.
    void createIfMissing() const;
    // The login's rights when the password is right.
    std::optional<LoginRights> authenticate(const QString& user, const QString& password) const;
    void setPassword(const QString& user, const QString& password) const;   // adds a missing login
    void setSysadmin(const QString& user, bool sysadmin) const;
    void setDefaultDatabase(const QString& user, const QString& database) const;
    void grantDatabase(const QString& user, const QString& database, bool granted) const;

private:
    struct Entry {
        QString name;
        QByteArray hash;
        LoginRights rights;
    };
    static std::vector<Entry> parse(const QByteArray& content);
    static QByteArray format(const std::vector<Entry>& entries);
    std::vector<Entry> read() const;
    // Reads, changes and writes the file under its lock.
    void change(const std::function<void(std::vector<Entry>&)>& edit) const;
    Entry& entryOf(std::vector<Entry>& entries, const QString& user) const;   // throws for an unknown login
    QString file_;
};

} // namespace db
