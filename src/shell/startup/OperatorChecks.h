#pragma once
// Checking an operator of the account's JBUser: the login of the wizard and
// the administrator confirmation before an account is deleted. Names and
// passwords are bound as parameters; a password is compared as the server
// compares text. Each refusal shows its one message, the first failing rule
// winning.

#include <QString>
#include <QStringList>
#include <optional>

namespace db { class Connection; }

namespace shell {

struct OperatorIdentity {
    QString userNo;
    QString userCode;
    QString userName;
};

// The operator of that name and password on the connection's database:
// "用户名错误！" when no user has the name, "密码错误！" when the password is
// not the user's, "该用户帐号已停止！请与系统管理员联系" when the user is
// stopped; each then gives nothing.
std::optional<OperatorIdentity> LoginOperator(db::Connection& connection, const QString& userName,
                                              const QString& password);

// True when the name belongs to an administrator with that password who is
// not stopped; otherwise "只有系统管理员才可以进行该操作！", "密码错误！" or the
// stopped message, and false.
bool CheckAdministrator(db::Connection& connection, const QString& userName, const QString& password);

// UserName of every row of the query on the connection, in the order returned.
QStringList UserNames(db::Connection& connection, const QString& sql);

} // namespace shell
