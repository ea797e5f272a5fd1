#pragma once
// TfrmTypeEdit: the small modal editor of one category node, opened by the
// category dialog (TfrmTypeBase) to add a node under a parent or to rename
// one. A new node gets the next id of the table, its parent and the path
// AutoCode (the parent's path followed by its id); an empty code becomes the
// next three-digit code. After a save SavedId, SavedName and SavedAutoCode
// tell the opener which node it was.
//
// A node editor is made from its dialog's CategorySetup (forms/BaseSetups.h):
// name, caption, code and name columns, and whether the nodes carry a Memo.

#include "forms/BaseSetups.h"
#include "forms/RootDialog.h"

#include <QString>

class QGridLayout;
class QPushButton;

namespace db { class DataSet; }
namespace ui { class DBEdit; }

namespace forms {

class TfrmTypeEdit : public TfrmRootDialog {
    Q_OBJECT
public:
    // The category dialog that opens the editor owns it and releases it.
    TfrmTypeEdit(const CategorySetup& setup, QWidget* owner);
    explicit TfrmTypeEdit(const QString& formName, QWidget* owner);

    // ---- Set by the category dialog before each showing ------------------------------
    QString TypeTable;
    QString ParentNo;         // the parent's id; "0" under the top node
    QString ParentAutoCode;   // the parent's path; empty under the top node
    QString TypeParentField;
    QString TypeIdField;
    QString DialogSql;        // the SELECT the editor opens
    // ---- Set by the descendant ---------------------------------------------------------
    QString TypeCodeField;
    QString TypeNameField;
    // ---- Result --------------------------------------------------------------------------
    QString SavedName;        // trimmed name of the node saved; empty when nothing was saved
    QString SavedId;          // its id
    QString SavedAutoCode;    // its path

    // ---- Design --------------------------------------------------------------------------
    ui::DBEdit* edtCode;      // 类别编号
    ui::DBEdit* edtName;      // 类别名称
    ui::DBEdit* edtMemo = nullptr;   // 备注, where the table's nodes carry one
    QPushButton* btnSave;     // 保存
    QPushButton* btnQuit;     // 退出
    db::DataSet* dtsDialog;

    // Binds the two edits to the code and name columns.
    void BindFields(const QString& codeField, const QString& nameField);

    void InitForm() override;
    void btnSaveClick();

protected:
    void FormClose() override;

private:
    QGridLayout* fields_;
};

} // namespace forms
