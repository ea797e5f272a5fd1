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
// entry when "保留当前数据继续录入" is ticked (and the setup allows it),
// otherwise the editor closes.
//
// An editor is made from a RecordEditorSetup (forms/BaseSetups.h): its
// inputs, its code numbering, its required inputs with their messages, the
// values a new record starts with, whether the save runs in a transaction
// and whether the inputs stand in two columns. An editor that only differs
// in those is a row of its module's table; one that does more derives,
// passes its setup and overrides CheckInputs, FillDefaults, AfterNewRecord or
// SaveRecord, or adds further inputs to pnlBody (addEdit, addCheck, addInput).

#include "forms/BaseSetups.h"
#include "forms/RootDialog.h"

#include <QString>
#include <exception>
#include <functional>

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace db { class Connection; class DataSet; class Error; }
namespace ui { class DBCheckBox; class DBEdit; }

namespace forms {

class TfrmRootSet : public TfrmRootDialog {
    Q_OBJECT
public:
    static constexpr int AddMode = 1;
    static constexpr int ChangeMode = 2;
    static constexpr int ViewMode = 3;

    // The opener (a list or a picker) becomes the owner that hears of saves.
    TfrmRootSet(const RecordEditorSetup& setup, QWidget* owner);
    TfrmRootSet(const QString& formName, QWidget* owner);
    ~TfrmRootSet() override;

    const RecordEditorSetup Setup;   // what the editor is made from; empty for one made by name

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

    // ---- Inputs of the setup ----------------------------------------------------------
    // The input of that object name (an edit, or the name edit of a linked record).
    QLineEdit* input(const QString& objectName) const;
    // What a picker of a linked record gives back: the key into the record,
    // the name into the read-only edit.
    void SetLinked(const QString& keyField, const QString& key, const QString& name);
    // The "......." button of a linked record or category: inert in view mode;
    // otherwise its lookup or dialog, and a chosen row becomes the linked record.
    void PickLinked(const EditorInput& linked);

    // ---- Operations --------------------------------------------------------------------
    // Gives a new record its key, stamps DownLogNo, writes the record, has the
    // owner reload and writes the log line, in a transaction of its own when
    // the setup says so. Database errors reach the caller.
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

    // Numbers an empty code, then checks the required inputs in order; the
    // first missing one shows its message, takes the focus where the setup
    // says and gives false.
    virtual bool CheckInputs();
    // A box holding text its field refused stops the save with a message
    // naming the box by its caption; true when it did.
    bool refuseUnstorableInputs();
    // Fills what the record must not leave empty (a null category, StopFlag 0).
    virtual void FillDefaults();
    // After continued entry made the new record: clears the inputs that are
    // not bound to the record.
    virtual void AfterNewRecord();
    // Runs the work in a transaction of the editor's connection, committed
    // when it returns and rolled back when it throws (the exception goes on).
    void RunInTransaction(const std::function<void()>& work);
    // How a failed save is told: a duplicate key as "保存失败，已存在相同编号",
    // any other failure with its own text.
    virtual void ShowSaveError(const std::exception& error);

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
    TfrmRootSet(const QString& formName, QWidget* owner, const RecordEditorSetup& setup);
    void addSetupInput(const EditorInput& in);
    // The write of SaveRecord (see there).
    void writeRecord();
    void showChoices();

    int nextBodyCell_ = 0;
};

// A new editor of the registered class (forms/registry/FormRegistry.h),
// owned by owner; an empty name, or a class not built yet, gives none. Throws
// std::invalid_argument for an uncatalogued name and std::logic_error when the
// class is no record editor.
TfrmRootSet* CreateEditor(const QString& className, QWidget* owner);

} // namespace forms
