#pragma once
// 备忘录编辑: a memo's time of writing and time to act (each a date and a time
// box on one field), its text and whether it is done. A new memo belongs to
// the logged-in operator and starts at the server's date and time; only the
// owner saves changes to a memo.

#include "forms/RootSet.h"

class QLineEdit;
class QPlainTextEdit;

namespace ui { class DBCheckBox; }

namespace office {

class TfrmFZMemoryEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmFZMemoryEdit(QWidget* owner);

    QLineEdit* edtMemoryDate;   // 备忘时间: "yyyy-MM-dd" and "HH:mm:ss"
    QLineEdit* edtMemoryTime;
    QLineEdit* edtExcutDate;    // 执行时间
    QLineEdit* edtExcutTime;
    QPlainTextEdit* memMemoryContent;
    ui::DBCheckBox* chkExcuteFlag;

protected:
    void InitForm() override;
    bool CheckInputs() override;
    void FillDefaults() override;
    // The cause of a failed save stays unsaid: "保存失败".
    void ShowSaveError(const std::exception& error) override;
};

} // namespace office
