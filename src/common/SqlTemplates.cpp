#include "common/SqlTemplates.h"

#include "common/DataModule.h"
#include "platform/db/DataSet.h"
#include "platform/ui/Dialogs.h"

namespace common {

namespace {

const QString NoSqlMessage = QStringLiteral("该模块没有SQL语句！");
const QString AccessErrorMessage = QStringLiteral("存取数据库错误！");
const QString NoKeyMessage = QStringLiteral("该模块的SQL语句没有设置主键！");

void showError(const QString& text)
{
    ui::dialogs().message(
        {QStringLiteral("错误"), text, ui::MessageIcon::Error, ui::MessageButtons::Ok, ui::Answer::Ok});
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('@')
        || c == QLatin1Char('$');
}

} // namespace

std::optional<QString> GetModuleSql(const QString& dataNo)
{
    try {
        db::DataSet query(&SharedConnection());
        query.setLockType(db::LockType::ReadOnly);
        query.setCommandText(QStringLiteral("Select* From XTSqlData Where DataNo=:DataNo"));
        query.parameters().set(QStringLiteral("DataNo"), dataNo);
        query.open();
        if (query.isEmpty()) {
            showError(NoSqlMessage);
            return std::nullopt;
        }
        return query.fieldByName(QStringLiteral("DataSql")).asString();
    } catch (const db::Error&) {
        showError(AccessErrorMessage);
        return std::nullopt;
    }
}

void OpenModuleFields(const QString& dataNo, db::DataSet& dataSet)
{
    try {
        if (dataSet.isOpen())
            dataSet.close();
        dataSet.setConnection(&SharedConnection());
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

QString GetModuleKeyField(const QString& dataNo)
{
    db::DataSet fields;
    OpenModuleFields(dataNo, fields);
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
    const QString text = sql.toLower();
    const int length = int(text.size());
    int depth = 0;
    int i = 0;
    while (i < length) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            // Skip a literal or a quoted name (doubled quotes stay inside).
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            while (i < length) {
                if (text[i] == close) {
                    if (close != QLatin1Char(']') && i + 1 < length && text[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < length && text[i + 1] == QLatin1Char('-')) {
            while (i < length && text[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
            continue;
        }
        if (c == QLatin1Char(')')) {
            --depth;
            ++i;
            continue;
        }
        if (isWordChar(c)) {
            int end = i;
            while (end < length && isWordChar(text[end]))
                ++end;
            if (depth == 0 && QStringView(text).mid(i, end - i) == QLatin1String("from")) {
                int start = end;
                while (start < length && text[start].isSpace())
                    ++start;
                int stop = start;
                while (stop < length && !text[stop].isSpace() && text[stop] != QLatin1Char(',')
                       && text[stop] != QLatin1Char(')') && text[stop] != QLatin1Char(';'))
                    ++stop;
                return text.mid(start, stop - start).trimmed();
            }
            i = end;
            continue;
        }
        ++i;
    }
    return {};
}

QString FormatTemplate(const QString& sql, const QString& condition)
{
    const qsizetype at = sql.indexOf(QLatin1String("%s"));
    if (at < 0)
        return sql;
    return sql.left(at) + condition + sql.mid(at + 2);
}

} // namespace common
