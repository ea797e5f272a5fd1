#pragma once
// The account registry MSDB.dbo.AccountInfo as this system uses it: the
// product mark of its rows, the default account, registering a new account,
// making an account database from a template with its registry row, and
// copying a row's options into the process-wide values.

#include <QString>
#include <functional>

namespace db {
class Connection;
class DataSet;
}

namespace shell {

// The product mark of this system's registry rows.
inline constexpr int ProductVersionFlag = 19;

// The default account, made from Data/Korv.dat when the registry holds no
// account of this system.
QString DefaultDBName();        // "KvDe19"
QString DefaultAccountName();   // "柯沃工厂(默认帐套)"

// Creates MSDB.dbo.AccountInfo with the script account.mis beside the program
// when the server has none yet (a missing script is reported by the script
// runner).
void EnsureAccountRegistry();

// Whether a registry row of any product holds the value in the column
// (AccountName or DBName; the value is bound).
bool AccountRegistryHas(const QString& column, const QString& value);
// Whether the registry holds an account of this system.
bool AccountRegistryHasOwnAccount();

// Inserts the registry row of a new account (AccountNo the highest plus one,
// VersionFlag 19, PosFlag 0). False, writing nothing, when the account name
// or the database name is empty; errors of the insert reach the caller.
bool RegisterAccount(db::Connection& connection, const QString& accountName, const QString& dbName,
                     const QString& dataPath);

// Where a new account's database comes from: a template backup restored into
// the data folder, or a data and a log file attached.
struct AccountSource {
    QString backupFile;   // restore road
    QString dataFile;     // attach road (both files set)
    QString logFile;
    bool attach() const { return !dataFile.isEmpty(); }
};

// Makes the database dbName from the source and registers it as accountName
// with dataPath. The restore or attach runs first, on its own (the server
// runs neither inside a transaction); the registry row is then written in a
// transaction. Whatever fails afterwards takes the new database away again,
// so a failure leaves neither a database without its row nor a row without
// its database. step(n) is told the progress after the database step (20)
// and after the registration (50).
// False when the restore or attach (which show their own messages) or the
// registration reported failure; an exception of the registration reaches
// the caller after the clean-up.
bool CreateRegisteredAccount(const AccountSource& source, const QString& accountName, const QString& dbName,
                             const QString& dataPath, const std::function<void(int)>& step = {});

// Copies the registry row at the dataset's cursor into the account values
// (CurrentAccountNo … OrganisationMark, PreviewBeforePrint); OAEnabled as
// well unless keepOA is set.
void LoadAccountOptions(db::DataSet& row, bool keepOA = false);

} // namespace shell
