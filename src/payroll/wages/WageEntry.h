#pragma once
// 工资录入与支付单 (TfrmGZInert): the wages of a list of employees, paid out
// of one settlement account. A line per employee and a column per active
// wage item: the grid's item columns are generated from GZWageItem each time
// the window opens (XTSqlField rows of SQLGZInsertDetail that are not fixed).
// An employee put on a line fetches the unpaid time and piece wages and the
// attendance fines of audited sheets that no wage line holds; a change of a
// wage value evaluates the line's formulas (WageFormulas.h) and its gross
// pay, deductions and net pay; 计算 evaluates every line. Saving links the
// sheet lines, auditing pays them and lowers the settlement account
// (WagePostings.h).

#include "payroll/wages/PayrollDocuments.h"
#include "payroll/wages/WageFormulas.h"
#include "payroll/wages/WagePostings.h"

#include <memory>

namespace wages {

framework::BillSetup wageEntrySetup(std::shared_ptr<WageOrderPostings> postings);

class TfrmGZInert : public TfrmPayrollDocument {
    Q_OBJECT
public:
    TfrmGZInert();

    // The wage columns of the grid, rebuilt before the grid's layout loads.
    void LoadGridLayout(ui::DataGrid* grid, const QString& dataNo) override;
    void RebuildWageColumns();
    void dtsDetailAfterOpen() override;
    void BindWageHandlers();
    void AfterFillEmployeeLine() override;
    // Evaluates the current line (the change handler of every wage column
    // that is not one of the three sums).
    void EvalWageFormulas(db::Field field);
    // 计算: every line evaluated (the red reversal's button, which this
    // document does not have).
    void RecalcAllLines();
    void bRedExecute() override { RecalcAllLines(); }
    // 计算 works while the document is new or edited, whatever opened the
    // window; a stored document is browsed without it.
    void SetEditMode(int mode) override;
    void bAddExecute() override;
    void bEditExecute() override;
    void dtsMainAfterOpen() override;
    void ShowFooterSums() override;
    // 保存列界面: the layout, then the items' column order into SerialNoID.
    void btSaveDeskClick() override;

    // The footer: EmployeeCode ("合计") and the active items' columns.
    QStringList WageSumFields;

private:
    explicit TfrmGZInert(std::shared_ptr<WageOrderPostings> postings);
    std::shared_ptr<WageOrderPostings> postings_;   // told what each filled line fetched
    void enableRecalc();
    bool editing_ = false;   // new or edited: what the last switch of the modes said
    WageFigures figuresOf(const std::vector<WageItem>& order, const std::vector<int>& rows);
    void writeBack(const WageFigures& figures, const std::vector<int>& rows, const std::vector<WageItem>& order);
};

} // namespace wages
