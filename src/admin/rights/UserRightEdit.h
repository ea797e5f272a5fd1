#pragma once
// 权限设置: an administrator grants one operator his rights per module. The
// visible module groups form a tree; a group shows its modules (with a tick
// that chooses the modules a save writes to) and the right types of its
// top-level group (with a tick per right). The rights shown replace, on
// saving, the rights of every ticked module; modules not ticked keep theirs.
// Only administrators may open it, and an administrator being edited holds
// every right already.

#include "forms/RootDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace db { class DataSet; }
namespace ui { class DataGrid; }

namespace rights {

class TfrmUserRightEdit : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    static constexpr int ViewMode = 1;
    static constexpr int GrantMode = 2;

    explicit TfrmUserRightEdit(QWidget* parent = nullptr);

    // ---- Set by the opener --------------------------------------------------------
    QString EditUserNo, EditUserCode, EditUserName;

    int Mode = ViewMode;
    bool Changed = false;

    // ---- Design -------------------------------------------------------------------
    QLabel* lblUser;            // 当前编辑用户：
    QLineEdit* edtFind;         // 模块名：
    QPushButton* btnFind;       // 查找
    QTreeWidget* tvGroup;       // 系统模块组
    ui::DataGrid* dbgModule;    // 模块名称, 选   择
    ui::DataGrid* dbgRight;     // 权限名称, 选  择
    db::DataSet* dtsModule;     // Exec P_IniModuleName
    db::DataSet* dtsGroupRight; // Exec P_GroupRight
    QPushButton* btnGrant;      // 授 权 / 查 看
    QPushButton* btnSelectAll;  // 全  选
    QPushButton* btnClearAll;   // 全 清
    QPushButton* btnSave;       // 保  存
    QPushButton* btnCancel;     // 取  消
    QLabel* lblStatus;          // 当前状态为查看状态 / 授权状态

    // ---- Handlers -----------------------------------------------------------------
    void GroupNodeClick(QTreeWidgetItem* node);
    void ModuleRowChanged();
    void btnGrantClick();
    // A click on the 选  择 cell of the right in this row (0-based).
    void RightCellClick(int row);
    void btnSelectAllClick();
    void btnClearAllClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnFindClick();

protected:
    void InitForm() override;

private:
    void setModuleTicks(bool ticked);
    // Unsaved changes: the operator is asked whether to save them, and they
    // are saved or dropped; true when there were any.
    bool askToSaveChanges();
    void setRight(int row, bool granted);
    bool rightGranted(int row) const;
    void setMode(int mode);
    bool editedIsAdministrator() const;
    bool rowChangeSuspended_ = false;
};

} // namespace rights
