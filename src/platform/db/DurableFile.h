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

// A name beside `file` to build it under: hidden, private to this process
// and not matching the pattern of the server's files, so nobody takes a
// file that is still being made for a whole one.
QString partialName(const QString& file);

// Gives the whole, synced `partial` the name `file` when `file` does not
// exist yet, and syncs the folder. `partial` is gone afterwards either way.
// False when `file` exists already (somebody else made it meanwhile).
bool publish(const QString& partial, const QString& file);

// Flushes a file's content, or a folder's entries, to the disk.
void sync(const QString& path);

// Creates an empty file readable by owner and group only; false when it
// exists already or cannot be made.
bool createPrivate(const QString& file);

// Makes a folder (and its parents) and keeps others out of the last one.
bool makeFolder(const QString& folder);

} // namespace db::DurableFile
