/*
 * Builds statement text for work on whole databases and runs it on the connection the caller
 * passes in. Database names stand bare in that text, so they go through the name check of
 * db::Server first, while file paths and logical names go in as quoted literals. Backup, restore,
 * attach and script runs turn a server error into false; dropping, killing sessions, the existence
 * tests and row deletes let it reach the caller. RestoreDatabase does not end other sessions
 * itself, so KillConnections has to run before it when the database is in use.
 */
#include "common/ServerAdmin.h"

#include "common/DataModule.h"
#include "common/ProcessValues.h"
#include "common/ProgramPaths.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/db/ScriptRunner.h"
#include "platform/db/Server.h"
#include "platform/db/SqlQuote.h"
#include "platform/files/TextCodec.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace common {

namespace {

// Runs the scope with the connection's command time-out switched off.
class NoCommandTimeout {
public:
    // The old value is read in the initializer list, before the body sets 0. A zero time-out waits
    // without limit, as a backup or restore of a large database can outlast the 1800 s that
    // ConnectDatabase sets.
    explicit NoCommandTimeout(db::Connection& connection)
        : connection_(connection), saved_(connection.commandTimeout())
    {
        connection_.setCommandTimeout(0);
    }
    // Runs on a thrown error too, so later statements on the same connection get their usual limit
    // back.
    ~NoCommandTimeout() { connection_.setCommandTimeout(saved_); }
    // A copy would put the saved time-out back a second time, at the end of its own scope.
    NoCommandTimeout(const NoCommandTimeout&) = delete;
    NoCommandTimeout& operator=(const NoCommandTimeout&) = delete;
private:
    db::Connection& connection_;
    int saved_;
};

void showMessage(const QString& caption, const QString& text, ui::MessageIcon icon)
{
    ui::dialogs().message({caption, text, icon, ui::MessageButtons::Ok, ui::Answer::Ok});
}

// Script files are UTF-8; files written by older tools in GBK are read as such.
QString decodeScript(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The conversion to QString does the decoding, so hasError() tells something only after this
    // line.
    QString text = utf8.decode(bytes);
    // One invalid sequence is enough to read the whole file again from its raw bytes as GBK. Plain
    // ASCII scripts give the same text either way.
    if (utf8.hasError())
        return files::fromGbk(bytes);
    // A byte order mark left in the text would become part of the first statement.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

bool BackupDatabase(db::Connection& connection, const QString& dbName, const QString& fileName, QString* reason)
{
    try {
        db::Server::checkDatabaseName(dbName);
        NoCommandTimeout noTimeout(connection);
        // Init overwrites the backup sets already in the file, so the new one is set number 1, the
        // one RestoreDatabase reads with "file=1". Skip leaves out the server's check of the old
        // set's expiry.
        connection.execute(QStringLiteral("BackUp DataBase %1 To Disk=%2 With Init,Name='DBBak',Skip,NoFormat")
                               .arg(dbName, db::quoted(fileName)));
        return true;
    } catch (const std::exception& error) {
        if (reason)
            *reason = db::messageOf(error);
        return false;
    }
}

void ShowRestoreFailed(const QString& reason)
{
    showMessage(QStringLiteral("错误"), QStringLiteral("还原数据库失败！原因：") + reason, ui::MessageIcon::Error);
}

// Works in two steps: it lists the files inside the backup, then restores with one "move" clause
// for each. Without those clauses the server would use the paths recorded at backup time, which
// may not exist here or may belong to another database.
bool RestoreDatabase(db::Connection& connection, const QString& backupFile, const QString& dbName, const QString& dataPath)
{
    try {
        db::Server::checkDatabaseName(dbName);
        NoCommandTimeout noTimeout(connection);
        db::DataSet fileList(&connection);
        fileList.setLockType(db::LockType::ReadOnly);
        fileList.setCommandText(
            QStringLiteral("restore filelistonly from disk=%1 with file=1").arg(db::quoted(backupFile)));
        fileList.open();
        QString moves;
        int dataFiles = 0;
        int otherFiles = 0;
        for (fileList.first(); !fileList.eof(); fileList.next()) {
            const bool isData = fileList.fieldByName(QStringLiteral("Type")).asString() == QLatin1String("D");
            // The counters rise before use and run separately. With dbName "Acc" and rows of type
            // D, L, D the targets are Acc1.mdf, Acc1.ldf and Acc2.mdf. dataPath is joined as it
            // stands, so it must end with a separator, as the result of GetSqlDataRoot does.
            const QString target = isData ? dataPath + dbName + QString::number(++dataFiles) + QStringLiteral(".mdf")
                                          : dataPath + dbName + QString::number(++otherFiles) + QStringLiteral(".ldf");
            moves += QStringLiteral(",move %1 to %2")
                         .arg(db::quoted(fileList.fieldByName(QStringLiteral("LogicalName")).asString()),
                              db::quoted(target));
        }
        // Replace lets the restore overwrite an existing database. Recovery brings it online at
        // once, so no further log backup can be applied afterwards.
        connection.execute(QStringLiteral("Restore Database %1 From Disk=%2 with File=1,Recovery,Replace %3")
                               .arg(dbName, db::quoted(backupFile), moves));
        return true;
    } catch (const std::exception& error) {
        ShowRestoreFailed(db::messageOf(error));
        return false;
    }
}

// Attaches the copies, not the files given, so the originals stay untouched unless they already
// are the files in the Data folder. The server opens the copies by path, so that path must be
// valid for the server as well.
bool AttachDatabase(db::Connection& connection, const QString& dataFile, const QString& logFile, const QString& dbName)
{
    if (!db::Server::isValidDatabaseName(dbName))
        return false;
    const QString folder = programFile(QStringLiteral("Data"));
    QDir().mkpath(folder);
    const QString dataCopy = folder + QLatin1Char('/') + dbName + QStringLiteral(".mdf");
    const QString logCopy = folder + QLatin1Char('/') + dbName + QStringLiteral(".ldf");
    auto copyOver = [](const QString& from, const QString& to) {
        // When source and target are the same file, the remove below would delete the only copy,
        // so it is enough that the file exists.
        if (QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath())
            return QFileInfo::exists(from);
        // QFile::copy refuses to overwrite, so an older target has to go first.
        QFile::remove(to);
        return QFile::copy(from, to);
    };
    if (!copyOver(dataFile, dataCopy) || !copyOver(logFile, logCopy))
        return false;
    try {
        // The server takes the three names as quoted texts; they are our own
        // file names and a checked database name.
        connection.execute(QStringLiteral("Exec sp_attach_db @dbname=%1,@filename1=%2,@filename2=%3")
                               .arg(db::quoted(dbName), db::quoted(dataCopy), db::quoted(logCopy)));
        return true;
    } catch (const std::exception& error) {
        showMessage(QStringLiteral("错误"), QStringLiteral("附加数据库失败！原因：") + db::messageOf(error),
                    ui::MessageIcon::Error);
        return false;
    }
}

QString GetSqlDataRoot()
{
    try {
        if (DMFM) {
            // Without a data module, or when its connection has no server object, the server is
            // looked up by ServerName instead.
            if (const auto server = DMFM->PADOConnetion1.server())
                return server->dataFolder();
        }
        return db::Server::forName(ServerName)->dataFolder();
    } catch (const std::exception&) {
        return {};
    }
}

void DropDatabase(db::Connection& connection, const QString& dbName)
{
    db::Server::checkDatabaseName(dbName);
    connection.execute(QStringLiteral("Drop Database  ") + dbName);
}

// Gives true without asking when nobody else is on the database. Because the connection ends on
// master, the caller has to switch back, for example with UseDatabase, before it reads account
// tables again.
bool KillConnections(db::Connection& connection, const QString& dbName)
{
    db::DataSet sessions(&connection);
    sessions.setLockType(db::LockType::ReadOnly);
    // Moving to master first takes this session off dbName, so it is not among the rows to kill;
    // the server refuses to let a session kill itself.
    sessions.setCommandText(QStringLiteral(" Use Master  exec sp_who"));
    sessions.open();
    // sp_who lists the sessions of all databases. The filter narrows them for both the question
    // and the loop below.
    sessions.setFilter(QStringLiteral("dbName=") + db::quoted(dbName));
    sessions.setFiltered(true);
    if (!sessions.isEmpty()) {
        const ui::Answer answer = ui::ask(QStringLiteral("提示"),
                                          QStringLiteral("有其他用户正在使用该帐套，要还原数据库必须断开，连接确实要断开吗？"),
                                          ui::MessageIcon::Information, ui::MessageButtons::YesNo, ui::Answer::No);
        if (answer != ui::Answer::Yes)
            return false;
    }
    for (sessions.first(); !sessions.eof(); sessions.next())
        connection.execute(QStringLiteral("Kill ")
                           + QString::number(sessions.fieldByName(QStringLiteral("spid")).asInteger()));
    return true;
}

// Finds an object of any kind, such as a view or procedure; TableExists is the one limited to user
// tables. The database name is part of the table path, as in Acc.dbo.SysObjects, and cannot be
// bound, so it is checked, while the object name is a parameter.
bool ObjectExists(db::Connection& connection, const QString& dbName, const QString& objectName)
{
    if (!dbName.isEmpty())
        db::Server::checkDatabaseName(dbName);
    db::DataSet query(&connection);
    query.setLockType(db::LockType::ReadOnly);
    query.setCommandText(QStringLiteral("Select *From ")
                         + (dbName.isEmpty() ? QStringLiteral("SysObjects") : dbName + QStringLiteral(".dbo.SysObjects"))
                         + QStringLiteral(" Where Name=:Name"));
    query.parameters().set(QStringLiteral("Name"), objectName);
    query.open();
    return !query.isEmpty();
}

bool TableExists(db::Connection& connection, const QString& tableName)
{
    // Throws instead of answering false, so that a closed connection is not taken for a missing
    // table.
    if (!connection.isOpen())
        throw db::Error(db::ErrorCode::ConnectionLost, QStringLiteral("连接尚未打开"));
    db::Parameters params;
    params.set(QStringLiteral("Name"), tableName);
    return db::query(connection, QStringLiteral("Select 1 From SysObjects Where Name=:Name And XType='U'"), &params)
        ->rows.size() > 0;
}

bool RunSqlScript(db::Connection& connection, const QString& fileName, ScriptFailure* failure)
{
    QFile file(fileName);
    if (!file.exists()) {
        showMessage(QStringLiteral("提示"), QStringLiteral("文件%1不存在!").arg(fileName), ui::MessageIcon::Information);
        return false;
    }
    try {
        // Thrown inside the try, so a file that cannot be opened is reported like a failing
        // statement: message shown, failure->message filled.
        if (!file.open(QIODevice::ReadOnly))
            throw db::Error(db::ErrorCode::General, file.errorString());
        const QString script = decodeScript(file.readAll());
        file.close();
        // The runner fills in the failing batch; the cause is added in the catch below.
        db::ScriptRunner::run(connection, script, failure ? &failure->batch : nullptr);
        return true;
    } catch (const std::exception& error) {
        if (failure)
            failure->message = db::messageOf(error);
        showMessage(QString(), QStringLiteral("执行SQL脚本文件错误！原因：") + db::messageOf(error), ui::MessageIcon::Error);
        return false;
    }
}

// An empty condition deletes every row of the table, so a caller that builds one must make sure it
// is not empty by accident.
void DeleteRows(db::Connection& connection, const QString& tableName, const QString& where)
{
    if (where.isEmpty())
        connection.execute(QStringLiteral("delete from %1").arg(tableName));
    else
        connection.execute(QStringLiteral("delete from %1 where %2").arg(tableName, where));
}

} // namespace common
