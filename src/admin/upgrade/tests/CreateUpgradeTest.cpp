// The upgrade-package maker on a real account: the version dialog's checks,
// a new version loaded from the Temp files and saved, the package written to
// Pack/ whose upgrade file takes an account of the older version to the new
// one, and a save that fails stopping the making.

#include "admin/upgrade/CreateUpgrade.h"
#include "admin/upgrade/UpgradeDatabase.h"
#include "admin/upgrade/VesionInput.h"
#include "common/ServerAccess.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DateEdit.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;
using upgrade::TfrmCreateUpgrade;
using upgrade::TfrmVesionInput;

namespace {

struct CreateUpgradeFixture : ::testing::Test {
    AccountFixture account;
    // Handlers and answers are queued here before the step that opens the dialog, because a modal
    // dialog blocks its caller until it closes.
    ScriptedDialogs script;

    // The three Temp files make up one version. Table.txt holds two batches parted by GO, which
    // create TPack and put the value 7 in it, and the view V_Pack reads that table, so the 7 can
    // later be traced through both scripts.
    void SetUp() override
    {
        writeTemp(QStringLiteral("Table.txt"), QStringLiteral("Create Table TPack (Id int Not Null Primary Key)\nGO\nInsert Into TPack(Id) Values(7)\n"));
        writeTemp(QStringLiteral("ProcedureView.txt"), QStringLiteral("Create View V_Pack As Select Id From TPack\n"));
        writeTemp(QStringLiteral("Description.txt"), QStringLiteral("新增 TPack"));
        // The package test expects a Pack/korvex, so the account folder needs a file of that name.
        // Its content does not matter, since the test checks just that the packed file exists.
        QFile program(account.folder().file(QStringLiteral("korvex")));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("program");
    }
    // A failed ASSERT inside this helper returns from the helper alone; SetUp would carry on with
    // the next file, with the failure recorded.
    void writeTemp(const QString& name, const QString& text)
    {
        QFile file(account.folder().file(QStringLiteral("Temp/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    // Answers the version dialog the maker opens with the typed version.
    void typeVersion(const QString& version)
    {
        // The version is captured by value because the handler runs after typeVersion has
        // returned. Call this before the click that opens the version dialog.
        script.modal([version](QDialog& frame) {
            frame.show();
            // The form sits inside the dialog frame as a child, so it is looked up there rather
            // than cast from the frame.
            auto* input = frame.findChild<TfrmVesionInput*>();
            input->edtVersion->setText(version);
            input->btnOK->click();
            return 0;
        });
    }
    // ShowModal blocks, so the body has to run from a handler, while the maker is open. Capturing
    // by reference works because the handler is finished before this method returns. The closing
    // check catches an expected dialog that never came.
    void runMaker(const std::function<void(TfrmCreateUpgrade&)>& body)
    {
        TfrmCreateUpgrade maker;
        script.modal([&](QDialog& frame) {
            frame.show();
            QApplication::processEvents();
            body(maker);
            return 0;
        });
        maker.ShowModal();
        EXPECT_TRUE(script.allUsed());
    }
};

} // namespace

TEST_F(CreateUpgradeFixture, TheVersionMustBeANumberAboveTheAccountsVersion)
{
    account.exec(QStringLiteral("Update XTUpgrade Set CurrVersion=3.2"));
    TfrmVesionInput input;
    script.modal([&](QDialog& frame) {
        frame.show();
        QApplication::processEvents();
        // Compared as a number, so the way the label writes 3.2 does not matter.
        EXPECT_EQ(input.lblLastVersion->text().toDouble(), 3.2);
        EXPECT_EQ(input.dtpDate->dateOrNull(), QDate::currentDate());
        // One case for each refusal: empty text, text that is no number, and a number that is not
        // greater. The text 3.20 equals the account's 3.2 as a number, which shows that an equal
        // version is refused too.
        const std::vector<std::pair<QString, QString>> refused = {
            {QString(), QStringLiteral("版本号不能为空！")},
            {QStringLiteral("三点五"), QStringLiteral("版本号请输入数字！")},
            {QStringLiteral("3.20"), QStringLiteral("本次版本号必须大于上一次版本号！")},
        };
        for (const auto& [text, message] : refused) {
            input.edtVersion->setText(text);
            // Queued before the click, because the message box opens while the click is still
            // being handled.
            script.answer(ui::Answer::Ok, message);
            input.btnOK->click();
            EXPECT_FALSE(input.VersionAccepted);
        }
        // Spaces around the number are accepted, and 3.21 is just above 3.2.
        input.edtVersion->setText(QStringLiteral(" 3.21 "));
        input.btnOK->click();
        return 0;
    });
    input.ShowModal();
    EXPECT_TRUE(input.VersionAccepted);
    EXPECT_DOUBLE_EQ(input.NewVersion, 3.21);
    EXPECT_TRUE(script.allUsed());
}

TEST_F(CreateUpgradeFixture, ThePackageUpgradesAnAccountOfTheOlderVersion)
{
    // Kept as text because it is joined into the Delete statement further down.
    const QString older = common::GetDatabaseVersion(account.connection());
    QDir(account.folder().path()).mkpath(QStringLiteral("Pack"));
    runMaker([&](TfrmCreateUpgrade& maker) {
        typeVersion(QStringLiteral("1.10"));
        maker.btnNew->click();
        EXPECT_TRUE(maker.memDescription->toPlainText().contains(QStringLiteral("新增 TPack")));
        testing_support::saveScreenshot(&maker, QStringLiteral("frmCreateUpgrade"));
        script.answer(ui::Answer::Yes, QStringLiteral("是否已经全部清空？"))
            .answer(ui::Answer::Ok, QStringLiteral("制作升级程序完成！"));
        maker.btnMake->click();
        EXPECT_EQ(maker.lblStatus->text(), QStringLiteral("制作升级程序完成！"));
    });
    for (const char* file : {"Pack/Upgrade.dat", "Pack/korvex", "Pack/Data/Korv.dat"})
        EXPECT_TRUE(QFile::exists(account.folder().file(QString::fromLatin1(file)))) << file;
    // Making the package also records the new version in the account itself; the typed 1.10 reads
    // back as the number 1.1.
    EXPECT_EQ(common::GetDatabaseVersion(account.connection()).toDouble(), 1.1);

    // The account goes back to the older version and takes the package.
    account.exec(QStringLiteral("Delete From XTUpgrade Where CurrVersion>") + older);
    // QFile::copy refuses to overwrite an existing file, so the account's own Upgrade.dat has to
    // go first.
    QFile::remove(account.folder().file(QStringLiteral("Upgrade.dat")));
    ASSERT_TRUE(QFile::copy(account.folder().file(QStringLiteral("Pack/Upgrade.dat")), account.folder().file(QStringLiteral("Upgrade.dat"))));
    script.answer(ui::Answer::Yes, QStringLiteral("系统检测到新版本"));
    EXPECT_EQ(upgrade::UpgradeDatabase(account.connection(), nullptr, {}), upgrade::UpgradeResult::Upgraded);
    EXPECT_EQ(common::GetDatabaseVersion(account.connection()).toDouble(), 1.1);
    // The value comes from Table.txt and is read through the view of ProcedureView.txt, so a 7
    // here proves that both scripts travelled in the package and ran, the table script first.
    EXPECT_EQ(account.scalar(QStringLiteral("Select Id From V_Pack")).toInt(), 7);
}

TEST_F(CreateUpgradeFixture, ASaveThatFailsStopsTheMaking)
{
    const double older = common::GetDatabaseVersion(account.connection()).toDouble();
    QDir(account.folder().path()).mkpath(QStringLiteral("Pack"));
    runMaker([&](TfrmCreateUpgrade& maker) {
        // Both new versions take the same next number, so the save fails.
        typeVersion(QStringLiteral("1.10"));
        maker.btnNew->click();
        typeVersion(QStringLiteral("1.20"));
        maker.btnNew->click();
        // The failure message is the sole answer queued for this click; the question and the
        // completion message of a finished run are not expected.
        script.answer(ui::Answer::Ok, QStringLiteral("保存时失败！"));
        maker.btnMake->click();
        EXPECT_TRUE(maker.lblStatus->text().isEmpty());
    });
    // Pack exists but must hold no upgrade file, and the account must still report the version it
    // had at the start.
    EXPECT_FALSE(QFile::exists(account.folder().file(QStringLiteral("Pack/Upgrade.dat"))));
    EXPECT_EQ(common::GetDatabaseVersion(account.connection()).toDouble(), older);
}
