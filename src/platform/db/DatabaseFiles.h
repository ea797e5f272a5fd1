#pragma once
// Database files of a server: backup (SQLite's online backup), restore into
// the live file (other connections see the restored content; the file is
// never replaced or unlinked under them), the file list of a backup, attaching
// a database file, dropping a database, and the Jet stand-in files.

#include <QString>

struct sqlite3;

namespace db {

class Server;

class DatabaseFiles {
public:
    // Copies `schema` of an open handle into `file` (overwritten as a whole).
    static void backup(sqlite3* source, const QString& schema, const QString& file);
    // Copies a backup file into the database's file (created when missing),
    // waiting up to `timeoutMs` (0: for ever) for other connections' locks.
    static void restore(const Server& server, const QString& database, const QString& backupFile, int timeoutMs);
    // Makes a database of a data file (sp_attach_db); the file is copied in.
    static void attach(const Server& server, const QString& database, const QString& dataFile);
    // Deletes the database's file; the caller has checked nobody uses it.
    static void drop(const Server& server, const QString& database);
    // Throws db::Error when `file` is missing or not a readable database.
    static void checkDatabaseFile(const QString& file);
    // Where a backup may be written: outside the program's folder, a new
    // file, or over an existing file only when it is a backup of this system
    // (a database file of the server's format, with its column catalogue),
    // so that no program file, document or data file of anything else is
    // replaced. Throws db::Error with the reason otherwise.
    static void checkBackupTarget(const QString& file);
    // Whether `path` (existing or not) lies in `folder` or below it, links resolved.
    static bool pathInFolder(const QString& folder, const QString& path);

    // A file name as the program writes it ("Data\\Korv.MDB") for this system.
    static QString localPath(const QString& name);

    // Jet stand-in: a SQLite file with a password of its own (table __jet).
    static void createJetFile(const QString& file, const QString& password);
    static void checkJetPassword(sqlite3* handle, const QString& file, const QString& password);
};

} // namespace db
