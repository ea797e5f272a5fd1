/*
 * Reads SQL templates and their column rows by DataNo and prepares them for a window to run.
 * GetModuleSql lets a non-blank text out only after IsReadingTemplate accepts it; putting the
 * caller's condition into it is a separate step, FormatTemplate. GetModuleKeyField goes through
 * OpenModuleFields to reach the column rows. Database errors end in an error box, except a lost
 * connection in GetModuleSql, which is thrown on.
 */
#include "common/SqlTemplates.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/tsql/Translator.h"
#include "platform/ui/Dialogs.h"

namespace common {

namespace {

const QString NoSqlMessage = QStringLiteral("该模块没有SQL语句！");
const QString AccessErrorMessage = QStringLiteral("存取数据库错误！");
const QString NoKeyMessage = QStringLiteral("该模块的SQL语句没有设置主键！");
const QString NotReadingMessage = QStringLiteral("该模块的SQL语句不是一条查询本账套数据的语句，不能执行！");

void showError(const QString& text)
{
    ui::dialogs().message(
        {QStringLiteral("错误"), text, ui::MessageIcon::Error, ui::MessageButtons::Ok, ui::Answer::Ok});
}

} // namespace

std::optional<QString> GetModuleSql(db::Connection& connection, const QString& dataNo)
{
    try {
        db::DataSet query(&connection);
        query.setLockType(db::LockType::ReadOnly);
        query.setCommandText(QStringLiteral("Select* From XTSqlData Where DataNo=:DataNo"));
        query.parameters().set(QStringLiteral("DataNo"), dataNo);
        query.open();
        if (query.isEmpty()) {
            showError(NoSqlMessage);
            return std::nullopt;
        }
        // A blank text skips the check and is returned as it is, so a caller has to tell nullopt
        // (refused or failed) from an empty string.
        const QString sql = query.fieldByName(QStringLiteral("DataSql")).asString();
        // A stored text runs in every operator's session: only as one SELECT
        // of the account's own data.
        if (!sql.trimmed().isEmpty() && !IsReadingTemplate(connection, sql)) {
            showError(NotReadingMessage);
            return std::nullopt;
        }
        return sql;
    } catch (const db::Error& e) {
        // A session the server ended is no fault of the template: the
        // window does not open, and the program's handler reconnects.
        if (e.code() == db::ErrorCode::ConnectionLost)
            throw;
        showError(AccessErrorMessage);
        return std::nullopt;
    }
}

void OpenModuleFields(db::Connection& connection, const QString& dataNo, db::DataSet& dataSet)
{
    try {
        // The caller may pass a data set still open on another template; it is closed before its
        // connection and command change.
        if (dataSet.isOpen())
            dataSet.close();
        dataSet.setConnection(&connection);
        dataSet.setLockType(db::LockType::BatchOptimistic);
        dataSet.setCommandText(QStringLiteral("select * from XTSqlField where DataNo=:DataNo order by SerialNo"));
        dataSet.parameters().set(QStringLiteral("DataNo"), dataNo);
        dataSet.open();
        if (dataSet.isEmpty())
            showError(NoSqlMessage);
    } catch (const db::Error&) {
        showError(AccessErrorMessage);
    }
}

QString GetModuleKeyField(db::Connection& connection, const QString& dataNo)
{
    db::DataSet fields;
    OpenModuleFields(connection, dataNo, fields);
    // A failed open was already caught inside OpenModuleFields, so isOpen is the only sign of it
    // here.
    if (fields.isOpen()) {
        for (fields.first(); !fields.eof(); fields.next())
            if (fields.fieldByName(QStringLiteral("KeyFlag")).asBoolean())
                return fields.fieldByName(QStringLiteral("SqFieldName")).asString();
    }
    showError(NoKeyMessage);
    return {};
}

QString TableFromSql(const QString& sql)
{
    return db::tsql::firstFromTable(sql);
}

bool IsReadingTemplate(db::Connection& connection, const QString& sql)
{
    // replace edits in place, hence the copy. The blanks around 1=1 keep words apart: "Where%s"
    // becomes "Where 1=1 ".
    QString filled = sql;
    return db::isOneReadingSelect(connection, filled.replace(QStringLiteral("%s"), QStringLiteral(" 1=1 ")));
}

QString FormatTemplate(const QString& sql, const QString& condition)
{
    // Cutting by position leaves the condition unread: in "Where %s Order" the mark is at 6, so
    // left(6), "a=1" and mid(8) give "Where a=1 Order".
    const qsizetype at = sql.indexOf(QLatin1String("%s"));
    if (at < 0)
        return sql;
    return sql.left(at) + condition + sql.mid(at + 2);
}

} // namespace common
