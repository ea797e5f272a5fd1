/*
 * Runs a piece of work between begin and commit on one connection, and turns a database or
 * standard exception into a rollback, an error box and a false result.
 */
#include "payroll/attendance/Transactions.h"

#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"

#include <exception>

namespace attendance {

void ShowFailure(const QString& text)
{
    ui::dialogs().message({QStringLiteral("错误"), text, ui::MessageIcon::Error, ui::MessageButtons::Ok, ui::Answer::Ok});
}

bool RunInTransaction(db::Connection& connection, const QString& prefix, const std::function<void()>& work)
{
    QString reason;
    connection.beginTrans();
    try {
        work();
        connection.commitTrans();
        return true;
    } catch (const db::Error& e) {
        reason = e.message();
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    }
    // The transaction may already have ended when the failure arrives, so this asks first.
    if (connection.inTransaction())
        connection.rollbackTrans();
    ShowFailure(prefix + reason);
    return false;
}

} // namespace attendance
