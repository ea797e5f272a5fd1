#pragma once
// Files of the server that must survive a kill or a power cut whole: a file
// is written beside its final name, synced, renamed over it and the folder
// synced, so a reader finds the old content or the new, never a part or
// nothing. Server files are private to the owner and the owner's group.

#include <QByteArray>
#include <QString>

namespace db::DurableFile {

constexpr unsigned kFileMode = 0640;
constexpr unsigned kFolderMode = 0750;

// Replaces `file` with `content`. Throws db::Error when anything fails
// (a full disk included); `file` then keeps its old content.
void write(const QString& file, const QByteArray& content);

// Renames `from` over `to` (atomically) and syncs the folder of `to`.
// Returns false when the rename fails; `to` is then untouched.
bool replace(const QString& from, const QString& to);

// Flushes a file's content, or a folder's entries, to the disk.
void sync(const QString& path);

// Creates an empty file readable by owner and group only; false when it
// exists already or cannot be made.
bool createPrivate(const QString& file);

// Makes a folder (and its parents) and keeps others out of the last one.
bool makeFolder(const QString& folder);

} // namespace db::DurableFile
