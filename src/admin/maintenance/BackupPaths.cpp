/*
 * Sorts a path by its folder part alone, whether or not the file exists, and lets the server judge
 * whether a file is a backup.
 */
#include "admin/maintenance/BackupPaths.h"

#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "platform/db/SqlQuote.h"

#include <QDir>
#include <QFileInfo>

namespace maintenance {

PathCheck CheckBackupPath(const QString& path)
{
    if (path.isEmpty())
        return PathCheck::Empty;
    const QString normalised = QDir::fromNativeSeparators(path);
    const int slash = normalised.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return PathCheck::NoFolder;
    // "/bak/a.dat" has its last slash at 4 and gives "/bak"; "/a.dat" has it at 0, where left(0)
    // would give an empty folder instead of the root.
    const QString folder = slash == 0 ? QStringLiteral("/") : normalised.left(slash);
    return QFileInfo(folder).isDir() ? PathCheck::Ok : PathCheck::MissingFolder;
}

bool IsServerBackup(db::Connection& connection, const QString& path, QString* reason)
{
    try {
        db::query(connection, QStringLiteral("restore filelistonly from disk=%1 with file=1").arg(db::quoted(path)));
        return true;
    } catch (const db::Error& error) {
        if (reason)
            *reason = error.message();
        return false;
    }
}

} // namespace maintenance
