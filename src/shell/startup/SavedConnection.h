#pragma once
// Where the shared connection stands (its connection string, current
// database and hosted database name), taken before the wizard moves it, so that a failed or refused
// move can put it back where it was.

#include <QString>

namespace db { class Connection; }

namespace shell {

class SavedConnection {
public:
    explicit SavedConnection(db::Connection& connection);

    // The database the connection was in; empty when it was closed.
    const QString& database() const { return database_; }

    // Reopens the connection as it was (or closes it when it was closed) and
    // switches back to the database it was in. False when that fails.
    bool restore();

private:
    db::Connection& connection_;
    QString connectionString_;
    QString database_;
    QString hostedDBName_;
    bool wasOpen_ = false;
};

} // namespace shell
