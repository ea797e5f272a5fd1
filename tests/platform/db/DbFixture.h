#pragma once
// A server folder in a temporary directory with one account database
// ("Acc1"), a pinned server clock and helpers to run T-SQL and read rows.

#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "platform/db/Server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace dbtest {

// A restore or attach takes a file only as the account template beside the
// program holds its tables: a test that restores a database of its own
// makes that database's backup the template (Data/Korv.dat of the program
// folder set now).
inline void takeAsAccountTemplate(const QString& backup)
{
    const QString folder = db::Server::programFolder() + QStringLiteral("/Data");
    QDir().mkpath(folder);
    QFile::remove(folder + QStringLiteral("/Korv.dat"));
    ASSERT_TRUE(QFile::copy(backup, folder + QStringLiteral("/Korv.dat")));
}

// Collects a result in memory.
class Rows : public db::RowReader {
public:
    Rows()
        : RowReader([this](const db::Row& row) { rows.push_back(row.values()); },
                    [this](const std::vector<db::ColumnInfo>& c) {
                        columns = c;
                        begun = true;
                    })
    {
    }
    // The callbacks above refer to this object: a copy makes its own.
    Rows(const Rows& other) : Rows() { *this = other; }
    Rows& operator=(const Rows& other)
    {
        columns = other.columns;
        rows = other.rows;
        begun = other.begun;
        return *this;
    }
    std::vector<db::ColumnInfo> columns;
    std::vector<std::vector<db::Value>> rows;
    bool begun = false;
    int column(const QString& name) const
    {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        return -1;
    }
};

// Within one action (a OneLook) the server's clock is one instant, read
// once however often the action asks and however the clock moves meanwhile
// (across midnight here); the next action reads it again. The clock is
// pinned as the back ends follow it, and unpinned at the end.
inline void expectOneInstantPerAction(db::Connection& c)
{
    const QDateTime first(QDate(2024, 3, 15), QTime(23, 59, 59));
    const QDateTime next(QDate(2024, 3, 16), QTime(0, 0, 1));
    db::Server::setClockOverride(first);
    {
        db::Connection::OneLook action(c);
        EXPECT_EQ(c.serverTime(), first);
        db::Server::setClockOverride(next);
        EXPECT_EQ(c.serverTime(), first) << "the action's instant";
        {
            db::Connection::OneLook inner(c);
            EXPECT_EQ(c.serverTime(), first) << "a scope within the action";
        }
        c.beginTrans();
        c.commitTrans();
        EXPECT_EQ(c.serverTime(), first) << "the action's transaction keeps it";
    }
    EXPECT_EQ(c.serverTime(), next) << "outside an action, the clock as it stands";
    {
        db::Connection::OneLook action(c);
        EXPECT_EQ(c.serverTime(), next) << "the next action";
    }
    // An action whose transaction begins before it asks: the clock as the
    // transaction began, for the rest of the action.
    db::Server::setClockOverride(first);
    {
        db::Connection::OneLook action(c);
        c.beginTrans();
        db::Server::setClockOverride(next);
        EXPECT_EQ(c.serverTime(), first) << "the instant the transaction began";
        c.rollbackTrans();
        EXPECT_EQ(c.serverTime(), first);
    }
    EXPECT_EQ(c.serverTime(), next);
    db::Server::setClockOverride(QDateTime());
}

// The server ends the victim's session (Kill from the killer): the victim
// knows it before it runs any statement, closed until opened again. Ended
// inside its transaction, it stays in the transaction to its caller (no
// statement runs outside it) and counts as ended only once the caller has
// rolled the transaction back, quietly: nothing opens it again under a frame
// still running. A connection its caller closed has not ended.
inline void expectEndedSessionsKnown(db::Connection& victim, db::Connection& killer)
{
    const auto kill = [&] { killer.execute(QStringLiteral("Kill ") + QString::number(victim.sessionId())); };
    const auto failsLost = [](const std::function<void()>& run, const char* what) {
        try {
            run();
            ADD_FAILURE() << what << " ran on the ended session";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.code(), db::ErrorCode::ConnectionLost) << what;
        }
    };
    victim.execute(QStringLiteral("Create Table Ended(N int)"));
    EXPECT_FALSE(victim.sessionEnded());
    kill();
    EXPECT_TRUE(victim.sessionEnded()) << "known before any statement";
    EXPECT_FALSE(victim.isOpen());
    failsLost([&] { victim.execute(QStringLiteral("Select Count(*) From Ended")); }, "a statement");
    // Not opened again (the server refuses it now), it stays ended.
    const QString settings = victim.connectionString();
    ASSERT_TRUE(settings.contains(QStringLiteral("Password=;")));
    victim.setConnectionString(QString(settings).replace(QStringLiteral("Password=;"), QStringLiteral("Password=wrong;")));
    victim.close();
    EXPECT_THROW(victim.open(), db::Error);
    EXPECT_TRUE(victim.sessionEnded());
    victim.setConnectionString(settings);
    victim.open();
    EXPECT_FALSE(victim.sessionEnded());

    victim.beginTrans();
    victim.execute(QStringLiteral("Insert Into Ended Values(1)"));
    kill();
    failsLost([&] { victim.commitTrans(); }, "the commit");
    EXPECT_TRUE(victim.inTransaction()) << "until its caller ends it";
    EXPECT_FALSE(victim.sessionEnded()) << "not yet: its caller's frame is still running";
    failsLost([&] { victim.execute(QStringLiteral("Insert Into Ended Values(2)")); }, "a statement after it");
    EXPECT_NO_THROW(victim.rollbackTrans());
    EXPECT_FALSE(victim.inTransaction());
    EXPECT_TRUE(victim.sessionEnded());
    victim.open();
    Rows rows;
    victim.execute(QStringLiteral("Select Count(*) From Ended"), nullptr, &rows);
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0][0].toInt(), 0) << "nothing of the transaction";
    victim.close();
    EXPECT_FALSE(victim.sessionEnded()) << "closed by its caller";
}

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString serverFolder() const { return dir.path() + QStringLiteral("/Server"); }
    QString connectionString(const QString& catalog = QStringLiteral("Acc1"), const QString& user = QStringLiteral("sa"),
                             const QString& password = QString()) const;
    std::unique_ptr<db::Connection> connect(const QString& catalog = QStringLiteral("Acc1"));

    Rows query(db::Connection& c, const QString& sql, db::Parameters* params = nullptr);
    db::Value scalar(db::Connection& c, const QString& sql, db::Parameters* params = nullptr);

    QTemporaryDir dir;   // the program's folder, its server in Server/
    // Where backups are written: never the program's folder.
    QString outsideFile(const QString& name) const { return outside.filePath(name); }
    QTemporaryDir outside;
};

// Runs `body` and gives the code of the db::Error it throws (or nullopt).
template <typename F>
std::optional<db::ErrorCode> errorOf(F&& body)
{
    try {
        body();
    } catch (const db::Error& e) {
        return e.code();
    }
    return std::nullopt;
}

} // namespace dbtest
