// A power cut in the middle of an upgrade in place: a child program upgrades
// an account and is killed while the system tables are already replaced in
// the open transaction; the account it leaves opens again, at its old version
// with its old system rows.

#include "admin/upgrade/UpgradeDatabase.h"
#include "common/ServerAccess.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "support/AccountFixture.h"
#include "support/PgTestServer.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

const char* FolderFileVariable = "KORVEX_POWER_CUT_FILE";

// Kills the program as soon as the busy popup says the scripts are next.
class PowerCut : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("lblMsg")
            && static_cast<QLabel*>(watched)->text().contains(QStringLiteral("表结构")))
            ::kill(::getpid(), SIGKILL);
        return false;
    }
};

} // namespace

// Run by UpgradePowerCut.TheAccountIsTheOldOneAndOpens in a child process.
TEST(UpgradePowerCut, ChildUpgradesUntilKilled)
{
    const QByteArray folderFile = qgetenv(FolderFileVariable);
    if (folderFile.isEmpty())
        GTEST_SKIP() << "run by the power-cut test";
    auto* account = new testing_support::AccountFixture;   // its folder outlives the kill
    testing_support::ScriptedDialogs script;
    account->exec(QStringLiteral("Update XTUpgrade Set CurrVersion=3.10"));
    db::Connection file;
    file.setConnectionString(upgrade::UpgradeFileConnectionString(account->folder().file(QStringLiteral("Upgrade.dat"))));
    file.open();
    file.execute(QStringLiteral("Delete From XTUpgrade"));
    file.execute(QStringLiteral("Insert Into XTUpgrade(UpgradeID,CurrVersion,TableSQL,ProceViewSQL) "
                                "Values(2,3.20,'Create Table TUpg (Id int Not Null Primary Key)','')"));
    file.execute(QStringLiteral("Update XTModule Set ModuleName='升级后的名称' Where ModuleNo='frmSystemLog'"));
    file.close();
    QFile out(QString::fromLocal8Bit(folderFile));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(account->folder().path().toUtf8());
    out.close();

    PowerCut cut;
    QCoreApplication::instance()->installEventFilter(&cut);
    script.answer(ui::Answer::Yes);
    upgrade::UpgradeDatabase(account->connection(), nullptr, {});
    ADD_FAILURE() << "the upgrade ran to its end";
}

TEST(UpgradePowerCut, TheAccountIsTheOldOneAndOpens)
{
    KORVEX_EMBEDDED_ONLY("a killed program's account recovered from the embedded server's log");
    QTemporaryDir scratch;
    const QString folderFile = scratch.filePath(QStringLiteral("folder.txt"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(FolderFileVariable), folderFile);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("KORVEX_STATEMENT_LOG"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=UpgradePowerCut.ChildUpgradesUntilKilled")});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();

    QFile in(folderFile);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString programFolder = QString::fromUtf8(in.readAll());
    QDir leftOver(programFolder);
    ASSERT_TRUE(leftOver.exists());
    // The cut came inside the transaction: the account's log is still there,
    // with whatever of the transaction it held uncommitted.
    EXPECT_TRUE(QFileInfo::exists(leftOver.filePath(QStringLiteral("Server/Data/KvTest.db-wal"))));

    {
        db::Connection account;
        account.setConnectionString(common::BuildConnectionString(leftOver.filePath(QStringLiteral("Server")),
                                                                  QStringLiteral("sa"), QString(), QStringLiteral("KvTest")));
        account.open();
        EXPECT_EQ(common::GetDatabaseVersion(account).toDouble(), 3.1);
        const auto name = db::query(account, QStringLiteral("Select ModuleName From XTModule Where ModuleNo='frmSystemLog'"));
        ASSERT_TRUE(name && name->rows.size() == 1);
        EXPECT_EQ(name->rows[0][0].toString(), QStringLiteral("系统日志"));
        const auto table = db::query(account, QStringLiteral("Select Name From SysObjects Where Name='TUpg'"));
        EXPECT_TRUE(table && table->rows.empty());
    }
    leftOver.removeRecursively();
}
