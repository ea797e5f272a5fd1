#pragma once
// A logged-in account for tests: a fresh program folder with its server, an
// account database restored from the built Data/Korv.dat and registered in
// MSDB.dbo.AccountInfo, the data module with PADOConnetion1 connected to it,
// an operator logged in (the administrator unless another user code is given)
// and the server clock pinned. Everything is undone when it goes out of scope.
// With KORVEX_TEST_PGSERVER set, the server is that PostgreSQL server (the
// test process's database there) and the account is restored onto it.
//
//   testing_support::AccountFixture account;                 // admin, "KvTest"
//   testing_support::AccountFixture account({.userCode = "002"});
//
// Setup failures throw std::runtime_error with the cause.

#include "support/ProgramFolder.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <memory>

namespace common { class TDMFM; }
namespace db { class Connection; class DataSet; class Value; }

namespace testing_support {

// A query opened read-only on the connection.
std::unique_ptr<db::DataSet> openReadOnly(db::Connection& connection, const QString& sql);

// The first column of every row of a query on the connection, as text.
QStringList columnOf(db::Connection& connection, const QString& sql);

// Runs a step in a transaction of its own on the connection, as the document
// frames do: committed, or rolled back and the failure thrown on.
void inTransaction(db::Connection& connection, const std::function<void()>& step);

struct AccountOptions {
    QString dbName = QStringLiteral("KvTest");
    QString accountName = QStringLiteral("测试帐套");
    QString userCode;   // empty: the first administrator of JBUser
    QString backup = QStringLiteral("Data/Korv.dat");   // "Data/yszt.dat": the demo account
    QDateTime clock = QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0));
};

class AccountFixture {
public:
    explicit AccountFixture(AccountOptions options = {});
    ~AccountFixture();
    AccountFixture(const AccountFixture&) = delete;
    AccountFixture& operator=(const AccountFixture&) = delete;

    const AccountOptions& options() const { return options_; }
    ProgramFolder& folder() { return folder_; }
    common::TDMFM& dataModule() { return *dataModule_; }
    db::Connection& connection();                 // PADOConnetion1
    // The server another program reaches the account on: the folder's
    // server, or the PostgreSQL database the account is in.
    QString serverName() const;

    // Sets the current operator's process values from JBUser (by user code;
    // empty: the first administrator).
    void login(const QString& userCode = {});
    // Pins the server clock.
    void setClock(const QDateTime& now);

    // Another account on the same server restored from Data/Korv.dat (not
    // registered), on a connection of its own.
    std::unique_ptr<db::Connection> createAccount(const QString& dbName);

    // Runs a statement on the shared connection.
    void exec(const QString& sql);
    // Runs statements written in UTF-8 on the shared connection, in order.
    template <std::size_t N>
    void exec(const char* const (&statements)[N])
    {
        for (const char* sql : statements)
            exec(QString::fromUtf8(sql));
    }
    // The first column of the first row of a query on the shared connection (null when none).
    db::Value scalar(const QString& sql);
    // The first column of every row of a query on the shared connection, as text.
    QStringList column(const QString& sql);
    // From now on the server refuses, with `message`, a row inserted into
    // `table` whose `column` holds `value` (a trigger on either server).
    void refuseInsert(const QString& table, const QString& column, const QString& value, const QString& message);
    // From now on the server refuses to change the type of `table`'s columns:
    // the embedded server, whose ALTER COLUMN rewrites the rows, through a
    // trigger refusing their update; PostgreSQL through a view of them.
    void refuseAlterColumn(const QString& table);

private:
    void setUp();
    void makeAccount();
    void tearDown();

    AccountOptions options_;
    ProgramFolder folder_;
    std::unique_ptr<common::TDMFM> dataModule_;
};

} // namespace testing_support
