#pragma once
// 修改密码: the logged-in operator changes his own password, giving the old
// one exactly as stored and the new one twice.

#include "forms/RootDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace operators {

class TfrmChangePasswoed : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmChangePasswoed(QWidget* parent = nullptr);

    QLabel* lblUser;          // after "当前用户："
    QLineEdit* edtOld;        // 旧 密 码
    QLineEdit* edtNew;        // 新 密 码
    QLineEdit* edtConfirm;    // 确认密码
    QPushButton* btnOk;       // 确    定
    QPushButton* btnCancel;   // 取    消

    void InitForm() override;
    void btnOkClick();
};

} // namespace operators
