#include "AccountSource.h"
#include "SourceError.h"

#include <QDir>

namespace dbbuild {

namespace {

QStringList filesIn(const QString& folder, const QString& pattern)
{
    QDir dir(folder);
    QStringList out;
    for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name))
        out << dir.filePath(name);
    return out;
}

ScriptFile readScript(const QString& path)
{
    ScriptFile file;
    file.path = path;
    file.text = readSourceFile(path);
    file.batches = splitGoScript(file.text);
    return file;
}

void appendRows(RowsFile& into, const QString& path)
{
    RowsFile part = parseRowsFile(path, readSourceFile(path));
    into.rows.insert(into.rows.end(), part.rows.begin(), part.rows.end());
    into.templates.insert(into.templates.end(), part.templates.begin(), part.templates.end());
}

} // namespace

AccountSource AccountSource::load(const QString& dbFolder)
{
    AccountSource source;
    const QStringList scripts = filesIn(dbFolder + QStringLiteral("/schema"), QStringLiteral("*.sql"));
    if (scripts.isEmpty())
        throw SourceError(dbFolder + QStringLiteral("/schema"), 0, QStringLiteral("no *.sql files"));
    for (const QString& path : scripts)
        source.schema.push_back(readScript(path));
    for (const QString& path : filesIn(dbFolder + QStringLiteral("/meta"), QStringLiteral("*.rows")))
        appendRows(source.meta, path);
    for (const QString& path : filesIn(dbFolder + QStringLiteral("/demo"), QStringLiteral("*.rows")))
        appendRows(source.demo, path);
    source.accountMis = readScript(dbFolder + QStringLiteral("/account.mis.sql"));

    // A template key may be used once only.
    for (size_t i = 0; i < source.meta.templates.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (source.meta.templates[i].dataNo.compare(source.meta.templates[j].dataNo, Qt::CaseInsensitive) == 0)
                throw SourceError(source.meta.templates[i].file, source.meta.templates[i].line,
                                  QStringLiteral("template %1 is defined twice (first at %2:%3)")
                                      .arg(source.meta.templates[i].dataNo, source.meta.templates[j].file)
                                      .arg(source.meta.templates[j].line));
    return source;
}

const ScriptBatch& AccountSource::createBatch(const QString& table, QString* file) const
{
    for (const ScriptFile& script : schema)
        for (const ScriptBatch& batch : script.batches)
            if (createdTable(batch.text).compare(table, Qt::CaseInsensitive) == 0) {
                if (file)
                    *file = script.path;
                return batch;
            }
    throw SourceError(QStringLiteral("db/schema"), 0, QStringLiteral("no Create Table for %1").arg(table));
}

} // namespace dbbuild
