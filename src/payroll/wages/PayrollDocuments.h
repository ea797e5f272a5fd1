#pragma once
// The payroll documents: one line per employee on the line-editing base.
//
// TfrmPayrollDocument holds what the three share: their header (department,
// salesman where shown, memo), their validation (the date, then a line with
// an employee, then the setup's rules) and no red reversal.
//   TfrmGZJSJJOrder  计时计件工资单: time wage = work time × labour rate,
//                    piece wage = quantity × piece price, their total.
//   TfrmKQWage       考勤工资单: each count times the fine rate of the
//                    attendance parameters, a typed fine kept; the import of
//                    a workbook's first sheet.
//   TfrmGZInert      工资录入与支付单 (WageEntry.h).
// What their frames move is their postings part (WagePostings.h).

#include "framework/documents/RootOrderBill.h"

namespace wages {

class TfrmPayrollDocument : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmPayrollDocument(framework::BillSetup setup, QWidget* parent = nullptr);
    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    // No red copy: an audited sheet or payment is un-audited instead.
    void ReverseDocument(db::DataSet&, db::DataSet&, QString&) override {}

protected:
    // A line's figure (empty counting as 0) and its write.
    static double figure(db::DataSet& lines, const QString& field);
    static void setFigure(db::DataSet& lines, const QString& field, double value);
};

framework::BillSetup pieceWageSheetSetup();
framework::BillSetup attendanceWageSheetSetup();

class TfrmGZJSJJOrder : public TfrmPayrollDocument {
    Q_OBJECT
public:
    TfrmGZJSJJOrder() : TfrmPayrollDocument(pieceWageSheetSetup()) {}
    void dtsDetailAfterOpen() override;
    void RecalcLineAmounts(db::Field field) override;
};

class TfrmKQWage : public TfrmPayrollDocument {
    Q_OBJECT
public:
    TfrmKQWage();
    void dtsDetailAfterOpen() override;
    void RecalcLineAmounts(db::Field field) override;
    // 导入: the workbook's first sheet replaces the lines of the sheet being edited.
    void btAAClick() override;
    // 删除行 gives the line's summarised period back at once; 删除 the
    // periods of the sheet's lines, inside the delete's transaction.
    void bDeleteLineExecute() override;
    void bDeleteOrderExecute() override;
    void DeleteDocument(const QString& orderNo, int flag) override;
    // Imports the file (what 导入 does once a file is chosen).
    void ImportFile(const QString& fileName);

    // The fine rates of the attendance parameters, read when the window shows.
    struct FineRates {
        double late = 0, early = 0, absence = 0, leave = 0;
    };
    FineRates Rates;
    bool LoadFineRates();

protected:
    void FormShow() override;

private:
    bool deletingSheet_ = false;   // the delete frame runs, not the save's rewrite
};

} // namespace wages
