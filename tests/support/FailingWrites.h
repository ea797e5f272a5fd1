#pragma once
// A disk that refuses to write one file: while a FailingWrites lives and is
// failing, every write to a file whose name ends with the given text (a
// database's write-ahead log, "msdb.db-wal") fails as a full or broken disk
// makes it fail, and nothing else does. A transaction over two files whose
// second file's commit fails so is what a stop between the two files' commits
// leaves. Only handles opened while one lives go through it (connections
// opened before are opened again for the test). SQLite's own level, on
// purpose: the fault lies below the database layer.

#include <QString>

namespace testing_support {

class FailingWrites {
public:
    explicit FailingWrites(const QString& fileNameEnd);
    ~FailingWrites();
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

    // Writes fail from now on (true) or go through again (false).
    void setFailing(bool failing);
};

} // namespace testing_support
