#pragma once
// 特殊排班设置: rosters set by hand for chosen employees on chosen dates. The
// employees come from the department tree's attendance employees, the dates
// from a list of the range (a day ticked 休息 becomes a rest day), the times
// and fines from the editors, which start from the attendance parameters and
// are never written back to them. 确定 replaces each chosen employee's row
// of each ticked date in one transaction; F5 on an employee shows the
// employee's rosters (TfrmQryBPSet).

#include "forms/RootDialog.h"

#include <QDate>

class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace db { class DataSet; }
namespace ui {
class DataGrid;
class DateEdit;
}

namespace attendance {

class MonthCalendar;
class ParameterEditors;

class TfrmPBSet : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmPBSet(QWidget* parent = nullptr);

    MonthCalendar* calendar;
    QTabWidget* pages;              // 选择员工, 考勤时间, 工作日历浏览
    QTreeWidget* suiTreeSelect;     // 部门类别
    db::DataSet* dtsSelect;         // attendance employees of the department picked
    ui::DataGrid* dbgSelect;
    db::DataSet* dtsEmployee;       // the chosen employees (never written)
    ui::DataGrid* dbgEmployee;
    db::DataSet* dtsPBSet;          // the date list (#Date)
    ui::DataGrid* dbgPBSet;
    ui::DateEdit* dtBeginDate;
    ui::DateEdit* dtEndDate;
    ParameterEditors* editors;
    QPushButton* spbtSelectAll;     // 选  择
    QPushButton* spbtClear;         // 删  除
    QPushButton* SpeedButton1;      // 全  选
    QPushButton* SpeedButton2;      // 全  清
    QPushButton* suiButton1;        // 确定
    QPushButton* suiButton2;        // 取消

    void suiTreeSelectClick(QTreeWidgetItem* node);
    void spbtSelectAllClick();
    void spbtClearClick();
    // Either date changed: the date list of the range, when the years allow it.
    void dtBeginDateChange();
    void SpeedButton1Click();
    void SpeedButton2Click();
    // 确定.
    void suiButton1Click();
    // F5 on the employee list.
    void ShowRosters();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildDepartmentTree(QTreeWidgetItem* parent, const QString& parentNo);
    void monthChanged();
    void tickAll(bool ticked);
    bool building_ = false;
};

// 排班情况: the roster rows of one employee, read-only.
class TfrmQryBPSet : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmQryBPSet(QWidget* parent = nullptr);

    QString EmployeeNameText;
    QString ExtraCondition;
    db::DataSet* dtsRoster;
    ui::DataGrid* dbgRoster;

protected:
    void FormShow() override;
};

} // namespace attendance
