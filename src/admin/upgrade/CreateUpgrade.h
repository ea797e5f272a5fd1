#pragma once
// 制作升级文件: keeps the account's version history (XTUpgrade, changes pending
// until saved) and makes the release package: the system tables exported
// into Upgrade.dat, the account backed up as the template Data/Korv.dat, and
// both with the program copied into Pack/ beside the program. A save that
// fails stops the making.

#include "forms/RootDialog.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace db { class DataSet; }
namespace ui { class DataGrid; }

namespace upgrade {

class TfrmCreateUpgrade : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmCreateUpgrade(QWidget* parent = nullptr);

    db::DataSet* dtsUpgrade;
    ui::DataGrid* dbgVersions;
    QTabWidget* pgcScripts;
    QPlainTextEdit* memTableSQL;      // 表、字段SQL
    QPlainTextEdit* memProceViewSQL;  // 存储过程、视图SQL
    QPlainTextEdit* memDescription;   // 升级说明
    QPushButton* btnNew;              // 新升级
    QPushButton* btnEdit;             // 修改
    QPushButton* btnDelete;           // 删除
    QLabel* lblStatus;
    QProgressBar* ProgressBar1;
    QPushButton* btnSave;             // 保存
    QPushButton* btnMake;             // 开始制作升级程序
    QPushButton* btnQuit;             // 退出

    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnSaveClick();
    void btnMakeClick();

protected:
    void FormShow() override;

private:
    void setEditable(bool editable);
    void showCurrentRow();
    void memoEdited(QPlainTextEdit* memo, const QString& field);
    bool exportSystemTables();
    bool copyPackage();
    bool filling_ = false;
};

} // namespace upgrade
