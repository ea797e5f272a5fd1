/*
 * Copies the built program folder, without the program itself, into a temporary directory and
 * makes that directory the program folder of the process. A test can then write there and leave
 * the build tree alone.
 */
#include "support/ProgramFolder.h"

#include "common/ProgramPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace testing_support {

namespace {
void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString target = to + QLatin1Char('/') + info.fileName();
        // Directories are followed whatever their name; a file named korvex is left out at every
        // depth.
        if (info.isDir())
            copyTree(info.filePath(), target);
        else if (info.fileName() != QLatin1String("korvex"))
            QFile::copy(info.filePath(), target);
    }
}
} // namespace

ProgramFolder::ProgramFolder()
{
    const QString built = builtProgramFolder();
    // Only the data files travel; Server/ holds databases of earlier runs.
    for (const QString& name : QDir(built).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (name == QLatin1String("Server") || name == QLatin1String("korvex") || name == QLatin1String("korvexread"))
            continue;
        const QString from = built + QLatin1Char('/') + name;
        if (QFileInfo(from).isDir())
            copyTree(from, dir_.filePath(name));
        else
            QFile::copy(from, dir_.filePath(name));
    }
    // Made whether or not the build had them; Server starts empty, since it was not copied.
    for (const char* sub : {"Data", "Temp", "Server"})
        QDir(dir_.path()).mkpath(QString::fromLatin1(sub));
    common::setProgramFolder(dir_.path());
}

QString ProgramFolder::builtProgramFolder()
{
    // The environment variable, when not empty, wins over the folder compiled in.
    const QByteArray env = qgetenv("KORVEX_PROGRAM_DIR");
    return env.isEmpty() ? QStringLiteral(KORVEX_PROGRAM_DIR) : QString::fromLocal8Bit(env);
}

} // namespace testing_support
