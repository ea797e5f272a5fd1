#include "IncludeCheck.h"
#include "SourceError.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <set>

namespace dbbuild {

namespace {

// Areas whose folders the layer rules govern, modules or not.
const QStringList kLayerAreas = {QStringLiteral("platform"), QStringLiteral("common"), QStringLiteral("forms"),
                                 QStringLiteral("framework")};

struct Exception {
    QString from, to;
    int line = 0;
    bool used = false;
};

std::vector<Exception> readExceptions(const QString& file, const std::map<QString, const ModuleManifest*>& byName)
{
    std::vector<Exception> out;
    if (file.isEmpty())
        return out;
    const QStringList lines = readSourceFile(file).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")));
        if (words.size() < 3)
            throw SourceError(file, i + 1, QStringLiteral("expected '<from module> <to module> <reason>'"));
        for (const QString& name : words.mid(0, 2))
            if (!byName.count(name))
                throw SourceError(file, i + 1, QStringLiteral("unknown module '%1'").arg(name));
        out.push_back({words[0], words[1], i + 1});
    }
    return out;
}

} // namespace

IncludeCheckResult checkModuleIncludes(const QString& srcRoot, const QString& exceptionsFile)
{
    const QDir root(srcRoot);
    const std::vector<ModuleManifest> modules = findModules(srcRoot);
    std::map<QString, const ModuleManifest*> byName;
    std::map<QString, const ModuleManifest*> byFolder;   // "masterdata/goods"
    for (const ModuleManifest& m : modules) {
        byName[m.name] = &m;
        byFolder[root.relativeFilePath(m.folder)] = &m;
    }
    std::vector<Exception> exceptions = readExceptions(exceptionsFile, byName);

    // The modules each module reaches through its depends: (the order puts dependencies first).
    std::map<QString, std::set<QString>> reach;
    for (const ModuleManifest& m : modules)
        for (const QString& dep : m.depends) {
            reach[m.name].insert(dep);
            reach[m.name].insert(reach[dep].begin(), reach[dep].end());
        }

    static const QRegularExpression includeRe(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    IncludeCheckResult result;
    for (const auto& [folder, from] : byFolder) {
        QStringList files;
        QDirIterator it(from->folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        for (const QString& file : files) {
            const QStringList lines = readSourceFile(file).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                const QRegularExpressionMatch match = includeRe.match(lines[i]);
                if (!match.hasMatch())
                    continue;
                const QString included = match.captured(1);
                const QStringList parts = included.split(QLatin1Char('/'));
                if (parts.size() < 3 || kLayerAreas.contains(parts[0]))
                    continue;
                const auto target = byFolder.find(parts[0] + QLatin1Char('/') + parts[1]);
                if (target == byFolder.end())
                    continue;
                const ModuleManifest* to = target->second;
                if (to == from || reach[from->name].count(to->name))
                    continue;
                auto allowed = std::find_if(exceptions.begin(), exceptions.end(),
                                            [&](const Exception& e) { return e.from == from->name && e.to == to->name; });
                if (allowed != exceptions.end()) {
                    allowed->used = true;
                    continue;
                }
                result.errors << QStringLiteral("%1:%2: includes \"%3\" of module %4, which module %5 does not depend on; "
                                                "add %4 to the depends: line of %6 (or open it through a registry)")
                                     .arg(QDir::cleanPath(file)).arg(i + 1)
                                     .arg(included, to->name, from->name, QDir::cleanPath(from->file));
            }
        }
    }
    for (const Exception& e : exceptions)
        if (!e.used)
            result.notes << QStringLiteral("%1:%2: no include of module %3 from %4 is left: the line can go")
                                .arg(exceptionsFile).arg(e.line).arg(e.to, e.from);
    return result;
}

} // namespace dbbuild
