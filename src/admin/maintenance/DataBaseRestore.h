#pragma once
// 数据还原: restores the account's database from a backup file after ending
// the other sessions on it; the program then ends so that everyone logs in
// again. A path that is no backup of this server is refused before anyone
// is disconnected or anything is overwritten.

#include "admin/maintenance/BackupFileDialog.h"

namespace maintenance {

class TfrmDataBaseRestore : public TfrmBackupFileDialog {
    Q_OBJECT
public:
    explicit TfrmDataBaseRestore(QWidget* parent = nullptr);

    void btDirClick() override;
    void suibtackUpClick() override;

private:
    bool checkBackupFile(const QString& path);
    void restore(const QString& path);
};

} // namespace maintenance
