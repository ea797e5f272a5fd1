#pragma once
// Server administration for the account databases: backup, restore, attach,
// drop, ending other sessions, object and table tests, GO scripts and row
// deletes. Each works on the connection it is given, without a transaction of
// its own.

#include <QString>

namespace db { class Connection; }

namespace common {

// "BackUp DataBase …" with no command time-out; false on any error, no message
// (the server's reason in *reason when asked for).
bool BackupDatabase(db::Connection& connection, const QString& dbName, const QString& fileName, QString* reason = nullptr);

// Restores the backup into dbName, moving every file of it below dataPath
// (dbName + n + ".mdf" for data files, dbName + m + ".ldf" for the others),
// with no command time-out. An error shows
// "还原数据库失败！原因：" + the cause (caption "错误") and gives false.
bool RestoreDatabase(db::Connection& connection, const QString& backupFile, const QString& dbName, const QString& dataPath);
// The restore's failure as RestoreDatabase shows it, for a file refused before it starts.
void ShowRestoreFailed(const QString& reason);

// Copies the two files to <program folder>/Data/<dbName>.mdf and .ldf
// (overwriting) and attaches them as dbName. A failed copy gives false; a
// failed attach shows "附加数据库失败！原因：" + the cause and gives false.
bool AttachDatabase(db::Connection& connection, const QString& dataFile, const QString& logFile, const QString& dbName);

// The data folder of the shared connection's server, with a trailing '/';
// empty when there is no server to ask.
QString GetSqlDataRoot();

// "Drop Database  " + dbName; errors reach the caller.
void DropDatabase(db::Connection& connection, const QString& dbName);

// Ends the other sessions on dbName after asking; false when the user says No.
// Leaves the given connection on master (MSDB).
bool KillConnections(db::Connection& connection, const QString& dbName);

// An object of that name in the database's SysObjects (the current database
// when dbName is empty).
bool ObjectExists(db::Connection& connection, const QString& dbName, const QString& objectName);

// A user table of that name (letter case ignored) in the connection's current database.
bool TableExists(db::Connection& connection, const QString& tableName);

// Runs a script file in batches split at lines that read "GO" (any case,
// nothing else on the line); colons in the script are not parameters.
// A missing file shows "文件%s不存在!"; a failing statement shows
// "执行SQL脚本文件错误！原因：" + the cause; both give false. Batches run
// before a failing one stay done. `failure`, when given, receives the
// failing batch and the cause.
struct ScriptFailure {
    QString batch;
    QString message;
};
bool RunSqlScript(db::Connection& connection, const QString& fileName, ScriptFailure* failure = nullptr);

// "delete from T where W" ("delete from T" when where is empty); errors reach the caller.
void DeleteRows(db::Connection& connection, const QString& tableName, const QString& where);

} // namespace common
