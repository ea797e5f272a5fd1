/*
 * Builds a complete working environment for a test: process values, program folder, pinned clock,
 * data module, account database and logged-in operator. Setup runs in a fixed order, since each
 * step relies on the one before, and the connection of the data module is shared by the whole
 * fixture. The account is either made directly on the folder's server or cloned from a prepared
 * PostgreSQL database; from there both ways connect, read the account's row and log in alike.
 * Teardown also copes with a setup that stopped halfway. The remaining functions run queries, or
 * plant triggers and views that make the server refuse certain changes.
 */
#include "support/AccountFixture.h"

#include "common/ConfigFile.h"
#include "common/DataModule.h"
#include "common/ProcessValues.h"
#include "common/ProgramPaths.h"
#include "common/RecordKeys.h"
#include "common/Rights.h"
#include "common/ServerAccess.h"
#include "common/ServerAdmin.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/db/Server.h"
#include "platform/db/StatementLog.h"
#include "platform/ui/Dialogs.h"
#include "shell/ModuleRegistry.h"
#include "support/PgTestServer.h"

#include <QStringList>
#include <stdexcept>

namespace testing_support {

namespace {

// Every setup failure ends here as an exception, which the constructor catches to tear down before
// passing it on.
[[noreturn]] void fail(const QString& what)
{
    throw std::runtime_error(("AccountFixture: " + what).toStdString());
}

// Collects the messages the setup steps show, so a failing step can say why.
class SetupDialogs : public ui::DialogProvider {
public:
    // Installing this provider returns the one it replaces, which the destructor puts back.
    // Instances must therefore end in the reverse order of their creation, as local variables do.
    SetupDialogs() : previous_(ui::setDialogProvider(this)) {}
    ~SetupDialogs() override { ui::setDialogProvider(previous_); }
    ui::Answer message(const ui::MessageRequest& request) override
    {
        shown << request.text;
        // The default answer is given at once, so a setup step never waits for a person.
        return request.defaultAnswer;
    }
    int runModal(QDialog&) override { return 0; }
    QString chooseFile(const ui::FileRequest&) override { return {}; }
    bool openExternal(const QString&) override { return false; }
    QStringList shown;
private:
    ui::DialogProvider* previous_;
};

// Restores a backup from the program folder under the given database name. A missing file is
// reported separately from a failed restore, whose messages become part of the exception.
void restoreTemplate(db::Connection& connection, const QString& dbName, const QString& backupFile)
{
    const QString backup = common::programFile(backupFile);
    if (!QFile::exists(backup))
        fail(QStringLiteral("no account template at ") + backup);
    // Must be in place before the restore starts, or the messages explaining a failure would go to
    // another provider.
    SetupDialogs dialogs;
    if (!common::RestoreDatabase(connection, backup, dbName, common::GetSqlDataRoot()))
        fail(QStringLiteral("restore of %1 failed: %2").arg(dbName, dialogs.shown.join(QLatin1Char(' '))));
}

} // namespace

AccountFixture::AccountFixture(AccountOptions options) : options_(std::move(options))
{
    try {
        // C++ does not run the destructor of an object whose constructor threw, so the
        // process-wide state set so far has to be undone here.
        setUp();
    } catch (...) {
        tearDown();
        throw;
    }
}

void AccountFixture::setUp()
{
    common::ResetProcessValues();
    // Set before anything asks for a program file or opens a connection, because both depend on
    // this folder.
    db::Server::setProgramFolder(folder_.path());
    db::Server::setClockOverride(options_.clock);
    shell::registerModules();
    dataModule_ = std::make_unique<common::TDMFM>();
    // The global is a plain pointer; the fixture keeps the ownership.
    common::DMFM = dataModule_.get();
    common::ConfigFileName = common::programFile(QStringLiteral("ConfigServer.ini"));
    // connection() dereferences the data module, so this cannot come before the module is created.
    db::Connection& shared = connection();
    // KORVEX_TEST_PGSERVER puts the account on that PostgreSQL server, in a
    // database of its own cloned from one where the same account was made
    // once for this test process.
    common::ServerName = QStringLiteral(".");
    if (testsupport::pgTestServerGiven()) {
        // Identifies the prepared account by what goes into it, by default
        // "KvTest|Data/Korv.dat|测试帐套". The user code is left out because the login happens later,
        // on the clone.
        const QString kind = options_.dbName + QLatin1Char('|') + options_.backup + QLatin1Char('|') + options_.accountName;
        common::ServerName = testsupport::pgClonedDatabase(kind, [&](const db::pg::ServerName& made) {
                                 // While the original is being made, the server name points to it,
                                 // so that makeAccount connects there. The assignment around this
                                 // call then replaces it with the clone's name.
                                 common::ServerName = made.text();
                                 makeAccount();
                                 // Opened once on the account, the original gets what a first
                                 // connection makes there (its search indexes), which every
                                 // clone then has from the start.
                                 if (!common::ConnectDatabase(shared, common::ServerName, QStringLiteral("sa"),
                                                              options_.dbName, QString()))
                                     fail(QStringLiteral("cannot connect to ") + options_.dbName);
                                 // The shared connection lets go of the original before it is
                                 // cloned; PostgreSQL refuses to copy a database that other
                                 // sessions are using.
                                 shared.close();
                             }).text();
        // The program's server settings name that server, as the wizard writes them.
        const QString section = QStringLiteral("服务器配置");
        common::IniWriteString(common::ConfigFileName, section, QStringLiteral("服务器名"), common::ServerName);
        common::IniWriteString(common::ConfigFileName, section, QStringLiteral("管理员名"), QStringLiteral("sa"));
    } else {
        makeAccount();
    }

    // makeAccount leaves the shared connection on MSDB or, for PostgreSQL, closed, so it is
    // pointed at the account's own database here.
    if (!common::ConnectDatabase(shared, common::ServerName, QStringLiteral("sa"), options_.dbName, QString()))
        fail(QStringLiteral("cannot connect to ") + options_.dbName);
    db::Parameters params;
    params.set(QStringLiteral("DBName"), options_.dbName);
    // The number and data path are read back from the registration instead of being remembered,
    // since makeAccount does not run for a fixture whose PostgreSQL original already exists.
    const auto account = db::query(shared, QStringLiteral("Select AccountNo, SqlPath From MSDB.dbo.AccountInfo Where DBName=:DBName"), &params);
    if (!account || account->rows.empty())
        fail(QStringLiteral("no account row for ") + options_.dbName);
    const std::int64_t accountNo = account->rows.front()[0].toInt();
    const QString dataPath = account->rows.front()[1].toString();
    common::CurrentAccountNo = int(accountNo);
    common::CurrentAccountName = options_.accountName;
    common::CurrentDBName = options_.dbName;
    common::CurrentSqlPath = dataPath;
    // Needs the connection to the account's database, because the operators are rows of its
    // JBUser.
    login(options_.userCode);
    common::EnsureOrganisationMark(shared);
}

// The account on the server: MSDB's tables when missing, the account
// restored from its template and registered in MSDB.dbo.AccountInfo.
void AccountFixture::makeAccount()
{
    db::Connection& shared = connection();
    if (!common::ConnectDatabase(shared, common::ServerName, QStringLiteral("sa"), QStringLiteral("MSDB"), QString()))
        fail(QStringLiteral("cannot connect to MSDB"));
    {
        SetupDialogs dialogs;
        // The script runs only when the table is missing, so a server that already has accounts
        // keeps them.
        if (!common::ObjectExists(shared, QStringLiteral("MSDB"), QStringLiteral("AccountInfo"))
            && !common::RunSqlScript(shared, common::programFile(QStringLiteral("account.mis"))))
            fail(QStringLiteral("account.mis: ") + dialogs.shown.join(QLatin1Char(' ')));
    }
    restoreTemplate(shared, options_.dbName, options_.backup);

    db::Parameters params;
    // The next free number: with 4 as the highest registered, this account becomes 5.
    params.set(QStringLiteral("AccountNo"),
               common::MaxOfField(shared, QStringLiteral("MSDB.dbo.AccountInfo"), QStringLiteral("AccountNo")) + 1);
    params.set(QStringLiteral("AccountName"), options_.accountName);
    params.set(QStringLiteral("DBName"), options_.dbName);
    params.set(QStringLiteral("SqlPath"), common::GetSqlDataRoot());
    params.set(QStringLiteral("VersionFlag"), 19);
    params.set(QStringLiteral("PosFlag"), 0);
    shared.execute(QStringLiteral("insert Into Msdb.dbo.AccountInfo(AccountNo,AccountName,DBName,SqlPath,VersionFlag,PosFlag)"
                                  " values(:AccountNo,:AccountName,:DBName,:SqlPath,:VersionFlag,:PosFlag)"),
                   &params);
}

AccountFixture::~AccountFixture()
{
    tearDown();
}

// Called by the destructor and after a failed setup, so it cannot assume that the data module
// exists. The connection is closed before its module is destroyed, and both are gone before the
// program folder is, as that is a member destroyed later.
void AccountFixture::tearDown()
{
    if (dataModule_)
        dataModule_->PADOConnetion1.close();
    dataModule_.reset();
    common::ResetProcessValues();
    // A null date and time takes the place of the pinned clock, which would otherwise carry over
    // into the next test.
    db::Server::setClockOverride(QDateTime());
}

QString AccountFixture::serverName() const
{
    // On PostgreSQL the name set during setup already identifies the clone; otherwise it is a path
    // inside this fixture's folder.
    return testsupport::pgTestServerGiven() ? common::ServerName : folder_.file(QStringLiteral("Server"));
}

db::Connection& AccountFixture::connection()
{
    return dataModule_->PADOConnetion1;
}

void AccountFixture::login(const QString& userCode)
{
    db::DataSet user(&connection());
    user.setLockType(db::LockType::ReadOnly);
    // Without a code, the system user with the lowest UserNo is taken, so the choice does not
    // depend on the order of the rows.
    if (userCode.isEmpty()) {
        user.setCommandText(QStringLiteral("Select * From JBUser Where SystemFlag=1 Order By UserNo"));
    } else {
        user.setCommandText(QStringLiteral("Select * From JBUser Where UserCode=:UserCode"));
        user.parameters().set(QStringLiteral("UserCode"), userCode);
    }
    user.open();
    // Checked before any process value changes, so a failed login leaves the previous operator in
    // place.
    if (user.isEmpty())
        fail(QStringLiteral("no operator ") + (userCode.isEmpty() ? QStringLiteral("(administrator)") : userCode));
    common::CurrentUserNo = user.fieldByName(QStringLiteral("UserNo")).asString();
    common::CurrentUserCode = user.fieldByName(QStringLiteral("UserCode")).asString();
    common::CurrentUserName = user.fieldByName(QStringLiteral("UserName")).asString();
    // Comes last because it is worked out from the user number and code just set.
    common::UserClientFilter = common::ClientRightFilter(connection(), common::CurrentUserNo, common::CurrentUserCode, false);
}

void AccountFixture::setClock(const QDateTime& now)
{
    db::Server::setClockOverride(now);
}

std::unique_ptr<db::Connection> AccountFixture::createAccount(const QString& dbName)
{
    // Uses this template whatever backup the fixture itself was given. The caller owns the
    // returned connection, and the fixture's shared one stays on its own account.
    restoreTemplate(connection(), dbName, QStringLiteral("Data/Korv.dat"));
    auto other = std::make_unique<db::Connection>();
    other->setConnectionString(common::BuildConnectionString(common::ServerName, QStringLiteral("sa"), QString(), dbName));
    other->open();
    return other;
}

void AccountFixture::exec(const QString& sql)
{
    // Holds until the end of the function, keeping the test's own statement out of the log of what
    // the program runs.
    const db::StatementLog::Pause notTheProgramsOwn;
    connection().execute(sql);
}

// Plants a trigger named after the table alone, so a table can take one such refusal. Rows with
// other values in the column still go in.
void AccountFixture::refuseInsert(const QString& table, const QString& column, const QString& value, const QString& message)
{
    // Doubles single quotes so that any text can stand in the SQL: it's becomes 'it''s'.
    auto literal = [](QString text) { return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
    const QString name = QStringLiteral("TRefuse") + table;
    if (!connection().onPostgres()) {
        connection().executeSqlite(QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 WHEN NEW.%3=%4 BEGIN SELECT RAISE(ABORT,%5); END")
                                       .arg(name, table, column, literal(value), literal(message))
                                       .toStdString());
        return;
    }
    // PostgreSQL needs the function before the trigger that calls it. The lone '%' is not a
    // QString place marker; it stays for RAISE, which fills in the message, so percent signs in
    // the message are taken literally. RETURN NEW lets the other rows through.
    connection().executeSqlite(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                              "IF NEW.%2 = %3 THEN RAISE EXCEPTION '%', %4; END IF; RETURN NEW; END $$")
                                   .arg(name.toLower(), column.toLower(), literal(value), literal(message))
                                   .toStdString());
    connection().executeSqlite(QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 FOR EACH ROW EXECUTE FUNCTION %1()")
                                   .arg(name.toLower(), table.toLower())
                                   .toStdString());
}

void AccountFixture::refuseAlterColumn(const QString& table)
{
    // PostgreSQL will not change the type of a column that a view uses, and SELECT * makes the
    // view use them all. The trigger of the other branch refuses every update of a row, so
    // ordinary updates of that table fail too.
    if (connection().onPostgres())
        connection().executeSqlite(QStringLiteral("CREATE VIEW %1_locked AS SELECT * FROM %1").arg(table.toLower()).toStdString());
    else
        connection().executeSqlite(QStringLiteral("CREATE TRIGGER %1_locked BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, '%1 is locked'); END")
                                       .arg(table)
                                       .toStdString());
}

db::Value AccountFixture::scalar(const QString& sql)
{
    const auto query = openReadOnly(connection(), sql);
    // No row gives a null value instead of an error, so a caller that turns it into a number
    // cannot tell a missing row from zero.
    if (query->isEmpty() || query->fieldCount() == 0)
        return {};
    return query->field(0).value();
}

// The data set returned is already open and works on the given connection, which must outlive it.
// Logging is paused only while it is opened.
std::unique_ptr<db::DataSet> openReadOnly(db::Connection& connection, const QString& sql)
{
    const db::StatementLog::Pause notTheProgramsOwn;
    auto query = std::make_unique<db::DataSet>(&connection);
    query->setLockType(db::LockType::ReadOnly);
    query->setCommandText(sql);
    query->open();
    return query;
}

QStringList columnOf(db::Connection& connection, const QString& sql)
{
    const auto query = openReadOnly(connection, sql);
    QStringList values;
    for (query->first(); !query->eof(); query->next())
        values << query->field(0).asString();
    return values;
}

void inTransaction(db::Connection& connection, const std::function<void()>& step)
{
    // Begun outside the try, so a transaction that could not start is not rolled back. The commit
    // is inside, so a failing commit is rolled back like a failing step, and the caller still gets
    // the original exception.
    connection.beginTrans();
    try {
        step();
        connection.commitTrans();
    } catch (...) {
        connection.rollbackTrans();
        throw;
    }
}

QStringList AccountFixture::column(const QString& sql)
{
    return columnOf(connection(), sql);
}

} // namespace testing_support
