#pragma once
// The simple-query fields of the user-defined reports: the list
// (自定义报表简单查询条件) beside a tree of the reports, and the editor of one
// field (自定义报表简单查询编辑), the only writer of XTJDQry. A module holds at
// most eight fields; a date row needs nothing else filled in.

#include "forms/RootBaseInfo.h"
#include "forms/RootSet.h"

class QComboBox;

namespace customreports {

class TfrmJDQueryEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmJDQueryEdit(QWidget* owner);

    QComboBox* cmbModule;        // 模块名: the reports by name, keyed by ModuleId
    QComboBox* cmbFileName;      // 查询字段
    ui::DBEdit* edtTag;          // tag
    ui::DBEdit* edtHelpContext;  // HelpContext
    ui::DBEdit* edtHelpkeyword;  // Helpkeyword
    ui::DBCheckBox* chkBtFlag;   // 有按钮选择
    ui::DBEdit* edtBtHelpContext;// 按钮属性
    ui::DBCheckBox* chkDateFlag; // 字段为日期
    QComboBox* cmbDtMemo;        // 时间段
    ui::DBCheckBox* chkStopFlag; // 是否停用
    QString PresetModuleId;      // the module a new field starts in

protected:
    void InitForm() override;
    bool CheckInputs() override;
    void SaveRecord() override;
    void ShowSaveError(const std::exception& error) override;

private:
    void writeCombos();
};

class TfrmJDQueryInfo : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmJDQueryInfo(QWidget* parent = nullptr);

    // The tree: 模块名 and every user-defined report, stopped ones too.
    void AddReportNodes();
    void TypeTreeClick(QTreeWidgetItem* node) override;
    void bAddClick() override;

protected:
    void InitForm() override;
};

} // namespace customreports
