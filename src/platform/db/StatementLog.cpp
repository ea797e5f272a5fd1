/*
 * Records the distinct statements a process runs, one JSON object a line, and reads such
 * recordings back. Recording happens only when the environment names a folder, and a live Pause
 * suspends it for all threads. Writer and reader tell statements apart by the same key, the text
 * plus whether its parameters are parsed.
 */
#include "platform/db/StatementLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSet>

#include <atomic>
#include <memory>

namespace db::StatementLog {

namespace {

// A count rather than a flag, so pauses can nest or overlap between threads.
std::atomic<int> pauses{0};

struct Log {
    QMutex mutex;
    QSet<QString> seen;
    std::unique_ptr<QFile> file;
};

// The log of this process, or null when no recording was asked for.
Log* log()
{
    // Set up once, on first use, even if threads race for it; a failed setup stays null and is not
    // tried again.
    static Log* const instance = [] () -> Log* {
        const QString folder = qEnvironmentVariable("KORVEX_STATEMENT_LOG");
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return nullptr;
        QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        program = program.isEmpty() ? QStringLiteral("program") : QFileInfo(program).fileName();
        auto* created = new Log;
        created->file = std::make_unique<QFile>(QDir(folder).filePath(program + QStringLiteral(".jsonl")));
        // Truncate discards what an earlier run of the same program left.
        if (!created->file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            delete created;
            return nullptr;
        }
        return created;
    }();
    return instance;
}

} // namespace

void record(const QString& tsql, bool parseParameters)
{
    Log* target = log();
    if (!target || pauses.load() > 0)
        return;
    QMutexLocker lock(&target->mutex);
    // The prefix keeps the two forms of one text apart, so each is recorded once.
    const QString key = parseParameters ? tsql : QStringLiteral("\x01") + tsql;
    if (target->seen.contains(key))
        return;
    target->seen.insert(key);
    QJsonObject line{{QStringLiteral("tsql"), tsql}};
    if (!parseParameters)
        line.insert(QStringLiteral("parameters"), false);
    target->file->write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    // Flushed line by line, so a crash later loses none of the statements already written.
    target->file->flush();
}

Pause::Pause()
{
    ++pauses;
}

Pause::~Pause()
{
    --pauses;
}

std::vector<RecordedStatement> readRecordings(const QString& folder)
{
    std::vector<RecordedStatement> out;
    QSet<QString> seen;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            // A line that is not valid JSON gives an empty object, hence an empty text, and is
            // skipped below.
            const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
            RecordedStatement statement{line.value(QStringLiteral("tsql")).toString(),
                                        line.value(QStringLiteral("parameters")).toBool(true)};
            if (statement.tsql.isEmpty())
                continue;
            // Repeats are dropped across all files, and the first one in file name order stays.
            const QString key = statement.parseParameters ? statement.tsql : QStringLiteral("\x01") + statement.tsql;
            if (!seen.contains(key)) {
                seen.insert(key);
                out.push_back(std::move(statement));
            }
        }
    }
    return out;
}

} // namespace db::StatementLog
