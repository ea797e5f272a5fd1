#pragma once
// The path checks the backup and restore dialogs share, and the test that a
// file is a backup of this server.

#include <QString>

namespace db { class Connection; }

namespace maintenance {

enum class PathCheck { Empty, MissingFolder, NoFolder, Ok };

// Empty, a folder part that does not exist, a bare file name (the server's
// default backup folder), or a path in an existing folder.
PathCheck CheckBackupPath(const QString& path);

// True when the server reads the file as one of its backups ("restore
// filelistonly"); otherwise false with the server's reason.
bool IsServerBackup(db::Connection& connection, const QString& path, QString* reason = nullptr);

} // namespace maintenance
