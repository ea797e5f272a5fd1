#pragma once
// The frame the backup and restore dialogs share: the account's name, the
// path of the backup file with its browse button, a progress bar hidden until
// work starts, the action button and 取    消.

#include "forms/RootDialog.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace maintenance {

class TfrmBackupFileDialog : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    TfrmBackupFileDialog(const QString& formName, const QString& caption, const char* actionCaption,
                         QWidget* parent = nullptr);

    QLabel* lblAccount;          // the account's name beside 当前帐套：
    QLineEdit* edtPath;          // 备份路径：
    QPushButton* btDir;          // .......
    QProgressBar* ProgressBar1;
    QPushButton* suibtackUp;     // 开始备份 / 开始恢复
    QPushButton* btnCancel;      // 取    消

    virtual void btDirClick() = 0;
    virtual void suibtackUpClick() = 0;

protected:
    void FormShow() override;
    // Shows the progress bar at the position and paints it at once.
    void showProgress(int position);
    void hideProgress();
    // Checks the typed backup path: an empty one gets emptyMessage and a
    // missing folder an error, both with the cursor back in the path; a bare
    // file name asks whether the default backup folder will do. True to go on.
    bool acceptPath(const QString& path, const QString& emptyMessage);
};

} // namespace maintenance
