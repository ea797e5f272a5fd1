/*
 * Reads source files as text and cuts T-SQL scripts into the batches between separator lines,
 * noting for each batch a line of the script so that a fault in it can be placed.
 */
#include "GoScript.h"
#include "SourceError.h"

#include "platform/db/tsql/Translator.h"

#include <QFile>
#include <QRegularExpression>

namespace dbbuild {

QString readSourceFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SourceError(path, 0, QStringLiteral("cannot read the file"));
    return QString::fromUtf8(file.readAll());
}

std::vector<ScriptBatch> splitGoScript(const QString& script)
{
    std::vector<ScriptBatch> batches;
    ScriptBatch current;
    bool hasText = false;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (db::tsql::isGoLine(line)) {
            if (hasText)
                batches.push_back(current);
            current = ScriptBatch();
            hasText = false;
            continue;
        }
        // Blank and "--" lines ahead of the first statement stay in the text but do not set
        // firstLine: a comment, a blank line and "Select 1" give 3. A batch holding nothing else
        // is dropped.
        if (!hasText && !line.trimmed().isEmpty() && !line.trimmed().startsWith(QLatin1String("--"))) {
            hasText = true;
            current.firstLine = i + 1;
        }
        current.text += line + QStringLiteral("\r\n");
    }
    if (hasText)
        batches.push_back(current);
    return batches;
}

QString createdTable(const QString& batch)
{
    static const QRegularExpression re(QStringLiteral("^\\s*Create\\s+Table\\s+([A-Za-z_][A-Za-z0-9_.]*)"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    // Comments before the statement are skipped by matching per line.
    const auto m = re.match(batch);
    // A bracketed name does not match and gives an empty string.
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace dbbuild
