#include "reports/customreports/CustomReportStore.h"

#include "common/RecordKeys.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <QRegularExpression>
#include <QStringList>

namespace customreports {

namespace {

db::Parameters params(std::initializer_list<std::pair<const char*, QString>> values)
{
    db::Parameters p;
    for (const auto& [name, value] : values)
        p.set(QString::fromLatin1(name), value);
    return p;
}

} // namespace

QString NextMenuName(db::Connection& connection)
{
    qint64 largest = 0;
    db::forEachRow(connection, QStringLiteral("select MenuName from XTModule where MenuName like 'Z%' "),
                   [&](const db::Row& row) {
                       bool whole = false;
                       const qint64 n = row.toString(0).trimmed().mid(1).toLongLong(&whole);
                       if (whole && n > largest)
                           largest = n;
                   });
    return QStringLiteral("Z%1").arg(largest + 1);
}

QString ModuleNoOf(db::Connection& connection, const QString& moduleId)
{
    QString moduleNo;
    db::Parameters p = params({{"ModuleId", moduleId}});
    db::forEachRow(connection, QStringLiteral("Select ModuleNo From XTModule Where ModuleId=:ModuleId"),
                   [&](const db::Row& row) { moduleNo = row.toString(0); }, &p);
    return moduleNo;
}

bool ModuleNoTaken(db::Connection& connection, const QString& moduleNo, const QString& moduleId)
{
    bool taken = false;
    db::Parameters p = params({{"ModuleNo", moduleNo.trimmed()}, {"ModuleId", moduleId}});
    db::forEachRow(connection,
                   QStringLiteral("Select ModuleId From XTModule Where ModuleNo=:ModuleNo And ModuleId<>:ModuleId"),
                   [&](const db::Row&) { taken = true; }, &p);
    return taken;
}

QString RegisterModule(db::Connection& connection, const QString& moduleId, const QString& moduleNo,
                       const QString& moduleName)
{
    if (!moduleId.isEmpty()) {
        const QString old = ModuleNoOf(connection, moduleId);
        db::Parameters p = params({{"New", moduleNo}, {"Old", old}, {"Name", moduleName}, {"ModuleId", moduleId}});
        connection.execute(QStringLiteral("update XTFCondition set ModuleNo=:New where ModuleNo=:Old"), &p);
        connection.execute(QStringLiteral("update XTModule set ModuleNo=:New, ModuleName=:Name where ModuleId=:ModuleId"), &p);
        return moduleId;
    }
    const QString menuName = NextMenuName(connection);
    const QString newId = common::NextCode(connection, QStringLiteral("XTModule"), QStringLiteral("ModuleId"), 6);
    db::Parameters p = params({{"ModuleId", newId}, {"GroupNo", QStringLiteral("11110054")}, {"ModuleNo", moduleNo},
                               {"ModuleName", moduleName}, {"MenuName", menuName}});
    connection.execute(QStringLiteral("Insert into XTModule(ModuleId,GroupNo,ModuleNo,ModuleName, MenuName,IsMain,IsLeft)"
                                      "values(:ModuleId,:GroupNo,:ModuleNo,:ModuleName, :MenuName,1,1)"),
                       &p);
    return newId;
}

void DeleteReport(db::Connection& connection, const QString& dataNo, const QString& moduleId)
{
    const QString moduleNo = ModuleNoOf(connection, moduleId);
    db::Parameters p = params({{"ModuleNo", moduleNo}, {"ModuleId", moduleId}, {"DataNo", dataNo}});
    connection.beginTrans();
    try {
        // A report without a module has no fields of its own to lose.
        if (!moduleNo.isEmpty())
            connection.execute(QStringLiteral("delete from XTFCondition where ModuleNo=:ModuleNo"), &p);
        if (!moduleId.isEmpty())
            connection.execute(QStringLiteral("delete from XTJDQry where ModuleId=:ModuleId"), &p);
        connection.execute(QStringLiteral("delete from XTSqlField where DataNo=:DataNo"), &p);
        connection.execute(QStringLiteral("delete from XTSqlData where DataNo=:DataNo"), &p);
        connection.commitTrans();
    } catch (...) {
        connection.rollbackTrans();
        throw;
    }
}

bool IsOneReadingSelect(const QString& sql)
{
    // The words outside quotes and comments, with their bracket depth.
    QStringList words;
    QList<int> depths;
    int depth = 0;
    QString word;
    auto flush = [&] {
        if (!word.isEmpty()) {
            words << word.toLower();
            depths << depth;
            word.clear();
        }
    };
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            flush();
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            for (++i; i < sql.size(); ++i) {
                if (sql[i] == close) {
                    if (close != QLatin1Char(']') && i + 1 < sql.size() && sql[i + 1] == close)
                        ++i;   // a doubled quote
                    else
                        break;
                }
            }
        } else if (c == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')) {
            flush();
            while (i < sql.size() && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('*')) {
            flush();
            const int end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? int(sql.size()) : end + 1;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('@')) {
            word += c;
        } else {
            flush();
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
            else if (c == QLatin1Char(';') && !sql.mid(i + 1).trimmed().isEmpty())
                return false;
        }
    }
    flush();
    if (words.isEmpty() || words.first() != QLatin1String("select"))
        return false;
    static const QStringList writing = {
        QStringLiteral("insert"), QStringLiteral("update"), QStringLiteral("delete"), QStringLiteral("drop"),
        QStringLiteral("create"), QStringLiteral("alter"), QStringLiteral("truncate"), QStringLiteral("exec"),
        QStringLiteral("execute"), QStringLiteral("into"), QStringLiteral("merge"), QStringLiteral("grant"),
        QStringLiteral("revoke"), QStringLiteral("backup"), QStringLiteral("restore"), QStringLiteral("use"),
        QStringLiteral("kill"), QStringLiteral("declare"), QStringLiteral("dbcc"), QStringLiteral("shutdown"),
        QStringLiteral("begin"), QStringLiteral("commit"), QStringLiteral("rollback"), QStringLiteral("go")};
    static const QStringList joining = {QStringLiteral("union"), QStringLiteral("all"), QStringLiteral("except"),
                                        QStringLiteral("intersect")};
    for (int i = 0; i < words.size(); ++i) {
        if (writing.contains(words[i]))
            return false;
        // A second SELECT at the top is a second statement unless a union joins it.
        if (i > 0 && depths[i] == 0 && words[i] == QLatin1String("select") && !joining.contains(words[i - 1]))
            return false;
    }
    return true;
}

} // namespace customreports
