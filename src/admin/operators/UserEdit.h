#pragma once
// 操作员编辑: the editor of one operator (JBUser) opened by the operator list.
// The password is typed twice; a new operator is never an administrator,
// and only an administrator changes an administrator's row.

#include "forms/RootSet.h"

class QLineEdit;

namespace operators {

// True when the logged-in operator may change a row of JBUser: any row for an
// administrator, a row that is not an administrator's for anyone else (who
// is told "对不起，只有系统管理员才拥有这个权限！").
bool MayChangeOperator(db::Connection& connection, bool administratorRow);

class TfrmUserEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmUserEdit(QWidget* owner);

    ui::DBEdit* edtUserCode;     // 操作员编号
    ui::DBEdit* edtUserName;     // 操作员名称
    ui::DBEdit* edtPassword;     // 密     码
    QLineEdit* edtConfirm;       // 密码 确认 (not bound)
    ui::DBCheckBox* chkStop;     // 停用

protected:
    void InitForm() override;
    bool CheckInputs() override;
    void FillDefaults() override;
    void AfterNewRecord() override;
};

} // namespace operators
