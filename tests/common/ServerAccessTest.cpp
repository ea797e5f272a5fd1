// Connecting, testing settings, switching databases, the server clock and
// version, hosted names, open forms, the computer label; the configuration file and the stored
// administrator password.

#include "common/ComputerLabel.h"
#include "common/ConfigFile.h"
#include "common/HostedServer.h"
#include "common/OpenForms.h"
#include "common/Passwords.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "support/AccountFixture.h"
#include "support/PgTestServer.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/StatementLog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Checks the way from typed server settings to a working connection: building the connection
// string, resolving a hosted name through a directory, connecting, probing and switching
// databases, and reading the server's clock and version. Smaller tests cover open forms, the
// computer label, the configuration file and password scrambling. The directory address and
// HostedDBName are process-wide and outlive a test, so tests that set an address put it back to
// empty at their end. A failed connection is answered with false, whereas resolving a hosted name
// through an unreadable directory throws.
TEST(ServerAccess, ConnectionStrings)
{
    // An empty server name becomes a dot and an empty database leaves out Initial Catalog, while
    // an empty password still writes its key.
    EXPECT_EQ(common::BuildConnectionString(QString(), QStringLiteral("sa"), QStringLiteral("pw"), QString()),
              QStringLiteral("Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Data Source=."));
    EXPECT_EQ(common::BuildConnectionString(QStringLiteral("/srv/k"), QStringLiteral("sa"), QString(), QStringLiteral("Acc")),
              QStringLiteral("Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=sa;Initial Catalog=Acc;"
                             "Data Source=/srv/k"));
    // Typed values cannot add or change keys of the string.
    for (const QString& password : {QStringLiteral("a;Data Source=/elsewhere"), QStringLiteral("it's \"x\""),
                                    QStringLiteral(" padded ")}) {
        // The string is parsed back to see what a reader of it would get. Without quoting, the
        // first password would end at its semicolon and the rest would name another Data Source;
        // outer blanks could be lost in the same way.
        const db::ConnectionString parsed = db::ConnectionString::parse(
            common::BuildConnectionString(QStringLiteral("."), QStringLiteral("sa"), password, QStringLiteral("Acc")));
        EXPECT_EQ(parsed.password, password);
        EXPECT_EQ(parsed.dataSource, QStringLiteral("."));
        EXPECT_EQ(parsed.initialCatalog, QStringLiteral("Acc"));
    }
}

TEST(ServerAccess, ConnectTestUseAndProbe)
{
    testing_support::AccountFixture account;
    db::Connection& shared = account.connection();
    EXPECT_TRUE(common::ConnectionAlive(shared));
    EXPECT_EQ(shared.connectionTimeout(), 50);
    EXPECT_EQ(shared.commandTimeout(), 1800);

    // TestConnection is given plain settings instead of a connection object, and answers a wrong
    // password or an unknown database with false.
    EXPECT_TRUE(common::TestConnection(common::ServerName, QStringLiteral("sa"), QString(), QStringLiteral("KvTest")));
    if (!testsupport::pgTestServerGiven())   // a trial PostgreSQL server trusts sa from this machine
        EXPECT_FALSE(common::TestConnection(common::ServerName, QStringLiteral("sa"), QStringLiteral("wrong"), QStringLiteral("KvTest")));
    EXPECT_FALSE(common::TestConnection(common::ServerName, QStringLiteral("sa"), QString(), QStringLiteral("NoSuchDb")));

    // A refused switch must leave the connection usable, since the same one is switched twice more
    // below.
    EXPECT_FALSE(common::UseDatabase(shared, QStringLiteral("NoSuchDb")));
    EXPECT_TRUE(common::UseDatabase(shared, QStringLiteral("MSDB")));
    // The probe goes by what the current database holds and not just by an open link: the answer
    // is false in MSDB and true again back in KvTest.
    EXPECT_FALSE(common::ConnectionAlive(shared));   // MSDB has no JBUser
    EXPECT_TRUE(common::UseDatabase(shared, QStringLiteral("KvTest")));
    EXPECT_TRUE(common::ConnectionAlive(shared));

    // The same object fails first and connects afterwards, so a failed attempt must leave it in a
    // state from which it can be opened.
    db::Connection other;
    EXPECT_FALSE(common::ConnectDatabase(other, QStringLiteral("."), QStringLiteral("sa"), QStringLiteral("KvTest"),
                                         QStringLiteral("wrong")));
    EXPECT_FALSE(common::ConnectionAlive(other));
    EXPECT_TRUE(common::ConnectDatabase(other, common::ServerName, QStringLiteral("sa"), QStringLiteral("KvTest"), QString()));
    EXPECT_TRUE(common::ConnectionAlive(other));
}

TEST(ServerAccess, ServerClockAndVersion)
{
    testing_support::AccountFixture account({.clock = QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12))});
    EXPECT_EQ(common::GetServerTime(account.connection()), QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12)));
    // The table is emptied to reach the case without a version, which gives an empty string.
    account.exec(QStringLiteral("Delete From XTUpgrade"));
    EXPECT_EQ(common::GetDatabaseVersion(account.connection()), QString());
    // Compared as text, 3.5 would be greater than 12.25. The expected 12.25 is the higher number
    // and also stands in the row with the higher UpgradeID.
    account.exec(QStringLiteral("Insert Into XTUpgrade(UpgradeID,CurrVersion) Values(1,3.5)"));
    account.exec(QStringLiteral("Insert Into XTUpgrade(UpgradeID,CurrVersion) Values(2,12.25)"));
    EXPECT_EQ(common::GetDatabaseVersion(account.connection()), QStringLiteral("12.25"));
}

TEST(ServerAccess, PlainServerNamesNeverTouchTheDirectory)
{
    // The address leads nowhere, so reading the directory would fail. The name /srv/korvex.a
    // contains the hosted prefix, but not at its start, and so counts as plain and comes back
    // unchanged.
    common::SetDirectoryAddress(QStringLiteral("/nonexistent/directory.xml"));
    // Resolving a plain name has to clear this, or the database of an earlier hosted name would
    // linger in the global.
    common::HostedDBName = QStringLiteral("left over");
    const common::HostedServer resolved =
        common::ResolveHostedServer(QStringLiteral("/srv/korvex.a"), QStringLiteral("Acc"), QStringLiteral("sa"), QStringLiteral("pw"));
    EXPECT_EQ(resolved.server, QStringLiteral("/srv/korvex.a"));
    EXPECT_EQ(resolved.dbName, QStringLiteral("Acc"));
    EXPECT_EQ(resolved.password, QStringLiteral("pw"));
    EXPECT_TRUE(common::HostedDBName.isEmpty());
    // A hosted name with an unreadable directory fails the connection, without a message.
    EXPECT_THROW(common::ResolveHostedServer(QStringLiteral("korvex.tenant"), {}, {}, {}), db::Error);
    // The failure that ResolveHostedServer throws must be turned into false here.
    EXPECT_FALSE(common::TestConnection(QStringLiteral("korvex.tenant"), QStringLiteral("sa"), QString(), QString()));
    // Later tests in the same process would otherwise still see this address.
    common::SetDirectoryAddress(QString());
}

TEST(ServerAccess, HostedNamesResolveThroughTheDirectory)
{
    KORVEX_EMBEDDED_ONLY("the directory's hosted names name folders of the embedded server");
    testing_support::AccountFixture account;
    // The directory: a database on this server with the tenants' rows.
    account.exec(QStringLiteral("Create Database KvDirectory"));
    db::Connection dir;
    dir.setConnectionString(common::BuildConnectionString(QStringLiteral("."), QStringLiteral("sa"), QString(),
                                                          QStringLiteral("KvDirectory")));
    dir.open();
    {
        // The inner braces limit the life of the pause to the setup statements, so it has ended
        // before the calls under test begin.
        const db::StatementLog::Pause notTheProgramsOwn;
        dir.execute(QStringLiteral("Create Table JBUser (DnsName varchar(50), IP varchar(200), DBName varchar(50), DBPSW varchar(50))"));
        // The two rows cover opposite gaps. korvex.acme has no IP and falls back to the address in
        // the directory document, but names its database; korvex.moved has an address of its own
        // and no database, so the caller's is used.
        dir.execute(QStringLiteral("Insert Into JBUser Values('korvex.acme','','KvTest','secret')"));
        dir.execute(QStringLiteral("Insert Into JBUser Values('korvex.moved','/srv/elsewhere','','')"));
    }
    const QString document = account.folder().file(QStringLiteral("directory.xml"));
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Resolving takes two steps: this document says where the directory database is and how to log
    // in, then JBUser in KvDirectory is searched for the hosted name.
    file.write("<?xml version=\"1.0\"?><korvex><ip>.</ip><ip2>.</ip2><dbname>KvDirectory</dbname>"
               "<sa>sa</sa><password></password></korvex>");
    file.close();
    common::SetDirectoryAddress(QStringLiteral("file://") + document);

    // The login me is replaced by sa in the result. The password is held against the tenant's row,
    // as the TestConnection pair below shows with secret and guess.
    common::HostedServer tenant = common::ResolveHostedServer(QStringLiteral("korvex.acme"), {}, QStringLiteral("me"),
                                                              QStringLiteral("secret"));
    EXPECT_EQ(tenant.server, QStringLiteral("."));
    EXPECT_EQ(tenant.dbName, QStringLiteral("KvTest"));
    EXPECT_EQ(tenant.userId, QStringLiteral("sa"));
    EXPECT_EQ(common::HostedDBName, QStringLiteral("KvTest"));
    EXPECT_TRUE(common::TestConnection(QStringLiteral("korvex.acme"), QStringLiteral("me"), QStringLiteral("secret"), {}));
    EXPECT_FALSE(common::TestConnection(QStringLiteral("korvex.acme"), QStringLiteral("me"), QStringLiteral("guess"), {}));

    // A second korvex. at the end of the name does not count, so the row korvex.moved is found. As
    // that row has no database, Acc is kept and HostedDBName, still KvTest from the call before,
    // becomes empty.
    tenant = common::ResolveHostedServer(QStringLiteral("korvex.movedkorvex."), QStringLiteral("Acc"), QStringLiteral("me"), {});
    EXPECT_EQ(tenant.server, QStringLiteral("/srv/elsewhere"));
    EXPECT_EQ(tenant.dbName, QStringLiteral("Acc"));
    EXPECT_TRUE(common::HostedDBName.isEmpty());
    common::SetDirectoryAddress(QString());
}

TEST(ServerAccess, FormsAreFoundByExactName)
{
    // The widget is never shown, so the search has to include hidden windows. One lookup goes by
    // object name, where case counts, the other by tool tip.
    QWidget form;
    form.setObjectName(QStringLiteral("frmBuyOrder"));
    form.setToolTip(QStringLiteral("SQLQryMine"));
    EXPECT_TRUE(common::FormExists(QStringLiteral("frmBuyOrder")));
    EXPECT_FALSE(common::FormExists(QStringLiteral("FRMBUYORDER")));
    EXPECT_EQ(common::FormHandleByHint(QStringLiteral("SQLQryMine")), &form);
    EXPECT_EQ(common::FormHandleByHint(QStringLiteral("SQLQryOther")), nullptr);
}

TEST(ServerAccess, ComputerLabels)
{
    struct Case {
        std::optional<QString> name;
        QString label;
    };
    // A name that could not be read and an empty name are separate cases with different labels.
    // Longer names are cut to 15 characters: the last one has 16 letters before its first dot, so
    // the P is dropped along with the rest.
    const Case cases[] = {
        {std::nullopt, QStringLiteral("127.0.0.1")},   // the name could not be read
        {QString(), QStringLiteral("未知计算机")},
        {QStringLiteral("WS-07"), QStringLiteral("WS-07")},
        {QStringLiteral("ABCDEFGHIJKLMNO"), QStringLiteral("ABCDEFGHIJKLMNO")},
        {QStringLiteral("ABCDEFGHIJKLMNOP.factory.lan"), QStringLiteral("ABCDEFGHIJKLMNO")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::ComputerLabelFrom(c.name), c.label) << c.name.value_or(QStringLiteral("<unreadable>")).toStdString();
    // The machine's name differs from one test run to another, so just the rules that hold for any
    // label are checked.
    const QString own = common::GetComputerLabel();
    EXPECT_FALSE(own.isEmpty());
    EXPECT_LE(own.size(), 15);
}

TEST(ConfigFile, ReadsTheServerSectionOfAGbkFileWrittenElsewhere)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("ConfigServer.ini"));
    // The content is written as raw bytes so that the encoding is fixed by the test. Finding the
    // section and keys by their Unicode names then shows that the reader decodes GBK.
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // "[服务器配置]" "服务器名=." "管理员名=sa" "管理员密码=Ab#9" in GBK bytes.
    file.write("[\xb7\xfe\xce\xf1\xc6\xf7\xc5\xe4\xd6\xc3]\r\n\xb7\xfe\xce\xf1\xc6\xf7\xc3\xfb=.\r\n"
               "\xb9\xdc\xc0\xed\xd4\xb1\xc3\xfb=sa\r\n\xb9\xdc\xc0\xed\xd4\xb1\xc3\xdc\xc2\xeb=Ab#9\r\n");
    file.close();
    const QString section = QStringLiteral("服务器配置");
    EXPECT_EQ(common::IniReadString(name, section, QStringLiteral("服务器名")), QStringLiteral("."));
    EXPECT_EQ(common::IniReadString(name, section, QStringLiteral("管理员名")), QStringLiteral("sa"));
    EXPECT_EQ(common::IniReadString(name, section, QStringLiteral("管理员密码")), QStringLiteral("Ab#9"));
    // A missing key and, below, a missing file both give an empty string and no error.
    EXPECT_EQ(common::IniReadString(name, section, QStringLiteral("数据库")), QString());
    EXPECT_EQ(common::IniReadString(dir.filePath(QStringLiteral("missing.ini")), section, QStringLiteral("服务器名")), QString());

    // Whatever characters scrambling yields, they must survive being written to the file and read
    // again. The server name is read once more at the end because replacing one value must keep
    // the other keys.
    common::IniWriteString(name, section, QStringLiteral("管理员密码"), common::ScramblePassword(QStringLiteral("新pw")));
    EXPECT_EQ(common::UnscramblePassword(common::IniReadString(name, section, QStringLiteral("管理员密码"))),
              QStringLiteral("新pw"));
    EXPECT_EQ(common::IniReadString(name, section, QStringLiteral("服务器名")), QStringLiteral("."));
}

TEST(Passwords, ScramblingIsAnExactInverse)
{
    // Collects the 95 printable ASCII characters, 0x20 to 0x7e, so a mapping that fails for a
    // single one of them is noticed.
    QString every;
    for (int c = 0x20; c < 0x7f; ++c)
        every += QChar(c);
    for (const QString& text : {every, QStringLiteral("sa"), QStringLiteral("密码Pass 1!"), QString()}) {
        const QString stored = common::ScramblePassword(text);
        // Scrambling maps one character to one, so the stored text has the length of the password
        // and an empty one stays empty.
        EXPECT_EQ(stored.size(), text.size());
        EXPECT_EQ(common::UnscramblePassword(stored), text);
    }
    // A function that returns its input would pass the round trip above; this rules it out.
    EXPECT_NE(common::ScramblePassword(QStringLiteral("secret")), QStringLiteral("secret"));
}

} // namespace

// Each name starts with a database that does exist, followed by a blank, a semicolon or a line
// break and a Delete. The whole text has to be taken as one name, which matches no database, so
// the switch is refused and the row stays.
TEST(ServerAccess, ADatabaseNameCarriesNoStatement)
{
    testing_support::AccountFixture account;
    db::Connection& shared = account.connection();
    shared.execute(QStringLiteral("Create Table TKept (Name varchar(20))"));
    shared.execute(QStringLiteral("Insert Into TKept Values('kept')"));
    for (const QString& name : {QStringLiteral("KvTest Delete From TKept"), QStringLiteral("KvTest; Delete From TKept"),
                                QStringLiteral("KvTest\nDelete From TKept")}) {
        EXPECT_FALSE(common::UseDatabase(shared, name)) << name.toStdString();
        // The table is named with its database, so the count does not depend on where the
        // connection stands after the refused switch.
        EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From KvTest.dbo.TKept")).toInt(), 1)
            << name.toStdString();
    }
}
