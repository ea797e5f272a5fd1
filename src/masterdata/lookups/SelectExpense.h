#pragma once
// TfrmSelectExpense: the picker of expense and income items. It opens on one
// top category: the first (income) when its opener asks (OpenOnIncome: the
// other-income voucher), the second (expenses) otherwise.

#include "forms/Select.h"

namespace masterdata {

class TfrmSelectExpense : public forms::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectExpense(QWidget* owner = nullptr);
    bool OpenOnIncome = false;

protected:
    void FormShow() override;
};

} // namespace masterdata
