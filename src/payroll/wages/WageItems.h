#pragma once
// 工资项目: the list of wage items (TfrmGZWageItem) and the editor of one
// item (TfrmGZWageItemEdit) with its pages 基本设置 and 计算工式. Saving a new
// item adds its column to GZWageOrderDetail in the save's transaction; a
// calculated item's formula is tested (again, when edited since its last
// test) before anything is written. Deleting an item drops its columns.
// Fixed items are neither edited nor deleted.

#include "forms/RootBaseInfo.h"
#include "forms/RootSet.h"
#include "payroll/wages/WageFormulas.h"

class QButtonGroup;
class QGroupBox;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;

namespace ui {
class DBCheckBox;
class DBEdit;
}

namespace wages {

class TfrmGZWageItem : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmGZWageItem(QWidget* parent = nullptr);
    void bEditClick() override;
    void bDeleteOrderClick() override;

private:
    WageItem currentItem();
};

class TfrmGZWageItemEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmGZWageItemEdit(QWidget* owner = nullptr);

    QTabWidget* pcMain;
    QWidget* tsFormula;             // 计算工式
    QGroupBox* rgAddFlag;           // 增减项: 增项, 减项
    QButtonGroup* addFlagButtons;
    QPlainTextEdit* txtSql;         // the formula in display form
    QTableWidget* dbgFields;        // 工资项目: SFieldName, 名称

    // The items as the editor knows them (the new one included), for the
    // formula words and the scratch table.
    std::vector<std::pair<QString, QString>> Fields;   // (SFieldName, WageName)
    bool FormulaTested = false;
    QString TestedFormula;
    QString TestedText;             // the memo's text at the last test

    void InsertAtCaret(const QString& text);
    // 如果...则... / 如果...否则...: the memo split at the caret around the condition's lines.
    void InsertCondition(bool withElse);
    // 检测: the test; "公式正确" when it passes.
    void CheckFormulaClick();
    bool CheckFormula();
    bool RebuildScratchTable();

protected:
    void FormShow() override;
    bool CheckInputs() override;
    void SaveRecord() override;
    void ShowSaveError(const std::exception& error) override;

private:
    QString field(const QString& name) const;
    void showFormulaPage(bool calculated);
    void fillFieldGrid();
    ui::DBCheckBox* chkCalc_ = nullptr;
};

} // namespace wages
