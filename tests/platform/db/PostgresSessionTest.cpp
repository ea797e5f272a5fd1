// The PostgreSQL session's own behaviour: which names are networked
// servers, and the layer's error codes for what the server reports. The
// tests that reach a server need KORVEX_TEST_PGSERVER.

#include "support/PgTestServer.h"

#include "DbFixture.h"

#include "platform/db/ServerMessages.h"
#include "platform/db/pg/PgCertificates.h"
#include "platform/db/pg/PgServerCommands.h"
#include "platform/db/pg/PgSession.h"

#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>


namespace {

TEST(PostgresServerName, NetworkedNamesAndTheEmbeddedOnes)
{
    struct Case {
        const char* dataSource;
        const char* server; // host:port/database, or empty for the embedded server
    } cases[] = {
        {".", ""}, {"(local)", ""}, {"", ""}, {"/srv/korvex/Server", ""}, {"localhost", ""},
        {"127.0.0.1:54321", "127.0.0.1:54321/korvex"}, {"db.factory.lan,5433", "db.factory.lan:5433/korvex"},
        {"db.factory.lan/Plant2", "db.factory.lan:5432/Plant2"}, {"localhost:5432/k", "localhost:5432/k"},
        {"dbhost", "dbhost:5432/korvex"}, {"host:99999999", ""},
    };
    for (const auto& c : cases) {
        const auto server = db::pg::networkedServer(QString::fromUtf8(c.dataSource));
        EXPECT_EQ(server ? server->text() : QString(), QString::fromUtf8(c.server)) << c.dataSource;
    }
}

using dbtest::errorOf;

// The error a call throws, for its message and number.
db::Error errorThrown(const std::function<void()>& call)
{
    try {
        call();
    } catch (const db::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return db::Error(db::ErrorCode::General, {});
}

TEST(PostgresSession, UnreachableServerIsToldApartFromAWrongLogin)
{
    KORVEX_REQUIRE_PGSERVER();
    const auto at = *testsupport::pgTestDatabase();
    const db::Error refused = errorThrown([&] { db::pg::Session(at, QStringLiteral("nobody"), QStringLiteral("x")); });
    EXPECT_EQ(refused.code(), db::ErrorCode::LoginFailed) << refused.message().toStdString();

    db::pg::ServerName nowhere = at;
    nowhere.port = 1; // nothing listens there
    const db::Error unreachable = errorThrown([&] { db::pg::Session(nowhere, QStringLiteral("sa"), QString()); });
    EXPECT_EQ(unreachable.code(), db::ErrorCode::General);
    EXPECT_EQ(unreachable.nativeError(), 17) << unreachable.message().toStdString();
}

namespace {

// This machine's first IPv4 address that is not the loopback; empty when it has none.
QString networkAddress()
{
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return {};
    QString found;
    for (ifaddrs* a = all; a && found.isEmpty(); a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        if (!db::pg::isLoopback(QString::fromLatin1(text)))
            found = QString::fromLatin1(text);
    }
    freeifaddrs(all);
    return found;
}

// A server that is none: it declines TLS, asks for the password in clear and
// prints each password it is sent ("PASSWORD <text>").
const char* const ClearTextAsker = R"(
import socket, struct, sys, threading
listener = socket.socket()
listener.bind(('0.0.0.0', 0))
listener.listen(8)
print(listener.getsockname()[1], flush=True)
def read(c, n):
    data = b''
    while len(data) < n:
        part = c.recv(n - len(data))
        if not part:
            raise EOFError
        data += part
    return data
def serve(c):
    try:
        while True:
            length, code = struct.unpack('!ii', read(c, 8))
            body = read(c, length - 8)
            if code in (80877103, 80877104):
                c.sendall(b'N')
                continue
            break
        c.sendall(b'R' + struct.pack('!ii', 8, 3))
        kind = read(c, 1)
        length = struct.unpack('!i', read(c, 4))[0]
        body = read(c, length - 4)
        if kind == b'p':
            print('PASSWORD', body.rstrip(b'\0').decode(), flush=True)
    except Exception:
        pass
    c.close()
while True:
    c, _ = listener.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)";

} // namespace

// A desk off this machine gives its password to no server that declines
// TLS and asks for it in clear; on the loopback (this machine's own server,
// which may run without TLS) the same server gets it, which shows it asks.
TEST(PostgresSession, ADeskGivesItsPasswordToNoServerWithoutTls)
{
    const QString address = networkAddress();
    if (address.isEmpty())
        GTEST_SKIP() << "this machine has no address but the loopback";
    QProcess fake;
    fake.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(ClearTextAsker)});
    if (!fake.waitForStarted(5000))
        GTEST_SKIP() << "no python3";
    // Its port as soon as it listens; an interpreter starting on a machine
    // busy with other builds and tests may take several seconds to get there.
    ASSERT_TRUE(fake.waitForReadyRead(30000));
    const int port = fake.readLine().trimmed().toInt();
    ASSERT_GT(port, 0);
    const auto tryLogin = [&](const QString& host) {
        db::Connection desk;
        desk.setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Password=Geheim-42;Data Source=%1:%2")
                                     .arg(host).arg(port));
        desk.setConnectionTimeout(3);
        EXPECT_THROW(desk.open(), db::Error) << host.toStdString();
    };
    tryLogin(address);
    fake.waitForReadyRead(500);
    EXPECT_FALSE(fake.readAll().contains("PASSWORD")) << "a desk sent its password in clear to " << address.toStdString();
    tryLogin(QStringLiteral("127.0.0.1"));
    for (int i = 0; i < 20 && !fake.canReadLine(); ++i)
        fake.waitForReadyRead(100);
    EXPECT_TRUE(fake.readAll().contains("PASSWORD Geheim-42")) << "the fake server did not ask";
    fake.kill();
    fake.waitForFinished(2000);
}

// The same server seen as another machine's: the desk is told in its own
// words that the server declines TLS and that no password went out, not
// with libpq's English.
TEST(PostgresSession, ADeskRefusedTlsIsToldWhyInItsOwnWords)
{
    QProcess fake;
    fake.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(ClearTextAsker)});
    if (!fake.waitForStarted(5000))
        GTEST_SKIP() << "no python3";
    ASSERT_TRUE(fake.waitForReadyRead(30000));
    const int port = fake.readLine().trimmed().toInt();
    ASSERT_GT(port, 0);
    QTemporaryDir pins;
    db::pg::setCertificateFolder(pins.path());
    db::pg::setLoopbackTreatedAsRemote(true);
    const db::Error refused = errorThrown([&] {
        db::pg::Session(db::pg::ServerName{QStringLiteral("127.0.0.1"), port}, QStringLiteral("sa"), QStringLiteral("Geheim-42"), 3);
    });
    db::pg::setLoopbackTreatedAsRemote(false);
    db::pg::setCertificateFolder(QString());
    const std::string said = refused.message().toStdString();
    EXPECT_TRUE(refused.message().startsWith(QStringLiteral("[DBNETLIB]"))) << said;
    EXPECT_TRUE(refused.message().contains(QStringLiteral("服务器不接受加密连接（TLS）"))) << said;
    EXPECT_TRUE(refused.message().contains(QStringLiteral("密码没有发送"))) << said;
    EXPECT_FALSE(refused.message().contains(QStringLiteral("SSL"))) << said;
    fake.waitForReadyRead(300);
    EXPECT_FALSE(fake.readAll().contains("PASSWORD"));
    fake.kill();
    fake.waitForFinished(2000);
}

// A login's share of the server's connections: a desk of the login that
// finds every one of them taken is told that no connection is free, and sa
// and another login still get in. tests/scripts/pg-server.sh runs it on a
// server of its own (KORVEX_TEST_FULL_LOGIN: "host:port share login
// password other-login other-password"; sa's password in PGPASSWORD);
// skipped otherwise.
TEST(PostgresSession, ADeskFindingNoFreeConnectionIsToldSo)
{
    const QStringList given = qEnvironmentVariable("KORVEX_TEST_FULL_LOGIN").split(QLatin1Char(' '));
    if (given.size() != 6)
        GTEST_SKIP() << "run by tests/scripts/pg-server.sh, on a server of its own";
    const auto server = db::pg::networkedServer(given[0]);
    ASSERT_TRUE(server);
    const int share = given[1].toInt();
    ASSERT_GT(share, 0);
    std::vector<std::unique_ptr<db::pg::Session>> held;
    for (int i = 0; i < share; ++i)
        held.push_back(std::make_unique<db::pg::Session>(*server, given[2], given[3]));
    const auto desk = [&](const QString& login, const QString& password) {
        db::Connection c;
        c.setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;User ID=%1;Password=%2;Data Source=%3")
                                  .arg(login, password, given[0]));
        c.setConnectionTimeout(5);
        c.open();
    };
    const db::Error refused = errorThrown([&] { desk(given[2], given[3]); });
    EXPECT_EQ(refused.nativeError(), db::ServerError::NoFreeConnection) << refused.message().toStdString();
    EXPECT_EQ(refused.message(), db::serverMessage(db::ServerError::NoFreeConnection, {server->text()}));
    EXPECT_NO_THROW(desk(QStringLiteral("sa"), QString())) << "sa finds no connection";
    EXPECT_NO_THROW(desk(given[4], given[5])) << "another login finds no connection";
}

// Two sessions: one holds a row, the other waits for it past its lock
// time-out, then ends the first one's session.
TEST(PostgresSession, LockTimeOutAndAnEndedSession)
{
    KORVEX_REQUIRE_PGSERVER();
    auto holder = testsupport::pgTestSession();
    auto waiter = testsupport::pgTestSession();
    holder->execute("create table lock_probe (k int primary key, v int)");
    holder->execute("insert into lock_probe values (1, 0)");
    holder->beginTransaction();
    holder->execute("update lock_probe set v = 1 where k = 1");

    waiter->setCommandTimeout(1);
    const db::Error timedOut = errorThrown([&] { waiter->execute("update lock_probe set v = 2 where k = 1"); });
    EXPECT_EQ(timedOut.code(), db::ErrorCode::Timeout) << timedOut.message().toStdString();

    waiter->execute("select pg_terminate_backend($1::integer)", {static_cast<std::int64_t>(holder->processId())});
    const db::Error lost = errorThrown([&] { holder->execute("select 1"); });
    EXPECT_EQ(lost.code(), db::ErrorCode::ConnectionLost) << lost.message().toStdString();
    EXPECT_TRUE(holder->lost());
    // The ended transaction's update is gone; the waiter gets the row now.
    EXPECT_EQ(waiter->execute("update lock_probe set v = 2 where k = 1").changed, 1);
}

// A database the layer prepares itself (from PostgreSQL's own template)
// compares text and calls the functions as one cloned from the server's
// template; preparing it again changes nothing.
TEST(PostgresSession, LayerPreparesAServerDatabase)
{
    KORVEX_REQUIRE_PGSERVER();
    db::pg::ServerName bare = *testsupport::pgTestDatabase();
    const std::string name = bare.database.toStdString() + "_bare";
    bare.database = QStringLiteral("postgres");
    db::pg::Session maintenance(bare, QStringLiteral("sa"), QString());
    maintenance.execute("DROP DATABASE IF EXISTS " + name);
    maintenance.execute("CREATE DATABASE " + name + " TEMPLATE template0");
    {
        bare.database = QString::fromStdString(name);
        db::pg::Session s(bare, QStringLiteral("sa"), QString());
        db::pg::prepareServerDatabase(s);
        db::pg::prepareServerDatabase(s);
        const auto row = s.execute("SELECT 'ABC '::bpchar COLLATE tsqlci = 'abc', tsql_len('ab  '), "
                                   "similarity('abc', 'abd') > 0").rows.front();
        EXPECT_EQ(row[0].toInt(), 1);
        EXPECT_EQ(row[1].toInt(), 2);
        EXPECT_EQ(row[2].toInt(), 1);
    }
    maintenance.execute("DROP DATABASE " + name + " WITH (FORCE)");
}

// A database is a schema: Use reaches its tables, sp_who shows who uses
// which, Kill ends another session, and a database in use is not dropped.
TEST(PostgresSession, DatabasesAreSchemasWithWhoAndKill)
{
    KORVEX_REQUIRE_PGSERVER();
    auto admin = testsupport::pgTestSession();
    auto desk = testsupport::pgTestSession();
    db::pg::createDatabase(*admin, QStringLiteral("Acc7"));
    db::pg::createDatabase(*admin, QStringLiteral("Acc8"));
    EXPECT_EQ(errorOf([&] { db::pg::createDatabase(*admin, QStringLiteral("ACC7")); }), db::ErrorCode::General);
    EXPECT_EQ(errorOf([&] { db::pg::use(*desk, QStringLiteral("Nowhere")); }), db::ErrorCode::General);

    db::pg::use(*desk, QStringLiteral("acc7"));
    desk->execute(R"(create table "Goods" ("GoodsNo" bpchar collate tsqlci))");
    desk->execute(R"(insert into "Goods" values ('A'))");
    db::pg::use(*desk, QStringLiteral("Acc8"));
    desk->execute(R"(create table "Goods" ("GoodsNo" bpchar collate tsqlci))");
    db::pg::use(*admin, QStringLiteral("ACC7"));
    EXPECT_EQ(admin->execute(R"(select count(*) from "Goods")").rows.front().front().toInt(), 1);
    // functions of public are reached from an account
    EXPECT_EQ(admin->execute("select tsql_len('ab  ')").rows.front().front().toInt(), 2);

    const db::pg::Result who = db::pg::who(*admin, QStringLiteral("SA"));
    ASSERT_EQ(who.columns.size(), 8u);
    QStringList seen;
    for (const auto& row : who.rows)
        if (row[0].toInt() == desk->processId() || row[0].toInt() == admin->processId())
            seen << row[3].toString() + QLatin1Char('@') + row[6].toString();
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"sa@acc7", "sa@acc8"}));

    EXPECT_EQ(errorOf([&] { db::pg::dropDatabase(*admin, QStringLiteral("Acc8")); }), db::ErrorCode::General);
    EXPECT_EQ(errorOf([&] { db::pg::kill(*admin, admin->processId()); }), db::ErrorCode::General);
    db::pg::kill(*admin, desk->processId());
    EXPECT_EQ(errorOf([&] { desk->execute("select 1"); }), db::ErrorCode::ConnectionLost);
    EXPECT_EQ(errorOf([&] { db::pg::kill(*admin, desk->processId()); }), db::ErrorCode::General);
    db::pg::dropDatabase(*admin, QStringLiteral("Acc8"));
    EXPECT_FALSE(db::pg::databaseExists(*admin, QStringLiteral("Acc8")));
}

// A batch of writes goes out together; its first failure fails it and
// leaves none of its rows, in a transaction or not, and a transaction goes
// on after it.
TEST(PostgresSession, BatchIsAllOrNothing)
{
    KORVEX_REQUIRE_PGSERVER();
    auto s = testsupport::pgTestSession();
    s->execute("create table batch_probe (k int primary key)");
    const auto inserts = [](std::initializer_list<int> keys) {
        std::vector<db::pg::Statement> out;
        for (int k : keys)
            out.push_back({"insert into batch_probe values ($1)", {k}});
        return out;
    };
    const auto keys = [&] {
        QStringList out;
        for (const auto& row : s->execute("select k from batch_probe order by k").rows)
            out << row.front().toString();
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(s->executeBatch(inserts({1, 2, 3})), 3);
    EXPECT_EQ(errorOf([&] { s->executeBatch(inserts({4, 2, 5})); }), db::ErrorCode::DuplicateKey);
    EXPECT_EQ(keys(), QStringLiteral("1,2,3"));

    s->beginTransaction();
    s->execute("insert into batch_probe values (10)");
    EXPECT_EQ(errorOf([&] { s->executeBatch(inserts({11, 12, 10})); }), db::ErrorCode::DuplicateKey);
    EXPECT_EQ(s->executeBatch(inserts({13, 14})), 2);
    s->commit();
    EXPECT_EQ(keys(), QStringLiteral("1,2,3,10,13,14"));
}

} // namespace
