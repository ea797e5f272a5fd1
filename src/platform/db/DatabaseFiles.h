#pragma once
// Database files of a server: backup (SQLite's online backup, never a copy of
// the file, whose newest pages may still be in its write-ahead log), restore into
// the live file (other connections see the restored content; the file is
// never replaced or unlinked under them), the file list of a backup, attaching
// a database file, dropping a database, and the Jet stand-in files.

#include "platform/db/TableShape.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct sqlite3;

namespace db {

class Server;

class DatabaseFiles {
public:
    // Copies `schema` of an open handle into `file` (overwritten as a whole).
    static void backup(sqlite3* source, const QString& schema, const QString& file);
    // Copies a backup file into the database's file (created when missing),
    // waiting up to `timeoutMs` (0: for ever) for other connections' locks:
    // the file read once into a private copy, which is checked, given its
    // identity counters from its rows and the system's views, and only then
    // written into the live file, in one write transaction (a backup whose
    // pages are of another size than the live file's is refused first).
    static void restore(const Server& server, const QString& database, const QString& backupFile, int timeoutMs);
    // Makes a database of a data file (sp_attach_db), from a private copy
    // checked and prepared as a restore's.
    static void attach(const Server& server, const QString& database, const QString& dataFile);
    // Deletes the database's file and its log; the caller has checked
    // nobody uses it.
    static void drop(const Server& server, const QString& database);
    // Deletes what SQLite keeps beside a database file (its write-ahead log
    // and the log's index, a rollback journal): done once the file itself is
    // gone, and before a file is made under a name whose database was
    // dropped, so that no log is ever read as another database's.
    static void removeLogFiles(const QString& databaseFile);
    // A file handed to a restore or an attach, read once, from one open
    // descriptor, into a new file of a private folder (owner-only, made for
    // this copy alone) in `folder`: what is checked and what is restored is
    // that very copy, whatever the path names meanwhile. Removed with its
    // folder when the copy goes; one a killed program left is removed by the
    // next copy made there. Throws db::Error (BackupDevice) when `file`
    // is no regular file that can be read, or the copy cannot be made.
    class PrivateCopy {
    public:
        PrivateCopy(const QString& file, const QString& folder);
        ~PrivateCopy();
        PrivateCopy(const PrivateCopy&) = delete;
        PrivateCopy& operator=(const PrivateCopy&) = delete;
        // The copy.
        const QString& path() const { return path_; }
        // The name the caller gave, for messages.
        const QString& named() const { return named_; }

    private:
        QString folder_, path_, named_;
    };
    // Test seam: runs when a restore's file has been checked, before its
    // content goes anywhere (a path changed now must change nothing).
    static void setCheckedHook(std::function<void()> hook);
    static void runCheckedHook();

    // Throws db::Error when `file` is missing or not a readable database,
    // or holds an object this system does not make (checkOwnObjects), or
    // lacks one it makes (checkOwnObjects), naming the file `named` (the
    // file itself when empty).
    static void checkDatabaseFile(const QString& file, const QString& named = QString());
    // Refuses (ServerError::ForeignObject, naming the object) a trigger
    // other than a search index's own in the form the layer makes it, a
    // virtual table other than a search index, a table or view the account
    // template beside the program does not hold, and a column default of a form this system
    // does not write (ownDefault). A table of the template is taken only
    // when its statement is one the system makes for it (TableShape.h:
    // fewer columns, plain added ones, its defaults; no generated column,
    // CHECK, collation, key, index or foreign key of its own), and its
    // column catalogue keeps each column's identity, key and kind of type.
    // The file's views are not judged by their text: a restore or attach
    // makes the template's anew. SQLite's own tables are taken only in the
    // very form SQLite makes them (their rows are the planner's figures and
    // the identity counters, which a restore makes anew from the rows).
    // Refuses (ServerError::MissingObject) a file without the column
    // catalogue or a table of the template, less those a version later than
    // the one the file's XTUpgrade declares makes; a table with fewer
    // columns than the template's only from a file of an earlier version,
    // which the upgrade then completes. Without a readable template nothing
    // is taken (ServerError::NoAccountTemplate).
    static void checkOwnObjects(sqlite3* handle, const QString& file);
    // The account template's table: what a restore compares a file's with,
    // and where a back end that makes keys anew takes them from. nullopt
    // where there is no template or it has no such table.
    static std::optional<TableShape> ownTable(const QString& table);
    // A column default in one of the forms this system writes (a number, a
    // text, NULL, the current time, a new GUID; in parentheses or not), as
    // SQLite shows it (pragma table_info's dflt_value); nullopt for any
    // other form. A back end writes the default anew from it.
    struct Default {
        enum class Kind { Number, Text, Null, Now, NewId } kind;
        QString value;   // the number's digits, the text
    };
    static std::optional<Default> ownDefault(const QString& text);
    // The T-SQL that makes a view of the account template; nullopt where
    // there is no template, empty when the template has no such view.
    static std::optional<QString> ownViewTsql(const QString& view);
    // The T-SQL of every view of the account template, in the order it made them.
    static QStringList ownViewsTsql();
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
