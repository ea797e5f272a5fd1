/*
 * Runs this test executable again as a child process and lets the two cooperate. The server's name
 * reaches the child through an environment variable, and its progress comes back as lines on
 * standard output. SecondProgram is the first program's side: its waiting methods gather that
 * output in output_ and search it or report it. The free functions at the end are the child's
 * side, and waitsFor depends on the "auditing" line that auditAsSecondProgram writes.
 */
#include "support/SecondProgram.h"

#include "common/ServerAccess.h"
#include "framework/documents/DocumentFlags.h"
#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "shell/ModuleRegistry.h"
#include "support/AccountFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace testing_support {

namespace {

// Its presence is what tells a child from an ordinary run: the constructor of SecondProgram sets
// it and secondProgramConnection looks for it.
const char* ServerVariable = "KORVEX_SECOND_PROGRAM_SERVER";

// A connection to the account on the server, open.
std::unique_ptr<db::Connection> accountConnection(const QString& server)
{
    auto connection = std::make_unique<db::Connection>();
    connection->setConnectionString(common::BuildConnectionString(server, QStringLiteral("sa"), QString(), QStringLiteral("KvTest")));
    connection->open();
    return connection;
}

void tell(const QString& line)
{
    printf("%s\n", line.toUtf8().constData());
    // Standard output to a pipe is buffered in blocks; without the flush the first program would
    // not see the line while the child is blocked, and SIGKILL would discard it.
    fflush(stdout);
}

} // namespace

SecondProgram::SecondProgram(AccountFixture& account, const char* test, const Settings& settings)
    : server_(account.serverName())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ServerVariable), account.serverName());
    for (const auto& [name, value] : settings)
        env.insert(QString::fromLatin1(name), value);
    // Removed after the settings are inserted, so it is gone even if one of them carried this
    // name.
    env.remove(QStringLiteral("KORVEX_STATEMENT_LOG"));
    process_.setProcessEnvironment(env);
    // Returns without waiting for the process to come up; started() gives the result.
    process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QString::fromLatin1(test)});
}

bool SecondProgram::started()
{
    return process_.waitForStarted();
}

bool SecondProgram::said(const QByteArray& prefix)
{
    // Output is appended and searched from its beginning each time, so a line that arrives in two
    // pieces is found once complete, and a line read earlier can be asked for again. Prefixes must
    // be distinct enough: "audit" would match both "auditing" and "audited".
    output_ += process_.readAllStandardOutput();
    for (const QByteArray& line : output_.split('\n'))
        if (line.startsWith(prefix))
            return true;
    return false;
}

bool SecondProgram::says(const QByteArray& prefix, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!said(prefix)) {
        // The last look catches a line written between the previous check and the child's end, as
        // when it reports and exits at once.
        if (timer.elapsed() > milliseconds || process_.state() == QProcess::NotRunning)
            return said(prefix);
        // Returns early when output arrives; it also lets QProcess notice the child's end, since
        // no event loop runs in this loop.
        process_.waitForReadyRead(50);
    }
    return true;
}

bool SecondProgram::waitsFor(db::Connection& holder, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    if (!says("auditing", milliseconds))
        return false;
    if (!holder.onPostgres()) {
        QThread::msleep(1500);   // the embedded server's sp_who names no blocker
        return true;
    }
    // Read outside the holder's transaction, each time anew.
    const auto watcher = accountConnection(server_);
    const std::int64_t holderSession = holder.sessionId();
    // The time spent waiting for "auditing" counts too: if that line took 20000 of 60000 ms, 40000
    // remain for the block to show.
    while (timer.elapsed() <= milliseconds) {
        bool blocked = false;
        // Column 5 is compared with the holder's session; the flag is or-ed so that later rows do
        // not clear a match.
        db::forEachRow(*watcher, QStringLiteral("Exec sp_who"),
                       [&](const db::Row& row) { blocked = blocked || row.toInt(5) == holderSession; });
        if (blocked)
            return true;
        QThread::msleep(50);
    }
    return false;
}

::testing::AssertionResult SecondProgram::finished(int milliseconds)
{
    if (!process_.waitForFinished(milliseconds))
        return ::testing::AssertionFailure() << "the second program did not finish in " << milliseconds << " ms";
    output_ += process_.readAll();
    // Google Test exits with a nonzero code when a test failed, so a failed check inside the child
    // surfaces here.
    if (process_.exitCode() != 0)
        return ::testing::AssertionFailure() << "the second program ended with " << process_.exitCode() << ":\n"
                                             << output_.toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SecondProgram::killed(int milliseconds)
{
    if (!process_.waitForFinished(milliseconds))
        return ::testing::AssertionFailure() << "the second program did not end in " << milliseconds << " ms";
    output_ += process_.readAll();
    // QProcess reports CrashExit for a process ended by a signal; one that exits by itself, even
    // with an error code, is a NormalExit and fails here.
    if (process_.exitStatus() != QProcess::CrashExit)
        return ::testing::AssertionFailure() << "the second program ended with " << process_.exitCode() << " instead of being killed:\n"
                                             << output_.toStdString();
    return ::testing::AssertionSuccess();
}

std::unique_ptr<db::Connection> secondProgramConnection()
{
    const QString server = QString::fromLocal8Bit(qgetenv(ServerVariable));
    if (server.isEmpty())
        return nullptr;
    return accountConnection(server);
}

void auditAsSecondProgram(const std::function<void(db::Connection&)>& audit)
{
    const auto connection = secondProgramConnection();
    // GTEST_SKIP returns from this function, so nothing below runs without a connection.
    if (!connection)
        GTEST_SKIP() << "run by the two-program test";
    shell::registerModules();
    // Told before the audit begins, because the audit may then stand blocked on the first
    // program's transaction, which is just what waitsFor looks for.
    tell(QStringLiteral("auditing"));
    try {
        audit(*connection);
    } catch (const framework::DocumentRefusal& r) {
        // These three kinds of exception are an expected outcome, and the test ends normally after
        // them. Any other leaves the function and is a failure of the child's test.
        tell(QStringLiteral("refused ") + r.text());
        return;
    } catch (const posting::StockRefusal& r) {
        tell(QStringLiteral("refused ") + r.text());
        return;
    } catch (const db::Error& e) {
        tell(QStringLiteral("refused ") + e.message());
        return;
    }
    tell(QStringLiteral("audited"));
}

void killedInTransactionAsSecondProgram(const std::function<void(db::Connection&)>& work)
{
    const auto connection = secondProgramConnection();
    if (!connection)
        GTEST_SKIP() << "run by the killed-program test";
    shell::registerModules();
    connection->beginTrans();
    work(*connection);
    // Must come before the kill, after which nothing runs: no destructor, rollback or commit of
    // this process, so the transaction is left for the server to end.
    tell(QStringLiteral("killed"));
    ::kill(::getpid(), SIGKILL);
}

void changeAsSecondProgram(const char* variable)
{
    const auto connection = secondProgramConnection();
    if (!connection)
        GTEST_SKIP() << "runs only as the other program of a test";
    connection->beginTrans();
    // "A;B" runs A, then B. The split knows nothing of quotes, so a statement must not contain a
    // semicolon of its own. If one throws, the commit is not reached.
    for (const QString& statement : QString::fromUtf8(qgetenv(variable)).split(QLatin1Char(';')))
        connection->execute(statement);
    connection->commitTrans();
}

} // namespace testing_support
