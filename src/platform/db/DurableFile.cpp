/*
 * Puts content under its final name in steps: the bytes are written and fsynced, a rename or hard
 * link gives them the name, and an fsync of the folder makes that name last through a power cut.
 * write() runs the whole path for a byte array and throws on failure after removing its partial
 * file. replace() and publish() do only the naming and the folder sync, so the content must be
 * synced before either is called.
 */
#include "platform/db/DurableFile.h"

#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db::DurableFile {

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString folderOf(const QString& file)
{
    return QFileInfo(file).absolutePath();
}

} // namespace

void sync(const QString& path)
{
    // A read-only descriptor is enough for fsync and is also the way to open a folder. A path that
    // cannot be opened is skipped silently.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool replace(const QString& from, const QString& to)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        return false;
    sync(folderOf(to));
    return true;
}

QString partialName(const QString& file)
{
    const QFileInfo info(file);
    // For /data/a.db in process 42 this gives /data/.a.db.42.new: the same folder, hence normally
    // the same file system, which rename and link both need.
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".%1.new").arg(::getpid());
}

bool publish(const QString& partial, const QString& file)
{
    // A link, unlike a rename, never replaces a file made meanwhile.
    const bool made = ::link(native(partial).constData(), native(file).constData()) == 0;
    ::unlink(native(partial).constData());
    sync(folderOf(file));
    return made;
}

void write(const QString& file, const QByteArray& content)
{
    const QString partial = file + QStringLiteral(".new");
    const QByteArray path = native(partial);
    // The umask can cut bits from the mode given here, and a leftover partial file keeps its old
    // mode, so fchmod sets it again.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
    // Takes the error as an argument, since close and unlink may overwrite errno.
    auto fail = [&](int error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(path.constData());
        throw Error(ErrorCode::General,
                    QStringLiteral("Cannot write %1: %2").arg(file, QString::fromLocal8Bit(std::strerror(error))));
    };
    if (fd < 0)
        fail(errno);
    ::fchmod(fd, kFileMode);
    const char* data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? errno : ENOSPC);
        data += n;
        left -= n;
    }
    if (::fsync(fd) != 0)
        fail(errno);
    // The descriptor is not to be closed twice, so this failure bypasses fail().
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(path.constData());
        throw Error(ErrorCode::General,
                    QStringLiteral("Cannot write %1: %2").arg(file, QString::fromLocal8Bit(std::strerror(error))));
    }
    if (!replace(partial, file)) {
        const int error = errno;
        ::unlink(path.constData());
        throw Error(ErrorCode::General,
                    QStringLiteral("Cannot write %1: %2").arg(file, QString::fromLocal8Bit(std::strerror(error))));
    }
}

bool createPrivate(const QString& file)
{
    const int fd = ::open(native(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd < 0)
        return false;
    ::fchmod(fd, kFileMode);
    ::close(fd);
    return true;
}

bool makeFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;   // somebody else's choice of rights stays
    if (!QDir().mkpath(folder))
        return false;
    ::chmod(native(folder).constData(), kFolderMode);
    return true;
}

} // namespace db::DurableFile
