#pragma once
// 结算帐户编辑: a settlement account (JBAccountDetail) under one of the
// account titles directly below "货币资金". Its balance Amount is moved by
// postings as well as by this editor: a new account starts with its opening
// amount as balance; a changed opening amount moves the stored balance by
// the difference, in the database, so postings made meanwhile are kept.
// Its inputs and checks are a setup row; the titles and the balance are its own.

#include "forms/RootSet.h"

class QComboBox;

namespace basefamily {

class TfrmRePayEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmRePayEdit(QWidget* owner = nullptr);

    ui::DBEdit* edtCode;          // 帐户编号
    ui::DBEdit* edtName;          // 帐户名称
    ui::DBEdit* edtBankNo;        // 银行帐号
    ui::DBEdit* edtBeginAmount;   // 期初金额
    QComboBox* cbAccountObj;      // 会计科目: the titles below 货币资金

    void SaveRecord() override;

protected:
    void InitForm() override;

private:
    void loadTitles();
    void showTitle();
};

} // namespace basefamily
