#pragma once
// The advanced filter dialog "查找条件设置": the operator builds a filter out
// of rows (field, comparison, value, joined to the row before by 并且 or
// 或者) over the fields a module offers (its XTFCondition rows). The rows live
// in the opener's dtsQuery, so reopening the dialog from the same form shows
// them again. "确  定" turns them into a SQL condition and an explanation.
//
// AskFilterCondition runs the dialog for a form:
//
//   if (const auto filter = forms::AskFilterCondition(*this)) {
//       // filter->where (without a leading conjunction), filter->explain
//   } else {
//       // cancelled: keep the current query
//   }

#include "common/FilterWhere.h"
#include "forms/RootDialog.h"

#include <QString>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace db { class DataSet; }
namespace ui {
class DataGrid;
class DateEdit;
} // namespace ui

namespace forms {

class TfrmRoot;

class TfrmFilterCondition : public TfrmRootDialog {
    Q_OBJECT
public:
    // How the value of the chosen field is entered.
    enum class ValueEntry {
        Edit,            // free text
        PickerEdit,      // read-only edit filled by the "......." picker button
        List,            // drop-down list of fixed values
        DatePanel,       // "开始日期：" and "结束日期："
    };

    // fieldList: the module's XTFCondition rows; rows: the filter rows (the
    // opener's dtsQuery, open). Neither is owned; both must outlive the dialog.
    TfrmFilterCondition(db::DataSet& fieldList, db::DataSet& rows, QWidget* parent = nullptr);
    ~TfrmFilterCondition() override;

    db::DataSet& FieldList;   // the module's XTFCondition rows, given by the opener

    // ---- Results ---------------------------------------------------------------
    QString SelectedKey;      // key of the record or node last picked
    QString ResultWhere;      // as BuildFilterWhere gives it (leading conjunction kept)
    QString ResultExplain;
    bool Confirmed = false;   // "确  定" closed the dialog

    ValueEntry valueEntry() const { return entry_; }

    // ---- Controls -----------------------------------------------------------------
    QComboBox* cmbFieldName;   // 条件选择：
    QComboBox* cmbOperator;    // the comparison
    QLineEdit* edtValue;
    QPushButton* btnPick;      // "......."
    QComboBox* cmbValue;       // fixed values
    QWidget* pnlDate;
    ui::DateEdit* dtpBegin;    // 开始日期：
    ui::DateEdit* dtpEnd;      // 结束日期：
    QComboBox* cmbAndOr;       // 连接符号：
    QPushButton* suitbAdd;     // 添  加
    QPushButton* suitbSave;    // 确  定
    QPushButton* suitbCancel;  // 取  消
    QPushButton* suitbDelete;  // 删  除
    QPushButton* suitbClear;   // 清  空
    ui::DataGrid* grdCondition;

    // ---- Handlers ---------------------------------------------------------------------
    void cmbFieldNameClick();
    void btnPickClick();
    void suitbAddClick();
    void suitbSaveClick();
    void suitbCancelClick();
    void suitbDeleteClick();
    void suitbClearClick();

private:
    struct FieldRow {
        QString fieldsName;
        QString cFieldName;
        int dataType = 0;
        int typeValue = 0;
        bool demanded = false;
    };
    struct ListEntry {
        QString shown;
        QString stored;
    };

    const FieldRow* chosenField() const;
    void setValueEntry(ValueEntry entry);
    void fillValueList(const std::vector<ListEntry>& entries);
    // Tells the operator what is wrong and puts the focus back on the control.
    void refuse(const QString& text, QWidget* focus);

    db::DataSet& rows_;
    std::vector<FieldRow> fields_;
    ValueEntry entry_ = ValueEntry::Edit;
    int pickerTypeValue_ = 0;   // TypeValue whose picker the button opens
};

// Runs the advanced filter dialog over the form's ModuleNo and dtsQuery (opened
// empty on first use, kept open so the rows stay for the next call). Returns
// the condition with its leading " and " or " Or " removed, and the
// explanation; nothing when the dialog was cancelled or failed (a failure is
// shown by the application's error handler). An empty filter confirmed gives
// an empty condition.
std::optional<common::FilterWhere> AskFilterCondition(TfrmRoot& form);

} // namespace forms
