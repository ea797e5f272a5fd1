#pragma once
// TfrmRootSet: the modal editor of one record, base of every editor of base
// data and of the administrative tables. The list or picker that owns it
// sets the table, key, SELECT, record and mode before each ShowModal; the
// editor loads that record into dtsBaseInfo, to which the descendant binds
// its controls (ui::DBEdit, ui::DBCheckBox).
//
// Saving (the save button or F5) runs one sequence: CheckInputs (the
// descendant's required inputs, each refusal with its own message and
// focus), FillDefaults, SaveRecord (a new record's key, DownLogNo, the write,
// message 2258 to the owner, the user-log line), "保存成功", then continued
// entry when "保留当前数据继续录入" is ticked, otherwise the editor closes.
//
// A descendant is a constructor that names the form and adds its inputs to
// pnlBody (addEdit, addCheck, addInput), and overrides CheckInputs and
// FillDefaults as it needs.

#include "forms/RootDialog.h"

#include <QString>

class QCheckBox;
class QGridLayout;
class QPushButton;

namespace db { class DataSet; class Error; }
namespace ui { class DBCheckBox; class DBEdit; }

namespace forms {

class TfrmRootSet : public TfrmRootDialog {
    Q_OBJECT
public:
    static constexpr int AddMode = 1;
    static constexpr int ChangeMode = 2;
    static constexpr int ViewMode = 3;

    // The opener (a list or a picker) becomes the owner that hears of saves.
    TfrmRootSet(const QString& formName, QWidget* owner);
    ~TfrmRootSet() override;

    // ---- Fields the opener sets before each showing -----------------------------
    QString RecordTable;     // table of the record
    QString KeyField;        // its key column
    QString RecordSql;       // the template formatted with "1=1" (edit, view) or "1=2" (add)
    QString KeyValue;        // key of the record in edit and view mode, empty in add mode
    int EditMode = AddMode;  // AddMode, ChangeMode or ViewMode
    QString DefaultTypeNo;   // category to preset on a new record
    QString DefaultTypeName;

    // ---- Design -----------------------------------------------------------------------
    db::DataSet* dtsBaseInfo;   // the record; descendants bind their controls to it
    db::DataSet* dts;           // scratch rows of continued entry
    QWidget* pnlBody;           // filled by descendants
    QGridLayout* bodyLayout;
    QWidget* pnlBottom;
    QPushButton* suibtSave;     // 保存[F5]
    QPushButton* suibtCancel;   // 取消[Esc]
    QCheckBox* suichkContinue;  // 保留当前数据继续录入
    QWidget* FirstInput = nullptr;   // focus after continued entry and after a failed save

    // ---- Operations --------------------------------------------------------------------
    // Gives a new record its key, stamps DownLogNo, writes the record, has the
    // owner reload and writes the log line. Database errors reach the caller.
    virtual void SaveRecord();
    // Continued entry: a new record starting as a copy of the one just saved.
    void NewRecord();
    // The save button: the whole save sequence (see above).
    void suibtSaveClick();
    void suibtCancelClick();

protected:
    void InitForm() override;
    bool FormCloseQuery() override;
    void keyPressEvent(QKeyEvent* event) override;

    // Checks the required inputs in order; the first missing one shows its
    // message, takes the focus and gives false.
    virtual bool CheckInputs();
    // Fills what the record must not leave empty (a null category, StopFlag 0).
    virtual void FillDefaults();
    // After continued entry made the new record: clears the inputs that are
    // not bound to the record.
    virtual void AfterNewRecord();
    // How a failed save is told: a duplicate key as "保存失败，已存在相同编号",
    // any other failure with its own text.
    void ShowSaveError(const db::Error& error);

    // Enables the data controls and check boxes in add and edit mode,
    // disables them in view mode.
    void EnableEditControls();

    // Body rows: a caption and its input on the next row of pnlBody's grid.
    void addInput(const QString& caption, QWidget* input);
    ui::DBEdit* addEdit(const QString& caption, const QString& fieldName, const char* objectName);
    ui::DBCheckBox* addCheck(const QString& caption, const QString& fieldName, const char* objectName,
                             const QString& checkedValue = QStringLiteral("1"),
                             const QString& uncheckedValue = QStringLiteral("0"));

    // The text the record holds in the field ("" when there is no record).
    QString fieldText(const QString& fieldName) const;

private:
    int nextBodyRow_ = 0;
};

} // namespace forms
