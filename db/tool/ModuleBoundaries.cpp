/*
 * Works out from the manifests which modules each module may use, and keeps the exceptions that
 * permit further pairs. The constructor loads everything and throws on a fault; after that a check
 * asks byFolder, reaches and excepted for each crossing it finds, and unusedExceptions at the end.
 * The used flags set by excepted are the only state that changes after construction.
 */
#include "ModuleBoundaries.h"
#include "SourceError.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <algorithm>

namespace dbbuild {

bool isLayerArea(const QString& area)
{
    static const QStringList areas = {QStringLiteral("platform"), QStringLiteral("common"), QStringLiteral("forms"),
                                      QStringLiteral("framework")};
    return areas.contains(area);
}

ModuleBoundaries::ModuleBoundaries(const QString& srcRoot, const QString& exceptionsFile)
    : srcRoot_(srcRoot), exceptionsFile_(exceptionsFile), modules_(findModules(srcRoot))
{
    std::set<QString> names;
    for (const ModuleManifest& m : modules_) {
        names.insert(m.name);
        // The map points into modules_, so that vector must not grow or be reordered once this
        // loop has run.
        byFolder_[folderOf(m)] = &m;
    }
    // The order puts dependencies first.
    for (const ModuleManifest& m : modules_)
        for (const QString& dep : m.depends) {
            // Since reach_[dep] is already complete here, one pass gives the full closure: with c
            // depending on b and b on a, b gets {a}, then c gets {b, a}. findModules has already
            // refused cycles and unknown names.
            reach_[m.name].insert(dep);
            reach_[m.name].insert(reach_[dep].begin(), reach_[dep].end());
        }
    if (exceptionsFile.isEmpty())
        return;
    const QStringList lines = readSourceFile(exceptionsFile).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")));
        // The reason is required but not stored; it is there for whoever reads the file.
        if (words.size() < 3)
            throw SourceError(exceptionsFile, i + 1, QStringLiteral("expected '<from module> <to module> <reason>'"));
        for (const QString& name : words.mid(0, 2))
            if (!names.count(name))
                throw SourceError(exceptionsFile, i + 1, QStringLiteral("unknown module '%1'").arg(name));
        exceptions_.push_back({words[0], words[1], i + 1});
    }
}

const ModuleManifest* ModuleBoundaries::byFolder(const QString& folder) const
{
    const auto it = byFolder_.find(folder);
    return it == byFolder_.end() ? nullptr : it->second;
}

QString ModuleBoundaries::folderOf(const ModuleManifest& m) const
{
    return QDir(srcRoot_).relativeFilePath(m.folder);
}

bool ModuleBoundaries::reaches(const ModuleManifest& from, const ModuleManifest& to) const
{
    // Identity is judged by address, so both arguments should come from modules() or byFolder(),
    // not from copies.
    if (&from == &to)
        return true;
    const auto it = reach_.find(from.name);
    return it != reach_.end() && it->second.count(to.name);
}

bool ModuleBoundaries::excepted(const ModuleManifest& from, const ModuleManifest& to)
{
    // A pair holds in one direction only. If it is listed twice, the first line alone is ever
    // marked, and the second is reported as unused.
    auto it = std::find_if(exceptions_.begin(), exceptions_.end(),
                           [&](const Exception& e) { return e.from == from.name && e.to == to.name; });
    if (it == exceptions_.end())
        return false;
    it->used = true;
    return true;
}

QStringList ModuleBoundaries::unusedExceptions(const QString& what) const
{
    QStringList notes;
    for (const Exception& e : exceptions_)
        if (!e.used)
            notes << QStringLiteral("%1:%2: no %3 of module %4 from %5 is left: the line can go")
                         .arg(exceptionsFile_).arg(e.line).arg(what, e.to, e.from);
    return notes;
}

QStringList ModuleBoundaries::filesOf(const ModuleManifest& m, const QStringList& patterns)
{
    QStringList files;
    QDirIterator it(m.folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The iterator promises no order; sorting keeps the messages in the same order from run to
    // run.
    files.sort();
    return files;
}

} // namespace dbbuild
