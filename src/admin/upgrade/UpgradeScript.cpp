/*
 * Prepares a version's SQL text for running and appends to the upgrade's log. PrepareUpgradeScript
 * splits the text into batches and keeps those for which procedureOf finds no name; each other
 * batch becomes a log line, which the caller passes on to WriteUpgradeLog.
 */
#include "admin/upgrade/UpgradeScript.h"

#include "common/ProgramPaths.h"
#include "platform/db/ScriptRunner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace upgrade {

namespace {

// The batch without its leading blanks and comments.
QString withoutLeadingComments(QString batch)
{
    // Each round takes off one comment, as several may precede the first statement; a comment that
    // never ends leaves an empty batch.
    for (;;) {
        batch = batch.trimmed();
        if (batch.startsWith(QStringLiteral("--"))) {
            const int end = batch.indexOf(QLatin1Char('\n'));
            batch = end < 0 ? QString() : batch.mid(end + 1);
        } else if (batch.startsWith(QStringLiteral("/*"))) {
            const int end = batch.indexOf(QStringLiteral("*/"));
            batch = end < 0 ? QString() : batch.mid(end + 2);
        } else {
            return batch;
        }
    }
}

// The procedure a batch creates, alters or drops; empty for any other batch.
QString procedureOf(const QString& batch)
{
    // Create and alter count only at the head of the batch, where T-SQL requires them. Drop is
    // searched for anywhere, since it often follows a test: "if exists (...) drop procedure p"
    // gives p.
    static const QRegularExpression createOrAlter(
        QStringLiteral(R"(^(?:create|alter)\s+proc(?:edure)?\s+([^\s(]+))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression drop(QStringLiteral(R"(\bdrop\s+proc(?:edure)?\s+([^\s;(]+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString head = withoutLeadingComments(batch);
    QRegularExpressionMatch match = createOrAlter.match(head);
    if (!match.hasMatch())
        match = drop.match(head);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

UpgradeScript PrepareUpgradeScript(const QString& script, const QString& versionText)
{
    UpgradeScript prepared;
    QStringList kept;
    for (const QString& batch : db::ScriptRunner::splitBatches(script)) {
        const QString procedure = procedureOf(batch);
        if (procedure.isEmpty()) {
            kept << batch;
            continue;
        }
        prepared.skipped << QStringLiteral("版本%1：跳过存储过程 %2 的脚本（存储过程由程序提供）").arg(versionText, procedure);
    }
    prepared.text = kept.join(QStringLiteral("\nGO\n"));
    return prepared;
}

void WriteUpgradeLog(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    QDir().mkpath(common::programFile(QStringLiteral("Temp")));
    QFile log(common::programFile(QStringLiteral("Temp/Upgrade.log")));
    // A log that cannot be opened is passed over, so that logging never stops an upgrade.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "));
    for (const QString& line : lines)
        log.write((stamp + line + QLatin1Char('\n')).toUtf8());
}

} // namespace upgrade
