#pragma once
// 备份数据: backs the account's database up to a file with the server's
// backup (an existing file is replaced only once the new backup is whole).

#include "admin/maintenance/BackupFileDialog.h"

namespace maintenance {

class TfrmBackUp : public TfrmBackupFileDialog {
    Q_OBJECT
public:
    explicit TfrmBackUp(QWidget* parent = nullptr);

    void btDirClick() override;
    void suibtackUpClick() override;
};

} // namespace maintenance
