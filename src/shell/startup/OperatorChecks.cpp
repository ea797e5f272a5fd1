/*
 * Looks operators up in JBUser and turns the result into an identity, a yes or no, or a list of
 * names. Both checks go through openUsers in two steps, first the name and then the name with its
 * password, so that each refusal can have its own message. The stop flag is read last, from the
 * row the password matched. The data sets are opened read-only and live only as long as the
 * function that uses them.
 */
#include "shell/startup/OperatorChecks.h"

#include "common/Messages.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

namespace shell {

namespace {

// Shared by both checks so that a stopped user reads the same text in either.
const QString StoppedMessage = QStringLiteral("该用户帐号已停止！请与系统管理员联系");

// Opens the query and hands the data set to the caller, who owns it. A null password means the
// statement has no :Password parameter; an empty password is still bound and compared.
std::unique_ptr<db::DataSet> openUsers(db::Connection& connection, const QString& sql, const QString& userName,
                                       const QString* password = nullptr)
{
    auto users = std::make_unique<db::DataSet>(&connection);
    users->setLockType(db::LockType::ReadOnly);
    users->setCommandText(sql);
    users->parameters().set(QStringLiteral("UserName"), userName);
    if (password)
        users->parameters().set(QStringLiteral("Password"), *password);
    users->open();
    return users;
}

// Only the value 1 stops a user; any other number counts as active.
bool isStopped(db::DataSet& user)
{
    return user.fieldByName(QStringLiteral("StopFlag")).asInteger() == 1;
}

} // namespace

std::optional<OperatorIdentity> LoginOperator(db::Connection& connection, const QString& userName,
                                              const QString& password)
{
    // This first query exists only to tell an unknown name from a wrong password. Its data set is
    // released at the end of the condition.
    if (openUsers(connection, QStringLiteral("Select* From JBUser Where UserName=:UserName"), userName)->isEmpty()) {
        common::ShowError(QStringLiteral("用户名错误！"));
        return std::nullopt;
    }
    const auto user = openUsers(
        connection, QStringLiteral("Select* From JBUser Where UserName=:UserName And Password=:Password"), userName,
        &password);
    if (user->isEmpty()) {
        common::ShowError(QStringLiteral("密码错误！"));
        return std::nullopt;
    }
    if (isStopped(*user)) {
        common::ShowError(StoppedMessage);
        return std::nullopt;
    }
    // The identity is taken from the stored row, so userName is spelled as in the table and not as
    // typed.
    return OperatorIdentity{user->fieldByName(QStringLiteral("UserNo")).asString(),
                            user->fieldByName(QStringLiteral("UserCode")).asString(),
                            user->fieldByName(QStringLiteral("UserName")).asString()};
}

bool CheckAdministrator(db::Connection& connection, const QString& userName, const QString& password)
{
    // An unknown name and a user without SystemFlag=1 both end here with the same message.
    if (openUsers(connection, QStringLiteral("Select*From JBUser Where UserNAme=:UserName And SystemFlag=1"), userName)
            ->isEmpty()) {
        common::ShowInfo(QStringLiteral("只有系统管理员才可以进行该操作！"));
        return false;
    }
    const auto user = openUsers(
        connection, QStringLiteral("Select* From JBUser Where UserNAme=:UserName and Password=:Password"), userName,
        &password);
    if (user->isEmpty()) {
        common::ShowError(QStringLiteral("密码错误！"));
        return false;
    }
    if (isStopped(*user)) {
        common::ShowError(StoppedMessage);
        return false;
    }
    return true;
}

// The query must return a UserName column. No rows give an empty list.
QStringList UserNames(db::Connection& connection, const QString& sql)
{
    db::DataSet users(&connection);
    users.setLockType(db::LockType::ReadOnly);
    users.setCommandText(sql);
    users.open();
    QStringList names;
    for (users.first(); !users.eof(); users.next())
        names << users.fieldByName(QStringLiteral("UserName")).asString();
    return names;
}

} // namespace shell
