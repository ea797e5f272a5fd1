/*
 * Scans the sources of each module for quoted includes and reports those that lead into a module
 * the including one neither reaches nor has an exception for. ModuleBoundaries supplies the
 * modules, their reach and the exceptions; crossings are collected as messages, so one run shows
 * them all.
 */
#include "IncludeCheck.h"
#include "SourceError.h"

#include <QDir>
#include <QRegularExpression>

namespace dbbuild {

IncludeCheckResult checkModuleIncludes(const QString& srcRoot, const QString& exceptionsFile)
{
    ModuleBoundaries modules(srcRoot, exceptionsFile);
    static const QRegularExpression includeRe(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    IncludeCheckResult result;
    for (const ModuleManifest& from : modules.modules()) {
        for (const QString& file : ModuleBoundaries::filesOf(from, {QStringLiteral("*.h"), QStringLiteral("*.cpp")})) {
            const QStringList lines = readSourceFile(file).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                const QRegularExpressionMatch match = includeRe.match(lines[i]);
                if (!match.hasMatch())
                    continue;
                const QString included = match.captured(1);
                const QStringList parts = included.split(QLatin1Char('/'));
                // Another module is recognised only in a path of area, module and header:
                // "masterdata/goods/Goods.h" gives the folder masterdata/goods, while a two-part
                // path is passed over.
                if (parts.size() < 3 || isLayerArea(parts[0]))
                    continue;
                const ModuleManifest* to = modules.byFolder(parts[0] + QLatin1Char('/') + parts[1]);
                // excepted() marks its line as used, so it comes last: an exception for a pair the
                // manifests already allow stays unused and turns up in the notes.
                if (!to || modules.reaches(from, *to) || modules.excepted(from, *to))
                    continue;
                result.errors << QStringLiteral("%1:%2: includes \"%3\" of module %4, which module %5 does not depend on; "
                                                "add %4 to the depends: line of %6 (or open it through a registry)")
                                     .arg(QDir::cleanPath(file)).arg(i + 1)
                                     .arg(included, to->name, from.name, QDir::cleanPath(from.file));
            }
        }
    }
    // Only after the whole scan is it known which exceptions were used.
    result.notes = modules.unusedExceptions(QStringLiteral("include"));
    return result;
}

} // namespace dbbuild
