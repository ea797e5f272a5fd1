#pragma once
// TfrmQTDaySale_Total: the retail day-end dialog. "零售数据日结" closes the
// open till sales into audited sales documents (DayEnd.h); "零售数据检查"
// checks the till data first and lists the goods short in their store
// (TfrmQTSaleCheck).

#include "forms/RootDialog.h"

class QProgressBar;
class QPushButton;

namespace db { class DataSet; }
namespace ui { class DataGrid; }

namespace dayend {

class TfrmQTDaySale_Total : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmQTDaySale_Total(QWidget* parent = nullptr);

    QPushButton* suiButton1;      // 零售数据日结
    QPushButton* suiButton2;      // 零售数据检查
    QProgressBar* pgbBackup;      // hidden while nothing runs

    void suiButton1Click();
    void suiButton2Click();

private:
    void showProgress(int percent);
};

// The goods the open till sales would drive below their store's stock.
class TfrmQTSaleCheck : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmQTSaleCheck(QWidget* parent = nullptr);

    db::DataSet* dtsCheck;
    ui::DataGrid* dbgCheck;
    QPushButton* btExport;        // 导 出
    QPushButton* btQuit;          // 退 出

    void btExportClick();

protected:
    void FormShow() override;
};

} // namespace dayend
