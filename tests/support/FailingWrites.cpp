/*
 * Puts a thin SQLite VFS in front of the default one, so that writes to chosen files can be made
 * to fail on demand. Once the constructor has made the shim the default, shimOpen wraps each file
 * SQLite opens in a File, whose method table forwards to the real file except where fileWrite
 * refuses. The name is judged once, at open, but the failing switch on each write to a matching
 * file. These settings are shared by the whole process, so one FailingWrites should live at a
 * time.
 */
#include "support/FailingWrites.h"

#include <atomic>
#include <cstring>
#include <sqlite3.h>
#include <string>

namespace testing_support {

namespace {

// Looked up once and kept: while the shim is the default, another lookup would return the shim,
// and shimOpen would then call itself without end.
sqlite3_vfs* real = nullptr;
sqlite3_vfs shim {};
std::string nameEnd;
std::atomic<bool> failing = false;

// SQLite hands over raw memory of szOsFile bytes as a sqlite3_file, so base has to stay the first
// member for the casts to hold. inner is a separate block, allocated in shimOpen and freed in
// fileClose, or in shimOpen when the open fails.
struct File {
    sqlite3_file base;
    sqlite3_file* inner;
    bool refuses;   // its name ends as asked
};

sqlite3_file* innerOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }

int fileClose(sqlite3_file* f)
{
    sqlite3_file* inner = innerOf(f);
    const int rc = inner->pMethods ? inner->pMethods->xClose(inner) : SQLITE_OK;
    sqlite3_free(inner);
    return rc;
}
int fileRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return innerOf(f)->pMethods->xRead(innerOf(f), b, n, o); }
int fileWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    if (reinterpret_cast<File*>(f)->refuses && failing.load())
        return SQLITE_IOERR_WRITE;
    return innerOf(f)->pMethods->xWrite(innerOf(f), b, n, o);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 s) { return innerOf(f)->pMethods->xTruncate(innerOf(f), s); }
int fileSync(sqlite3_file* f, int flags) { return innerOf(f)->pMethods->xSync(innerOf(f), flags); }
int fileSize(sqlite3_file* f, sqlite3_int64* s) { return innerOf(f)->pMethods->xFileSize(innerOf(f), s); }
int fileLock(sqlite3_file* f, int l) { return innerOf(f)->pMethods->xLock(innerOf(f), l); }
int fileUnlock(sqlite3_file* f, int l) { return innerOf(f)->pMethods->xUnlock(innerOf(f), l); }
int fileCheckReserved(sqlite3_file* f, int* r) { return innerOf(f)->pMethods->xCheckReservedLock(innerOf(f), r); }
int fileControl(sqlite3_file* f, int op, void* a) { return innerOf(f)->pMethods->xFileControl(innerOf(f), op, a); }
int fileSectorSize(sqlite3_file* f) { return innerOf(f)->pMethods->xSectorSize(innerOf(f)); }
int fileDevice(sqlite3_file* f) { return innerOf(f)->pMethods->xDeviceCharacteristics(innerOf(f)); }
int fileShmMap(sqlite3_file* f, int r, int s, int e, void volatile** p)
{
    return innerOf(f)->pMethods->xShmMap(innerOf(f), r, s, e, p);
}
int fileShmLock(sqlite3_file* f, int o, int n, int flags) { return innerOf(f)->pMethods->xShmLock(innerOf(f), o, n, flags); }
void fileShmBarrier(sqlite3_file* f) { innerOf(f)->pMethods->xShmBarrier(innerOf(f)); }
int fileShmUnmap(sqlite3_file* f, int d) { return innerOf(f)->pMethods->xShmUnmap(innerOf(f), d); }
int fileFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return innerOf(f)->pMethods->xFetch(innerOf(f), o, n, p); }
int fileUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return innerOf(f)->pMethods->xUnfetch(innerOf(f), o, p); }

// Version 3 promises the shared-memory calls, which write-ahead logging needs, and the fetch
// calls; the forwards rely on the real file having them too.
const sqlite3_io_methods methods = {3,           fileClose,        fileRead,       fileWrite,      fileTruncate,
                                    fileSync,    fileSize,         fileLock,       fileUnlock,     fileCheckReserved,
                                    fileControl, fileSectorSize,   fileDevice,     fileShmMap,     fileShmLock,
                                    fileShmBarrier, fileShmUnmap,  fileFetch,      fileUnfetch};

int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<File*>(f);
    // SQLite calls xClose even after a failed open if pMethods is set, so it stays null until all
    // has succeeded.
    file->base.pMethods = nullptr;
    file->inner = static_cast<sqlite3_file*>(sqlite3_malloc(real->szOsFile));
    if (!file->inner)
        return SQLITE_NOMEM;
    std::memset(file->inner, 0, real->szOsFile);
    const int rc = real->xOpen(real, name, file->inner, flags, outFlags);
    if (rc != SQLITE_OK) {
        sqlite3_free(file->inner);
        return rc;
    }
    // A temporary file can come without a name. With the ending msdb.db-wal, data/msdb.db-wal is
    // refused and msdb.db, being shorter, is not; an empty ending matches every name.
    const std::string path = name ? name : "";
    file->refuses = path.size() >= nameEnd.size() && path.compare(path.size() - nameEnd.size(), nameEnd.size(), nameEnd) == 0;
    file->base.pMethods = &methods;
    return SQLITE_OK;
}

} // namespace

FailingWrites::FailingWrites(const QString& fileNameEnd)
{
    nameEnd = fileNameEnd.toStdString();
    failing = false;
    if (!real) {
        real = sqlite3_vfs_find(nullptr);
        shim = *real;
        shim.zName = "korvex-failing-writes";
        shim.szOsFile = int(sizeof(File));
        shim.xOpen = shimOpen;
    }
    sqlite3_vfs_register(&shim, 1);
}

// The shim stays registered, though no longer as the default, so files still open through it go on
// working and write normally.
FailingWrites::~FailingWrites()
{
    failing = false;
    sqlite3_vfs_register(real, 1);
}

void FailingWrites::setFailing(bool on)
{
    failing = on;
}

} // namespace testing_support
