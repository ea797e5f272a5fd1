#pragma once
// 公告栏编辑: a notice's subject and text. A new notice gets the server time
// and the author's name; an edit keeps both. The author rule is checked again
// when an edit is saved.

#include "forms/RootSet.h"

class QPlainTextEdit;

namespace ui { class DBEdit; }

namespace office {

class TfrmAfficheEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmAfficheEdit(QWidget* owner);

    ui::DBEdit* edtAfficheSubject;
    QPlainTextEdit* memAfficheContent;

protected:
    void InitForm() override;
    bool CheckInputs() override;
    void FillDefaults() override;
    // The cause of a failed save stays unsaid: "保存失败".
    void ShowSaveError(const std::exception& error) override;
};

} // namespace office
