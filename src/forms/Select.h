#pragma once
// TfrmSelect: the modal picker over one base list. The caller presets the
// search with CodeText and NameText (and may narrow the template with
// ExtraWhere), runs ShowModal and reads Selected, SelectedKey, SelectedCode
// and SelectedName. The user narrows the rows by code or name or by the
// category tree, and may add or edit a record through the list's editor
// when he holds the edited list's rights (EditModuleNo).
//
// A picker is made from a PickerSetup (forms/BaseSetups.h): its template
// ("SQLSelect" + subject), key, code and name columns, category tree, the
// list whose rights govern 新 增 and 修 改, the editor's template and the
// registered class of its editor (created once, owned by the picker).

#include "forms/BaseSetups.h"
#include "forms/RootDialog.h"

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace db { class DataSet; }
namespace ui { class DataGrid; }

namespace forms {

class TfrmRootSet;

class TfrmSelect : public TfrmRootDialog {
    Q_OBJECT
public:
    // The caller (a form, or null) owns the picker and releases it after
    // reading the result.
    TfrmSelect(const PickerSetup& setup, QWidget* owner);
    explicit TfrmSelect(const QString& formName, QWidget* owner = nullptr);
    ~TfrmSelect() override;

    // ---- Fields the descendant sets ----------------------------------------------------
    QString EditDataNo;     // template of the editor's record; empty: the picker's own
    QString EditModuleNo;   // module whose bAdd and bEdit rights govern 新增 and 修改
    QString KeyField, CodeField, NameField;
    QString TypeTable, TypeIdField, TypeCodeField, TypeNameField, TypeParentField;
    QString TypeTreeCaption;   // the tree's top node; with TypeTable the tree is shown
    // The editor of 新增 and 修改, made the first time one of them is used
    // (most pickers are opened to pick, and an editor costs as much to make
    // as the picker itself).
    TfrmRootSet* Editor();
    TfrmRootSet* EditForm = nullptr;   // a descendant may make its own

    // ---- Fields the caller sets -------------------------------------------------------
    QString CodeText;
    QString NameText;
    QString ExtraWhere;     // condition for the template's "%s"; empty: " 1=1"

    // ---- Result ------------------------------------------------------------------------
    bool Selected = false;
    QString SelectedKey, SelectedCode, SelectedName;
    QString SelectSql;      // the formatted template

    // ---- Design ------------------------------------------------------------------------
    QLineEdit* edtKey;          // 关键字
    QComboBox* cbxKind;         // 按编号查询 / 按名称查询
    QPushButton* btnQuery;      // 查询
    QLabel* lblHint;            // hidden
    QTreeWidget* tvType;
    ui::DataGrid* dbgSelect;
    db::DataSet* dtsSelect;
    QPushButton* btnSelect;     // 选择
    QPushButton* btnEdit;       // 修 改 (bEdit)
    QPushButton* btnAdd;        // 新 增 (bAdd)
    QPushButton* btnQuit;       // 退出
    QMenu* popGrid;             // 保存界面, 修改模块列

    void CheckRights() override;
    void InitForm() override;

    // ---- Handlers ------------------------------------------------------------------------
    void btnQueryClick();
    // 选择 and a double click: the current row into the result, then close.
    virtual void btnSelectClick();
    // Enter in the grid: 选择.
    virtual void GridEnter();
    void bAddClick();
    void bEditClick();
    void TypeTreeClick(QTreeWidgetItem* node);
    void AddTypeNodes(QTreeWidget* tree, QTreeWidgetItem* node, const QString& parentNo);
    void BuildTypeTree(QTreeWidget* tree);

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    quint64 enterReleasedAt_ = 0;   // when Enter was last let go, as the key events tell
    // Opens the rows of SelectSql plus the condition; the texts bind to
    // :Code and :Name.
    void openRows(const QString& condition, const QString& code = {}, const QString& name = {});
    // "(field like :Code)": typed text is bound, its % and _ keep their meaning.
    QString likeCondition(const QString& field, const QString& parameter) const;
    void setEditorRecord(int mode, const QString& key);
    QString EditorClass;
};

} // namespace forms
