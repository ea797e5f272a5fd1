#pragma once
// TfrmRootReport: the base window of every query report. It runs one SELECT
// template with a single "%s", into which it puts the condition
// (FixedCondition) And (UserCondition), shows the rows in a read-only grid
// with footer sums, and offers its filter panel, the advanced filter, a menu
// of periods, printing through the module's print templates, spreadsheet
// export and drill-down: from a summary report into its detail report, and
// from a detail report into the document of the row.
//
// A report is its settings (ReportSetup.h), a row of its module's table of
// reports (ReportTable.h) passed to this constructor; the base reads them
// into the fields below and does the rest. A report that does more derives
// and overrides the hooks under their names (DrillDown, ApplyPeriod, …).
//
// The rows are read as they are needed: a report over a million lines shows
// its first screen at once, its footer sums come from one aggregate query,
// and print, export and a sort by the grid's marks still cover every row.
//
// Conditions. An empty user condition is " 1=1 ", and the user's condition
// is always put in parentheses beside the fixed one, so a "或者" row of the
// filter never escapes the fixed condition. A drill-down hands the detail
// report the summary's condition and the row's key (DrillConditionFor); the
// detail's first 查 询 runs on it in place of its own conditions, later ones
// on its own panel. A period chosen with the panel hidden narrows the fixed
// condition by the module's date fields and leaves UserCondition as it was.
//
// Print variables: 查询条件 (the explanation) beside 操作员, and 打印员 while
// printing. A report that sets the variable "StortStr" in its
// SetReportVariables before calling the base's prints its rows in that order.

#include "forms/RootMDI.h"
#include "framework/reports/ReportSetup.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;

namespace db { class DataSet; }
namespace ui { class DataGrid; }

namespace framework {

class TfrmRootReport : public forms::TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmRootReport(ReportSetup setup, QWidget* parent = nullptr);
    ~TfrmRootReport() override;

    const ReportSetup& setup() const { return setup_; }

    // ---- Fields ---------------------------------------------------------------------------
    QString SqlTemplate;        // the template of DataNo, with one "%s"
    QString FixedCondition;     // always applied; " 1=1 " when empty
    QString UserCondition;      // the user's last filter; " 1=1 " when there is none
    QString ConditionText;      // its explanation, shown after 查询条件： and printed
    QStringList SumFields;      // footer: item 0 the label column, the others summed
    int DrillMode = 0;          // 0 none, 1 detail report, 2 document
    QString SupplierTypeCode;   // category paths picked in the filter panel
    QString ClientTypeCode;
    QString GoodsTypeCode;
    QString PendingOrderNo;     // the number OpenDocumentByType opens the document on
    int PendingSerialNo = 0;    // the line it goes to (0: the first)

    // ---- Components -------------------------------------------------------------------------
    db::DataSet* dtsReport;
    ui::DataGrid* dbgReport;
    QToolBar* tlbReport;
    QAction* tbB;               // 明  细 (drill mode 1)
    QAction* tbC;               // 单据 (drill mode 2)
    QMenu* pmQueryMode;         // 简单查询, 高级查询
    QAction* miSimpleQuery;
    QAction* miAdvancedQuery;
    QMenu* pmPeriods;           // the seven periods
    QFrame* pnlQueryExplain;
    QLabel* lblExplain;
    QFrame* pnlSimpleQuery;     // the filter panel
    QPushButton* suiBtQuery;    // 查 询
    QFrame* pnlGrid;            // holds the grid
    QAction* btSaveDesk;        // 保存列界面 (grid menu)
    QAction* N15;               // 修改模块列 (grid menu)

    // The filter panel's controls, in their order (the setup's filters).
    const std::vector<QWidget*>& filterControls() const { return filterControls_; }
    // The panel control of that object name; null when none.
    QWidget* filterControl(const QString& objectName) const;
    // The tool button of an action; null when it has none.
    QToolButton* toolButton(QAction* action) const;

    // ---- Virtual operations -------------------------------------------------------------------
    virtual void ShowFooterSums();
    virtual void AdvancedQuery();
    virtual void ApplyPeriod(bool simpleVisible, const QString& explain, const QDate& beginDate, const QDate& endDate);
    // A double click, 明  细 and 单据. The base follows the setup's drill-down,
    // whichever button was shown: the detail report on the row's keys, or
    // the row's document.
    virtual void DrillDown(int drillMode);
    // The document window of the type name on PendingOrderNo, owned by the
    // report; an open one of its kind is closed first, and one that refuses
    // to close comes to the front instead. Null for a name outside the table.
    virtual QWidget* OpenDocumentByType(const QString& typeName);
    // The document window of that class on PendingOrderNo, the same way.
    QWidget* OpenDocumentForm(const QString& className);
    // The document form of the current row, by the setup (PendingOrderNo
    // holds the row's number); empty when it names none.
    QString DocumentFormOfRow() const;
    void LoadGridLayout(ui::DataGrid* grid, const QString& dataNo) override;
    void SetReportVariables(print::ReportVariables& variables) override;
    bool CanPrint() override;
    void PrintMenuClick(QAction* sender) override;
    void InitForm() override;
    // Its cost columns, to an operator without the cost right, even before
    // the first query masks them.
    MaskedColumns maskedColumns() const override;

    // The parameter variant's 查 询: checks the dates, explains the panel,
    // runs the template with the panel's values as its parameters and runs
    // the post-pass over the rows loaded. A date refused keeps the rows.
    virtual void RunParameterQuery();
    // The named parameters of the setup, from the panel.
    db::Parameters ParameterValues() const;
    // False when the text of a "number or stop" parameter is neither empty nor a number.
    bool ParameterNumbersRead() const;

    // ---- Handlers ----------------------------------------------------------------------------------
    // 查 询; a report with a query of its own (a pivot it builds itself)
    // replaces it.
    virtual void suiBtQueryClick();
    void bQueryExecute();            // the query-mode button: repeats the mode its caption names
    void SetQueryMode(bool advanced);// the query-mode menu
    void bRefreshExecute();          // 刷新
    void bExplainExecute();          // 隐藏说明框 / 显示说明框
    void bExcelExecute();            // 导    出
    void bQuitExecute();             // 退 出
    void PeriodClick(int index);     // an item of 时间段 (0 today … 6 last year)

    // ---- Filter panel ---------------------------------------------------------------------------------
    // Fills the data set (opened anew, empty, shaped like XTFilterTemp) with
    // the panel's filter rows.
    void BuildFilterRows(db::DataSet& rows);
    // Runs the picker of that code for the panel's edits that carry it.
    void RunPicker(int pickerCode);

    // ---- Services for descendants -------------------------------------------------------------------
    // The drill-down condition of a row: the user's condition, the key text
    // (" And OrderNo='") and the key's value, its quotes doubled, closed by "'".
    QString DrillConditionFor(const QString& keyText, const QString& keyValue) const;
    // Opens the detail report class on that condition, owned by this report:
    // an open one is closed first (brought forward when it refuses); the
    // panel's values are copied into the detail's panel by object name and
    // the detail's first 查 询 runs on the condition.
    QWidget* OpenDetailReport(const QString& className, const QString& condition);
    // Reopens the report on the template with this condition.
    void OpenReport(const QString& condition);
    // (fixed) And (user), each " 1=1 " when empty.
    static QString JoinConditions(const QString& fixed, const QString& user);

protected:
    void FormShow() override;
    // Puts a control a report lays out itself on the filter panel: it filters
    // by the settings' column, caption, operator and picker as the setup's
    // controls do, and an edit with a picker opens it on a double click and
    // on Enter.
    void addFilterControl(QWidget* control, const FilterControl& settings);
    // Leaves out the tool buttons and panels the setup hides (InitForm does,
    // and a report that shows without it).
    void applyHidden();
    // The "......." button put beside a panel edit with a picker, named after
    // the edit with "Button", opening the edit's picker; null for another control.
    QToolButton* pickerButton(QWidget* control);

private:
    void buildLayout();
    void buildFilterPanel();
    static void runPostPass(const QString& name, db::DataSet& rows);
    // What every reading of the rows is followed by: the template's column
    // formats, the setup's post-pass and the cost columns' masks.
    void rowsRead();
    // Tag 31 controls of the panel get the first day, tag 32 the last.
    void setPanelDates(const QDate& first, const QDate& last);
    // The values of the other report's panel controls its drill-down copies,
    // and the values of its current row its drill-down fills in.
    void copyPanelFrom(const TfrmRootReport& other);
    // The hidden edits the other report's drill-down filled, emptied once
    // the drill-down's query ran on them: they narrow that query (and its
    // 刷新) alone, this report's own queries go by what its panel shows.
    void clearHiddenFills(const TfrmRootReport& other);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The open form of that class, closed; or, when it refused, brought forward.
    QWidget* replaceOpenForm(const QString& className, bool& refused);

    ReportSetup setup_;
    std::vector<QWidget*> filterControls_;
    bool printing_ = false;
};

// A pass over the rows a report with parameters loaded (a running balance),
// named in its setup; the changes stay in the loaded rows.
using ReportPostPass = std::function<void(db::DataSet& rows)>;
void registerReportPostPass(const QString& name, ReportPostPass pass);

// Registers a report that is its setup alone: the form registry opens
// className ("TfrmQryXxx") as a TfrmRootReport on a copy of the setup.
void registerReport(const QString& className, ReportSetup setup);

} // namespace framework
