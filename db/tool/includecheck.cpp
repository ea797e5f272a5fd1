// korvex_includecheck: fails when a module's sources include a header of a
// module its manifest's depends: does not reach (IncludeCheck.h), or its code
// or rows name a table of such a module (TableCheck.h).
// Usage: korvex_includecheck --source <source tree> [--exceptions <file>]
//        [--table-exceptions <file>] [--stamp <file>]
// The stamp file is written when the check passes, for the build to know it ran.

#include "IncludeCheck.h"
#include "SourceError.h"
#include "TableCheck.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

using namespace dbbuild;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString sourceTree, exceptions, tableExceptions, stamp;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--source"))
            sourceTree = args[++i];
        else if (args[i] == QLatin1String("--exceptions"))
            exceptions = args[++i];
        else if (args[i] == QLatin1String("--table-exceptions"))
            tableExceptions = args[++i];
        else if (args[i] == QLatin1String("--stamp"))
            stamp = args[++i];
    }
    if (sourceTree.isEmpty()) {
        std::fprintf(stderr, "usage: korvex_includecheck --source <source tree> [--exceptions <file>] "
                             "[--table-exceptions <file>] [--stamp <file>]\n");
        return 2;
    }
    try {
        const QString src = sourceTree + QStringLiteral("/src");
        bool failed = false;
        for (const BoundaryCheckResult& result : {checkModuleIncludes(src, exceptions), checkModuleTables(src, tableExceptions)}) {
            for (const QString& note : result.notes)
                std::fprintf(stderr, "note: %s\n", note.toUtf8().constData());
            for (const QString& error : result.errors)
                std::fprintf(stderr, "%s\n", error.toUtf8().constData());
            failed = failed || !result.errors.isEmpty();
        }
        if (failed)
            return 1;
    } catch (const SourceError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (!stamp.isEmpty()) {
        QFile f(stamp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
    }
    return 0;
}
