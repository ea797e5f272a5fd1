#pragma once
// The category dialogs of the base-data family and their node editors, which
// differ only in data: captions, table, id, code and name columns, and
// whether the node editor also edits Memo. The table of members is
// CategorySetups (CategoryDialogs.cpp); each class only names its row. The
// department dialog also answers F2 with the development menu.

#include "forms/TypeBase.h"
#include "forms/TypeEdit.h"

#include <vector>

namespace basefamily {

struct CategorySetup {
    const char* dialogName;     // "frmSupplierType"
    const char* dialogCaption;
    const char* rootCaption;
    const char* editorName;
    const char* editorCaption;
    const char* table;
    const char* idField;
    const char* codeField;
    const char* nameField;
    bool editsMemo;
};

const std::vector<CategorySetup>& CategorySetups();
const CategorySetup& CategorySetupOf(const QString& dialogName);

class TfrmCategoryNodeEdit : public forms::TfrmTypeEdit {
    Q_OBJECT
public:
    TfrmCategoryNodeEdit(const CategorySetup& setup, QWidget* owner);
    ui::DBEdit* edtMemo = nullptr;   // 备注, where the table's nodes carry one

    void InitForm() override;
};

class TfrmCategoryDialog : public forms::TfrmTypeBase {
    Q_OBJECT
public:
    TfrmCategoryDialog(const CategorySetup& setup, QWidget* owner);
    const CategorySetup& Setup;
};

class TfrmSupplierType : public TfrmCategoryDialog {
    Q_OBJECT
public:
    explicit TfrmSupplierType(QWidget* owner = nullptr);
};

class TfrmClientTpye : public TfrmCategoryDialog {
    Q_OBJECT
public:
    explicit TfrmClientTpye(QWidget* owner = nullptr);
};

class TfrmDepartMent : public TfrmCategoryDialog {
    Q_OBJECT
public:
    explicit TfrmDepartMent(QWidget* owner = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TfrmAccountObj : public TfrmCategoryDialog {
    Q_OBJECT
public:
    explicit TfrmAccountObj(QWidget* owner = nullptr);
};

class TfrmExpenseType : public TfrmCategoryDialog {
    Q_OBJECT
public:
    explicit TfrmExpenseType(QWidget* owner = nullptr);
};

} // namespace basefamily
