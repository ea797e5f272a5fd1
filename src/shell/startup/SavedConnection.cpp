/*
 * Records the state of a connection and puts it back on request. The constructor only reads;
 * restore does the work, with the least change that is enough: nothing, a switch of database, or a
 * full reopening. The connection is held by reference and must outlive this object.
 */
#include "shell/startup/SavedConnection.h"

#include "common/ProcessValues.h"
#include "platform/db/Connection.h"

namespace shell {

SavedConnection::SavedConnection(db::Connection& connection)
    : connection_(connection), connectionString_(connection.connectionString()),
      hostedDBName_(common::HostedDBName), wasOpen_(connection.isOpen())
{
    // The current database is asked for only on an open connection.
    if (wasOpen_)
        database_ = connection.currentDatabase();
}

bool SavedConnection::restore()
{
    // Done before the try block, so the hosted name is put back even when reopening fails.
    common::HostedDBName = hostedDBName_;
    try {
        if (!wasOpen_) {
            connection_.close();
            return true;
        }
        if (connection_.isOpen() && connection_.connectionString() == connectionString_) {
            if (connection_.currentDatabase().compare(database_, Qt::CaseInsensitive) != 0)
                connection_.use(database_);
            return true;
        }
        connection_.close();
        connection_.setConnectionString(connectionString_);
        connection_.open();
        // The connection string may open another database than the recorded one: if it lands in
        // master and Shop was recorded, this switches to Shop.
        if (connection_.currentDatabase().compare(database_, Qt::CaseInsensitive) != 0)
            connection_.use(database_);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace shell
