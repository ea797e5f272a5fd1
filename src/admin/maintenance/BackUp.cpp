/*
 * Takes a target path from the operator, has the base dialog's acceptPath check it, runs
 * common::BackupDatabase on the dialog's own connection and tells the outcome in a message.
 */
#include "admin/maintenance/BackUp.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ServerAdmin.h"
#include "platform/ui/Dialogs.h"

#include <QLineEdit>

namespace maintenance {

TfrmBackUp::TfrmBackUp(QWidget* parent)
    : TfrmBackupFileDialog(QStringLiteral("frmBackUp"), QStringLiteral("备份数据"), "开始备份", parent)
{
}

void TfrmBackUp::btDirClick()
{
    const QString file = ui::chooseSaveFile(QStringLiteral("保存备份文件"), QStringLiteral("数据备份文件 (*.dat)"));
    if (!file.isEmpty())
        edtPath->setText(file + QStringLiteral(".dat"));
}

void TfrmBackUp::suibtackUpClick()
{
    const QString path = edtPath->text().trimmed();
    if (!acceptPath(path, QStringLiteral("请输入备份路径名！")))
        return;
    // The bar follows no real progress: it stands at 20 while the backup call runs and goes to 100
    // when that returns, done or failed.
    showProgress(20);
    QString reason;
    const bool done = common::BackupDatabase(connection(), common::CurrentDBName, path, &reason);
    showProgress(100);
    if (done)
        common::ShowInfo(QStringLiteral("备份数据完成！"));
    else
        common::ShowError(QStringLiteral("备份数据失败！") + (reason.isEmpty() ? QString() : QStringLiteral("原因：") + reason));
    hideProgress();
}

} // namespace maintenance
