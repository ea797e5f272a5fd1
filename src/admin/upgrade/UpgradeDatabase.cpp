/*
 * Compares the open account's version with the XTUpgrade rows in Upgrade.dat and brings the
 * account up to the newest. UpgradeDatabase collects the newer versions, asks the user, checks the
 * rights and then takes one of two ways: MinorUpgrade changes the account inside one transaction,
 * MajorUpgrade copies its user data into a newly created account. Both share one busy popup and
 * turn failures inside their try blocks into UpgradeResult::Failed; errors raised outside these
 * blocks reach the caller as exceptions.
 */
#include "admin/upgrade/UpgradeDatabase.h"

#include "admin/upgrade/Msg.h"
#include "admin/upgrade/SystemTables.h"
#include "admin/upgrade/UpgradeScript.h"
#include "common/AccountCopy.h"
#include "common/AccountUpgrade.h"
#include "common/ConfigFile.h"
#include "common/Messages.h"
#include "common/Passwords.h"
#include "common/ProcessValues.h"
#include "common/ProgramPaths.h"
#include "common/Rights.h"
#include "common/ServerAccess.h"
#include "common/ServerAdmin.h"
#include "common/UpgradeSteps.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <memory>
#include <vector>

namespace upgrade {

namespace {

const QString UpgradeFilePassword = QStringLiteral("tabulanzeqi");

// The number is for comparing, text() for the log and for finding the program's own steps. Two
// fixed decimals turn 3.1 into "3.10", so UpgradeStepsOf is asked with that form.
struct Version {
    double number = 0;
    QString tableSql;
    QString procedureViewSql;
    QString text() const { return QString::number(number, 'f', 2); }
};

// The system tables the minor upgrade replaces (SystemTables.h).
void ReplaceSystemTables(db::Connection& file, db::Connection& account)
{
    const QStringList& tables = replacedSystemTables();
    for (const QString& table : tables)
        common::DeleteRows(account, table, {});
    // XTUpgrade is last in the list and so is copied first. Its rows carry the account's version;
    // as they are written inside MinorUpgrade's transaction, a script failing later takes the new
    // version number back as well.
    for (auto table = tables.crbegin(); table != tables.crend(); ++table)
        common::CopyTableRows(file, account, *table, *table);
}

void WriteTempFile(const QString& relative, const QString& text)
{
    QFile file(common::programFile(relative));
    // The file is emptied on opening because all versions write to the same one: a shorter script
    // must not keep the tail of the one before.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        throw db::Error(db::ErrorCode::General, QStringLiteral("不能写入文件%1：%2").arg(file.fileName(), file.errorString()));
}

// Runs a version's script through the Temp file the upgrade writes it to;
// procedure batches are left out and logged.
void RunVersionScript(db::Connection& account, const Version& version, const QString& script,
                      const QString& tempFile, const QString& failure)
{
    const UpgradeScript prepared = PrepareUpgradeScript(script, version.text());
    // Logged before the script runs, so the left-out batches are on record even if the run fails.
    WriteUpgradeLog(prepared.skipped);
    WriteTempFile(tempFile, prepared.text);
    common::ScriptFailure failed;
    if (!common::RunSqlScript(account, common::programFile(tempFile), &failed)) {
        // The failing statement and its reason go to the log only; the exception carries the
        // general text that MinorUpgrade shows to the user.
        if (!failed.message.isEmpty()) {
            QStringList lines = {QStringLiteral("版本%1：执行失败的语句：").arg(version.text())};
            for (const QString& line : failed.batch.trimmed().split(QLatin1Char('\n')))
                lines << QStringLiteral("    ") + line.trimmed();
            lines << QStringLiteral("版本%1：失败原因：%2").arg(version.text(), failed.message);
            WriteUpgradeLog(lines);
        }
        throw db::Error(db::ErrorCode::General, failure);
    }
}

UpgradeResult MinorUpgrade(db::Connection& account, db::Connection& file, const std::vector<Version>& versions,
                           TfrmMsg& busy)
{
    busy.ShowText(QStringLiteral("正在升级数据库的系统数据......"));
    account.beginTrans();
    try {
        ReplaceSystemTables(file, account);
        common::MergeReports(file, account);
        busy.ShowText(QStringLiteral("正在升级数据库的表结构、存储过程和视图......."));
        // QFile creates no folders, so Temp has to exist before the first script is written.
        QDir().mkpath(common::programFile(QStringLiteral("Temp")));
        // The versions come in ascending order. With 2.20 and 2.30 pending, the order is tables
        // 2.20, procedures and views 2.20, tables 2.30, procedures and views 2.30, and then the
        // program's steps of 2.20 and 2.30.
        for (const Version& version : versions) {
            RunVersionScript(account, version, version.tableSql, QStringLiteral("Temp/Table.txt"),
                             QStringLiteral("升级表结构时发生错误！"));
            RunVersionScript(account, version, version.procedureViewSql, QStringLiteral("Temp/ProcedureView.txt"),
                             QStringLiteral("升级存储过程和视图时发生错误！"));
        }
        // The program's own steps read the tables and views as the program
        // knows them: the newest version's, after every version's scripts.
        for (const Version& version : versions)
            for (const common::UpgradeStep& step : common::UpgradeStepsOf(version.text()))
                step(account);
        account.commitTrans();
        return UpgradeResult::Upgraded;
    } catch (const std::exception& error) {
        // The failure may have ended the transaction already, so it is rolled back only while
        // still open.
        if (account.inTransaction())
            account.rollbackTrans();
        // The popup stays on top of other windows and would otherwise stand over the message.
        busy.hide();
        common::ShowInfo(QStringLiteral("升级失败！失败原因：") + db::messageOf(error));
        return UpgradeResult::Failed;
    }
}

UpgradeResult MajorUpgrade(db::Connection& oldAccount, QWidget* owner, const CreateAccount& createAccount,
                           TfrmMsg& busy)
{
    common::ShowInfo(QStringLiteral("系统为了数据的安全性，要求重建一帐套，并把现帐套数据复制到新帐套中.\r\n 升级后请使用新帐套！"));
    const CreatedAccount created = createAccount ? createAccount(owner) : CreatedAccount{};
    // A missing callback and a cancelled dialog both end here. The throw stands before the try
    // block because nothing has been created yet that would need removing.
    if (created.dbName.isEmpty())
        throw db::Error(db::ErrorCode::General, QStringLiteral("未创建升级帐套！"));

    const QString config = common::ConfigFileName.isEmpty() ? common::programFile(QStringLiteral("ConfigServer.ini"))
                                                            : common::ConfigFileName;
    const QString section = QStringLiteral("服务器配置");
    const QString server = common::IniReadString(config, section, QStringLiteral("服务器名"));
    const QString login = common::IniReadString(config, section, QStringLiteral("管理员名"));
    const QString password =
        common::UnscramblePassword(common::IniReadString(config, section, QStringLiteral("管理员密码")));

    db::Connection newAccount;
    try {
        busy.ShowText(QStringLiteral("正在升级数据库......"));
        // ConnectDatabase reports failure by its result; throwing sends this case through the same
        // clean-up as a failed copy.
        if (!common::ConnectDatabase(newAccount, server, login, created.dbName, password))
            throw db::Error(db::ErrorCode::General, QStringLiteral("与新建数据库连接失败，请检查系统连接设置！"));
        busy.ShowText(QStringLiteral("正在将数据从旧帐套中导入新帐套，这可能要花几分钟时间......"));
        common::CopyUserData(oldAccount, newAccount);
        newAccount.execute(QStringLiteral("Use MSDB"));
        return UpgradeResult::Upgraded;
    } catch (const std::exception&) {
        busy.hide();
        // The server does not drop a database that is in use, so this connection first moves to
        // MSDB and closes.
        if (newAccount.isOpen()) {
            common::UseDatabase(newAccount, QStringLiteral("MSDB"));
            newAccount.close();
        }
        try {
            // Runs on the old account's connection, as the new one is closed by now. The
            // AccountInfo row goes after the database: if the drop throws, the row stays.
            common::DropDatabase(oldAccount, created.dbName);
            common::DeleteRows(oldAccount, QStringLiteral("Msdb.dbo.AccountInfo"),
                               QStringLiteral("AccountName=") + db::quoted(created.accountName));
        } catch (const std::exception&) {
            common::ShowInfo(QStringLiteral("删除新建升级帐套时失败！可能有人正在使用该帐套！"));
        }
        return UpgradeResult::Failed;
    }
}

} // namespace

QString UpgradeFileConnectionString(const QString& file)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file
        + QStringLiteral(";Persist Security Info=False ; Jet OLEDB:Database Password='") + UpgradeFilePassword
        + QStringLiteral("'");
}

UpgradeResult UpgradeDatabase(db::Connection& account, QWidget* owner, const CreateAccount& createAccount)
{
    // Stays open for the whole function, since MinorUpgrade reads the system tables and print
    // templates from it.
    db::Connection file;
    file.setConnectionString(UpgradeFileConnectionString(common::programFile(QStringLiteral("Upgrade.dat"))));
    file.open();

    // An account without a version row is of the oldest version.
    const double current = common::GetDatabaseVersion(account).toDouble();

    db::Parameters params;
    params.set(QStringLiteral("fltVersiton"), current);
    std::vector<Version> versions;
    if (const auto rows = db::query(
            file, QStringLiteral("Select * From XTUpgrade Where CurrVersion > :fltVersiton Order By CurrVersion"), &params)) {
        // The query's ascending order is relied on twice: the scripts run in it, and
        // versions.back() is taken as the newest.
        for (std::size_t i = 0; i < rows->rows.size(); ++i)
            versions.push_back({rows->value(i, QStringLiteral("CurrVersion")).toDouble(),
                                rows->value(i, QStringLiteral("TableSQL")).toString(),
                                rows->value(i, QStringLiteral("ProceViewSQL")).toString()});
    }
    // Set before the questions, so that each refusal below leaves the account marked; only a
    // completed upgrade clears the mark again. With nothing pending it is cleared here.
    common::SetAccountAwaitsUpgrade(!versions.empty());
    if (versions.empty())
        return UpgradeResult::NothingDone;

    // Declined, the account stays as it is and the program goes on, refusing
    // what its tables cannot hold (common/AccountUpgrade.h).
    if (ui::ask(QStringLiteral("提示"),
                QStringLiteral("系统检测到新版本，将升级到新版本。\r\n 强烈建议您升级前先备份该帐套数据！\r\n是否需要升级？"))
        != ui::Answer::Yes)
        return UpgradeResult::NothingDone;
    if (!common::IsSystemUser(account, common::CurrentUserCode)) {
        common::ShowInfo(QStringLiteral("对不起，只有系统管理员才可以升级！"));
        return UpgradeResult::NothingDone;
    }

    TfrmMsg busy(owner);
    const double newest = versions.back().number;
    // Only the whole-number parts of the current and the newest version count: 2.10 to 2.90 gives
    // 0 and is minor, 2.90 to 3.00 gives 1 and is major. An account at 0 takes the major way as
    // soon as the newest version is 1.00 or more.
    const bool major = std::trunc(newest) - std::trunc(current) >= 1;
    const UpgradeResult result = major ? MajorUpgrade(account, owner, createAccount, busy)
                                       : MinorUpgrade(account, file, versions, busy);
    busy.close();
    if (result == UpgradeResult::Upgraded)
        common::SetAccountAwaitsUpgrade(false);
    return result;
}

} // namespace upgrade
