/*
 * Looks accounts up in the registry table, makes new account databases together with their
 * registry rows, and loads a row's options into the process-wide values. Creation is the longest
 * path: the database is attached or restored first, then RegisterAccount writes the row inside a
 * transaction, and a failure undoes the row before it drops the database. Lookups and creation
 * share one connection, so no transaction may be left open on it. EnsureAccountRegistry belongs
 * before the lookups, whose queries name the table directly.
 */
#include "shell/startup/AccountRegistry.h"

#include "common/DataModule.h"
#include "common/ProcessValues.h"
#include "common/ProgramPaths.h"
#include "common/RecordKeys.h"
#include "common/ServerAdmin.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Server.h"

#include <QFile>
#include <QFileInfo>

namespace shell {

namespace {

// Takes a database made by a failed creation away again. The shared
// connection never stands in a database being made, so the drop can run
// where it is.
void dropMadeDatabase(db::Connection& connection, const QString& dbName)
{
    // Creation can fail before the server has made anything, in which case there is nothing to
    // drop.
    if (connection.databaseExists(dbName))
        common::DropDatabase(connection, dbName);
}

// The attach road copies the two files into the program's Data folder before
// the server takes the database in; the server keeps a copy of its own, so
// the copies go once the attach is over, whatever its outcome.
void removeAttachCopies(const AccountSource& source, const QString& dbName)
{
    // The name becomes part of the paths deleted below, so an invalid one must not get that far.
    // The restore road makes no copies and ends here too.
    if (!source.attach() || !db::Server::isValidDatabaseName(dbName))
        return;
    const QString folder = common::programFile(QStringLiteral("Data")) + QLatin1Char('/');
    for (const auto& [copy, original] : {std::pair{folder + dbName + QStringLiteral(".mdf"), source.dataFile},
                                         std::pair{folder + dbName + QStringLiteral(".ldf"), source.logFile}}) {
        // The source may itself lie in the Data folder under the target name. It is then the
        // user's own file and not a copy, and it stays.
        if (QFileInfo(copy).absoluteFilePath() != QFileInfo(original).absoluteFilePath())
            QFile::remove(copy);
    }
}

} // namespace

QString DefaultDBName()
{
    return QStringLiteral("KvDe") + QString::number(ProductVersionFlag);
}

QString DefaultAccountName()
{
    return QStringLiteral("柯沃工厂(默认帐套)");
}

void EnsureAccountRegistry()
{
    db::Connection& connection = common::SharedConnection();
    if (!common::ObjectExists(connection, QStringLiteral("MSDB"), QStringLiteral("ACCountInfo")))
        common::RunSqlScript(connection, common::programFile(QStringLiteral("account.mis")));
}

namespace {
// The shared query behind the lookups. The text must contain :Value exactly when a value is
// passed; a null pointer means that there is nothing to bind.
bool registryHasRow(const QString& sql, const QString* value = nullptr)
{
    db::DataSet rows(&common::SharedConnection());
    rows.setLockType(db::LockType::ReadOnly);
    rows.setCommandText(sql);
    if (value)
        rows.parameters().set(QStringLiteral("Value"), *value);
    rows.open();
    return !rows.isEmpty();
}
} // namespace

bool AccountRegistryHas(const QString& column, const QString& value)
{
    // A column name cannot be bound as a parameter and goes into the text itself, so callers are
    // held to these two.
    Q_ASSERT(column == QLatin1String("AccountName") || column == QLatin1String("DBName"));
    return registryHasRow(QStringLiteral("Select AccountNo From MSDB.dbo.AccountInfo Where %1=:Value ").arg(column),
                          &value);
}

bool AccountRegistryHasOwnAccount()
{
    return registryHasRow(
        QStringLiteral("Select AccountNo From MSDB.dbo.AccountInfo Where VersionFlag=%1 ").arg(ProductVersionFlag));
}

bool RegisterAccount(db::Connection& connection, const QString& accountName, const QString& dbName,
                     const QString& dataPath)
{
    if (accountName.isEmpty() || dbName.isEmpty())
        return false;
    db::Parameters params;
    // With 7 as the highest number the new row gets 8. The number is read on the connection that
    // inserts the row, so within CreateRegisteredAccount both happen in its transaction.
    params.set(QStringLiteral("AccountNo"),
               common::MaxOfField(connection, QStringLiteral("MSDB.dbo.AccountInfo"), QStringLiteral("AccountNo")) + 1);
    params.set(QStringLiteral("AccountName"), accountName);
    params.set(QStringLiteral("DBName"), dbName);
    params.set(QStringLiteral("SqlPath"), dataPath);
    params.set(QStringLiteral("VersionFlag"), ProductVersionFlag);
    params.set(QStringLiteral("PosFlag"), 0);
    connection.execute(
        QStringLiteral("insert Into Msdb.dbo.AccountInfo(AccountNo,AccountName,DBName,SqlPath,VersionFlag,PosFlag) "
                       "values(:AccountNo,:AccountName,:DBName,:SqlPath,:VersionFlag,:PosFlag)"),
        &params);
    return true;
}

bool CreateRegisteredAccount(const AccountSource& source, const QString& accountName, const QString& dbName,
                             const QString& dataPath, const std::function<void(int)>& step)
{
    auto advance = [&](int amount) {
        // Calling an empty std::function throws, and step is empty by default.
        if (step)
            step(amount);
    };
    db::Connection& connection = common::SharedConnection();
    // Asked before anything is made, because afterwards a database left by this attempt could not
    // be told from one that was already there.
    const bool existedBefore = connection.databaseExists(dbName);
    bool made = false;
    try {
        made = source.attach() ? common::AttachDatabase(connection, source.dataFile, source.logFile, dbName)
                               : common::RestoreDatabase(connection, source.backupFile, dbName, dataPath);
        removeAttachCopies(source, dbName);
        advance(20);
        if (!made) {
            // A restore that broke off may have left a file behind.
            if (!existedBefore)
                dropMadeDatabase(connection, dbName);
            return false;
        }
        connection.beginTrans();
        const bool registered = RegisterAccount(connection, accountName, dbName, dataPath);
        if (!registered) {
            connection.rollbackTrans();
            // The rollback has to come first: SQL Server does not drop a database inside a
            // transaction.
            dropMadeDatabase(connection, dbName);
            return false;
        }
        // Reported before the commit, so an exception thrown by step still takes the registry row
        // back.
        advance(50);
        connection.commitTrans();
        return true;
    } catch (...) {
        // An exception from the attach or restore arrives here with no transaction open, hence the
        // question.
        if (connection.inTransaction())
            connection.rollbackTrans();
        removeAttachCopies(source, dbName);
        // With made false and a database of that name there before, the database is not this
        // call's and stays. In the other cases it came from this attempt and goes.
        if (made || !existedBefore) {
            try {
                dropMadeDatabase(connection, dbName);
            } catch (...) {
                // The registration's error is the one to report.
            }
        }
        throw;
    }
}

void LoadAccountOptions(db::DataSet& row, bool keepOA)
{
    auto text = [&](const char* name) { return row.fieldByName(QString::fromLatin1(name)).asString(); };
    auto number = [&](const char* name) { return int(row.fieldByName(QString::fromLatin1(name)).asInteger()); };
    auto flag = [&](const char* name) { return row.fieldByName(QString::fromLatin1(name)).asBoolean(); };
    // Column and value names often differ, for example StorageCountType fills CostingMethod and
    // GetBillType fills NumberingMode, so a rename on either side has to be matched here.
    common::CurrentAccountNo = number("AccountNo");
    common::CurrentAccountName = text("AccountName");
    common::CurrentDBName = text("DBName");
    common::CurrentSqlPath = text("SqlPath");
    common::CostingMethod = number("StorageCountType");
    common::NumberingMode = number("GetBillType");
    common::SerialNoLength = number("OrderNoLength");
    common::AllowNegativeStock = flag("MinusStorage");
    common::AllowSaleBelowCost = flag("UnderCostSale");
    common::DayAlarmOn = flag("DayAlarm");
    common::BirthdayAlarm = flag("BirthAlarm");
    common::AlarmDaysBefore = number("AlarmBeforeDay");
    common::SalePriceSource = number("SGetPriceType");
    common::PurchasePriceSource = number("BuyPriceType");
    common::OrganisationMark = text("OrgDptNo");
    common::PreviewBeforePrint = flag("PrintPrivew");
    // With keepOA set, OAEnabled keeps the value it had before the call, whatever the row says.
    if (!keepOA)
        common::OAEnabled = flag("USeOA");
}

} // namespace shell
