#pragma once
// Tests that need several programs run this test program again as children:
// a child is a test that skips unless KORVEX_DB_CHILD_FOLDER is set, reads
// its task from the environment and reports on its standard output.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <optional>

namespace dbtest {

inline std::unique_ptr<QProcess> startChild(const QString& test, const QString& folder, const QStringList& settings = {})
{
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVEX_DB_CHILD_FOLDER", folder);
    for (const QString& setting : settings)
        env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::SeparateChannels);
    child->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + test});
    EXPECT_TRUE(child->waitForStarted());
    return child;
}

// Reads the child's output up to a line starting with `prefix` and gives the
// rest of that line; nullopt when the child ends or time runs out first.
inline std::optional<QString> waitForLine(QProcess& child, const QByteArray& prefix, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith(prefix))
                return QString::fromUtf8(line.mid(prefix.size())).trimmed();
        }
        if (timer.elapsed() > timeoutMs || (child.state() == QProcess::NotRunning && child.bytesAvailable() == 0))
            return std::nullopt;
        child.waitForReadyRead(50);
    }
}

// Prints a line for the parent at once.
inline void report(const QString& line)
{
    printf("%s\n", line.toUtf8().constData());
    fflush(stdout);
}

} // namespace dbtest
