#pragma once
// TfrmRootSelectOrder: the modal dialog with which a document finds one
// stored document, of its own kind or a source to copy from. It lists the
// documents of a date range (the last 16 days when it opens) with the lines
// of the current one below, narrowed by audit status, part of the number,
// an advanced filter and the caller's fixed condition, and returns the
// number of the chosen document.
//
//   auto finder = framework::createFinder(QStringLiteral("frmSelectBOrder"), this);
//   finder->MainCondition = QStringLiteral(" ISNull(a.StopFlag,0)=0 ");
//   finder->WorkOn(connection());
//   finder->ShowModal();
//   const QString orderNo = finder->SelectedOrderNo;   // empty: cancelled
//
// A finder is its setup (FinderSetup.h); a subclass overrides
// GetStatusCondition or OpenDetailLines where it adds a condition of its own.

#include "forms/RootDialog.h"
#include "framework/finders/FinderSetup.h"

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace db { class DataSet; }
namespace ui {
class DataGrid;
class DateEdit;
}

namespace framework {

class TfrmRootSelectOrder : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    TfrmRootSelectOrder(const FinderSetup& setup, QWidget* owner);
    ~TfrmRootSelectOrder() override;

    // ---- Fields -------------------------------------------------------------------
    QString SelectedOrderNo;   // the chosen document's OrderNo; empty when nothing was chosen
    QString MainCondition;     // the caller's fixed condition; " 1=1 " when empty
    QString DetailCondition;   // the caller's condition on the lines shown (alias a); empty: every line
    QString ConditionText;     // description of the last advanced filter
    QString MainSql, DetailSql;
    QString BeginDate, EndDate;
    int FocusedGrid = 1;       // 1 documents, 2 lines: the grid entered last

    // ---- Controls -----------------------------------------------------------------
    ui::DateEdit* dbtBeginDate;    // 开始日期
    ui::DateEdit* dbtEndDate;      // 结束日期
    QLineEdit* edtOrderNo;         // 单号
    QLabel* lblStatus;
    QComboBox* suicmbStatus;       // 状态: 未审核, 已审核, 全部
    QPushButton* btQuery;          // 查找
    QPushButton* btSelect;         // 选择
    QPushButton* btAdvanced;       // 高级查询
    QPushButton* btExport;         // 导出
    QPushButton* btPrint;          // 打印 (hidden)
    QPushButton* btQuit;           // 退出
    ui::DataGrid* dbgMain;
    ui::DataGrid* dbgDetail;
    db::DataSet* dtsMain;
    db::DataSet* dtsDetail;
    QWidget* pnlTop;
    QWidget* pnlButtons;

    void CheckRights() override;
    void InitForm() override;

    // ---- Virtual hooks, in slot order after the root form's ----------------------------
    // The status filter: " 1=1 " when the status box is hidden.
    virtual QString GetStatusCondition();
    // Reopens the lines of the current document.
    virtual void OpenDetailLines();

    // ---- Handlers -------------------------------------------------------------------------
    void btQueryClick();
    void btSelectClick();
    void btAdvancedClick();
    void btExportClick();
    void btQuitClick();

protected:
    // The condition put before the date range: the status filter here, the
    // documents hook of the line picker.
    virtual QString documentsHook() { return GetStatusCondition(); }
    // Enter in the date and number edits runs 查找; Enter and a double click
    // in the document grid run 选择.
    bool BindsKeys = true;
    // Opens the documents on MainSql + separator + " where " + condition; a
    // failure shows "SQL语句存在语法错误！" and keeps the rows shown.
    bool OpenDocuments(const QString& condition, const QString& separator = {});
    // MainCondition, " 1=1 " when empty.
    QString mainCondition() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    FinderSetup Setup;
    QWidget* detailArea;   // where a line picker puts its filter panel above the lines

private:
    void OpenFinder();   // templates, the server's dates, the documents
    void readDates();
    QString dateRange(const QString& hook) const;
};

} // namespace framework
