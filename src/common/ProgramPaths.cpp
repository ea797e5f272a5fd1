#include "common/ProgramPaths.h"

#include "platform/db/Server.h"

#include <QDir>

namespace common {

// The server layer keeps the folder: the local server "." lives below it.
QString programFolder()
{
    return db::Server::programFolder();
}

void setProgramFolder(const QString& path)
{
    db::Server::setProgramFolder(QDir(path).absolutePath());
}

QString programFile(const QString& relative)
{
    return QDir(programFolder()).filePath(relative);
}

} // namespace common
