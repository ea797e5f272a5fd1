#pragma once
// The picking dialogs of payments and receipts: the audited documents of one
// partner that are not settled in full, of a date range (the last 16 days
// when it opens), narrowed by part of the number or an advanced filter;
// several rows may be marked, and 选择 appends one row per marked document
// to the caller's result set, proposing the outstanding amount.
//
//   TfrmSelectPayDetail dialog(this);
//   dialog.WorkOn(connection());
//   dialog.PartnerNo = supplierNo;
//   dialog.MainCondition = ...;
//   dialog.Result = &lines;        // the line set, no rows
//   dialog.ShowModal();

#include "forms/RootDialog.h"

class QLineEdit;
class QPushButton;

namespace db { class DataSet; }
namespace ui {
class DataGrid;
class DateEdit;
}

namespace cash {

struct SettleDetailSetup {
    const char* name;           // frmSelectPayDetail
    const char* caption;
    const char* dataNo;         // the documents: a plain SELECT, " where " and a condition appended
    const char* partnerColumn;  // SupplierNo / ClientNo
    const char* searchCaption;  // 查询 / 查找
};

class TfrmSelectSettleDetail : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    TfrmSelectSettleDetail(const SettleDetailSetup& setup, QWidget* owner);

    QString PartnerNo;
    QString MainCondition;
    db::DataSet* Result = nullptr;
    QString MainSql;

    ui::DateEdit* dbtBeginDate;
    ui::DateEdit* dbtEndDate;
    QLineEdit* edtOrderNo;       // 模糊单号
    QPushButton* btQuery;
    QPushButton* btAdvanced;
    QPushButton* btExport;
    QPushButton* btSelect;
    QPushButton* btQuit;
    ui::DataGrid* dbgMain;
    db::DataSet* dtsMain;

    void CheckRights() override;
    void InitForm() override;
    void btQueryClick();
    void btAdvancedClick();
    void btExportClick();
    void btSelectClick();

private:
    bool openDocuments(const QString& condition, const QString& separator = QStringLiteral(" "));
    QString dateRange() const;
    QString condition_;
    const SettleDetailSetup& setup_;
};

// The amounts owed and settled of the documents a payment settles
// (NeedPayAmount, RealPayAmount), which their templates work out as
// numeric(18,2), shown with their two places in the dialogs' lists and on the
// payments' lines.
void ShowSettleAmounts(db::DataSet& documents);

// 付款选择进货单: the purchase stock-ins, purchase expenses and outsourcing receipts of a supplier.
class TfrmSelectPayDetail : public TfrmSelectSettleDetail {
    Q_OBJECT
public:
    explicit TfrmSelectPayDetail(QWidget* owner = nullptr);
};

// 收款选择销售单: the sales stock-outs and sales expenses of a client.
class TfrmSelectReciveDetail : public TfrmSelectSettleDetail {
    Q_OBJECT
public:
    explicit TfrmSelectReciveDetail(QWidget* owner = nullptr);
};

} // namespace cash
