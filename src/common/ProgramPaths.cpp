#include "common/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace common {

namespace {
QString& folder()
{
    static QString path;
    return path;
}
} // namespace

QString programFolder()
{
    if (folder().isEmpty())
        folder() = QCoreApplication::applicationDirPath();
    return folder();
}

void setProgramFolder(const QString& path)
{
    folder() = QDir(path).absolutePath();
}

QString programFile(const QString& relative)
{
    return QDir(programFolder()).filePath(relative);
}

} // namespace common
