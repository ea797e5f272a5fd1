// The loadable extension beside the program: a plain SQLite connection (or
// the sqlite3 shell) that loads it reads an account file the way the program
// does, collation and functions included.
#include "DbFixture.h"

#include "support/ProgramFolder.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <sqlite3.h>

namespace dbtest {
namespace {

QString extensionFile()
{
    return testing_support::ProgramFolder::builtProgramFolder() + QStringLiteral("/korvextsql.so");
}

// Runs `sql` on a plain connection; its first column as text, or the error.
QString firstColumn(sqlite3* handle, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &st, nullptr) != SQLITE_OK)
        return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(handle));
    QStringList values;
    while (sqlite3_step(st) == SQLITE_ROW)
        values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return values.join(QLatin1Char(';'));
}

class SqliteExtension : public DbFixture {
protected:
    // An account made from the built real-data file, and the file that holds it.
    QString builtAccountFile()
    {
        auto master = connect(QString());
        const QString built = testing_support::ProgramFolder::builtProgramFolder() + QStringLiteral("/Data/Korv.dat");
        takeAsAccountTemplate(built);
        master->execute(QStringLiteral("Restore Database KvExt From Disk='%1' with File=1,Recovery,Replace").arg(built));
        auto account = connect(QStringLiteral("KvExt"));
        users = scalar(*account, QStringLiteral("Select Count(*) From JBUser")).toString();
        return account->server()->databaseFile(QStringLiteral("KvExt"));
    }
    QString users;
};

TEST_F(SqliteExtension, APlainConnectionThatLoadsItCountsAnAccountsUsers)
{
    ASSERT_TRUE(QFileInfo::exists(extensionFile())) << extensionFile().toStdString();
    const QString file = builtAccountFile();
    ASSERT_FALSE(users.isEmpty());
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(firstColumn(handle, "select count(*) from JBUser"), "error: no such collation sequence: TSQLCI");

    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
    char* error = nullptr;
    const int rc = sqlite3_load_extension(handle, QFile::encodeName(extensionFile()).constData(), nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    EXPECT_EQ(firstColumn(handle, "select count(*) from JBUser"), users);
    // the server's comparison (case and trailing blanks ignored) and its functions
    EXPECT_EQ(firstColumn(handle, "select count(*) from JBUser where UserName='系统管理员  '"), "1");
    EXPECT_EQ(firstColumn(handle, "select tsql_datediff('day','2024-01-01','2024-03-01')"), "60");
    EXPECT_EQ(firstColumn(handle, "pragma integrity_check"), "ok");
    sqlite3_close_v2(handle);
}

TEST_F(SqliteExtension, TheSqliteShellLoadsItFromTheProgramFolder)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        GTEST_SKIP() << "no sqlite3 shell";
    const QString file = builtAccountFile();
    QProcess run;
    run.setWorkingDirectory(testing_support::ProgramFolder::builtProgramFolder());
    run.start(shell, {QStringLiteral("-cmd"), QStringLiteral(".load ./korvextsql"), file,
                      QStringLiteral("select count(*) from JBUser")});
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(run.readAllStandardError()), QString());
    EXPECT_EQ(QString::fromUtf8(run.readAllStandardOutput()).trimmed(), users);
}

} // namespace
} // namespace dbtest
