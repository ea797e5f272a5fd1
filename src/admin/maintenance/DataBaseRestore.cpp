#include "admin/maintenance/DataBaseRestore.h"

#include "admin/maintenance/BackupPaths.h"
#include "admin/maintenance/ProgramControl.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "common/ServerAdmin.h"
#include "platform/db/ServerMessages.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>
#include <QLineEdit>

namespace maintenance {

namespace {

const QString RestoreFailed = QStringLiteral("恢复数据失败！，可能有人正在使用该帐套");

} // namespace

TfrmDataBaseRestore::TfrmDataBaseRestore(QWidget* parent)
    : TfrmBackupFileDialog(QStringLiteral("frmDataBaseRestore"), QStringLiteral("数据还原"), "开始恢复", parent)
{
}

void TfrmDataBaseRestore::btDirClick()
{
    const QString file = ui::chooseOpenFile(QStringLiteral("打开备份文件"), QStringLiteral("备份文件 (*.dat)"));
    if (!file.isEmpty())
        edtPath->setText(file);
}

void TfrmDataBaseRestore::suibtackUpClick()
{
    const QString path = edtPath->text().trimmed();
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("警告：恢复以前的数据将覆盖现有帐套的数据。\r确认要恢复数据吗？"))
        != ui::Answer::Yes)
        return;
    if (!acceptPath(path, QStringLiteral("请输入要恢复数据的路径名！")))
        return;
    if (!checkBackupFile(path))
        return;
    restore(path);
}

bool TfrmDataBaseRestore::checkBackupFile(const QString& path)
{
    if (CheckBackupPath(path) == PathCheck::Ok && !QFileInfo(path).isFile()) {
        common::ShowError(QStringLiteral("您输入的备份文件不存在！"));
        edtPath->setFocus();
        return false;
    }
    // The server's reason names its own file format and adds nothing the
    // operator can act on; an object in the file that this system does not
    // make is named.
    QString reason;
    if (!IsServerBackup(connection(), path, &reason)) {
        // A file that lacks what an account holds, or that cannot be
        // compared with the account template, is the restore's own
        // refusal: told as the restore tells its failure, before any
        // session is ended.
        const int number = db::serverMessageNumber(reason);
        if (number == db::ServerError::MissingObject || number == db::ServerError::NoAccountTemplate) {
            common::ShowRestoreFailed(reason);
            common::ShowError(RestoreFailed);
            edtPath->setFocus();
            return false;
        }
        QString message = QStringLiteral("该文件不是本系统的数据备份文件，不能恢复！");
        if (db::serverMessageNumber(reason) == db::ServerError::ForeignObject)
            message += QStringLiteral("\r") + reason;
        common::ShowError(message);
        edtPath->setFocus();
        return false;
    }
    return true;
}

void TfrmDataBaseRestore::restore(const QString& path)
{
    showProgress(20);
    db::Connection& connection = this->connection();
    if (!common::KillConnections(connection, common::CurrentDBName)) {
        showProgress(100);
        common::ShowError(RestoreFailed);
        hideProgress();
        common::UseDatabase(connection, common::CurrentDBName);
        return;
    }
    showProgress(60);
    ProgramControl& program = programControl();
    const bool polling = program.pauseOaPolling && program.pauseOaPolling();
    const bool restored = common::RestoreDatabase(connection, path, common::CurrentDBName, common::CurrentSqlPath);
    showProgress(100);
    if (restored) {
        common::ShowInfo(QStringLiteral("恢复数据完成,系统将自动退出，请重新登陆！"));
        hideProgress();
        // Back on the restored account, so the windows closing on the way
        // out still write their log lines.
        common::UseDatabase(connection, common::CurrentDBName);
        Close();
        EndProgram();
        return;
    }
    common::ShowError(RestoreFailed);
    hideProgress();
    common::UseDatabase(connection, common::CurrentDBName);
    if (polling && program.resumeOaPolling)
        program.resumeOaPolling();
}

} // namespace maintenance
