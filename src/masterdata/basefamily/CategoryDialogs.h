#pragma once
// The category dialogs of the base-data family and their node editors, which
// differ only in data: captions, table, id, code and name columns, and
// whether the node editor also edits Memo. The table of members is
// CategorySetups (CategoryDialogs.cpp); each class only names its row. The
// department dialog also answers F2 with the development menu.

#include "forms/TypeBase.h"

#include <vector>

namespace basefamily {

const std::vector<forms::CategorySetup>& CategorySetups();
const forms::CategorySetup& CategorySetupOf(const QString& dialogName);

class TfrmSupplierType : public forms::TfrmTypeBase {
    Q_OBJECT
public:
    explicit TfrmSupplierType(QWidget* owner = nullptr);
};

class TfrmClientTpye : public forms::TfrmTypeBase {
    Q_OBJECT
public:
    explicit TfrmClientTpye(QWidget* owner = nullptr);
};

class TfrmDepartMent : public forms::TfrmTypeBase {
    Q_OBJECT
public:
    explicit TfrmDepartMent(QWidget* owner = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TfrmAccountObj : public forms::TfrmTypeBase {
    Q_OBJECT
public:
    explicit TfrmAccountObj(QWidget* owner = nullptr);
};

class TfrmExpenseType : public forms::TfrmTypeBase {
    Q_OBJECT
public:
    explicit TfrmExpenseType(QWidget* owner = nullptr);
};

} // namespace basefamily
