#include "support/SecondProgram.h"

#include "common/ServerAccess.h"
#include "platform/db/Connection.h"
#include "shell/ModuleRegistry.h"
#include "support/AccountFixture.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <cstdio>

namespace testing_support {

namespace {

const char* ServerVariable = "KORVEX_SECOND_PROGRAM_SERVER";

} // namespace

SecondProgram::SecondProgram(AccountFixture& account, const char* test, const Settings& settings)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ServerVariable), account.serverName());
    for (const auto& [name, value] : settings)
        env.insert(QString::fromLatin1(name), value);
    env.remove(QStringLiteral("KORVEX_STATEMENT_LOG"));
    process_.setProcessEnvironment(env);
    process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QString::fromLatin1(test)});
}

bool SecondProgram::started()
{
    return process_.waitForStarted();
}

::testing::AssertionResult SecondProgram::finished(int milliseconds)
{
    if (!process_.waitForFinished(milliseconds))
        return ::testing::AssertionFailure() << "the second program did not finish in " << milliseconds << " ms";
    output_ = process_.readAll();
    if (process_.exitCode() != 0)
        return ::testing::AssertionFailure() << "the second program ended with " << process_.exitCode() << ":\n"
                                             << output_.toStdString();
    return ::testing::AssertionSuccess();
}

std::unique_ptr<db::Connection> secondProgramConnection()
{
    const QString server = QString::fromLocal8Bit(qgetenv(ServerVariable));
    if (server.isEmpty())
        return nullptr;
    auto connection = std::make_unique<db::Connection>();
    connection->setConnectionString(common::BuildConnectionString(server, QStringLiteral("sa"), QString(), QStringLiteral("KvTest")));
    connection->open();
    return connection;
}

void auditAsSecondProgram(const std::function<void(db::Connection&)>& audit)
{
    const auto connection = secondProgramConnection();
    if (!connection)
        GTEST_SKIP() << "run by the two-program test";
    shell::registerModules();
    audit(*connection);
    printf("audited\n");
    fflush(stdout);
}

void changeAsSecondProgram(const char* variable)
{
    const auto connection = secondProgramConnection();
    if (!connection)
        GTEST_SKIP() << "runs only as the other program of a test";
    connection->beginTrans();
    for (const QString& statement : QString::fromUtf8(qgetenv(variable)).split(QLatin1Char(';')))
        connection->execute(statement);
    connection->commitTrans();
}

} // namespace testing_support
