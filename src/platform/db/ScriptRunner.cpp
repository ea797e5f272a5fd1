#include "platform/db/ScriptRunner.h"

#include "platform/db/Connection.h"

namespace db {

QStringList ScriptRunner::splitBatches(const QString& script)
{
    QStringList batches;
    QString current;
    QString text = script;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
            if (!current.trimmed().isEmpty())
                batches << current;
            current.clear();
        } else {
            current += line + QLatin1Char('\n');
        }
    }
    if (!current.trimmed().isEmpty())
        batches << current;
    return batches;
}

void ScriptRunner::run(Connection& connection, const QString& script)
{
    for (const QString& batch : splitBatches(script))
        connection.execute(batch, nullptr, nullptr, false);
}

} // namespace db
